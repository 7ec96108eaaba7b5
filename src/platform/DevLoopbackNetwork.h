#pragma once

#include "platform/NetworkSource.h"
#include "platform/Pinger.h"

#include <string>

namespace platform {

// A development setting for working with the simulated site by hand: every 127.x address answers
// ICMP on Linux, so with the real network settings and pinger no simulated address would ever look
// free. These two stand in for them: the PC network is the /24 of a loopback address, and an
// address counts as taken while a TCP socket listens on exactly that address (a simulated device),
// as free otherwise. Neither sends anything.

// The PC's network as the /24 of `gateway` (a 127.x.y.z text): the default route through it, the
// loopback adapter with that address and mask 255.255.255.0, and the gateway as DNS server.
class LoopbackNetworkSource : public NetworkSource
{
public:
    explicit LoopbackNetworkSource(std::string gateway) : m_gateway(std::move(gateway)) {}

    std::optional<std::vector<Route>> routes() const override;
    std::optional<std::vector<Adapter>> adapters() const override;
    std::vector<std::string> dnsServers() const override;

    // True for a dotted 127.x.y.z text.
    static bool isLoopbackAddress(const std::string& text);

private:
    std::string m_gateway;
};

// "Answers" for an address on which some TCP socket listens (read from the kernel's socket table,
// /proc/net/tcp by default), silent for every other.
class ListeningAddressPinger : public Pinger
{
public:
    explicit ListeningAddressPinger(std::string socketTable = "/proc/net/tcp")
        : m_table(std::move(socketTable))
    {}

    bool ping(const std::string& address, int timeoutMs) const override;

private:
    std::string m_table;
};

} // namespace platform
