/*
 * Lists the logins to try after a factory reset and picks one by probing them in order.
 */
#include "ResetAccount.h"

QList<DeviceAccount> factoryAccounts(const QString& user, const QString& password)
{
    if (user.isEmpty())
        return {};
    QList<DeviceAccount> accounts{{user, QString()}};
    // With an empty password this entry would just repeat the first.
    if (!password.isEmpty())
        accounts.append({user, password});
    return accounts;
}

std::optional<DeviceAccount> accountAfterReset(const QList<DeviceAccount>& accounts,
                                               const std::function<bool(const DeviceAccount&)>& accepts)
{
    for (const DeviceAccount& account : accounts)
        if (accepts(account))
            return account;
    // Must come before last(), which requires a non-empty list.
    if (accounts.isEmpty())
        return std::nullopt;
    return accounts.last();
}
