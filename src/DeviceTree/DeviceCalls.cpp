/*
 * Blocking device-layer calls for the tree: a channel probe and a login trial, plus the mapping of
 * layer type numbers to tree types. Both calls build their login record from a copy of the device,
 * and both log out after a successful login.
 */
#include "DeviceCalls.h"

#include "LoginRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <zsdk/lifecycle.h>
#include <zsdk/settings.h>

namespace DeviceTree {

QString channelCountRefusal(qint64 reported)
{
    return QCoreApplication::translate("DeviceTree",
                                       "The device reports %1 channels; a device has at most %2.")
        .arg(reported)
        .arg(maxDeviceChannels);
}

namespace {

// `device` is taken by value, so the pair being tried never reaches the caller's entry.
ZSDK_LoginInfo loginRequest(Device device, const QString& user, const QString& password)
{
    device.login = user;
    device.password = password;
    return DeviceTasks::loginRecord(device, DeviceTasks::PortRule::MediaPort);
}

} // namespace

DeviceType::Enum deviceTypeFromLayer(int type)
{
    switch (type) {
    case 1:
        return DeviceType::DVR;
    case 2:
    case 3:
    case 4:
        return DeviceType::IPC;
    default:
        return DeviceType::Unknown;
    }
}

ChannelProbe probeDeviceChannels(const Device& device)
{
    ChannelProbe probe;
    ZSDK_LoginInfo login = loginRequest(device, device.login, device.password);
    ZSDK_Result result;
    if (!ZSDK_login(&login, &result) || result.code != 0) {
        qDebug() << "ZSDK_login() error:" << static_cast<int>(result.code) << result.vendorCode;
        return probe;
    }
    // The flags are raised step by step, so a probe that ends early still tells how far it got.
    probe.loggedIn = true;
    // The login record is passed by address; the protocol is read back from it after the call.
    probe.protocol = login.protocol;
    ZSDK_DeviceInfo info;
    if (!ZSDK_getDeviceInfo(login.loginId, &info, &result) || result.code != 0) {
        qDebug() << "ZSDK_getDeviceInfo() error:" << static_cast<int>(result.code) << result.vendorCode;
        ZSDK_logout(login.loginId, nullptr);
        return probe;
    }
    probe.infoRead = true;
    probe.deviceType = info.deviceType;
    probe.totalChannels = info.totalChannels;
    // Cameras are not asked for names. A device of unknown type is, if it reports at least one
    // channel.
    if (deviceTypeFromLayer(info.deviceType) != DeviceType::IPC && info.totalChannels > 0) {
        std::vector<std::string> names;
        // A failure here only leaves `names` empty; the type and the count read before stay valid
        // for the caller.
        if (!ZSDK_getChannelsInfo(login.loginId, &names, &result) || result.code != 0) {
            qDebug() << "ZSDK_getChannelsInfo() error:" << static_cast<int>(result.code) << result.vendorCode;
        } else {
            for (const std::string& name : names)
                probe.names << QString::fromStdString(name);
        }
    }
    ZSDK_logout(login.loginId, nullptr);
    return probe;
}

int tryDeviceLogin(const Device& device, const QString& user, const QString& password)
{
    ZSDK_LoginInfo login = loginRequest(device, user, password);
    ZSDK_Result result;
    ZSDK_login(&login, &result);
    if (result.code != ZSDK_OK)
        return result.code;
    ZSDK_logout(login.loginId, nullptr);
    return ZSDK_OK;
}

} // namespace DeviceTree
