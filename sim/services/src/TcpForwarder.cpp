#include "zsim/services/TcpForwarder.h"

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace zsim::services {

namespace {
constexpr zvendor::Millis kConnectTimeout{3000};
// How long a pipe waits for bytes before it looks whether the forwarder stops.
constexpr zvendor::Millis kPollSlice{100};
constexpr zvendor::Millis kSendTimeout{10000};
} // namespace

TcpForwarder::TcpForwarder(std::string targetHost, uint16_t targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort)
{}

TcpForwarder::~TcpForwarder()
{
    stop();
}

bool TcpForwarder::start(const std::string& host)
{
    try {
        listener_ = zvendor::Socket::listenLoopback(host, 0);
    } catch (const std::runtime_error&) {
        return false;
    }
    port_ = listener_.localPort();
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TcpForwarder::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !acceptThread_.joinable())
            return;
        stopping_ = true;
    }
    // Wakes the accepting thread at once.
    listener_.shutdownBoth();
    acceptThread_.join();
    std::list<std::unique_ptr<Pipe>> remaining;
    {
        std::lock_guard lock(mutex_);
        remaining.swap(pipes_);
    }
    for (auto& pipe : remaining)
        pipe->thread.join();
    listener_ = zvendor::Socket();
}

bool TcpForwarder::stopping()
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

void TcpForwarder::acceptLoop()
{
    while (!stopping()) {
        zvendor::Socket client = listener_.accept(kPollSlice);
        if (!client.valid())
            continue;
        reapFinished();
        auto pipe = std::make_unique<Pipe>();
        Pipe* raw = pipe.get();
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        raw->thread = std::thread([this, raw, socket = std::move(client)] {
            pump(socket);
            raw->finished = true;
        });
        pipes_.push_back(std::move(pipe));
    }
}

void TcpForwarder::reapFinished()
{
    std::list<std::unique_ptr<Pipe>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = pipes_.begin(); it != pipes_.end();) {
            if ((*it)->finished) {
                done.push_back(std::move(*it));
                it = pipes_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& pipe : done)
        pipe->thread.join();
}

void TcpForwarder::pump(const zvendor::Socket& client)
{
    if (!zvendor::isLoopbackAddress(targetHost_))
        return;
    const zvendor::Socket target = zvendor::Socket::connectTo(targetHost_, targetPort_, kConnectTimeout);
    if (!target.valid())
        return;
    bool clientOpen = true;
    bool targetOpen = true;
    char buffer[65536];
    while ((clientOpen || targetOpen) && !stopping()) {
        pollfd fds[2] = {{client.fd(), static_cast<short>(clientOpen ? POLLIN : 0), 0},
                         {target.fd(), static_cast<short>(targetOpen ? POLLIN : 0), 0}};
        if (::poll(fds, 2, static_cast<int>(kPollSlice.count())) <= 0)
            continue;
        for (int side = 0; side < 2; ++side) {
            if (fds[side].revents == 0)
                continue;
            const zvendor::Socket& from = side == 0 ? client : target;
            const zvendor::Socket& to = side == 0 ? target : client;
            const ssize_t received = ::recv(from.fd(), buffer, sizeof buffer, 0);
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (received <= 0 ||
                to.sendAll(buffer, static_cast<size_t>(received), kSendTimeout) != zvendor::IoResult::Ok) {
                // One side is done: pass the end on and stop reading from it.
                ::shutdown(to.fd(), SHUT_WR);
                (side == 0 ? clientOpen : targetOpen) = false;
                if (received < 0)
                    return;
            }
        }
    }
}

} // namespace zsim::services
