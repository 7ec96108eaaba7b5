// Settings of the layer, read once from the environment (before ZSDK_init), with
// defaults for the loopback site simulator. Secrets among them are never logged.
#pragma once

#include "core/InternalApi.h"

#include <string>

namespace zsdk {

struct ZSDK_INTERNAL LayerSettings
{
    // The text that ZSDK_InitCloud must be given to enable the cloud functions
    // (ZSDK_CLOUD_ACCESS_TEXT). The application is configured with the same text.
    std::string cloudAccessText;

    // The settings of this process, read on first use.
    static const LayerSettings& instance();
    // Reads the settings from the environment now.
    static LayerSettings fromEnvironment();
};

// The value of an environment variable, or the fallback when it is unset or empty.
ZSDK_INTERNAL std::string settingFromEnvironment(const char* name, const std::string& fallback);

} // namespace zsdk
