#pragma once

#include "zsim/services/HttpServer.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zsim::services {

// One published firmware: the stamp code it answers, its identity and the package bytes.
struct FirmwareRelease
{
    std::string code;
    int id = 0;
    std::string date;
    std::string fileName;
    std::string package;
    std::string md5;
    // How the release misbehaves, for the clients' fault paths: "" none, "notFound" (the package
    // link answers 404 with a page), "wrongMd5" (the catalogue's hash is not the package's),
    // "stall" (the download sends nothing and never ends), "emptyUrl" (the entry has no link).
    std::string fault;
};

// Reads the site's firmware catalogue: [{"code", "id", "date", "file", "package": {...}, "fault"?}], building
// each package. Throws std::invalid_argument on a bad entry.
std::vector<FirmwareRelease> firmwareCatalogueFromJson(const nlohmann::json& catalogue);

// The firmware information service ("/api/firmwares/public/info/latest?code=...") and the package
// download ("/files/<name>").
class FirmwareInfoService
{
public:
    static constexpr const char* kInfoPath = "/api/firmwares/public/info/latest";

    explicit FirmwareInfoService(std::vector<FirmwareRelease> releases);
    // The address the download links start with, e.g. http://127.0.0.1:PORT. Set once the server
    // has its port, so possibly while it already answers requests on its own thread.
    void setPublicBase(std::string base);
    HttpReply handle(const HttpRequest& request) const;

private:
    std::string publicBase() const;

    std::vector<FirmwareRelease> releases_;
    mutable std::mutex mutex_;
    std::string publicBase_; // guarded by mutex_
};

} // namespace zsim::services
