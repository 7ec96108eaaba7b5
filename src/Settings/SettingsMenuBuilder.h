#pragma once

#include "SettingsMenuItem.h"

#include <QSet>
#include <zsdk/types.h>

// What a device answered about itself for its settings menu, asked off the GUI thread.
struct DeviceFeatures
{
    QSet<int> supported;  // ZSDK_SupportedFeature numbers answered true
    bool archive = false; // the device keeps an archive (the storage section)
    int deviceType = 0;   // DeviceTree::DeviceType of the configured device

    bool has(int feature) const { return supported.contains(feature); }
    // Asks every feature the menu looks at, and the archive; blocks on the device layer.
    static DeviceFeatures ask(ZSDK_LoginId login, int deviceType);
};

// Builds the settings menu of a device: sections and items by its features, the first highlight by
// whether the live video opens first. Runs on the GUI thread (some names are stored translated).
std::shared_ptr<SettingsRoot> buildSettingsMenu(const DeviceFeatures& features, bool showLiveView);
