#pragma once

#include <QMetaEnum>
#include <QObject>

// The enumerations of the tree items. Their key names are part of the JSON and text forms.
namespace DeviceTree {

class ItemType
{
    Q_GADGET
public:
    enum Enum
    {
        Unknown = 0,
        Root = 1,
        Folder = 2,
        Device = 3,
        View = 4,
        DeviceChannel = 5,
        ViewChannel = 6,
        ViewChannelExt = 7
    };
    Q_ENUM(Enum)
};

class RootType
{
    Q_GADGET
public:
    enum RootEnum
    {
        Unknown = 0,
        Config = 1,
        Cloud = 2
    };
    Q_ENUM(RootEnum)
};

// The device protocol families; also the protocol numbers of a device login.
class UDID
{
    Q_GADGET
public:
    enum Enum
    {
        UNDEFINED = 0,
        NETSDK = 1,
        ONVIF = 2,
        WIFIKITSDK = 3,
        HHSDK = 4,
        IPCSDK = 5,
        ZLNETSDK = 6,
        RSSDK = 7,
        HSSDK = 9
    };
    Q_ENUM(Enum)
};

class DeviceType
{
    Q_GADGET
public:
    enum Enum
    {
        Unknown = 0,
        DVR = 1,
        IPC = 2
    };
    Q_ENUM(Enum)
};

class ConnectionType
{
    Q_GADGET
public:
    enum Enum
    {
        Unknown = 0,
        IP = 1,
        MAC = 2,
        PID = 3
    };
    Q_ENUM(Enum)
};

// Key name of a value, or an empty text for a value without one.
template <typename E> QString keyName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

// Value of a key name, or `fallback` for a text that is no key name.
template <typename E> E fromKeyName(const QString& key, E fallback)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<E>().keyToValue(key.toLatin1().constData(), &ok);
    return ok && !key.isEmpty() ? static_cast<E>(value) : fallback;
}

} // namespace DeviceTree
