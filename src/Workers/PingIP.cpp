/*
 * Reduces a dotted text to a clean IPv4 address and asks a pinger, the system's unless one is
 * given, whether it answers.
 */
#include "PingIP.h"

#include "platform/Pinger.h"

#include <QDebug>
#include <QStringList>

QString PingIP::destination(const QString& ip)
{
    const QStringList parts = ip.trimmed().split('.');
    if (parts.size() != 4)
        return {};
    QStringList bytes;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok)
            return {};
        // Only the low byte stays, so "300" becomes 44; writing the number anew also turns "010"
        // into 10. An empty part has already failed toUInt().
        bytes << QString::number(value & 0xFFu);
    }
    return bytes.join('.');
}

bool PingIP::ping(const QString& ip, int timeoutMs)
{
    return ping(ip, timeoutMs, platform::systemPinger());
}

bool PingIP::ping(const QString& ip, int timeoutMs, const platform::Pinger& pinger)
{
    const QString target = destination(ip);
    if (target.isEmpty())
        return false;
    const bool answered = pinger.ping(target.toStdString(), timeoutMs);
    qDebug() << "Ping status" << (answered ? 0 : 1);
    return answered;
}
