#include "ConnectionInfo.h"

#include "DeviceTree/Items.h"

#include <cstdio>

qint64 ConnectionInfo::addressNumber() const
{
    const QByteArray text = address.toLatin1();
    if (connectionType == DeviceTree::ConnectionType::IP) {
        long long part[4] = {0, 0, 0, 0};
        std::sscanf(text.constData(), "%lld.%lld.%lld.%lld", &part[0], &part[1], &part[2], &part[3]);
        return (part[0] + 256 * part[1] + 65536 * part[2] + 16777216 * part[3]) * 65536 + mediaPort;
    }
    if (connectionType == DeviceTree::ConnectionType::MAC) {
        unsigned long long m[6] = {0, 0, 0, 0, 0, 0};
        std::sscanf(text.constData(), "%llx:%llx:%llx:%llx:%llx:%llx", &m[0], &m[1], &m[2], &m[3], &m[4],
                    &m[5]);
        return qint64(m[0] + (m[1] << 8) + (m[2] << 16) + (m[3] << 24) + (m[4] << 32) + (m[5] << 40));
    }
    return 0;
}

bool operator<(const ConnectionInfo& a, const ConnectionInfo& b)
{
    if (a.udid != b.udid)
        return a.udid < b.udid;
    if (a.connectionType != b.connectionType)
        return a.connectionType < b.connectionType;
    return a.addressNumber() < b.addressNumber();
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
    ConnectionInfo info;
    info.address = channel.device.address;
    info.login = channel.device.login;
    info.password = channel.device.password;
    info.channel = channel.channelID;
    info.connectionType = channel.device.connectionType;
    info.udid = channel.device.udid;
    info.name = channel.device.getName();
    return info;
}
