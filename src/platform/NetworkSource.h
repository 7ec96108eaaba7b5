#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// IPv4 numbers here are in the order of the Windows address records the application was
// built around: the first octet in the least significant byte ("network order").
struct Route
{
    std::string interfaceName;
    int interfaceIndex = 0;
    uint32_t destination = 0;
    uint32_t gateway = 0;
    uint32_t mask = 0;
    uint32_t metric = 0;
};

struct AdapterAddress
{
    std::string address; // dotted text
    std::string mask;    // dotted text
};

struct Adapter
{
    std::string name;
    int index = 0;
    std::vector<AdapterAddress> addresses; // in the order the system lists them
};

// Where the PC's own network settings come from. Tests pass fakes; the system source reads
// the routing table, the interface list and the resolver configuration.
class NetworkSource
{
public:
    virtual ~NetworkSource() = default;
    virtual std::optional<std::vector<Route>> routes() const = 0;
    virtual std::optional<std::vector<Adapter>> adapters() const = 0;
    // DNS servers the PC resolves with, in order.
    virtual std::vector<std::string> dnsServers() const = 0;
};

// Reads /proc/net/route (or a given file of the same layout).
std::optional<std::vector<Route>> parseRouteTable(const std::string& text);

// Reads "nameserver" lines of a resolv.conf text; skips the local stub resolver.
std::vector<std::string> parseResolvConf(const std::string& text);

class SystemNetworkSource : public NetworkSource
{
public:
    struct Paths
    {
        std::string routeTable = "/proc/net/route";
        // The first existing file wins; the systemd upstream list comes before the stub file.
        std::vector<std::string> resolverFiles = {"/run/systemd/resolve/resolv.conf", "/etc/resolv.conf"};
    };

    SystemNetworkSource() = default;
    explicit SystemNetworkSource(Paths paths) : m_paths(std::move(paths)) {}

    std::optional<std::vector<Route>> routes() const override;
    std::optional<std::vector<Adapter>> adapters() const override;
    std::vector<std::string> dnsServers() const override;

private:
    Paths m_paths;
};

const NetworkSource& systemNetworkSource();

} // namespace platform
