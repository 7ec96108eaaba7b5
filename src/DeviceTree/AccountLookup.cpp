/*
 * Looks up a device's login and password by a depth-first walk of a tree, and puts the pair it
 * finds into a copy of that device.
 */
#include "AccountLookup.h"

namespace DeviceTree {

std::optional<Account> accountUnder(const Item& root, const IsDevice& isDevice)
{
    for (int row = 0; row < root.childCount(); ++row) {
        const Item* child = root.child(row);
        if (child->getType() == ItemType::Device) {
            const auto* device = static_cast<const Device*>(child);
            if (isDevice(*device))
                return Account{device->login, device->password};
        }
        if (child->getType() == ItemType::View)
            continue;
        // Folders and devices that did not match are both searched; the first match in row order
        // ends the whole walk.
        if (auto found = accountUnder(*child, isDevice))
            return found;
    }
    return std::nullopt;
}

void takeTreeAccount(Device& device, const AccountLookup& lookup)
{
    if (!lookup)
        return;
    const std::optional<Account> account =
        lookup(device.cloudAccount, [&device](const Device& entry) { return entry.isSame(device); });
    if (!account)
        return;
    device.login = account->login;
    device.password = account->password;
}

} // namespace DeviceTree
