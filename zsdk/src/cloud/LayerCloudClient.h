// The integrator's cloud client over ApiCloud, installed into the layer when the library loads.
#pragma once

#include "cloud/ApiCloud.h"
#include "core/InternalApi.h"
#include "integrator/LayerServices.h"

namespace zsdk::cloud {

// Holds one ApiCloud and sends its cloud calls through it, so abortRequests() and logout() act on
// the same object that login() and the relay lookups use.
class ZSDK_INTERNAL LayerCloudClient final : public CloudClient
{
public:
    // The default argument is evaluated at each construction and copies the process-wide settings;
    // passing other settings points a single client at other services without touching the
    // environment.
    explicit LayerCloudClient(CloudSettings settings = CloudSettings::instance());

    bool login(ZSDK_CloudUserInfo& user, const ZSDK_CloudLoginInfo& request, ZSDK_Error& code) override;
    bool getUserDeviceList(ZSDK_CloudUserDeviceList& list, const ZSDK_CloudUserInfo& folder) override;
    void logout() override { api_.logout(); }
    ZSDK_GeneralDeviceInfo probeDevice(const std::string& mac) override;
    ZSDK_Error requestRelayAddress(ZSDK_LoginInfoInternal& login, int32_t timeoutMs) override;
    bool requestRelayFor(uint64_t hardwareId, uint16_t port, int32_t timeoutMs, std::string& host,
                         uint16_t& relayPort) override;
    bool getLastFirmwareVersion(const std::string& firmwareCode, ZSDK_FirmwareVersionInfo& info) override;
    void abortRequests() override { api_.abortRequests(); }

private:
    ApiCloud api_;
};

} // namespace zsdk::cloud
