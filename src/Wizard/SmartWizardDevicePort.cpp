/*
 * Connects the wizard's device-layer interface to the linked library, passing arguments, return
 * values and result records through unchanged.
 */
#include "SmartWizardDevicePort.h"

namespace {

class LibraryPort final : public SmartWizardDevicePort
{
public:
    bool startScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_search_startScan(info, result);
    }
    bool stopScan(ZSDK_Result* result) override { return ZSDK_search_stopScan(result); }
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return ZSDK_login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_logout(id, result); }
    bool getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result) override
    {
        return ZSDK_getDhcpState(id, enabled, result);
    }
    bool getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info,
                              ZSDK_Result* result) override
    {
        return ZSDK_getGeneralDeviceInfo(login, info, result);
    }
};

} // namespace

std::shared_ptr<SmartWizardDevicePort> SmartWizardDevicePort::library()
{
    // Created on the first call and shared by all callers. It has no data members, so the port
    // itself adds no state to guard between threads.
    static const std::shared_ptr<SmartWizardDevicePort> port = std::make_shared<LibraryPort>();
    return port;
}
