#pragma once

#include <string>

namespace platform {

// One ICMP echo to an IPv4 address. Injectable: on Linux every 127.x address answers, so tests
// that need a silent address use a fake.
class Pinger
{
public:
    // What one echo found out: a reply, none within the time-out, or nothing known (the address is
    // not an IPv4 address, or no way of sending an echo worked).
    enum class Echo
    {
        Reply,
        NoReply,
        Failed,
    };

    virtual ~Pinger() = default;
    // True only for an echo reply within the time-out.
    virtual bool ping(const std::string& address, int timeoutMs) const = 0;
    virtual Echo echo(const std::string& address, int timeoutMs) const
    {
        return ping(address, timeoutMs) ? Echo::Reply : Echo::NoReply;
    }
    // The rule of every search for a free address: an address is free only when an echo went out
    // and no reply came. A failed echo tells nothing, and unknown is not free.
    bool isSilent(const std::string& address, int timeoutMs) const
    {
        return echo(address, timeoutMs) == Echo::NoReply;
    }
};

// Sends the echo through an unprivileged ICMP datagram socket; where the system does not allow
// one (net.ipv4.ping_group_range), through a raw socket, else runs the system's ping program
// without a shell.
class IcmpPinger : public Pinger
{
public:
    bool ping(const std::string& address, int timeoutMs) const override;
    Echo echo(const std::string& address, int timeoutMs) const override;
};

const Pinger& systemPinger();

} // namespace platform
