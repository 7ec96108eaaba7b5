/*
 * Makes the cloud services run as part of a simulated site. The site's configuration is first
 * completed with what the site knows about its devices, then used to build the services. The site
 * is attached before the start, so that starting can pass on the addresses and ports on which the
 * devices really listen.
 */
#include "zsim/services/SimCloudService.h"

#include "zsim/Device.h"
#include "zsim/Site.h"
#include "zsim/services/SiteServices.h"

#include <stdexcept>

namespace zsim::services {

using nlohmann::json;

namespace {

// Compares hardware ids derived from the MAC, the same key that the cloud directory is searched
// by. Returns null if the site has no such device.
const zsim::DeviceConfig* siteDevice(const zsim::SiteConfig& site, uint64_t hwid)
{
    for (const auto& device : site.devices)
        if (hardwareIdFromMac(device.mac) == hwid)
            return &device;
    return nullptr;
}

class SimCloudService final : public zsim::Service
{
public:
    explicit SimCloudService(const json& config) : services_(config) {}

    std::string name() const override { return "cloud"; }

    void attach(zsim::Site& site) override { site_ = &site; }

    void start() override
    {
        // The devices listen by now: the relay leads to where they really are (a test site gives
        // them free ports, not their family's).
        if (site_) {
            for (zsim::Device* device : site_->devices())
                services_.placeDevice(device->config().mac, device->address(), device->port());
        }
        // A failed start is turned into an exception here, since start has no return value to
        // report it.
        if (!services_.start("127.0.0.1"))
            throw std::runtime_error("cloud services: cannot listen on their ports");
    }

    void stop() override { services_.stop(); }

    std::vector<zsim::Endpoint> endpoints() const override
    {
        return {{"cloud account service", "127.0.0.1", services_.accountPort()},
                {"device-management service", "127.0.0.1", services_.managementPort()},
                {"firmware information service", "127.0.0.1", services_.firmwarePort()}};
    }

    json stateJson() const override
    {
        json accounts = json::array();
        for (const auto& account : services_.directory().accounts)
            accounts.push_back(account.email);
        return {{"accountBaseUrl", services_.accountBaseUrl()},
                {"deviceManagementBaseUrl", services_.managementBaseUrl()},
                {"firmwareInfoUrl", services_.firmwareInfoUrl()},
                {"accounts", accounts}};
    }

private:
    SiteServices services_;
    zsim::Site* site_ = nullptr;
};

} // namespace

// Fills gaps in the cloud section's device entries from the site's own devices. A value already
// written there wins, so a configuration can deliberately differ from the real device.
json cloudServicesConfig(const zsim::SiteConfig& site)
{
    json config = json::object();
    const json cloud = site.raw.value("cloud", json::object());
    if (cloud.is_object()) {
        json section = cloud;
        if (section.contains("devices") && section["devices"].is_array()) {
            for (json& device : section["devices"]) {
                const uint64_t hwid = hardwareIdFromMac(device.value("mac", std::string()));
                const zsim::DeviceConfig* known = siteDevice(site, hwid);
                // A cloud device that the site does not have is allowed and stays as written.
                if (!known)
                    continue;
                if (!device.contains("protocol"))
                    device["protocol"] = known->protocol;
                if (!device.contains("model"))
                    device["model"] = known->model;
                // A site device of kind "camera" becomes type 2, and any other kind type 1.
                if (!device.contains("type"))
                    device["type"] = known->kind == "camera" ? 2 : 1;
                if (!device.contains("channels"))
                    device["channels"] = static_cast<int>(known->channels.size());
                if (!device.contains("address"))
                    device["address"] = known->address;
                // Port 0 means that none was configured, so the family's default is entered.
                if (!device.contains("port"))
                    device["port"] = known->port != 0 ? known->port : defaultPortForProtocol(known->protocol);
            }
        }
        // The ports are written inside the cloud section but passed on at the top level, so they
        // are moved there and removed from the section.
        if (section.contains("ports"))
            config["ports"] = section["ports"];
        section.erase("ports");
        config["cloud"] = section;
    }
    if (site.raw.contains("firmware"))
        config["firmware"] = site.raw.at("firmware");
    return config;
}

// Returns null when the site has neither a cloud nor a firmware section; either one is enough to
// create the service.
std::unique_ptr<zsim::Service> makeCloudService(const zsim::SiteConfig& site)
{
    if (!site.raw.contains("cloud") && !site.raw.contains("firmware"))
        return nullptr;
    try {
        return std::make_unique<SimCloudService>(cloudServicesConfig(site));
    } catch (const std::invalid_argument& error) {
        // Configuration errors are passed on with the same message as runtime_error, the type that
        // a failed start throws too.
        throw std::runtime_error(error.what());
    }
}

} // namespace zsim::services
