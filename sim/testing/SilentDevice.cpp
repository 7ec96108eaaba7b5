/*
 * Runs a mute server on a thread of its own: the constructor opens the port and starts serve(),
 * which polls the listener and the open connections until the destructor stops it. The peer list
 * belongs to that thread; only the two atomics are shared while it runs.
 */
#include "SilentDevice.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace zsim::testing {

namespace {
constexpr int kPollMs = 20;
}

SilentDevice::SilentDevice() : listener_(zwire::Socket::listenLoopback("127.0.0.1", 0))
{
    port_ = listener_.localPort();
    // Started last, once the listener and the port are set.
    thread_ = std::thread([this] { serve(); });
}

SilentDevice::~SilentDevice()
{
    stopping_ = true;
    // The thread uses the members, so it must end before they go; the poll timeout bounds the
    // wait.
    thread_.join();
}

void SilentDevice::serve()
{
    struct Peer
    {
        zwire::Socket socket;
        bool heard = false;
    };
    std::vector<Peer> peers;
    std::vector<pollfd> polled;
    while (!stopping_) {
        // Slot 0 is the listener, so polled[i] belongs to peers[i - 1].
        polled.assign(1, pollfd{listener_.fd(), POLLIN, 0});
        for (const Peer& peer : peers)
            polled.push_back(pollfd{peer.socket.fd(), POLLIN, 0});
        if (::poll(polled.data(), polled.size(), kPollMs) <= 0)
            continue;
        for (std::size_t i = 1; i < polled.size(); ++i) {
            if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Peer& peer = peers[i - 1];
            char bytes[4096];
            const ssize_t n = ::recv(peer.socket.fd(), bytes, sizeof bytes, MSG_DONTWAIT);
            if (n > 0 && !peer.heard) {
                peer.heard = true;
                ++requestsHeard_;
            } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                // Only emptied here: erasing inside the loop would shift that pairing.
                peer.socket = zwire::Socket(); // the client closed its end, or reset it
            }
        }
        peers.erase(
            std::remove_if(peers.begin(), peers.end(), [](const Peer& p) { return !p.socket.valid(); }),
            peers.end());
        if (polled[0].revents & POLLIN) {
            zwire::Socket accepted = listener_.accept(zwire::Millis(0));
            if (accepted.valid())
                peers.push_back(Peer{std::move(accepted), false});
        }
    }
}

} // namespace zsim::testing
