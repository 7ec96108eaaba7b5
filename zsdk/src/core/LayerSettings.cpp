/*
 * Reads the layer's settings from the environment and supplies the helper that CloudSettings uses
 * as well. An empty variable counts as unset, so a default cannot be switched off by setting it to
 * nothing.
 */
#include "core/LayerSettings.h"

#include <cstdlib>

namespace zsdk {

namespace {
// The site simulator's access text; deployments set their own.
constexpr const char* kDefaultCloudAccessText = "zentravo-cloud-local";
} // namespace

std::string settingFromEnvironment(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

LayerSettings LayerSettings::fromEnvironment()
{
    LayerSettings settings;
    settings.cloudAccessText = settingFromEnvironment("ZSDK_CLOUD_ACCESS_TEXT", kDefaultCloudAccessText);
    return settings;
}

const LayerSettings& LayerSettings::instance()
{
    // Initialised once, even when several threads make the first call together.
    static const LayerSettings settings = fromEnvironment();
    return settings;
}

} // namespace zsdk
