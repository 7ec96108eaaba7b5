#include "UserNetConfig.h"

#include "Utils.h"
#include "platform/NetworkSource.h"

#include <QDebug>
#include <algorithm>

namespace {
const QByteArray defaultGateway = "192.168.0.1";
const QByteArray defaultMask = "255.255.255.0";
const QByteArray defaultDns = "8.8.8.8";
} // namespace

bool UserNetConfig::initSettings()
{
    return initSettings(platform::systemNetworkSource());
}

bool UserNetConfig::initSettings(const platform::NetworkSource& source)
{
    m_gateway = m_mask = m_dns1 = m_dns2 = 0;

    const auto routes = source.routes();
    if (!routes) {
        qDebug() << "getIpForwardTable failed.";
        return finishWithDefaults();
    }
    const platform::Route* best = nullptr;
    for (const auto& route : *routes) {
        if (route.destination == 0 && (!best || route.metric < best->metric))
            best = &route;
    }
    if (!best)
        return finishWithDefaults();
    m_gateway = best->gateway;

    const auto adapters = source.adapters();
    if (!adapters)
        return finishWithDefaults();
    const auto adapter = std::find_if(adapters->begin(), adapters->end(), [best](const platform::Adapter& a) {
        return a.index == best->interfaceIndex;
    });
    if (adapter == adapters->end() || adapter->addresses.empty())
        return finishWithDefaults();

    for (const auto& entry : adapter->addresses) {
        const quint32 address = Utils::ipToNetworkOrder(QByteArray::fromStdString(entry.address));
        m_mask = Utils::ipToNetworkOrder(QByteArray::fromStdString(entry.mask));
        qDebug() << "address" << entry.address.c_str() << "mask" << entry.mask.c_str() << "gateway network"
                 << Utils::ipNumberToString(m_gateway & m_mask, true) << "address network"
                 << Utils::ipNumberToString(address & m_mask, true);
        if ((address & m_mask) == (m_gateway & m_mask))
            break;
    }

    const auto servers = source.dnsServers();
    if (servers.empty())
        return finishWithDefaults();
    m_dns1 = Utils::ipToNetworkOrder(QByteArray::fromStdString(servers.front()));
    m_dns2 = Utils::ipToNetworkOrder(defaultDns);
    return true;
}

bool UserNetConfig::finishWithDefaults()
{
    // A half-read configuration must not propose mask or DNS 0.0.0.0 to a device.
    if (m_gateway == 0)
        m_gateway = Utils::ipToNetworkOrder(defaultGateway);
    if (m_mask == 0)
        m_mask = Utils::ipToNetworkOrder(defaultMask);
    if (m_dns1 == 0)
        m_dns1 = Utils::ipToNetworkOrder(defaultDns);
    if (m_dns2 == 0)
        m_dns2 = Utils::ipToNetworkOrder(defaultDns);
    return false;
}
