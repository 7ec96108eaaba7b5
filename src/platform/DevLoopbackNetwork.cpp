/*
 * Presents a loopback /24 as the PC's network and judges whether an address is taken by looking
 * for a TCP listener on it. The network source builds its records from the one gateway text, while
 * the pinger reads the socket table afresh at each call. The two share no state.
 */
#include "DevLoopbackNetwork.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

constexpr int kLoopbackIndex = 1;
// The socket table's hexadecimal code for a listening socket.
constexpr const char* kListenState = "0A";

// The address's bytes as one number, in the order the kernel's socket table prints them: the four
// bytes as they lie in memory, read as a native number.
bool rawAddress(const std::string& text, uint32_t& raw)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    std::memcpy(&raw, &address.s_addr, sizeof raw);
    return true;
}

// The "network order" of the routing records: first octet in the least significant byte.
uint32_t lowByteFirst(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

bool LoopbackNetworkSource::isLoopbackAddress(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    return reinterpret_cast<const uint8_t*>(&address.s_addr)[0] == 127;
}

std::optional<std::vector<Route>> LoopbackNetworkSource::routes() const
{
    Route route;
    route.interfaceName = "lo";
    route.interfaceIndex = kLoopbackIndex;
    // Destination 0 with mask 0 marks the default route, which gatewayFromRouteTable() looks for.
    route.destination = 0;
    route.gateway = lowByteFirst(m_gateway);
    route.mask = 0;
    return std::vector<Route>{route};
}

std::optional<std::vector<Adapter>> LoopbackNetworkSource::adapters() const
{
    Adapter adapter;
    adapter.name = "lo";
    adapter.index = kLoopbackIndex;
    // The gateway doubles as the adapter's own address, so a lookup by that address finds "lo" and
    // its route. The names in both records must stay equal.
    adapter.addresses.push_back({m_gateway, "255.255.255.0"});
    return std::vector<Adapter>{adapter};
}

std::vector<std::string> LoopbackNetworkSource::dnsServers() const
{
    return {m_gateway};
}

// The timeout is ignored because nothing is sent or waited for. A table that cannot be opened
// yields no lines, so every address then counts as silent.
bool ListeningAddressPinger::ping(const std::string& address, int) const
{
    uint32_t wanted = 0;
    if (!rawAddress(address, wanted))
        return false;
    std::ifstream table(m_table);
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        // "  0: 0100007F:1F90 00000000:0000 0A ..."
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state) || state != kListenState)
            continue;
        const auto colon = local.find(':');
        if (colon == std::string::npos)
            continue;
        if (static_cast<uint32_t>(std::strtoul(local.substr(0, colon).c_str(), nullptr, 16)) == wanted)
            return true;
    }
    return false;
}

} // namespace platform
