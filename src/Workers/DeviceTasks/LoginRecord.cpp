#include "LoginRecord.h"

#include <algorithm>
#include <limits>

namespace DeviceTasks {

ZSDK_LoginInfo loginRecord(const LoginFields& fields)
{
    ZSDK_LoginInfo info;
    info.protocol = fields.protocol;
    const QString connection =
        fields.port ? fields.host + QLatin1Char(':') + QString::number(*fields.port) : fields.host;
    info.connectString = connection.toUtf8().toStdString();
    info.user = fields.user.toUtf8().toStdString();
    info.password = fields.password.toUtf8().toStdString();
    info.connectionCount = static_cast<uint8_t>(std::clamp(
        fields.connectionCount, 1, int(std::numeric_limits<decltype(info.connectionCount)>::max())));
    return info;
}

ZSDK_LoginInfo loginRecord(const DeviceTree::Device& device, PortRule rule, int connectionCount)
{
    LoginFields fields;
    fields.protocol = static_cast<int>(device.udid);
    fields.host = device.address;
    if (rule == PortRule::MediaPort && device.mediaPort > 0)
        fields.port = device.mediaPort;
    fields.user = device.login;
    fields.password = device.password;
    fields.connectionCount = connectionCount;
    return loginRecord(fields);
}

} // namespace DeviceTasks
