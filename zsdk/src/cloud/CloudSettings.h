// Addresses of the remote services and the request time-out, read once from the environment with
// defaults for the loopback site simulator's demo site.
#pragma once

#include "core/InternalApi.h"

#include <chrono>
#include <string>

namespace zsdk::cloud {

struct ZSDK_INTERNAL CloudSettings
{
    // Cloud account service (ZSDK_CLOUD_LOGIN_URL), request selector 0.
    std::string cloudLoginBaseUrl;
    // Device-management service (ZSDK_DEVICE_MANAGEMENT_URL), request selector 1.
    std::string deviceManagementBaseUrl;
    // Full address of the firmware information query (ZSDK_FIRMWARE_INFO_URL).
    std::string firmwareInfoUrl;
    // Bound of every request, connection to last byte (ZSDK_HTTP_TIMEOUT_MS).
    std::chrono::milliseconds requestTimeout{10000};

    static const CloudSettings& instance();
    static CloudSettings fromEnvironment();
};

} // namespace zsdk::cloud
