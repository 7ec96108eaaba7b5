#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// A host text and a port, as QML and the device controller pass them around.
class AddressAndPort
{
    Q_GADGET
    Q_PROPERTY(QString address MEMBER address)
    Q_PROPERTY(int port MEMBER port)

public:
    QString address;
    int port = 0;

    bool operator==(const AddressAndPort& other) const
    {
        return address == other.address && port == other.port;
    }
};

Q_DECLARE_METATYPE(AddressAndPort)
