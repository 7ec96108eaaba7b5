/*
 * Holds stateless helpers for address texts, network numbers, device time and the firmware cache.
 * The validators share a few text helpers, and the splitting and normalising functions call them
 * before they take a text apart. The plain number conversions do not validate, so their input
 * should have been checked first. Byte order differs between the conversions and matters when
 * values are compared. System access goes through the platform layer, and two functions have an
 * overload that takes their network source or pinger from the caller.
 */
#include "Utils.h"

#include "DeviceInfo.h"
#include "platform/NetworkSource.h"
#include "platform/Pinger.h"
#include "platform/TimeZone.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <ctime>
#include <zsdk/settings.h>

namespace {

// simplified() trims the ends and turns each run of white space into one blank, so " a" and "a  b"
// fail while "a b" passes.
bool passesTextTest(const QString& text)
{
    return !text.isEmpty() && text == text.simplified();
}

// Decimal digits only: a sign or a blank is not part of an address or port.
bool readDecimal(const QString& text, quint64 max, quint64& value)
{
    // Ten digits fit easily into 64 bits, so the conversion below cannot overflow. Leading zeros
    // are allowed: "0080" reads as 80.
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    value = text.toULongLong();
    return value <= max;
}

// Splits "host[:port]" as the validators do; false for more than one ":".
bool splitHostAndPort(const QString& text, bool withPort, QString& host, QString& port, bool& hasPort)
{
    hasPort = false;
    if (!withPort) {
        host = text;
        return true;
    }
    const QStringList pieces = text.split(QLatin1Char(':'));
    if (pieces.size() == 1) {
        host = pieces[0];
        return true;
    }
    if (pieces.size() != 2)
        return false;
    host = pieces[0];
    port = pieces[1];
    hasPort = true;
    return true;
}

bool isSafeCacheStem(const QString& stem)
{
    // The pattern admits dots but no separator, so "." and "..", which would name existing
    // folders, are ruled out separately.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return stem != QLatin1String(".") && stem != QLatin1String("..") && allowed.match(stem).hasMatch();
}

} // namespace

bool Utils::validateIPv4(const QString& text, bool withPort)
{
    if (!passesTextTest(text))
        return false;
    QString host, port;
    bool hasPort = false;
    if (!splitHostAndPort(text, withPort, host, port, hasPort))
        return false;
    const QStringList octets = host.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return false;
    for (const QString& octet : octets) {
        quint64 value = 0;
        if (!passesTextTest(octet) || !readDecimal(octet, 255, value))
            return false;
    }
    return hasPort ? validatePort(port) : true;
}

