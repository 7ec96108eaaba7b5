/*
 * Reads the PC's routes, IPv4 adapters and DNS servers from the system. Routes and DNS servers
 * take two steps, reading a file and parsing its text, so the parsers also work on text from
 * elsewhere; adapters come straight from getifaddrs(). For routes and adapters an empty optional
 * means the source could not be read, while an empty list means it held nothing usable.
 */
#include "NetworkSource.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>

namespace platform {
namespace {

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool parseHex32(const std::string& text, uint32_t& value)
{
    // Eight hex digits fill 32 bits; a longer text could pass stoul() where long has 64 bits and
    // then be cut by the cast.
    if (text.empty() || text.size() > 8)
        return false;
    try {
        size_t used = 0;
        value = static_cast<uint32_t>(std::stoul(text, &used, 16));
        // stoul() stops at the first character that is no hex digit, so "00G0" is refused by this
        // comparison rather than read as 0.
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// The caller must have checked that the address is AF_INET, since the cast takes that for granted.
std::string ipv4Text(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    return text;
}

} // namespace

std::optional<std::vector<Route>> parseRouteTable(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    // A text without the expected heading is no route table and gives nullopt; the heading alone
    // gives an empty list.
    if (!std::getline(lines, line) || line.rfind("Iface", 0) != 0)
        return std::nullopt;

    std::vector<Route> routes;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        // The flags, count and use columns are read only to reach the metric and mask behind them.
        // A line with too few columns is skipped, not treated as a failure of the table.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        // A gateway printed as "0101A8C0" is 0x0101A8C0; its low byte C0 is 192, so it reads
        // 192.168.1.1.
        Route route;
        route.interfaceName = iface;
        // The kernel prints the addresses as the host-endian value of the network-order bytes,
        // which on x86 is exactly the "first octet in the low byte" order.
        if (!parseHex32(destination, route.destination) || !parseHex32(gateway, route.gateway) ||
            !parseHex32(mask, route.mask))
            continue;
        try {
            route.metric = static_cast<uint32_t>(std::stoul(metric));
        } catch (...) {
            continue;
        }
        // The index is looked up on the running system, not in the text, and is 0 for a name the
        // system does not know.
        route.interfaceIndex = static_cast<int>(if_nametoindex(iface.c_str()));
        routes.push_back(route);
    }
    return routes;
}

std::vector<std::string> parseResolvConf(const std::string& text)
{
    std::vector<std::string> servers;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string keyword, server;
        if (!(fields >> keyword >> server) || keyword != "nameserver")
            continue;
        in_addr parsed{};
        if (inet_pton(AF_INET, server.c_str(), &parsed) != 1)
            continue; // IPv6 servers have no place in the IPv4 settings of a device
        if (server == "127.0.0.53" || server == "127.0.0.54")
            continue; // the local stub resolver only forwards; a device cannot use it
        servers.push_back(server);
    }
    return servers;
}

std::optional<std::vector<Route>> SystemNetworkSource::routes() const
{
    const auto text = readFile(m_paths.routeTable);
    if (!text)
        return std::nullopt;
    return parseRouteTable(*text);
}

std::optional<std::vector<Adapter>> SystemNetworkSource::adapters() const
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<Adapter> adapters;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is checked before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        const int index = static_cast<int>(if_nametoindex(entry->ifa_name));
        // getifaddrs() gives one entry per address, so an interface with two IPv4 addresses comes
        // twice; the index gathers both under one adapter.
        auto it = std::find_if(adapters.begin(), adapters.end(),
                               [index](const Adapter& adapter) { return adapter.index == index; });
        if (it == adapters.end()) {
            adapters.push_back(Adapter{entry->ifa_name, index, {}});
            // push_back() may move the elements and make the old iterator invalid, so it is taken
            // again from the end.
            it = adapters.end() - 1;
        }
        it->addresses.push_back({ipv4Text(entry->ifa_addr), ipv4Text(entry->ifa_netmask)});
    }
    // Names and addresses have been copied into strings by now, so nothing refers to the list any
    // more.
    freeifaddrs(list);
    return adapters;
}

std::vector<std::string> SystemNetworkSource::dnsServers() const
{
    for (const auto& path : m_paths.resolverFiles) {
        // The first readable file decides even when it names no usable server; the next one is not
        // tried then.
        if (const auto text = readFile(path))
            return parseResolvConf(*text);
    }
    return {};
}

const NetworkSource& systemNetworkSource()
{
    // Built on the first call and shared by all callers afterwards.
    static const SystemNetworkSource source;
    return source;
}

} // namespace platform
