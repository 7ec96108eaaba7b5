/*
 * Wraps POSIX sockets and keeps them on the loopback network. Both listenOnLoopback and
 * connectToLoopback go through toLoopbackAddress, so a host outside that network yields an empty
 * UniqueFd before a socket is made. Failures come back as empty handles, 0 or false rather than as
 * exceptions.
 */
#include "zsim/services/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zsim::services {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

namespace {

bool toLoopbackAddress(const std::string& host, uint16_t port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return false;
    return (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

} // namespace

bool isLoopbackAddress(const std::string& host)
{
    sockaddr_in address;
    return toLoopbackAddress(host, 0, address);
}

UniqueFd listenOnLoopback(const std::string& host, uint16_t port, int backlog)
{
    sockaddr_in address;
    if (!toLoopbackAddress(host, port, address))
        return {};
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return {};
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {};
    if (::listen(fd.get(), backlog) != 0)
        return {};
    return fd;
}

// After a bind to port 0 this tells which port the kernel chose; a result of 0 means the query
// failed.
uint16_t boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

UniqueFd connectToLoopback(const std::string& host, uint16_t port, int timeoutMs)
{
    sockaddr_in address;
    if (!toLoopbackAddress(host, port, address))
        return {};
    // Non-blocking, so that poll can limit the wait to timeoutMs.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return {};
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return {};
        pollfd waiter{fd.get(), POLLOUT, 0};
        if (::poll(&waiter, 1, timeoutMs) != 1)
            return {};
        // POLLOUT also comes when the connection was refused, so SO_ERROR has to tell the result.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return {};
    }
    // Back to blocking mode for the caller: sendAll would take the EAGAIN of a full non-blocking
    // socket for a failure.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which
        // would end the process by default. send may take only a part: after 600 of 1000 bytes the
        // loop goes on with the last 400.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

WakePipe::WakePipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        read_.reset(fds[0]);
        write_.reset(fds[1]);
    }
}

void WakePipe::wake()
{
    const char byte = 1;
    // The pipe does not block, so when it is full the write fails and is ignored: the unread bytes
    // already wake the reader.
    [[maybe_unused]] const ssize_t written = ::write(write_.get(), &byte, 1);
}

} // namespace zsim::services
