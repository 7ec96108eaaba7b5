#pragma once
// Where the simulator's discovery service listens: read by the stand-ins' LAN search (the client)
// and the simulator (the service). The address comes from ZENTRAVO_DISCOVERY ("HOST:PORT"), by
// default 127.0.0.1:18602 (the demo site's); only loopback addresses are taken.

#include <cstdint>
#include <optional>
#include <string>

namespace zwire::discovery {

constexpr std::uint16_t kDefaultPort = 18602;
constexpr const char* kEndpointVariable = "ZENTRAVO_DISCOVERY";

struct Endpoint
{
    std::string host;
    std::uint16_t port = 0;
};

// "HOST:PORT" with a host inside 127.0.0.0/8; nothing for any other text.
std::optional<Endpoint> parseEndpoint(const std::string& text);
// The service's address now: ZENTRAVO_DISCOVERY, or the default when it is not set. Nothing when
// the variable names an address outside 127.0.0.0/8 or is malformed.
std::optional<Endpoint> endpoint();

} // namespace zwire::discovery
