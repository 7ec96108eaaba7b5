/*
 * Relays bytes between an accepted client and one fixed loopback target, both directions in one
 * loop. pump runs as the acceptor's callback and stays with its client until both directions have
 * ended, a receive error breaks the pair or the acceptor stops. Each direction has its own open
 * flag, so a side that has finished sending can still receive.
 */
#include "zsim/services/TcpForwarder.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace zsim::services {

namespace {
constexpr zwire::Millis kConnectTimeout{3000};
// How long a pipe waits for bytes before it looks whether the forwarder stops.
constexpr zwire::Millis kPollSlice{100};
constexpr zwire::Millis kSendTimeout{10000};
} // namespace

TcpForwarder::TcpForwarder(std::string targetHost, uint16_t targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort),
      acceptor_([this](const zwire::Socket& client) { pump(client); })
{}

TcpForwarder::~TcpForwarder()
{
    stop();
}

void TcpForwarder::pump(const zwire::Socket& client)
{
    if (!zwire::isLoopbackAddress(targetHost_))
        return;
    const zwire::Socket target = zwire::Socket::connectTo(targetHost_, targetPort_, kConnectTimeout);
    if (!target.valid())
        return;
    bool clientOpen = true;
    bool targetOpen = true;
    char buffer[65536];
    while ((clientOpen || targetOpen) && !acceptor_.stopping()) {
        // A finished side asks for no input but stays in the array, so that index 0 remains the
        // client and index 1 the target.
        pollfd fds[2] = {{client.fd(), static_cast<short>(clientOpen ? POLLIN : 0), 0},
                         {target.fd(), static_cast<short>(targetOpen ? POLLIN : 0), 0}};
        // A timeout leads back to the loop condition, so an idle pair notices a stop after about
        // one slice.
        if (::poll(fds, 2, static_cast<int>(kPollSlice.count())) <= 0)
            continue;
        for (int side = 0; side < 2; ++side) {
            if (fds[side].revents == 0)
                continue;
            const zwire::Socket& from = side == 0 ? client : target;
            const zwire::Socket& to = side == 0 ? target : client;
            // One buffer is enough for both directions, because a chunk is sent on whole before
            // the next is read.
            const ssize_t received = ::recv(from.fd(), buffer, sizeof buffer, 0);
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (received <= 0 ||
                to.sendAll(buffer, static_cast<size_t>(received), kSendTimeout) != zwire::IoResult::Ok) {
                // One side is done: pass the end on and stop reading from it.
                ::shutdown(to.fd(), SHUT_WR);
                (side == 0 ? clientOpen : targetOpen) = false;
                // An orderly end (0 bytes) leaves the other direction running; a receive error
                // ends the pair.
                if (received < 0)
                    return;
            }
        }
    }
}

} // namespace zsim::services
