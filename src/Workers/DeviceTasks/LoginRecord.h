#pragma once

// The one place a login record (ZSDK_LoginInfo) is built: for a device of the tree (settings, the
// device worker, the address worker, the tree's own calls) or from plain fields (a wizard row, a
// camera source of the video windows), so that every caller fills the record the same way and only
// the port rule and the connection count differ where the caller's do.

#include "DeviceTree/Items.h"

#include <QString>
#include <optional>
#include <zsdk/types.h>

namespace DeviceTasks {

// What a login needs, without the type that holds it.
struct LoginFields
{
    int protocol = 0;        // 0 asks the layer to detect it
    QString host;            // an address, a MAC address or a cloud identifier
    std::optional<int> port; // joined to the host as "host:port" when set; the host alone else
    QString user;
    QString password;
    int connectionCount = 1; // relay connections asked for a cloud device (a recorder's: one a tile)
};

// Texts go to the layer as UTF-8; the login identifier is 0. The connection count is kept within
// what the record's byte holds, and at least one: a count out of that range would wrap.
ZSDK_LoginInfo loginRecord(const LoginFields& fields);

// How a tree device's connection string is made.
enum class PortRule
{
    HostOnly, // the address alone (the settings of the connected device)
    MediaPort // "address:mediaPort" when the device has a media port, else the address alone
};

// A tree device's login: its protocol, address (by the rule), login and password.
ZSDK_LoginInfo loginRecord(const DeviceTree::Device& device, PortRule rule, int connectionCount = 1);

} // namespace DeviceTasks
