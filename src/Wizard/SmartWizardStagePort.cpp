/*
 * Connects the restart-type stages and the reconnect wait to the linked device library. The
 * overrides add no logic, locking or retries: arguments, return value and result record pass
 * straight through, so waiting and error handling belong to the callers. The class has no data of
 * its own, which lets one instance serve them all.
 */
#include "SmartWizardStagePort.h"

namespace {

class LibraryStagePort final : public SmartWizardStagePort
{
public:
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return ZSDK_login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_logout(id, result); }
    bool getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device, ZSDK_FirmwareVersionInfo* info,
                                ZSDK_Result* result) override
    {
        return ZSDK_getLastFirmwareVersion(device, info, result);
    }
    bool firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_firmwareStartUpgrade(id, info, result);
    }
    bool resetDevice(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_resetDevice(id, result); }
    bool rebootDevice(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_rebootDevice(id, result); }
    // Needs no login id, so a device can be looked up while no login to it is open, as after a
    // restart.
    bool scanByMac(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_search_startScanByMAC(info, result);
    }
    bool setDhcpState(ZSDK_LoginId id, bool enable, ZSDK_Result* result) override
    {
        return ZSDK_setDhcpState(id, enable, result);
    }
    bool setDeviceIpInfo(ZSDK_LoginId id, const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_setDeviceIpInfo(id, info, result);
    }
    // Identifies the device by an auth record instead of a login id, unlike setDeviceIpInfo, which
    // needs an open login.
    bool setNetworkConfig(const ZSDK_Search_DeviceAuth* auth, const ZSDK_Search_NetworkConfig* config,
                          ZSDK_Result* result) override
    {
        return ZSDK_search_setNetworkConfig(auth, config, result);
    }
    bool getSupported(ZSDK_LoginId id, int32_t feature) override { return ZSDK_getSupported(id, feature); }
    bool getOperatingModeSettings(ZSDK_LoginId id, ZSDK_OperatingModeSettings* settings,
                                  ZSDK_Result* result) override
    {
        return ZSDK_getOperatingModeSettings(id, settings, result);
    }
    bool setOperatingModeSettings(ZSDK_LoginId id, const ZSDK_OperatingModeSettings* settings,
                                  ZSDK_Result* result) override
    {
        return ZSDK_setOperatingModeSettings(id, settings, result);
    }
};

} // namespace

std::shared_ptr<SmartWizardStagePort> SmartWizardStagePort::library()
{
    // A function-local static: built once on first use, even when several threads ask together,
    // then shared by every caller.
    static const std::shared_ptr<SmartWizardStagePort> port = std::make_shared<LibraryStagePort>();
    return port;
}
