#include "zsim/services/TcpForwarder.h"

#include <poll.h>
#include <sys/socket.h>

namespace zsim::services {

namespace {
constexpr int kConnectTimeoutMs = 3000;
}

TcpForwarder::TcpForwarder(std::string targetHost, uint16_t targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort)
{}

TcpForwarder::~TcpForwarder()
{
    stop();
}

bool TcpForwarder::start(const std::string& host)
{
    listener_ = listenOnLoopback(host, 0);
    if (!listener_.valid())
        return false;
    port_ = boundPort(listener_.get());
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
    wake_.wake();
    acceptThread_.join();
    std::list<std::unique_ptr<Pipe>> remaining;
    {
        std::lock_guard lock(mutex_);
        remaining.swap(pipes_);
    }
    for (auto& pipe : remaining)
        pipe->thread.join();
    listener_.reset();
}

void TcpForwarder::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_.readFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            return;
        UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid())
            continue;
        reapFinished();
        auto pipe = std::make_unique<Pipe>();
        Pipe* raw = pipe.get();
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        raw->thread = std::thread([this, raw, fd = client.release()] {
            pump(UniqueFd(fd));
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

void TcpForwarder::pump(UniqueFd client)
{
    UniqueFd target = connectToLoopback(targetHost_, targetPort_, kConnectTimeoutMs);
    if (!target.valid())
        return;
    bool clientOpen = true;
    bool targetOpen = true;
    char buffer[65536];
    while (clientOpen || targetOpen) {
        pollfd fds[3] = {{client.get(), static_cast<short>(clientOpen ? POLLIN : 0), 0},
                         {target.get(), static_cast<short>(targetOpen ? POLLIN : 0), 0},
                         {wake_.readFd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0)
            continue;
        if (fds[2].revents != 0)
            return;
        for (int side = 0; side < 2; ++side) {
            if (fds[side].revents == 0)
                continue;
            const int from = side == 0 ? client.get() : target.get();
            const int to = side == 0 ? target.get() : client.get();
            const ssize_t received = ::recv(from, buffer, sizeof buffer, 0);
            if (received <= 0 || !sendAll(to, buffer, static_cast<size_t>(received))) {
                // One side is done: pass the end on and stop reading from it.
                ::shutdown(to, SHUT_WR);
                (side == 0 ? clientOpen : targetOpen) = false;
                if (received < 0)
                    return;
            }
        }
    }
}

} // namespace zsim::services
