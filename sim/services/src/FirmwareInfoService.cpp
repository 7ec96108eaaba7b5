/*
 * Serves a firmware catalogue over GET: a lookup by code returns a release's date, hash and
 * download address, and a path under /files/ returns the package itself. Packages and hashes are
 * built once, when the catalogue is read, so both requests agree on the same bytes. A release may
 * carry a fault that spoils one step: the hash when the catalogue is read, the address in the
 * lookup, or the download. The public base has to be set before lookups, as download addresses
 * start with it.
 */
#include "zsim/services/FirmwareInfoService.h"

#include "zsim/services/FirmwarePackage.h"

#include <stdexcept>

namespace zsim::services {

using nlohmann::json;

// Any bad entry makes the whole catalogue fail with invalid_argument, so that a caller has one
// exception type to handle.
std::vector<FirmwareRelease> firmwareCatalogueFromJson(const json& catalogue)
{
    if (!catalogue.is_array())
        throw std::invalid_argument("firmware: the catalogue is not an array");
    std::vector<FirmwareRelease> releases;
    for (const auto& entry : catalogue) {
        FirmwareRelease release;
        try {
            release.code = entry.at("code").get<std::string>();
            release.id = entry.at("id").get<int>();
            release.date = entry.value("date", std::string("2021-03-15"));
            release.fileName = entry.at("file").get<std::string>();
            release.fault = entry.value("fault", std::string());
        } catch (const json::exception& error) {
            throw std::invalid_argument(std::string("firmware: ") + error.what());
        }
        // An unknown fault is refused here; otherwise a misspelt one would pass unnoticed and the
        // release would behave normally.
        if (release.fault != "" && release.fault != "notFound" && release.fault != "wrongMd5" &&
            release.fault != "stall" && release.fault != "emptyUrl")
            throw std::invalid_argument("firmware: unknown fault \"" + release.fault + "\"");
        if (release.fileName.find('/') != std::string::npos)
            throw std::invalid_argument("firmware: a file name must not contain '/'");
        // Leaving out "package" does not give an empty package: the empty description lacks
        // "images", which manifestSpecFromJson requires, so it throws.
        release.package =
            fwpkg::buildFirmwarePackage(fwpkg::manifestSpecFromJson(entry.value("package", json::object())));
        // For "wrongMd5" the hash covers the package plus some extra text, so it is well formed
        // but does not match the bytes that are served.
        release.md5 =
            fwpkg::md5Hex(release.fault == "wrongMd5" ? release.package + "altered" : release.package);
        releases.push_back(std::move(release));
    }
    return releases;
}

FirmwareInfoService::FirmwareInfoService(std::vector<FirmwareRelease> releases)
    : releases_(std::move(releases))
{}

void FirmwareInfoService::setPublicBase(std::string base)
{
    const std::lock_guard lock(mutex_);
    publicBase_ = std::move(base);
}

// Returns a copy made under the lock, so handle can use it while another thread sets a new base.
std::string FirmwareInfoService::publicBase() const
{
    const std::lock_guard lock(mutex_);
    return publicBase_;
}

HttpReply FirmwareInfoService::handle(const HttpRequest& request) const
{
    if (request.method != "GET")
        return HttpReply::json("{\"status\":405}", 405);
    if (request.path == kInfoPath) {
        const std::string code = request.queryValue("code");
        for (const auto& release : releases_)
            if (release.code == code)
                return HttpReply::json(
                    json::array({{{"date", release.date},
                                  {"hash", release.md5},
                                  {"id", release.id},
                                  {"url", release.fault == "emptyUrl"
                                              ? std::string()
                                              : publicBase() + "/files/" + release.fileName}}})
                        .dump());
        return HttpReply::json("{\"status\":404}", 404);
    }
    const std::string filesPrefix = "/files/";
    if (request.path.compare(0, filesPrefix.size(), filesPrefix) == 0) {
        const std::string name = percentDecode(request.path.substr(filesPrefix.size()), false);
        for (const auto& release : releases_)
            if (release.fileName == name) {
                // The lookup still gives a normal address for this release, so the failure shows
                // up only at the download.
                if (release.fault == "notFound") {
                    HttpReply missing;
                    missing.status = 404;
                    missing.body = "<html><body><h1>404 Not Found</h1></body></html>";
                    missing.headers.emplace_back("Content-Type", "text/html");
                    return missing;
                }
                HttpReply reply;
                if (release.fault == "stall") {
                    reply.delivery = HttpReply::Delivery::Stall;
                    reply.stallMs = 600000; // or until the site stops
                    return reply;
                }
                reply.body = release.package;
                reply.headers.emplace_back("Content-Type", "application/octet-stream");
                return reply;
            }
    }
    return HttpReply::json("{\"status\":404}", 404);
}

} // namespace zsim::services
