#pragma once

// A new password for a device, and which password the device holds afterwards. A write whose
// answer did not come back (the layer gave up waiting) may still have reached the device: the
// device is then asked which password it takes, so that the client keeps the one that opens it.

#include <string>
#include <zsdk/result.h>
#include <zsdk/types.h>

enum class PasswordOutcome
{
    Changed, // the device answered the write: the new password is its own
    Taken,   // the write failed on the way, yet the new password opens the device
    Kept     // the device keeps its old password (it refused, or the new one does not open it)
};

struct PasswordChangeAnswer
{
    PasswordOutcome outcome = PasswordOutcome::Kept;
    ZSDK_Result result; // the write's (or the login's, when the device could not be reached)
};

// Runs on a worker thread, on a login of its own (so that no other caller's logout comes between
// the write and the question that follows it). `account` logs in to the device with its current
// user and password.
PasswordChangeAnswer changeDevicePassword(const ZSDK_LoginInfo& account, const std::string& newPassword);
