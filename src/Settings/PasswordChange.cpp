#include "PasswordChange.h"

#include "DeviceLogin.h"

#include <zsdk/lifecycle.h>

namespace {

// Failures the layer gives before anything goes to the device.
bool nothingSent(const ZSDK_Result& result)
{
    return result.code == ZSDK_ERR_NOT_SUPPORTED || result.code == ZSDK_ERR_BAD_ARGUMENT ||
           result.code == ZSDK_ERR_NOT_LOGGED_IN;
}

} // namespace

PasswordChangeAnswer changeDevicePassword(const ZSDK_LoginInfo& account, const std::string& newPassword)
{
    PasswordChangeAnswer answer;
    DeviceTasks::DeviceLogin session(account);
    if (!session.ok()) {
        answer.result = session.result();
        return answer;
    }
    if (ZSDK_changePassword(&session.info(), newPassword, &answer.result) && answer.result.code == ZSDK_OK) {
        answer.outcome = PasswordOutcome::Changed;
        return answer;
    }
    if (answer.result.code == ZSDK_OK)
        answer.result.code = ZSDK_ERR_FAILED;
    if (nothingSent(answer.result))
        return answer;
    // The device works through one login's requests in order: once it answered a read sent after
    // the write, the write is behind it, and a login tells which password the device has now.
    std::string mac;
    ZSDK_Result read;
    ZSDK_getAddressMAC(session.id(), &mac, &read);
    session.logout();
    ZSDK_LoginInfo withNew = account;
    withNew.password = newPassword;
    if (DeviceTasks::DeviceLogin(withNew).ok())
        answer.outcome = PasswordOutcome::Taken;
    return answer;
}
