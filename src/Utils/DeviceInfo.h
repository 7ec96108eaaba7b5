#pragma once

#include <QMetaType>
#include <QString>

// What the device-control layer reports about a device at login, carried through queued signals.
struct DeviceInfo
{
    int deviceType = 0;
    QString typeName;
    QString firmwareStamp;
    int totalChannels = 0;
    int analogChannels = 0;
    int digitalChannels = 0;
};

Q_DECLARE_METATYPE(DeviceInfo)
