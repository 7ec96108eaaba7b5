/*
 * Gathers the cloud page's values with blocking calls and builds its QR text. The MAC address
 * comes first because the cloud query is made with it; that query gives the firmware, protocol and
 * series, while the model is read through the login.
 */
#include "DeviceReadout.h"

#include "LoginRecord.h"
#include "Utils.h"

#include <zsdk/lifecycle.h>

CloudInfo readCloudInfo(ZSDK_LoginId login, const QString& address)
{
    CloudInfo info;
    if (!login)
        return info;
    if (Utils::validateMac(address)) {
        info.cloudMacAddress = Utils::normalizeMac(address);
    } else {
        std::string mac;
        ZSDK_Result result{};
        // On failure the MAC stays empty and the cloud query below still runs with it.
        if (ZSDK_getAddressMAC(login, &mac, &result))
            info.cloudMacAddress = Utils::normalizeMac(QString::fromStdString(mac));
    }

    // The cloud service knows the device by its MAC address, without a login.
    ZSDK_LoginInfo probe =
        DeviceTasks::loginRecord(DeviceTasks::LoginFields{0, info.cloudMacAddress, std::nullopt, {}, {}});
    ZSDK_GeneralDeviceInfo general;
    ZSDK_Result probeResult{};
    ZSDK_getGeneralDeviceInfo(&probe, &general, &probeResult); // the defaults stand for no answer
    if (general.cloudProtocol >= 2) {
        // With udid 12, board b, module m, stamp s and date d this gives "U.12.B.b.C.m.S.s.D.d".
        // The four strings go in with one arg() call, so a "%" sequence inside one of them is not
        // taken for a placeholder.
        info.cloudFirmware = QStringLiteral("U.%1.B.%2.C.%3.S.%4.D.%5")
                                 .arg(general.udid)
                                 .arg(QString::fromStdString(general.firmwareBoard),
                                      QString::fromStdString(general.cloudModuleName),
                                      QString::fromStdString(general.firmwareStamp),
                                      QString::fromStdString(general.firmwareDate));
    }
    ZSDK_DeviceInfo device;
    ZSDK_Result deviceResult{};
    ZSDK_getDeviceInfo(login, &device, &deviceResult);
    info.deviceModel = QString::fromStdString(device.firmwareStamp);
    info.cloudProtocolVersion = QString::number(general.cloudProtocol);
    info.cloudDriverSeries = QString::fromStdString(general.cloudModuleName);
    info.isLastestFw = general.cloudModuleIsLatest;
    return info;
}

QString settingsQrText(const DeviceTree::Device& device, const QString& macAddress)
{
    // An IPC with login u, password p and MAC AA:BB:CC:DD:EE:FF gives "1;1;1;u;p;AABBCCDDEEFF";
    // another kind of device with 16 channels starts with "2;1;16;".
    const QString prefix = device.deviceType == DeviceTree::DeviceType::IPC
                               ? QStringLiteral("1;1;1;")
                               : QStringLiteral("2;1;%1;").arg(device.channelCount);
    return prefix + device.login + QLatin1Char(';') + device.password + QLatin1Char(';') +
           QString(macAddress).remove(QLatin1Char(':'));
}
