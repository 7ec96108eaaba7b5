// One request to a device's person database: one TCP connection, one POST, one reply. Every wait
// has a bound, so the caller (which holds the layer's lock) is never held up without limit.
#pragma once

#include "core/InternalApi.h"
#include "person/PersonProtocol.h"

#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <string_view>

namespace zsdk::person {

struct ExchangeTimeouts
{
    int32_t connectMs = 10000; // the connection must be up within this
    int32_t ioMs = 5000;       // longest silence while sending or receiving
    int32_t totalMs = 60000;   // the whole exchange, however the device trickles its bytes
};

struct ExchangeResult
{
    enum class Status
    {
        Ok,
        BadHost,   // empty, unresolvable or unsafe host text, or no port
        Connect,   // no connection within the time-out
        Send,      // the request did not go out
        Timeout,   // the device fell silent, or the exchange took too long
        Closed,    // the device closed before its reply was complete
        Malformed, // no usable length, or a reply beyond the limits
    };
    Status status = Status::BadHost;
    std::string body; // the reply's body when Ok

    bool ok() const { return status == Status::Ok; }
};

ZSDK_INTERNAL const char* statusText(ExchangeResult::Status status);

// Turns a host name into an IPv4 address; false when it names none. It may block (a name server
// that does not answer): postRequest waits for it no longer than for the connection.
using HostResolver = std::function<bool(const std::string& host, in_addr& address)>;
ZSDK_INTERNAL const HostResolver& systemResolver();

// Sends the body (the request's CR LF is added) to host:port and reads the reply. A host name is
// resolved within the connect time-out (Connect when it takes longer); an address text is used as is.
ZSDK_INTERNAL ExchangeResult postRequest(const std::string& host, int32_t port, std::string_view body,
                                         const ExchangeTimeouts& timeouts = {},
                                         const ReplyLimits& limits = {},
                                         const HostResolver& resolver = systemResolver());

} // namespace zsdk::person
