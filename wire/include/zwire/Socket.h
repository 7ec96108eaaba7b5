#pragma once
// A TCP socket owned by value, with a bound on every wait.

#include "zwire/Wire.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zwire {

using Millis = std::chrono::milliseconds;

// True for a dotted IPv4 address inside 127.0.0.0/8.
bool isLoopbackAddress(const std::string& host);

enum class IoResult
{
    Ok,
    Timeout,
    Closed,
    Error,
};

class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects within the time-out; an invalid socket on failure (errno value in *error).
    static Socket connectTo(const std::string& host, std::uint16_t port, Millis timeout,
                            int* error = nullptr);
    // An unconnected TCP socket (invalid on failure, errno value in *error), for a connect that
    // another thread may end under way with shutdownBoth().
    static Socket tcp(int* error = nullptr);
    // Connects this socket within the time-out; false on failure (errno value in *error).
    bool connect(const std::string& host, std::uint16_t port, Millis timeout, int* error = nullptr) const;
    // Listens on a loopback address (port 0: an ephemeral one). Throws std::runtime_error for any
    // address outside 127.0.0.0/8 and when the address cannot be bound.
    static Socket listenLoopback(const std::string& host, std::uint16_t port, int backlog = 64);

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Waits for a connection; an invalid socket on time-out or when the listener was shut down.
    Socket accept(Millis timeout) const;
    IoResult sendAll(const void* data, std::size_t size, Millis timeout) const;
    IoResult sendAll(const std::vector<std::uint8_t>& bytes, Millis timeout) const
    {
        return sendAll(bytes.data(), bytes.size(), timeout);
    }
    // Reads exactly size bytes; the time-out bounds the whole read.
    IoResult readExact(void* data, std::size_t size, Millis timeout) const;
    // Waits until bytes (or the end of the stream) can be read.
    IoResult waitReadable(Millis timeout) const;
    // Ends both directions; wakes a thread waiting on this socket. The descriptor stays open.
    void shutdownBoth() const;
    // Ends the sending direction only: the peer reads the end of the stream, this side still reads.
    void shutdownWrite() const;

    std::string localAddress() const;
    std::uint16_t localPort() const;

private:
    int fd_ = -1;
};

struct Message
{
    Header header;
    std::vector<std::uint8_t> payload;
};

// Reads one whole message: the header must begin within firstByteTimeout, the rest follows within
// the rest timeout. A malformed header gives IoResult::Error.
IoResult readMessage(const Socket& socket, Message& message, Millis firstByteTimeout,
                     Millis restTimeout = Millis(10000));

} // namespace zwire
