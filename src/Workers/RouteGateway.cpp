/*
 * Finds which adapter holds the address, then picks that adapter's default route by name, so a
 * default route on another interface is ignored.
 */
#include "RouteGateway.h"

#include "Utils.h"
#include "platform/NetworkSource.h"

QString gatewayFromRouteTable(const QString& address, const platform::NetworkSource& source)
{
    const auto adapters = source.adapters();
    const auto routes = source.routes();
    if (!adapters || !routes)
        return {};
    std::string interfaceName;
    // The search goes on after a match, so the last adapter holding the address decides.
    for (const platform::Adapter& adapter : *adapters)
        for (const platform::AdapterAddress& entry : adapter.addresses)
            if (QString::fromStdString(entry.address) == address)
                interfaceName = adapter.name;
    if (interfaceName.empty())
        return {};
    const platform::Route* best = nullptr;
    for (const platform::Route& route : *routes) {
        if (route.destination != 0 || route.gateway == 0 || route.interfaceName != interfaceName)
            continue;
        // The strict comparison keeps the earlier route when two metrics are equal.
        if (!best || route.metric < best->metric)
            best = &route;
    }
    // Route numbers have the first octet in the low byte, hence the true here.
    return best ? Utils::ipNumberToString(best->gateway, true) : QString();
}

QString gatewayFromRouteTable(const QString& address)
{
    return gatewayFromRouteTable(address, platform::systemNetworkSource());
}
