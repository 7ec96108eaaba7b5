#pragma once

#include <QString>

namespace platform {
class NetworkSource;
}

// The gateway of the PC's default route on the interface that holds `address` (dotted text), the one
// with the lowest metric when there are several; "" when that interface has none, no interface holds
// the address, or the tables cannot be read. Shared by every free-address search of the client.
QString gatewayFromRouteTable(const QString& address, const platform::NetworkSource& source);
QString gatewayFromRouteTable(const QString& address);
