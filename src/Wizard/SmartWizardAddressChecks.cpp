/*
 * Checks the IPv4 settings typed in the wizard and reports faults as pairs of field name and error
 * key. Each check first parses its fields to numbers and returns at once if one is malformed; only
 * then does it compare networks. The list-returning methods wrap the same checks for QML, where
 * the class is registered as a singleton.
 */
#include "SmartWizardAddressChecks.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kBadAddress = QStringLiteral("devices.settings.networking.errors.bad_address");
const QString kBadMask = QStringLiteral("devices.settings.networking.errors.bad_mask");
const QString kOutside = QStringLiteral("devices.settings.networking.errors.range_outside_network");
const QString kOrder = QStringLiteral("devices.settings.networking.errors.range_order");
const QString kGatewayOutside = QStringLiteral("devices.settings.networking.errors.gateway_outside_network");

// The addresses of the fields by name; a fault for every one that is not an address (the second
// DNS server may stay empty) and for a mask that is none.
QMap<QString, quint32> parseFields(const QVariantMap& fields, const QStringList& names,
                                   QVector<SmartWizardAddressChecks::Fault>& faults)
{
    // Parsing goes on after a fault, so one pass reports all malformed fields. A field missing
    // from the map reads as empty text and is a fault, except dns2. An invalid mask still stays in
    // the returned numbers, so callers must look at the faults before they calculate.
    QMap<QString, quint32> numbers;
    for (const QString& name : names) {
        const QString text = fields.value(name).toString().trimmed();
        const std::optional<quint32> number = SmartWizardAddressChecks::parseAddress(text);
        if (number)
            numbers.insert(name, *number);
        else if (!(name == QLatin1String("dns2") && text.isEmpty()))
            faults.push_back({name, kBadAddress});
    }
    // Only a mask that parsed is tested here, so the field never gets two faults.
    const auto mask = numbers.constFind(QStringLiteral("mask"));
    if (mask != numbers.constEnd() && !SmartWizardAddressChecks::isMask(*mask))
        faults.push_back({QStringLiteral("mask"), kBadMask});
    return numbers;
}

QVariantList toList(const QVector<SmartWizardAddressChecks::Fault>& faults)
{
    QVariantList list;
    for (const SmartWizardAddressChecks::Fault& fault : faults)
        list << QVariantMap{{QStringLiteral("field"), fault.field}, {QStringLiteral("error"), fault.error}};
    return list;
}

} // namespace

std::optional<quint32> SmartWizardAddressChecks::parseAddress(const QString& text)
{
    // Admits digits only, so signs, inner blanks and empty parts ("1..2.3") fail. Three digits at
    // most also keep toUInt from overflowing.
    static const QRegularExpression part(QStringLiteral("^[0-9]{1,3}$"));
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& piece : parts) {
        if (!part.match(piece).hasMatch())
            return std::nullopt;
        const uint number = piece.toUInt();
        if (number > 255)
            return std::nullopt;
        value = (value << 8) | number;
    }
    return value;
}

bool SmartWizardAddressChecks::isMask(quint32 value)
{
    const quint32 hosts = ~value;
    return value != 0 && (hosts & (hosts + 1)) == 0;
}

QVector<SmartWizardAddressChecks::Fault> SmartWizardAddressChecks::staticIpFaults(const QVariantMap& fields)
{
    QVector<Fault> faults;
    const QMap<QString, quint32> numbers =
        parseFields(fields,
                    {QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("gateway"),
                     QStringLiteral("mask"), QStringLiteral("dns1"), QStringLiteral("dns2")},
                    faults);
    if (!faults.isEmpty())
        return faults;
    const quint32 mask = numbers.value(QStringLiteral("mask"));
    const quint32 network = numbers.value(QStringLiteral("gateway")) & mask;
    const quint32 first = numbers.value(QStringLiteral("first"));
    const quint32 last = numbers.value(QStringLiteral("last"));
    const bool firstOutside = (first & mask) != network;
    const bool lastOutside = (last & mask) != network;
    if (firstOutside)
        faults.push_back({QStringLiteral("first"), kOutside});
    if (lastOutside)
        faults.push_back({QStringLiteral("last"), kOutside});
    // Order is judged only when both ends lie inside, so "first" never carries two faults. Equal
    // ends pass as a range of one address.
    if (!firstOutside && !lastOutside && first > last)
        faults.push_back({QStringLiteral("first"), kOrder});
    return faults;
}

QVector<SmartWizardAddressChecks::Fault> SmartWizardAddressChecks::networkFaults(const QVariantMap& fields)
{
    QVector<Fault> faults;
    const QMap<QString, quint32> numbers =
        parseFields(fields,
                    {QStringLiteral("address"), QStringLiteral("mask"), QStringLiteral("gateway"),
                     QStringLiteral("dns1"), QStringLiteral("dns2")},
                    faults);
    if (!faults.isEmpty())
        return faults;
    const quint32 mask = numbers.value(QStringLiteral("mask"));
    // The device's own address defines the network here, and a mismatch is reported on the
    // gateway. The DNS servers may lie in any network.
    if ((numbers.value(QStringLiteral("gateway")) & mask) !=
        (numbers.value(QStringLiteral("address")) & mask))
        faults.push_back({QStringLiteral("gateway"), kGatewayOutside});
    return faults;
}

QVariantList SmartWizardAddressChecks::staticIpErrors(const QVariantMap& fields) const
{
    return toList(staticIpFaults(fields));
}

QVariantList SmartWizardAddressChecks::networkErrors(const QVariantMap& fields) const
{
    return toList(networkFaults(fields));
}

void SmartWizardAddressChecks::registerTypes()
{
    // The engine calls the factory when QML first uses the singleton, and then owns the object.
    qmlRegisterSingletonType<SmartWizardAddressChecks>(
        "ZentravoWizard", 1, 0, "AddressChecks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new SmartWizardAddressChecks; });
}
