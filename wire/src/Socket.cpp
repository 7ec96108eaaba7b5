/*
 * Gives TCP calls a bounded wait over non-blocking descriptors. Connecting, accepting, sending and
 * reading each turn their time-out into one deadline on the steady clock, and pollFor() does the
 * waiting. A Socket owns its descriptor, -1 meaning none, and moves hand it on so that it is
 * closed once. readMessage() builds on this: it waits for the first byte, reads and decodes the
 * fixed header, then reads the payload whose length the header gives.
 */
#include "zwire/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace zwire {
namespace {

using Clock = std::chrono::steady_clock;

bool toAddress(const std::string& host, std::uint16_t port, sockaddr_in& address)
{
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

// Waits against a fixed deadline, so a wait restarted after a signal (EINTR) does not begin the
// time-out anew. Ok also covers an error or hang-up on the socket, which the caller's next call on
// it then reports.
IoResult pollFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        // Exact to the nanosecond: a wait rounded down to whole milliseconds would spin.
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // 1500 ms left becomes 1 s and 500000000 ns; a passed deadline gives zero, one check
        // without waiting.
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        const int n = ::ppoll(&p, 1, &timeout, nullptr);
        if (n > 0)
            return IoResult::Ok;
        if (n == 0)
            return IoResult::Timeout;
        if (errno != EINTR)
            return IoResult::Error;
    }
}

// Turns off Nagle's algorithm, so a small message is not held back until earlier data is
// acknowledged.
void setNoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

bool isLoopbackAddress(const std::string& host)
{
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

Socket::~Socket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Socket::Socket(Socket&& other) noexcept : fd_(other.fd_)
{
    // Without this both objects would close the same descriptor number.
    other.fd_ = -1;
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Socket Socket::connectTo(const std::string& host, std::uint16_t port, Millis timeout, int* error)
{
    Socket socket = tcp(error);
    if (!socket.valid() || !socket.connect(host, port, timeout, error))
        return Socket();
    return socket;
}

Socket Socket::tcp(int* error)
{
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid() && error)
        *error = errno;
    return socket;
}

bool Socket::connect(const std::string& host, std::uint16_t port, Millis timeout, int* error) const
{
    auto fail = [error](int value) {
        if (error)
            *error = value;
        return false;
    };
    sockaddr_in address{};
    // Only dotted IPv4 text parses; a host name is not resolved and ends in EINVAL.
    if (!toAddress(host, port, address))
        return fail(EINVAL);
    const auto deadline = Clock::now() + timeout;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return fail(errno);
        const IoResult waited = pollFor(fd_, POLLOUT, deadline);
        if (waited != IoResult::Ok)
            return fail(waited == IoResult::Timeout ? ETIMEDOUT : errno);
        // A connect ended by shutdownBoth() from another thread fails here with ECONNRESET.
        int soError = 0;
        socklen_t length = sizeof soError;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &length);
        // Writable only says that the attempt has ended; SO_ERROR holds how, 0 for connected.
        if (soError != 0)
            return fail(soError);
    }
    setNoDelay(fd_);
    return true;
}

Socket Socket::listenLoopback(const std::string& host, std::uint16_t port, int backlog)
{
    if (!isLoopbackAddress(host))
        throw std::runtime_error("refusing to listen outside 127.0.0.0/8: " + host);
    sockaddr_in address{};
    toAddress(host, port, address);
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid())
        throw std::runtime_error("socket() failed");
    // Lets a restarted listener bind its port while old connections linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(socket.fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.fd_, backlog) != 0) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 std::to_string(errno));
    }
    return socket;
}

Socket Socket::accept(Millis timeout) const
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (pollFor(fd_, POLLIN, deadline) != IoResult::Ok)
            return Socket();
        // The flags are given again since Linux does not carry them over from the listener.
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            setNoDelay(fd);
            return Socket(fd);
        }
        // The connection may be gone between the poll and the accept; these errors go back to
        // waiting under the same deadline.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return Socket();
    }
}

IoResult Socket::sendAll(const void* data, std::size_t size, Millis timeout) const
{
    const auto deadline = Clock::now() + timeout;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE, which by
        // default would end the process.
        const ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const IoResult waited = pollFor(fd_, POLLOUT, deadline);
            // Part of the data may already be sent, so after a failure the peer can hold an
            // incomplete message.
            if (waited != IoResult::Ok)
                return waited;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? IoResult::Closed : IoResult::Error;
    }
    return IoResult::Ok;
}

IoResult Socket::readExact(void* data, std::size_t size, Millis timeout) const
{
    const auto deadline = Clock::now() + timeout;
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd_, bytes, size, 0);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        // The peer ended its stream; bytes already read stay in data, but the read counts as
        // Closed.
        if (n == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const IoResult waited = pollFor(fd_, POLLIN, deadline);
            if (waited != IoResult::Ok)
                return waited;
            continue;
        }
        return errno == ECONNRESET ? IoResult::Closed : IoResult::Error;
    }
    return IoResult::Ok;
}

IoResult Socket::waitReadable(Millis timeout) const
{
    return pollFor(fd_, POLLIN, Clock::now() + timeout);
}

void Socket::shutdownBoth() const
{
    // Closing here instead could let the number be reused while another thread still waits on it.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void Socket::shutdownWrite() const
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

std::string Socket::localAddress() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

std::uint16_t Socket::localPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // After a bind to port 0 this is the port the system chose.
    return ntohs(address.sin_port);
}

IoResult readMessage(const Socket& socket, Message& message, Millis firstByteTimeout, Millis restTimeout)
{
    const IoResult ready = socket.waitReadable(firstByteTimeout);
    if (ready != IoResult::Ok)
        return ready;
    std::uint8_t header[kHeaderSize];
    IoResult result = socket.readExact(header, sizeof header, restTimeout);
    if (result != IoResult::Ok)
        return result;
    const auto decoded = decodeHeader(header);
    if (!decoded)
        return IoResult::Error;
    message.header = *decoded;
    // decodeHeader() refuses lengths above kMaxPayload, so a corrupt header cannot ask for a huge
    // buffer.
    message.payload.resize(decoded->length);
    if (decoded->length == 0)
        return IoResult::Ok;
    // The payload gets a fresh restTimeout: with 10000 ms, header and payload together may wait
    // about 20 s after the first byte.
    return socket.readExact(message.payload.data(), decoded->length, restTimeout);
}

} // namespace zwire
