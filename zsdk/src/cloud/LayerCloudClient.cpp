/*
 * Adapts the layer's cloud client interface to ApiCloud and registers itself as the client factory
 * while the library loads. Most calls pass straight through; the two relay lookups build a
 * request, send it with accessDevice and copy the address out only when it is usable. The factory
 * runs later, when a client is wanted, and CloudSettings::instance() is consulted at that point
 * rather than at load time.
 */
#include "cloud/LayerCloudClient.h"

#include "backend/BaseSdkInterface.h"
#include "cloud/CloudReply.h"
#include "core/Utils.h"

namespace zsdk::cloud {

LayerCloudClient::LayerCloudClient(CloudSettings settings) : api_(std::move(settings)) {}

bool LayerCloudClient::login(ZSDK_CloudUserInfo& user, const ZSDK_CloudLoginInfo& request, ZSDK_Error& code)
{
    return api_.login(user, request, &code);
}

bool LayerCloudClient::getUserDeviceList(ZSDK_CloudUserDeviceList& list, const ZSDK_CloudUserInfo& folder)
{
    return api_.getUserDeviceList(list, folder);
}

ZSDK_GeneralDeviceInfo LayerCloudClient::probeDevice(const std::string& mac)
{
    ZSDK_GeneralDeviceInfo info;
    api_.probeDevice(info, mac);
    return info;
}

// On success login.host and login.port are overwritten with the relay's address; on failure both
// keep their old values.
ZSDK_Error LayerCloudClient::requestRelayAddress(ZSDK_LoginInfoInternal& login, int32_t timeoutMs)
{
    CloudRelayRequest request;
    request.connectionCount = login.connectionCount;
    // The protocol's default port is what the relay is asked for, not login.port, which may be
    // replaced below.
    request.port = BaseSdkInterface::defaultPortForProtocol(login.protocol);
    request.hwid = static_cast<uint64_t>(macToInt64(login.mac));
    request.timeoutMs = timeoutMs;
    CloudRelayAddress address;
    const bool answered = api_.accessDevice(address, request);
    // Read after accessDevice, so that the code belongs to this request.
    ZSDK_Error code = relayErrorFor(api_.lastError());
    // A reply without a usable address is a failed lookup, never a login to an empty host.
    if (code == ZSDK_OK && (!answered || address.serverAddress.empty() || address.serverPort == 0))
        code = ZSDK_ERR_RELAY_FAILED;
    if (code == ZSDK_OK) {
        login.host = address.serverAddress;
        login.port = address.serverPort;
    }
    return code;
}

bool LayerCloudClient::requestRelayFor(uint64_t hardwareId, uint16_t port, int32_t timeoutMs,
                                       std::string& host, uint16_t& relayPort)
{
    CloudRelayRequest request;
    request.connectionCount = 1;
    request.port = port;
    request.hwid = hardwareId;
    request.timeoutMs = timeoutMs;
    CloudRelayAddress address;
    // The same test of the address as in requestRelayAddress, but the caller learns only that it
    // failed, not why.
    if (!api_.accessDevice(address, request) || address.serverAddress.empty() || address.serverPort == 0)
        return false;
    host = address.serverAddress;
    relayPort = address.serverPort;
    return true;
}

bool LayerCloudClient::getLastFirmwareVersion(const std::string& firmwareCode, ZSDK_FirmwareVersionInfo& info)
{
    return api_.getLastFirmwareVersion(info, firmwareCode);
}

namespace {
const bool installed = [] {
    setCloudClientFactory([] { return std::make_unique<LayerCloudClient>(); });
    return true;
}();
} // namespace

} // namespace zsdk::cloud
