#include "PasswordChange.h"

#include "DeviceLogin.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <zsdk/lifecycle.h>

namespace {

using Clock = std::chrono::steady_clock;

// Failures the layer gives before anything goes to the device.
bool nothingSent(const ZSDK_Result& result)
{
    return result.code == ZSDK_ERR_NOT_SUPPORTED || result.code == ZSDK_ERR_BAD_ARGUMENT ||
           result.code == ZSDK_ERR_NOT_LOGGED_IN;
}

// A login the device refused for another reason than its account: it serves no further session.
bool noSessionLeft(const ZSDK_Result& result)
{
    return result.code == ZSDK_ERR_LOGIN_FAILED_2;
}

enum class Opens
{
    Yes,
    No,
    CannotTell // the device takes no further login now
};

Opens opensWith(ZSDK_LoginInfo account, const std::string& password)
{
    account.password = password;
    const DeviceTasks::DeviceLogin login(account);
    if (login.ok())
        return Opens::Yes;
    return noSessionLeft(login.result()) ? Opens::CannotTell : Opens::No;
}

bool stopped(const PasswordCheck& check)
{
    return check.stop && *check.stop;
}

// Waits until `when`, or less once `check` says stop; false when stopped.
bool pauseUntil(const PasswordCheck& check, Clock::time_point when)
{
    while (!stopped(check) && Clock::now() < when)
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(100), when - Clock::now()));
    return !stopped(check);
}

} // namespace

PasswordChangeAnswer changeDevicePassword(const ZSDK_LoginInfo& account, ZSDK_LoginId connected,
                                          const std::string& newPassword, const PasswordCheck& check)
{
    PasswordChangeAnswer answer;
    DeviceTasks::DeviceLogin session(account);
    ZSDK_LoginInfo writer = session.info();
    if (!session.ok()) {
        answer.result = session.result();
        // A device at its login limit (the window's login may be its only one): that login writes.
        if (!noSessionLeft(session.result()) || !connected)
            return answer;
        writer = account;
        writer.loginId = connected;
    }
    if (ZSDK_changePassword(&writer, newPassword, &answer.result) && answer.result.code == ZSDK_OK) {
        answer.outcome = PasswordOutcome::Changed;
        return answer;
    }
    if (answer.result.code == ZSDK_OK)
        answer.result.code = ZSDK_ERR_FAILED;
    if (nothingSent(answer.result)) {
        if (!session.ok() && answer.result.code == ZSDK_ERR_NOT_LOGGED_IN)
            answer.outcome = PasswordOutcome::NoLoginLeft; // the window's login has gone too
        return answer;
    }
    // The device works through one login's requests in order: once it answered a read sent after
    // the write, the write is behind it, and a login tells which password the device has now.
    std::string mac;
    ZSDK_Result read;
    const bool writeBehind = ZSDK_getAddressMAC(writer.loginId, &mac, &read) && read.code == ZSDK_OK;
    session.logout();
    Opens opens = opensWith(account, newPassword);
    if (writeBehind && opens == Opens::No)
        return answer;
    // Nothing tells yet whether the write reached the device: it may still take the new password.
    const auto start = Clock::now();
    for (int tried = 1; opens != Opens::Yes && tried < check.logins; ++tried) {
        const auto next = start + std::chrono::milliseconds(check.retryMs) * tried / (check.logins - 1);
        if (!pauseUntil(check, next))
            break;
        opens = opensWith(account, newPassword);
    }
    answer.outcome = opens == Opens::Yes ? PasswordOutcome::Taken : PasswordOutcome::Unconfirmed;
    return answer;
}
