/*
 * Converts IPv4 addresses between dotted text and four octets, the first part of the text being
 * octet 0.
 */
#include "AddressText.h"

#include "Utils.h"

std::optional<ZSDK_IPv4> parseIPv4(const QString& text)
{
    if (!Utils::validateIPv4(text, false))
        return std::nullopt;
    // The check above must come first, as the loop reads four parts without counting them.
    const QStringList parts = text.split(QLatin1Char('.'));
    ZSDK_IPv4 address;
    for (int i = 0; i < 4; ++i)
        address.octets[i] = static_cast<uint8_t>(parts.at(i).toUInt());
    return address;
}

QString ipv4Text(const ZSDK_IPv4& address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address.octets[0])
        .arg(address.octets[1])
        .arg(address.octets[2])
        .arg(address.octets[3]);
}
