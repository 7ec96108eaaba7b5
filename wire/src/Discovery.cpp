/*
 * Turns the environment's text into a checked loopback address: endpoint() reads the variable on
 * each call and parseEndpoint() rejects text outside the allowed form.
 */
#include "zwire/Discovery.h"

#include "zwire/Socket.h"

#include <cstdlib>

namespace zwire::discovery {

std::optional<Endpoint> parseEndpoint(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return std::nullopt;
    const std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    // Digits only and at most five, so strtol cannot overflow: "99999" passes here and fails the
    // range check below.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long port = std::strtol(portText.c_str(), nullptr, 10);
    if (port < 1 || port > 65535 || !isLoopbackAddress(host))
        return std::nullopt;
    return Endpoint{host, static_cast<std::uint16_t>(port)};
}

std::optional<Endpoint> endpoint()
{
    const char* text = std::getenv(kEndpointVariable);
    // An empty variable counts as unset.
    if (!text || !*text)
        return Endpoint{"127.0.0.1", kDefaultPort};
    return parseEndpoint(text);
}

} // namespace zwire::discovery
