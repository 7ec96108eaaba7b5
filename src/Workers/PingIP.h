#pragma once

#include <QString>

namespace platform {
class Pinger;
}

// One ICMP echo ("Zentravo" and 24 zero bytes) to a dotted IPv4 address, through the platform's echo
// layer. Texts that are not four dot-separated numbers answer false without sending anything.
class PingIP
{
public:
    PingIP() = delete;

    static bool ping(const QString& ip, int timeoutMs);
    static bool ping(const QString& ip, int timeoutMs, const platform::Pinger& pinger);
    // The address the echo goes to: each of the four parts cut to its low byte; empty when the text
    // is not four decimal numbers.
    static QString destination(const QString& ip);
};
