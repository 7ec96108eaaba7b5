#pragma once
// Blocking descriptor helpers over the simulator's socket layer, for code that drives a loopback socket
// by hand (an echoing peer behind the relay, a raw HTTP exchange).

#include "zwire/Socket.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zsim::services {

using zwire::isLoopbackAddress;

// Owns one descriptor and closes it when it goes out of scope.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : socket_(fd) {}
    explicit UniqueFd(zwire::Socket socket) : socket_(std::move(socket)) {}

    int get() const { return socket_.fd(); }
    bool valid() const { return socket_.valid(); }

private:
    zwire::Socket socket_;
};

// A blocking listening socket on a loopback address; port 0 picks a free one. Invalid on failure.
UniqueFd listenOnLoopback(const std::string& host, uint16_t port, int backlog = 64);

// The local port a bound socket ended up on.
uint16_t boundPort(int fd);

// A blocking socket connected to a loopback host within timeoutMs. Invalid on failure or for a
// non-loopback host.
UniqueFd connectToLoopback(const std::string& host, uint16_t port, int timeoutMs);

// Sends every byte unless the peer goes away; false on failure.
bool sendAll(int fd, const char* data, size_t size);

} // namespace zsim::services
