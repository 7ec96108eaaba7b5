#pragma once

#include "zsim/services/CloudDirectory.h"
#include "zsim/services/HttpServer.h"
#include "zsim/services/RelayPool.h"
#include "zsim/services/RequestJournal.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace zsim::services {

// The default device port of each protocol family, which the client asks the relay for.
uint16_t defaultPortForProtocol(int protocol);

// The cloud account service: account login with a session cookie, folder content, device probe
// and relay addresses.
class CloudAccountService
{
public:
    CloudAccountService(const CloudDirectory& directory, RelayPool& relays);
    HttpReply handle(const HttpRequest& request);
    // The account's password changes at the service (as on its web site); the sessions signed in
    // before stay good.
    void changePassword(const std::string& email, const std::string& password);

private:
    HttpReply login(const nlohmann::json& body);
    HttpReply folderContent(const HttpRequest& request, const nlohmann::json& body);
    HttpReply probe(const nlohmann::json& body) const;
    HttpReply access(const nlohmann::json& body);
    const CloudAccount* sessionAccount(const HttpRequest& request);

    const CloudDirectory& directory_;
    RelayPool& relays_;
    std::mutex mutex_;
    std::map<std::string, std::string> sessions_;         // session id -> e-mail
    std::map<std::string, std::string> changedPasswords_; // e-mail -> password, under mutex_
};

// The device-management service: the second source of relay addresses ("/mapi/", "getDevice=").
class DeviceManagementService
{
public:
    DeviceManagementService(const CloudDirectory& directory, RelayPool& relays);
    HttpReply handle(const HttpRequest& request);

private:
    const CloudDirectory& directory_;
    RelayPool& relays_;
};

// The relay answer for one device and port: error code 0 with an address, or a failure code.
nlohmann::json relayAnswer(const CloudDevice* device, uint16_t port, RelayPool& relays);

} // namespace zsim::services
