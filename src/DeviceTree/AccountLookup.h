#pragma once

#include "Items.h"

#include <QString>
#include <functional>
#include <optional>

namespace DeviceTree {

// The account a device is logged in with.
struct Account
{
    QString login;
    QString password;
};

// Whether a tree entry is the device a login is for (by the device's identity, Device::isSame).
using IsDevice = std::function<bool(const Device& entry)>;

// Where a login reads its device's account: the entry of the device in the tree its copy (a window's
// view, a saved window, a camera's source) was taken from, as it is when the login starts, so that no
// copy logs in with an account the operator has changed since. The tree is the local tree when
// `cloudAccount` is empty, else that cloud account's; another tree's entry of the same device never
// stands in for it. None when that tree is not at hand or does not list the device: the copy's own
// account is used then. Called on the tree's (GUI) thread.
using AccountLookup =
    std::function<std::optional<Account>(const QString& cloudAccount, const IsDevice& isDevice)>;

// The account of the first device entry under `root` that is the device. Saved views' channels are
// copies of a device, not its entry, and are not read.
std::optional<Account> accountUnder(const Item& root, const IsDevice& isDevice);

// The device's copy takes the account the lookup finds for it (none found, or no lookup: unchanged).
void takeTreeAccount(Device& device, const AccountLookup& lookup);

} // namespace DeviceTree
