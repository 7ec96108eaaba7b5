/*
 * Builds a simulated cloud site from one JSON configuration: HTTP services for accounts, device
 * management and firmware that run on a loopback address. The constructor reads the directory, the
 * releases and the wanted ports, placeDevice then fills in where devices listen, and start puts a
 * server in front of each service. Requests pass through route, which writes them to the journal
 * and lets a scripted reply take the place of the service's own. The account and management
 * services share directory_ and relays_.
 */
#include "zsim/services/SiteServices.h"

#include <stdexcept>

namespace zsim::services {

using nlohmann::json;

SiteServices::SiteServices(const json& config)
{
    if (!config.is_object())
        throw std::invalid_argument("services: the configuration is not an object");
    if (config.contains("cloud"))
        directory_ = CloudDirectory::fromJson(config.at("cloud"));
    std::vector<FirmwareRelease> releases;
    if (config.contains("firmware"))
        releases = firmwareCatalogueFromJson(config.at("firmware"));
    // A port left out of the section becomes 0; after start, accountPort() and its siblings tell
    // which one is in use. A value of the wrong type, such as a text, makes value() throw, and the
    // catch turns that into invalid_argument like the other configuration errors.
    if (config.contains("ports")) {
        const json& ports = config.at("ports");
        try {
            requestedPorts_[0] = ports.value("account", uint16_t{0});
            requestedPorts_[1] = ports.value("management", uint16_t{0});
            requestedPorts_[2] = ports.value("firmware", uint16_t{0});
        } catch (const json::exception& error) {
            throw std::invalid_argument(std::string("services: bad port: ") + error.what());
        }
    }
    account_ = std::make_unique<CloudAccountService>(directory_, relays_);
    management_ = std::make_unique<DeviceManagementService>(directory_, relays_);
    firmware_ = std::make_unique<FirmwareInfoService>(std::move(releases));
}

SiteServices::~SiteServices()
{
    stop();
}

void SiteServices::placeDevice(const std::string& mac, const std::string& host, uint16_t port)
{
    if (started_)
        throw std::logic_error("services: devices are placed before start");
    // A MAC that the directory does not know is skipped without an error.
    if (CloudDevice* device = directory_.device(hardwareIdFromMac(mac))) {
        device->address = host;
        device->port = port;
    }
}

HttpServer::Handler SiteServices::route(const std::string& service, HttpServer::Handler handler)
{
    // The returned handler keeps this, so it must not outlive the object. The journal entry comes
    // first, so requests answered by the script are recorded too.
    return [this, service, handler = std::move(handler)](const HttpRequest& request) {
        journal_.add(service, request);
        if (auto scripted = script_.take(request.path))
            return *scripted;
        return handler(request);
    };
}

bool SiteServices::start(const std::string& host)
{
    if (started_)
        return true;
    if (!zwire::isLoopbackAddress(host))
        return false;
    host_ = host;
    accountServer_ = std::make_unique<HttpServer>(
        route("account", [this](const HttpRequest& r) { return account_->handle(r); }));
    managementServer_ = std::make_unique<HttpServer>(
        route("management", [this](const HttpRequest& r) { return management_->handle(r); }));
    firmwareServer_ = std::make_unique<HttpServer>(
        route("firmware", [this](const HttpRequest& r) { return firmware_->handle(r); }));
    // The chain stops at the first server that fails. All three are then dropped, so the port
    // methods report 0 and a later start begins afresh.
    if (!accountServer_->start(host, requestedPorts_[0]) ||
        !managementServer_->start(host, requestedPorts_[1]) ||
        !firmwareServer_->start(host, requestedPorts_[2])) {
        accountServer_.reset();
        managementServer_.reset();
        firmwareServer_.reset();
        return false;
    }
    // The base contains the port, which is read from the running server, so this has to follow its
    // start.
    firmware_->setPublicBase("http://" + host + ":" + std::to_string(firmwareServer_->port()));
    started_ = true;
    return true;
}

void SiteServices::stop()
{
    if (!started_)
        return;
    accountServer_->stop();
    managementServer_->stop();
    firmwareServer_->stop();
    relays_.stopAll();
    started_ = false;
}

uint16_t SiteServices::accountPort() const
{
    return accountServer_ ? accountServer_->port() : 0;
}

uint16_t SiteServices::managementPort() const
{
    return managementServer_ ? managementServer_->port() : 0;
}

uint16_t SiteServices::firmwarePort() const
{
    return firmwareServer_ ? firmwareServer_->port() : 0;
}

std::string SiteServices::accountBaseUrl() const
{
    return "http://" + host_ + ":" + std::to_string(accountPort());
}

std::string SiteServices::managementBaseUrl() const
{
    return "http://" + host_ + ":" + std::to_string(managementPort());
}

std::string SiteServices::firmwareInfoUrl() const
{
    return "http://" + host_ + ":" + std::to_string(firmwarePort()) + FirmwareInfoService::kInfoPath;
}

} // namespace zsim::services
