#pragma once

#include "DeviceTree/Items.h"

#include <QString>
#include <zsdk/types.h>

// The cloud information of the configured device, as the cloud information page shows it.
struct CloudInfo
{
    QString cloudMacAddress;      // upper case, pairs joined by ":"
    QString cloudFirmware;        // "" below cloud protocol 2
    QString cloudProtocolVersion; // decimal
    QString cloudDriverSeries;    // the cloud module's name
    QString deviceModel;          // the firmware stamp the layer keeps since the login
    bool isLastestFw = false;
};

// Reads the MAC address, the cloud service's view of the device and its firmware stamp. Blocks on
// the device layer (and the cloud service); run off the GUI thread. The MAC of an address that is a
// MAC already is not asked of the device; a device that does not answer leaves it empty.
CloudInfo readCloudInfo(ZSDK_LoginId login, const QString& address);

// The text of the cloud information page's QR code: the device kind and channel count, the login,
// the password and the MAC address without ":". It holds the password: never log it.
QString settingsQrText(const DeviceTree::Device& device, const QString& macAddress);
