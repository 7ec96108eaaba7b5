// The cloud client: account login and folder content, the device probe and relay address, and
// the firmware information query, each one request through the client's own ApiInteraction.
#pragma once

#include "cloud/ApiInteraction.h"
#include "core/InternalApi.h"
#include "zsdk/cloud.h"
#include "zsdk/types.h"

#include <cstdint>
#include <string>

namespace zsdk::cloud {

// A relay request for a cloud device.
struct CloudRelayRequest
{
    int32_t connectionCount = 1; // "connection_count"
    uint16_t port = 0;           // the device port to be relayed ("port")
    uint64_t hwid = 0;           // the device's hardware identifier ("hwid", sent as text)
    int32_t timeoutMs = 0;       // kept for the caller; the exchange is bounded by its own time-out
};

// Where the relay reaches the device. The caller hands it in empty.
struct CloudRelayAddress
{
    std::string serverAddress; // "server_addr"
    uint16_t serverPort = 0;   // "server_port"
};

class ZSDK_INTERNAL ApiCloud
{
public:
    explicit ApiCloud(CloudSettings settings = CloudSettings::instance());
    virtual ~ApiCloud() = default;

    // The internal code of the last request.
    int32_t lastError() const { return lastError_; }
    const ApiInteraction& interaction() const { return interaction_; }
    void abortRequests() { interaction_.abortRequests(); }
    // Ends the session of the last login on this side: nothing is sent, later folder requests carry
    // no session.
    void logout() { interaction_.forgetLoginCookie(); }

    // Signs in; writes the ZSDK_Error of the reply (69 when no usable reply came) to error.
    bool login(ZSDK_CloudUserInfo& user, const ZSDK_CloudLoginInfo& request, ZSDK_Error* error);
    // Reads the content of folder.groupId into list; what was read before an error stays.
    bool getUserDeviceList(ZSDK_CloudUserDeviceList& list, const ZSDK_CloudUserInfo& folder);
    // Fills info with what the cloud knows of the device with this MAC address text.
    bool probeDevice(ZSDK_GeneralDeviceInfo& info, const std::string& id);
    // Asks for a relay address, falling back to the device-management service on code 4000.
    // True with an empty address when the service refused (see lastError()).
    bool accessDevice(CloudRelayAddress& address, const CloudRelayRequest& request);
    // The newest firmware for a stamp code; the record stays untouched when nothing usable came.
    bool getLastFirmwareVersion(ZSDK_FirmwareVersionInfo& info, const std::string& stamp);

private:
    int32_t lastError_ = 0;
    ApiInteraction interaction_;
};

// The version text in a firmware download address: the file name's dot-separated pieces without
// the last three, joined, without the first 14 characters.
ZSDK_INTERNAL std::string firmwareVersionFromUrl(const std::string& url);

} // namespace zsdk::cloud
