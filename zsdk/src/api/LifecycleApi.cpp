// Exported life cycle, login and device functions.
#include "integrator/SdkIntegrator.h"

using zsdk::Checks;
using zsdk::requirePointers;
using zsdk::SdkIntegrator;

namespace {
SdkIntegrator& integrator()
{
    return SdkIntegrator::instance();
}
} // namespace

bool ZSDK_init(ZSDK_Result* result)
{
    return integrator().init(result);
}

bool ZSDK_cleanup(ZSDK_Result* result)
{
    return integrator().cleanup(result);
}

bool ZSDK_InitCloud(const char* accessText)
{
    // Nothing thrown by initCloud crosses this exported function: the catch-all turns an exception
    // into an ordinary return value.
    try {
        return integrator().initCloud(accessText);
    } catch (...) {
        return true;
    }
}

std::string ZSDK_getVersion()
{
    return "ZSDK 0.0.1";
}

bool ZSDK_getTimeout(int32_t kind, int32_t* valueMs, ZSDK_Result* result)
{
    return integrator().getTimeout(kind, valueMs, result);
}

bool ZSDK_setTimeout(int32_t kind, int32_t valueMs, ZSDK_Result* result)
{
    return integrator().setTimeout(kind, valueMs, result);
}

bool ZSDK_login(ZSDK_LoginInfo* info, ZSDK_Result* result)
{
    return integrator().login(info, result);
}

bool ZSDK_logout(ZSDK_LoginId id, ZSDK_Result* result)
{
    return integrator().logout(id, result);
}

bool ZSDK_getSupported(ZSDK_LoginId id, int32_t feature)
{
    return integrator().getSupported(id, feature);
}

bool ZSDK_getDeviceInfo(ZSDK_LoginId id, ZSDK_DeviceInfo* info, ZSDK_Result* result)
{
    // The pointer check comes first because the backend writes through info. The base class's
    // getDeviceInfo answers from the record cached in the backend, so a backend that does not
    // override it sends no request here.
    return integrator().onDevice(
        id, result, Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, info)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getDeviceInfo(info, r); });
}

bool ZSDK_getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info, ZSDK_Result* result)
{
    // Takes login data instead of an identifier, so there is no logged-in backend to look up and
    // onDevice is not used.
    return integrator().getGeneralDeviceInfo(login, info, result);
}

bool ZSDK_getAddressMAC(ZSDK_LoginId id, std::string* mac, ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, mac)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getMacAddress(mac, r); });
}

bool ZSDK_changePassword(const ZSDK_LoginInfo* login, std::string newPassword, ZSDK_Result* result)
{
    // Works from login data as well. The password is a by-value copy, so it can be moved on
    // without touching the caller's string.
    return integrator().changePassword(login, std::move(newPassword), result);
}

bool ZSDK_GetSystemtimeAndTimezone(ZSDK_LoginId id, ZSDK_SystemTimeInfo* info)
{
    // There is no result parameter, so the returned bool is the one sign of failure a caller gets.
    return integrator().getSystemtimeAndTimezone(id, info);
}

bool ZSDK_rebootDevice(ZSDK_LoginId id, ZSDK_Result* result)
{
    // The empty Checks means there is no argument to test apart from the login identifier.
    return integrator().onDevice(id, result, Checks{},
                                 [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.rebootDevice(r); });
}

bool ZSDK_resetDevice(ZSDK_LoginId id, ZSDK_Result* result)
{
    return integrator().onDevice(id, result, Checks{},
                                 [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.resetDevice(r); });
}

bool ZSDK_PTZControl(ZSDK_LoginId id, const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    // Tests the pointer alone; the values inside the control record go to the backend as the
    // caller set them.
    return integrator().onDevice(
        id, result, Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, control)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.PTZControl(control, r); });
}
