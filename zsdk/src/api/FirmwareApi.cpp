// Exported firmware functions.
#include "integrator/SdkIntegrator.h"

using zsdk::Checks;
using zsdk::requirePointers;
using zsdk::SdkIntegrator;

bool ZSDK_getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device, ZSDK_FirmwareVersionInfo* info,
                                 ZSDK_Result* result)
{
    // Works from a device record rather than a login identifier, so it goes to an integrator
    // method of its own and not through onDevice.
    return SdkIntegrator::instance().getLastFirmwareVersion(device, info, result);
}

bool ZSDK_firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result)
{
    return SdkIntegrator::instance().firmwareStartUpgrade(id, info, result);
}

bool ZSDK_upgradeFirmware(ZSDK_LoginId id, const ZSDK_LoginInfo* login, const char* workFolder,
                          const char* packagePath, ZSDK_Result* result)
{
    return SdkIntegrator::instance().upgradeFirmware(id, login, workFolder, packagePath, result);
}

bool ZSDK_firmwareStopUpgrade(ZSDK_LoginId id, const ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result)
{
    // Needs a login, so it goes through onDevice: a null info is refused by the first check, and
    // the lambda gets the backend and the result to fill. The lambda captures info by reference,
    // which holds only while this call is running.
    return SdkIntegrator::instance().onDevice(
        id, result, Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, info)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.firmwareStopUpgrade(info, r); });
}
