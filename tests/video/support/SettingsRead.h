#pragma once

#include "SettingsController.h"
#include "WaitUntil.h"

#include <zsdk/zsdk.h>

// Whether a settings read on the login the settings hold now answers, through their own call queue.
inline bool settingsReadWorks(SettingsController& settings)
{
    bool answered = false;
    bool read = false;
    settings.connectedDevice()->call<bool>(
        [](ZSDK_LoginId login) {
            ZSDK_DeviceIpInfo info;
            ZSDK_Result result;
            return ZSDK_getDeviceIpInfo(login, &info, &result);
        },
        [&](const bool& ok) {
            answered = true;
            read = ok;
        });
    return waitUntil([&] { return answered; }, 15000) && read;
}
