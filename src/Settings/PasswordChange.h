#pragma once

// A new password for a device, and which password the device holds afterwards. A write whose
// answer did not come back (the layer gave up waiting) may still have reached the device: the
// device is then asked which password it takes, so that the client keeps the one that opens it.

#include <atomic>
#include <memory>
#include <string>
#include <zsdk/result.h>
#include <zsdk/types.h>

enum class PasswordOutcome
{
    Changed,     // the device answered the write: the new password is its own
    Taken,       // the write failed on the way, yet the new password opens the device
    Kept,        // the device keeps its old password (it refused, or the new one does not open it)
    Unconfirmed, // nothing answered after the write and the new password did not open the device
                 // within the check time: the device may still take it
    NoLoginLeft  // the device takes no further login, and the connected one could not be used
};

struct PasswordChangeAnswer
{
    PasswordOutcome outcome = PasswordOutcome::Kept;
    ZSDK_Result result; // the write's (or the login's, when the device could not be reached)
};

// How long the new password is tried after a write whose outcome stays unknown, and how many logins
// with it the device sees at most meanwhile: each one that fails is a refused login, and devices
// lock an account after a few. The first comes at once (the write may have reached the device and
// only its answer got lost), the others spread evenly up to the end of the check time. `stop` ends
// the check within a tenth of a second (shutdown).
struct PasswordCheck
{
    int retryMs = 30000;
    int logins = 3;
    std::shared_ptr<const std::atomic<bool>> stop;
};

// Runs on a worker thread, on a login of its own (so that no other caller's logout comes between
// the write and the question that follows it); on `connected` (the window's login of the device)
// when the device refuses one more login. `account` logs in to the device with its current user and
// password.
PasswordChangeAnswer changeDevicePassword(const ZSDK_LoginInfo& account, ZSDK_LoginId connected,
                                          const std::string& newPassword, const PasswordCheck& check = {});
