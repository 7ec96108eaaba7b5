#pragma once

#include "AddressAndPort.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct ZSDK_TimeSettings;

namespace platform {
class NetworkSource;
class Pinger;
} // namespace platform

// Operations on address texts, the PC's network settings, the local time and the firmware cache.
// Host order: the first octet in the most significant byte. Network order: the first octet in the
// least significant byte, as the device records and the PC's own settings hold them.
class Utils
{
public:
    Utils() = delete;

    // The time zones' text ids and the NTP servers, in the devices' index order: what the time page
    // and the wizard's time dialog both offer.
    static QStringList timeZoneTextIds();
    static QStringList ntpServerNames();
    static bool validateIPv4(const QString& text, bool withPort = false);
    static bool validateUrl(const QString& text, bool withPort = false);
    static bool validatePort(const QString& text);
    static bool validateMac(const QString& text);
    static bool validateAddress(const QString& text, bool allowMac);
    static AddressAndPort splitAddress(const QString& text);
    static QString normalizeMac(const QString& text);
    static QStringList splitMac(const QString& text);

    static QString ipToString(quint32 hostOrder);
    static QString ipNumberToString(quint32 number, bool lowByteFirst);
    static quint32 ipFromString(const QString& text);
    static quint32 ipOctetsToNumber(const QString& text);
    static quint32 ipToNetworkOrder(const QByteArray& text);
    static quint64 macToNumber(const QString& text);
    static QString macFromNumber(quint64 number);

    // The DNS servers of the adapter whose default gateway is `gateway`: "a,b", "a" or "".
    static QString getDnsServers(const QString& gateway);
    static QString getDnsServers(const QString& gateway, const platform::NetworkSource& source);

    // The first address from `first` to `last` in the network of address/mask that is neither in
    // `used` nor answers a ping (one whose ping could not be sent counts as taken); every candidate
    // tried is entered into `used`.
    static QString findFreeAddress(const QString& address, const QString& mask, const QString& first,
                                   const QString& last, QMap<QString, bool>& used);
    static QString findFreeAddress(const QString& address, const QString& mask, const QString& first,
                                   const QString& last, QMap<QString, bool>& used,
                                   const platform::Pinger& pinger);

    static int currentTimeZoneIndex();
    // Writes the PC's local date-time into info's device time (the reserved and last bytes stay
    // as given) and the present time-zone index into its time zone; answers that index.
    static int getLocalTimeAndZone(ZSDK_TimeSettings& info);

    static QString firmwareDownloadName(const QString& downloadAddress);
    static QString firmwareCacheBase();
    static bool checkFirmwareFile(const QString& md5, const QString& downloadAddress, QString& folder,
                                  QString& path);

    static void registerMetaTypes();
};
