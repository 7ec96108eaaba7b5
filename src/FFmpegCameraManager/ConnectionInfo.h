#pragma once

#include "DeviceTree/AccountLookup.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>
#include <zsdk/types.h>

// The source of one camera. Ordered so that all channels of one device at one address compare equal
// and share one login in a camera manager's login cache.
struct ConnectionInfo
{
    int mediaPort = 0;
    QString address;
    QString login;
    QString password;
    int channel = 0;
    int connectionType = 0; // 1 IP, 2 MAC
    int udid = 0;           // protocol number; 0 asks for detection at login
    QString name;
    // The cloud account whose tree the device was taken from; empty: the local tree.
    QString cloudAccount;

    // The address as one number for the ordering (IP: with the media port; MAC: six bytes).
    qint64 addressNumber() const;

    // The login of this source's device ("address:mediaPort" when the port is set), asking a cloud
    // relay for the given number of connections.
    ZSDK_LoginInfo loginRecord(int connectionCount = 1) const;

    // Whether this is a channel of the tree device, by the device's identity (not its account).
    bool isOf(const DeviceTree::Device& device) const;
    // This source with its device's account as the tree holds it now (see AccountLookup); as it is
    // when the tree does not list the device or there is no lookup.
    ConnectionInfo withTreeAccount(const DeviceTree::AccountLookup& lookup) const;

    // The source of one channel of a tree device.
    static ConnectionInfo fromDevice(const DeviceTree::Device& device, int channel);
    // The source named by a view channel of the device tree; none for another kind of value.
    static std::optional<ConnectionInfo> fromViewChannel(const QVariant& value);
};

bool operator<(const ConnectionInfo& a, const ConnectionInfo& b);

Q_DECLARE_METATYPE(ConnectionInfo)
