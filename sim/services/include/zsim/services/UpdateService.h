#pragma once

#include "zsim/Service.h"
#include "zsim/services/HttpServer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zsim::services {

// The update server: the client's two-line information file (the published version, then the
// address of its download) and a small download page at that address.
//
// Site member "update": {"port", "path" (default "/Zentravo/Win/Zentravo.info"), "version",
// "downloadPath" (default "/downloads/zentravo-<version>.html")} or, for a file of any form,
// "text" in place of "version".
class UpdateService final : public zsim::Service
{
public:
    static constexpr const char* kDefaultPath = "/Zentravo/Win/Zentravo.info";

    // Throws std::invalid_argument on a bad section.
    explicit UpdateService(const nlohmann::json& section);
    ~UpdateService() override;

    std::string name() const override { return "update"; }
    void start() override;
    void stop() override;
    std::vector<zsim::Endpoint> endpoints() const override;
    nlohmann::json stateJson() const override;

    // The address of the information file, e.g. http://127.0.0.1:PORT/Zentravo/Win/Zentravo.info.
    std::string infoUrl() const;
    // Replaces what the information file answers: its body and status (404 for a missing file).
    void setInfo(std::string body, int status = 200);
    // Requests of the information file so far.
    int infoRequests() const { return infoRequests_.load(); }

private:
    HttpReply handle(const HttpRequest& request);

    HttpServer server_;
    uint16_t requestedPort_ = 0;
    std::string path_;
    std::string downloadPath_;
    std::string version_;
    mutable std::mutex mutex_;
    std::string body_;
    int status_ = 200;
    std::atomic<int> infoRequests_{0};
};

// Makes the service from the site's "update" section; null when the site has none.
std::unique_ptr<zsim::Service> makeUpdateService(const zsim::SiteConfig& site);

} // namespace zsim::services
