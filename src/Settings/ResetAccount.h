#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A user name and password a device accepts.
struct DeviceAccount
{
    QString user;
    QString password;
};

// The accounts a device may come back with from a factory reset, in the order they are tried: the
// factory user without a password, then with the factory password (as the setup wizard tries them).
// None without a factory user.
QList<DeviceAccount> factoryAccounts(const QString& user, const QString& password);

// The first of the accounts that `accepts`; the last one when none is accepted (the device may be
// restarting still: the factory password is what it comes back with then); nothing for no accounts.
std::optional<DeviceAccount> accountAfterReset(const QList<DeviceAccount>& accounts,
                                               const std::function<bool(const DeviceAccount&)>& accepts);
