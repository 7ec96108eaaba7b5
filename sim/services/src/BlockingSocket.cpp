/*
 * Opens loopback sockets through zwire::Socket, switches them to blocking mode and hands them on
 * as UniqueFd, which owns the descriptor. A failed listen or a non-loopback target comes back as
 * an invalid UniqueFd. boundPort and sendAll work on a plain descriptor that stays the caller's to
 * close.
 */
#include "zsim/services/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace zsim::services {

namespace {

UniqueFd blocking(zwire::Socket socket)
{
    if (socket.valid()) {
        const int flags = ::fcntl(socket.fd(), F_GETFL);
        ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK);
    }
    return UniqueFd(std::move(socket));
}

} // namespace

UniqueFd listenOnLoopback(const std::string& host, uint16_t port, int backlog)
{
    try {
        return blocking(zwire::Socket::listenLoopback(host, port, backlog));
    } catch (const std::runtime_error&) {
        return {};
    }
}

uint16_t boundPort(int fd)
{
    // Read back from the kernel because a listener asked for port 0 learns its real port only
    // after binding; 0 here means the query failed.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

UniqueFd connectToLoopback(const std::string& host, uint16_t port, int timeoutMs)
{
    if (!isLoopbackAddress(host))
        return {};
    return blocking(zwire::Socket::connectTo(host, port, zwire::Millis(timeoutMs)));
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // send may accept only part of the data, so the loop goes on with the rest.
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace zsim::services
