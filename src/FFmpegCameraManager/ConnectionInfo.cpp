#include "ConnectionInfo.h"

#include "DeviceTree/Items.h"
#include "LoginRecord.h"

#include <cstdio>

namespace {

// Reads "a.b.c.d" (IP) or six hex bytes joined by ':' (MAC) as one number; false when the text is
// anything else (a host name, a MAC written with '-', trailing characters).
bool parseAddress(const QString& address, int connectionType, int mediaPort, qint64* number)
{
    const QByteArray text = address.toLatin1();
    int consumed = -1;
    if (connectionType == DeviceTree::ConnectionType::IP) {
        long long part[4] = {0, 0, 0, 0};
        if (std::sscanf(text.constData(), "%lld.%lld.%lld.%lld%n", &part[0], &part[1], &part[2], &part[3],
                        &consumed) != 4 ||
            consumed != text.size())
            return false;
        *number = (part[0] + 256 * part[1] + 65536 * part[2] + 16777216 * part[3]) * 65536 + mediaPort;
        return true;
    }
    if (connectionType == DeviceTree::ConnectionType::MAC) {
        unsigned long long m[6] = {0, 0, 0, 0, 0, 0};
        if (std::sscanf(text.constData(), "%llx:%llx:%llx:%llx:%llx:%llx%n", &m[0], &m[1], &m[2], &m[3],
                        &m[4], &m[5], &consumed) != 6 ||
            consumed != text.size())
            return false;
        *number = qint64(m[0] + (m[1] << 8) + (m[2] << 16) + (m[3] << 24) + (m[4] << 32) + (m[5] << 40));
        return true;
    }
    return false;
}

} // namespace

qint64 ConnectionInfo::addressNumber() const
{
    qint64 number = 0;
    return parseAddress(address, connectionType, mediaPort, &number) ? number : 0;
}

bool operator<(const ConnectionInfo& a, const ConnectionInfo& b)
{
    if (a.udid != b.udid)
        return a.udid < b.udid;
    if (a.connectionType != b.connectionType)
        return a.connectionType < b.connectionType;
    qint64 na = 0;
    qint64 nb = 0;
    const bool numericA = parseAddress(a.address, a.connectionType, a.mediaPort, &na);
    const bool numericB = parseAddress(b.address, b.connectionType, b.mediaPort, &nb);
    // Addresses that are not plain numbers compare as whole texts (with the port), so two devices
    // never share a login because their texts happen to read as the same number.
    if (numericA != numericB)
        return numericA;
    if (numericA)
        return na < nb;
    const int byText = QString::compare(a.address, b.address, Qt::CaseInsensitive);
    if (byText != 0)
        return byText < 0;
    return a.mediaPort < b.mediaPort;
}

std::optional<ConnectionInfo> ConnectionInfo::fromViewChannel(const QVariant& value)
{
    DeviceTree::ViewChannel channel;
    if (value.userType() == qMetaTypeId<DeviceTree::ViewChannel>())
        channel = value.value<DeviceTree::ViewChannel>();
    else if (value.userType() == qMetaTypeId<DeviceTree::ViewChannelExt>())
        channel = value.value<DeviceTree::ViewChannelExt>();
    else
        return std::nullopt;
    return fromDevice(channel.device, channel.channelID);
}

bool ConnectionInfo::isOf(const DeviceTree::Device& device) const
{
    // The tree's own test; a source carries no device type, so the device's stands in for it.
    DeviceTree::Device source;
    source.udid = DeviceTree::UDID::Enum(udid);
    source.deviceType = device.deviceType;
    source.connectionType = DeviceTree::ConnectionType::Enum(connectionType);
    source.address = address;
    source.mediaPort = mediaPort;
    return source.isSame(device);
}

ConnectionInfo ConnectionInfo::withTreeAccount(const DeviceTree::AccountLookup& lookup) const
{
    ConnectionInfo source = *this;
    if (!lookup)
        return source;
    if (const auto account =
            lookup(cloudAccount, [this](const DeviceTree::Device& entry) { return isOf(entry); })) {
        source.login = account->login;
        source.password = account->password;
    }
    return source;
}

ConnectionInfo ConnectionInfo::fromDevice(const DeviceTree::Device& device, int channel)
{
    ConnectionInfo info;
    info.address = device.address;
    // A device on another media port than its family's is reached there in a view too.
    info.mediaPort = device.mediaPort;
    info.login = device.login;
    info.password = device.password;
    info.channel = channel;
    info.connectionType = device.connectionType;
    info.udid = device.udid;
    info.name = device.getName();
    info.cloudAccount = device.cloudAccount;
    return info;
}

ZSDK_LoginInfo ConnectionInfo::loginRecord(int connectionCount) const
{
    DeviceTasks::LoginFields fields;
    fields.protocol = udid;
    fields.host = address;
    if (mediaPort > 0)
        fields.port = mediaPort;
    fields.user = login;
    fields.password = password;
    fields.connectionCount = connectionCount;
    return DeviceTasks::loginRecord(fields);
}
