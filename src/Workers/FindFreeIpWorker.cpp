/*
 * Draws random host addresses in one interface's network, pings them and reports the first that
 * gives no reply. The thread hands its stored entry and gateway to drawFreeAddress(), which gets
 * the permitted host numbers from candidates() and tries draws against the pinger. The outcome
 * leaves through foundFreeIp, with an empty address when nothing was found. The pinger and the
 * seed are read by the thread without a lock, so set them before it starts.
 */
#include "FindFreeIpWorker.h"

#include "PingIP.h"
#include "Utils.h"
#include "platform/Pinger.h"

#include <QDebug>
#include <QTime>

FindFreeIpWorker::FindFreeIpWorker(QString ip, QNetworkAddressEntry entry, QString gateway, QString hostName,
                                   bool isWiFi, QObject* parent)
    : QThread(parent), m_ip(std::move(ip)), m_entry(std::move(entry)), m_gateway(std::move(gateway)),
      m_hostName(std::move(hostName)), m_isWiFi(isWiFi), m_random(quint32(QTime::currentTime().msec()))
{
    qDebug() << "FindFreeIpWorker::FindFreeIpWorker";
    // The object deletes itself once the thread ends, so it must be created with new, and its
    // creator must not use the pointer after that.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

FindFreeIpWorker::~FindFreeIpWorker()
{
    qDebug() << "FindFreeIpWorker::~FindFreeIpWorker";
}

std::optional<FindFreeIpWorker::Range> FindFreeIpWorker::candidates(quint32 address, quint32 mask,
                                                                    quint32 gateway)
{
    const quint32 hosts = ~mask;
    // /31 and /32 have no host to propose; a network of 0.x.y.z cannot be the PC's.
    if (hosts < 3 || (address & mask) == 0 || (address & 0xFF000000u) == 0)
        return std::nullopt;
    Range range;
    range.base = address & mask;
    range.lastHost = hosts - 1; // the broadcast address is hosts itself
    range.gateway = gateway;
    if (range.lastHost < range.firstHost)
        return std::nullopt;
    // A /30 whose only candidate is the gateway has none.
    if (range.lastHost == range.firstHost && (range.base | range.firstHost) == gateway)
        return std::nullopt;
    return range;
}

QString FindFreeIpWorker::drawFreeAddress(const QNetworkAddressEntry& entry, const QString& gatewayText,
                                          const platform::Pinger& pinger, QRandomGenerator& random)
{
    const quint32 mask = entry.netmask().toIPv4Address();
    const quint32 gateway = Utils::ipFromString(gatewayText);
    // The network is the interface's own (its address and mask); the gateway only when the address
    // is unknown.
    quint32 address = entry.ip().toIPv4Address();
    if (address == 0)
        address = gateway;
    const std::optional<Range> range = candidates(address, mask, gateway);
    if (!range) {
        qDebug() << "No host address to propose in" << entry.ip().toString() << entry.netmask().toString();
        return {};
    }
    // Both ends count: a /24 has 254 - 2 + 1 = 253 hosts, and bounded() yields 0 to 252, so the
    // draws cover hosts 2 to 254.
    const quint32 count = range->lastHost - range->firstHost + 1;
    for (int draw = 0; draw < kDraws; ++draw) {
        const quint32 candidate = range->base | (range->firstHost + random.bounded(count));
        // Drawing the gateway uses up one of the kDraws tries, and the same host may be drawn
        // twice.
        if (candidate == range->gateway)
            continue;
        const QString text = Utils::ipNumberToString(candidate, false);
        if (pinger.isSilent(PingIP::destination(text).toStdString(), kPingTimeoutMs)) {
            qDebug() << "it's dead" << text;
            return text;
        }
        qDebug() << "it's alive, or the ping failed" << text;
    }
    return {};
}

void FindFreeIpWorker::run()
{
    // A pinger set from outside is not owned here and must outlive the thread.
    const platform::Pinger& pinger = m_pinger ? *m_pinger : platform::systemPinger();
    const QString found = drawFreeAddress(m_entry, m_gateway, pinger, m_random);
    if (!found.isEmpty())
        m_ip = found;
    emit foundFreeIp(found, Utils::ipNumberToString(m_entry.netmask().toIPv4Address(), false), m_gateway,
                     m_hostName, m_isWiFi);
}
