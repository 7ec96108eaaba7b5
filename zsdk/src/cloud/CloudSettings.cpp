/*
 * Builds the service addresses and the request time-out from environment variables, with a default
 * for each one that is unset or empty. instance() keeps the result of its first fromEnvironment()
 * call for the rest of the process, so a later change of the environment shows only in a direct
 * fromEnvironment() call.
 */
#include "cloud/CloudSettings.h"

#include "core/LayerSettings.h"

#include <cstdlib>

namespace zsdk::cloud {

namespace {
// The ports of the demo site's services (sim/sites/demo.json).
constexpr const char* kDefaultCloudLoginUrl = "http://127.0.0.1:18080";
constexpr const char* kDefaultDeviceManagementUrl = "http://127.0.0.1:18081";
constexpr const char* kDefaultFirmwareInfoUrl = "http://127.0.0.1:18082/api/firmwares/public/info/latest";
constexpr long kMaxTimeoutMs = 600000;
} // namespace

CloudSettings CloudSettings::fromEnvironment()
{
    CloudSettings settings;
    settings.cloudLoginBaseUrl = settingFromEnvironment("ZSDK_CLOUD_LOGIN_URL", kDefaultCloudLoginUrl);
    settings.deviceManagementBaseUrl =
        settingFromEnvironment("ZSDK_DEVICE_MANAGEMENT_URL", kDefaultDeviceManagementUrl);
    settings.firmwareInfoUrl = settingFromEnvironment("ZSDK_FIRMWARE_INFO_URL", kDefaultFirmwareInfoUrl);
    const std::string timeout = settingFromEnvironment("ZSDK_HTTP_TIMEOUT_MS", "");
    char* end = nullptr;
    const long ms = std::strtol(timeout.c_str(), &end, 10);
    // The whole text must be a number from 1 to 600000: "2500" gives 2500 ms, while "2500ms", "0"
    // and "600001" keep the 10000 ms set in the struct.
    if (!timeout.empty() && end && *end == '\0' && ms > 0 && ms <= kMaxTimeoutMs)
        settings.requestTimeout = std::chrono::milliseconds(ms);
    return settings;
}

const CloudSettings& CloudSettings::instance()
{
    static const CloudSettings settings = fromEnvironment();
    return settings;
}

} // namespace zsdk::cloud
