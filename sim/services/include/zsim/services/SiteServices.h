#pragma once

#include "zsim/services/CloudDirectory.h"
#include "zsim/services/CloudServices.h"
#include "zsim/services/FirmwareInfoService.h"
#include "zsim/services/HttpServer.h"
#include "zsim/services/RelayPool.h"
#include "zsim/services/RequestJournal.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace zsim::services {

// The remote services of a site, each on its own loopback port: the cloud account service (with
// the relay), the device-management service and the firmware information service with its downloads.
//
// Configured from a JSON object {"cloud": {...}, "firmware": [...], "ports": {"account", "management",
// "firmware"}}; every member is optional and ports default to 0 (a free port).
class SiteServices
{
public:
    // Throws std::invalid_argument on a bad configuration.
    explicit SiteServices(const nlohmann::json& config);
    ~SiteServices();
    SiteServices(const SiteServices&) = delete;
    SiteServices& operator=(const SiteServices&) = delete;

    // Tells where a cloud device listens (and its protocol when the cloud section leaves it out);
    // only before start().
    void placeDevice(const std::string& mac, const std::string& host, uint16_t port);

    bool start(const std::string& host = "127.0.0.1");
    void stop();

    uint16_t accountPort() const;
    uint16_t managementPort() const;
    uint16_t firmwarePort() const;
    std::string accountBaseUrl() const;
    std::string managementBaseUrl() const;
    std::string firmwareInfoUrl() const;

    const CloudDirectory& directory() const { return directory_; }
    RequestJournal& journal() { return journal_; }
    // Replies queued here answer the next requests of their path instead of the services.
    ReplyScript& script() { return script_; }
    // The cloud account's password changes at the service; its sessions signed in before stay good.
    void changeCloudPassword(const std::string& email, const std::string& password)
    {
        account_->changePassword(email, password);
    }

private:
    HttpServer::Handler route(const std::string& service, HttpServer::Handler handler);

    CloudDirectory directory_;
    RelayPool relays_;
    RequestJournal journal_;
    ReplyScript script_;
    std::unique_ptr<CloudAccountService> account_;
    std::unique_ptr<DeviceManagementService> management_;
    std::unique_ptr<FirmwareInfoService> firmware_;
    std::unique_ptr<HttpServer> accountServer_;
    std::unique_ptr<HttpServer> managementServer_;
    std::unique_ptr<HttpServer> firmwareServer_;
    uint16_t requestedPorts_[3] = {0, 0, 0};
    std::string host_;
    bool started_ = false;
};

} // namespace zsim::services