bool Utils::validateUrl(const QString& text, bool withPort)
{
    if (!passesTextTest(text))
        return false;
    QString host, port;
    bool hasPort = false;
    if (!splitHostAndPort(text, withPort, host, port, hasPort))
        return false;
    static const QRegularExpression domain(QStringLiteral("^([a-z0-9]+(-[a-z0-9]+)*\\.)+[a-z]{2,}$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!domain.match(host).hasMatch())
        return false;
    return hasPort ? validatePort(port) : true;
}

// Accepts 0 to 65535; an empty text is refused.
bool Utils::validatePort(const QString& text)
{
    quint64 value = 0;
    return passesTextTest(text) && readDecimal(text, 65535, value);
}

// Gives six pieces or an empty list. The pieces are not checked for hex digits here; validateMac
// does that. A colon takes precedence over a hyphen, and a text with neither must be exactly 12
// characters long.
QStringList Utils::splitMac(const QString& text)
{
    if (!passesTextTest(text))
        return {};
    auto sixOrNothing = [](const QStringList& parts) { return parts.size() == 6 ? parts : QStringList(); };
    if (text.contains(QLatin1Char(':')))
        return sixOrNothing(text.split(QLatin1Char(':')));
    if (text.contains(QLatin1Char('-')))
        return sixOrNothing(text.split(QLatin1Char('-')));
    if (text.size() == 12) {
        QStringList parts;
        for (int i = 0; i < 12; i += 2)
            parts << text.mid(i, 2);
        return parts;
    }
    return {};
}

bool Utils::validateMac(const QString& text)
{
    const QStringList parts = splitMac(text);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        if (!passesTextTest(part) || part.size() != 2)
            return false;
        bool ok = false;
        // toUInt also accepts a sign, so "+F" would read as 15; the test below turns such pieces
        // away.
        const uint value = part.toUInt(&ok, 16);
        if (!ok || value > 255 || part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-')))
            return false;
    }
    return true;
}

bool Utils::validateAddress(const QString& text, bool allowMac)
{
    return validateIPv4(text, true) || validateUrl(text, true) || (allowMac && validateMac(text));
}

AddressAndPort Utils::splitAddress(const QString& text)
{
    // Validation guarantees at most one colon and a port in range, so the split below needs no
    // checks of its own. A refused text gives an empty address with port 0.
    if (!validateIPv4(text, true) && !validateUrl(text, true))
        return {};
    AddressAndPort result;
    const int colon = text.indexOf(QLatin1Char(':'));
    result.address = colon < 0 ? text : text.left(colon);
    // Port 0 stands for a text without a port, and equally for an explicit ":0".
    result.port = colon < 0 ? 0 : text.mid(colon + 1).toInt();
    return result;
}

QString Utils::normalizeMac(const QString& text)
{
    // A text that is not a MAC comes back unchanged. Otherwise "00-11-22-aa-bb-cc" and
    // "001122aabbcc" both become "00:11:22:AA:BB:CC".
    if (!validateMac(text))
        return text;
    return splitMac(text).join(QLatin1Char(':')).toUpper();
}

QString Utils::ipToString(quint32 hostOrder)
{
    return ipNumberToString(hostOrder, false);
}

QString Utils::ipNumberToString(quint32 number, bool lowByteFirst)
{
    QStringList octets;
    for (int i = 0; i < 4; ++i) {
        const int shift = lowByteFirst ? 8 * i : 8 * (3 - i);
        octets << QString::number((number >> shift) & 0xFF);
    }
    return octets.join(QLatin1Char('.'));
}

quint32 Utils::ipFromString(const QString& text)
{
    quint32 value = 0;
    for (const QString& piece : text.split(QLatin1Char('.')))
        value = (value << 8) | piece.toUInt();
    return value;
}

quint32 Utils::ipOctetsToNumber(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    quint32 value = 0;
    // Exactly four octets are built: missing ones count as 0 and larger values keep their low 8
    // bits. "10.1" gives 0x0A010000.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (i < pieces.size() ? (pieces[i].toUInt() & 0xFF) : 0);
    return value;
}

quint32 Utils::ipToNetworkOrder(const QByteArray& text)
{
    // Octets that cannot be read stay 0, so an empty text gives 0.
    int parts[4] = {0, 0, 0, 0};
    std::sscanf(text.constData(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<quint32>(parts[i]) << (8 * i);
    return value;
}

quint64 Utils::macToNumber(const QString& text)
{
    // Splits at colons only, so other spellings must go through normalizeMac first.
    quint64 value = 0;
    for (const QString& piece : text.split(QLatin1Char(':')))
        value = (value << 8) | piece.toULongLong(nullptr, 16);
    return value;
}

QString Utils::macFromNumber(quint64 number)
{
    if (number == 0)
        return {};
    // Padding restores leading zero bytes: 0x1122AABBCC becomes "001122AABBCC" before the colons
    // are set.
    const QString digits = QString::number(number, 16).toUpper().rightJustified(12, QLatin1Char('0'));
    QString text;
    for (int i = 0; i < digits.size(); ++i) {
        text += digits[i];
        if (i % 2 == 1 && i != digits.size() - 1)
            text += QLatin1Char(':');
    }
    return text;
}

QString Utils::getDnsServers(const QString& gateway)
{
    return getDnsServers(gateway, platform::systemNetworkSource());
}

QString Utils::getDnsServers(const QString& gateway, const platform::NetworkSource& source)
{
    qDebug() << "showDnsServer gatewayStr =" << gateway;
    QString result;
    const quint32 wanted = ipToNetworkOrder(gateway.toLatin1());
    const auto routes = source.routes();
    const bool hasAdapter =
        routes && std::any_of(routes->begin(), routes->end(), [wanted](const platform::Route& route) {
            // Looks for a default route through this gateway. The zero test keeps an empty or
            // unreadable gateway text from matching a default route that has no gateway.
            return route.destination == 0 && route.gateway == wanted && wanted != 0;
        });
    if (hasAdapter) {
        QStringList servers;
        for (const auto& server : source.dnsServers()) {
            const QString text = QString::fromStdString(server);
            // Repeats are skipped, so the two servers reported below differ.
            if (!servers.contains(text))
                servers << text;
        }
        if (servers.size() == 1)
            result = servers[0];
        else if (servers.size() >= 2)
            result = QStringLiteral("%1,%2").arg(servers[0], servers[1]);
    }
    qDebug() << "showDnsServer ret =" << result;
    return result;
}

QString Utils::findFreeAddress(const QString& address, const QString& mask, const QString& first,
                               const QString& last, QMap<QString, bool>& used)
{
    return findFreeAddress(address, mask, first, last, used, platform::systemPinger());
}

QString Utils::findFreeAddress(const QString& address, const QString& mask, const QString& first,
                               const QString& last, QMap<QString, bool>& used, const platform::Pinger& pinger)
{
    const quint32 net = ipOctetsToNumber(address) & ipOctetsToNumber(mask);
    const quint32 hostMask = ~ipOctetsToNumber(mask);
    // 64 bits: a host part of all ones would otherwise wrap and never end the walk.
    const quint64 end = ipOctetsToNumber(last) & hostMask;
    for (quint64 host = ipOctetsToNumber(first) & hostMask; host <= end; ++host) {
        const QString candidate = ipToString(static_cast<quint32>(host) | net);
        if (used.contains(candidate))
            continue;
        // Recorded before the ping, whatever it shows. Repeated calls with the same map go on
        // behind earlier candidates and do not hand out an address twice.
        used.insert(candidate, true);
        if (pinger.isSilent(candidate.toStdString(), 1000))
            return candidate;
    }
    return {};
}

int Utils::currentTimeZoneIndex()
{
    return platform::currentTimeZoneIndex();
}

int Utils::getLocalTimeAndZone(ZSDK_TimeSettings& info)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Normalised by the C library, as a device expects a valid calendar time.
    local.tm_isdst = -1;
    // With tm_isdst at -1, mktime works out daylight saving itself and writes the normalised
    // fields back.
    mktime(&local);
    ZSDK_DateTime& time = info.deviceTime;
    // The C library counts years from 1900 and months from 0, hence the two offsets.
    time.year = static_cast<uint16_t>(local.tm_year + 1900);
    time.month = static_cast<uint8_t>(local.tm_mon + 1);
    time.day = static_cast<uint8_t>(local.tm_mday);
    time.hour = static_cast<uint8_t>(local.tm_hour);
    time.minute = static_cast<uint8_t>(local.tm_min);
    time.second = static_cast<uint8_t>(local.tm_sec);
    info.timeZone = currentTimeZoneIndex();
    return info.timeZone;
}

QString Utils::firmwareDownloadName(const QString& downloadAddress)
{
    QString rest = downloadAddress;
    rest.remove(QStringLiteral("download?name="));
    const QString last = rest.split(QLatin1Char('/')).last();
    QStringList pieces = last.split(QLatin1Char('.'));
    // The last three dot-separated pieces are dropped, so at least four are needed.
    // "download?name=Model-A.1.2.zip" leaves "Model-A" and gives "Model-A.pbi"; "a.b.c" gives an
    // empty name.
    if (pieces.size() <= 3)
        return {};
    pieces.erase(pieces.end() - 3, pieces.end());
    const QString stem = pieces.join(QLatin1Char('.'));
    // The name comes from a remote address and becomes a folder name: no ".." or separators.
    if (!isSafeCacheStem(stem))
        return {};
    return stem + QStringLiteral(".pbi");
}

QString Utils::firmwareCacheBase()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Cuts this folder pair out of Qt's path where it occurs; otherwise the path stays as it is.
    // The result ends in a slash, because callers append the folder name directly.
    base.remove(QStringLiteral("/Zentravo/Zentravo"));
    return base + QStringLiteral("/Vantorel/Firmwares/");
}

bool Utils::checkFirmwareFile(const QString& md5, const QString& downloadAddress, QString& folder,
                              QString& path)
{
    const QString name = firmwareDownloadName(downloadAddress);
    if (name.isEmpty())
        return false;
    // Drops the four characters of ".pbi" again, so the folder is named like the file without its
    // ending.
    const QString stem = name.chopped(4);
    const QString base = firmwareCacheBase();
    QDir().mkpath(base);
    // Set before the file is looked at: a caller that gets false still learns where to store the
    // download. When no name could be derived, both stay untouched.
    folder = base + stem;
    path = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(folder)) {
        // A missing folder means there is no cached file. It is created now so that a download can
        // open its file in it.
        QDir().mkpath(folder);
        return false;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return false;
    // The comparison is case-sensitive and toHex() gives lower case, so the caller must pass a
    // lower-case digest.
    return QString::fromLatin1(hash.result().toHex()) == md5;
}

void Utils::registerMetaTypes()
{
    // Function-local statics make each registration happen once, however often this is called. The
    // names let queued connections find the types.
    static const int loginIdType = qRegisterMetaType<void*>("LoginId");
    static const int deviceInfoType = qRegisterMetaType<DeviceInfo>("DeviceInfo");
    static const int addressType = qRegisterMetaType<AddressAndPort>("AddressAndPort");
    Q_UNUSED(loginIdType)
    Q_UNUSED(deviceInfoType)
    Q_UNUSED(addressType)
}

QStringList Utils::timeZoneTextIds()
{
    QStringList names;
    // The position in the list is the platform's time zone index, so the order must be kept.
    for (int index = 0; index < platform::timeZoneCount(); ++index)
        names << QString::fromStdString(platform::timeZoneTextId(index));
    return names;
}

QStringList Utils::ntpServerNames()
{
    QStringList names;
    for (const char* name : ZSDK_NTP_SERVERS)
        names << QString::fromLatin1(name);
    return names;
}
