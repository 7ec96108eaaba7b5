#pragma once

#include "DeviceLogin.h"

#include <memory>
#include <zsdk/zsdk.h>

// The device-layer calls of the setup wizard, one virtual per exported function
// (the login and logout are the device-task floor's). The default port
// forwards to the exported ZSDK_ functions; tests wrap it to watch what the wizard asks.
class SmartWizardDevicePort : public DeviceTasks::LoginPort
{
public:
    virtual bool startScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result) = 0;
    virtual bool stopScan(ZSDK_Result* result) = 0;
    virtual bool getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result) = 0;
    virtual bool getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info,
                                      ZSDK_Result* result) = 0;

    // The port of the linked device-control layer.
    static std::shared_ptr<SmartWizardDevicePort> library();
};
