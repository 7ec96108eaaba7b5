#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <optional>

// The checks of the addresses typed for the setup wizard, before anything reaches a device: every
// address four decimal numbers from 0 to 255 (the second DNS server may be left empty), a mask of
// contiguous ones; for the static-address stage a range inside the gateway's network whose first
// address is not above its last; for one device's edit a gateway inside its own network.
//
// The one place of these rules: the stage refuses what they refuse, and the dialogs ask them
// through QML (the singleton "AddressChecks" of module "ZentravoWizard" 1.0), each fault tied to
// its field and to the text id that explains it.
class SmartWizardAddressChecks : public QObject
{
    Q_OBJECT

public:
    struct Fault
    {
        QString field; // "first", "last", "gateway", "mask", "dns1", "dns2" or "address"
        QString error; // text id
    };

    using QObject::QObject;

    // The address as a number, or nothing when the text (spaces around it aside) is not four
    // numbers 0-255 of at most three digits each.
    static std::optional<quint32> parseAddress(const QString& text);
    // Ones from the top, then zeros only; the empty mask is no network.
    static bool isMask(quint32 value);

    // fields: first, last, gateway, mask, dns1, dns2 as typed.
    static QVector<Fault> staticIpFaults(const QVariantMap& fields);
    // fields: address, mask, gateway, dns1, dns2 of one device, as typed.
    static QVector<Fault> networkFaults(const QVariantMap& fields);

    // For QML: the faults as a list of {field, error}; empty when all is well.
    Q_INVOKABLE QVariantList staticIpErrors(const QVariantMap& fields) const;
    Q_INVOKABLE QVariantList networkErrors(const QVariantMap& fields) const;

    // Registers the QML singleton; safe to call at every start of the main loop.
    static void registerTypes();
};
