#pragma once

#include <QNetworkAddressEntry>
#include <QRandomGenerator>
#include <QThread>
#include <optional>

namespace platform {
class Pinger;
}

// Proposes a free address in the network of one of the PC's interfaces: draws up to five host
// addresses and takes the first that gives no echo reply. Made for one job, started, and deleted when
// its thread ends.
class FindFreeIpWorker : public QThread
{
    Q_OBJECT

public:
    static constexpr int kDraws = 5;
    static constexpr int kPingTimeoutMs = 1000;

    // ip: the interface address's prefix ("a.b.c."); entry: the interface's address and mask.
    FindFreeIpWorker(QString ip, QNetworkAddressEntry entry, QString gateway, QString hostName, bool isWiFi,
                     QObject* parent = nullptr);
    ~FindFreeIpWorker() override;

    // Tests give a pinger of their own and a fixed seed.
    void setPinger(const platform::Pinger* pinger) { m_pinger = pinger; }
    void setSeed(quint32 seed) { m_random.seed(seed); }

    // The host numbers that may be proposed in the network of address/mask: 2 up to the last before
    // the broadcast address, without the gateway; none for a mask of 31 or 32 bits or a network
    // that cannot be known (0.0.0.0/x).
    struct Range
    {
        quint32 base = 0;       // the network address
        quint32 firstHost = 2;  // host numbers, inclusive
        quint32 lastHost = 0;
        quint32 gateway = 0;    // never proposed
    };
    static std::optional<Range> candidates(quint32 address, quint32 mask, quint32 gateway);
    // Up to kDraws candidates of the entry's network, each pinged once for at most kPingTimeoutMs:
    // the first without a reply, or "" when every one answered (or could not be asked).
    static QString drawFreeAddress(const QNetworkAddressEntry& entry, const QString& gateway,
                                   const platform::Pinger& pinger, QRandomGenerator& random);

signals:
    // ip is empty when no free address was found.
    void foundFreeIp(QString ip, QString netmask, QString gateway, QString hostName, bool isWiFi);

protected:
    void run() override;

private:
    QString m_ip;
    const QNetworkAddressEntry m_entry;
    const QString m_gateway;
    const QString m_hostName;
    const bool m_isWiFi;
    const platform::Pinger* m_pinger = nullptr;
    QRandomGenerator m_random;
};
