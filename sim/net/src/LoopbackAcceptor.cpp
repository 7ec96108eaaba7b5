/*
 * Accepts loopback connections on one thread and runs the serving function on a further thread for
 * each. mutex_ guards stopping_ and the list of connections; the condition variable ends waits in
 * serving functions when stop() is called. Joins of connection threads happen without the lock,
 * because those threads need it for stopping() and waitStopped().
 */
#include "zsim/net/LoopbackAcceptor.h"

#include <stdexcept>

namespace zsim::net {

namespace {
// How long the accepting thread waits before it looks whether the acceptor stops.
constexpr zwire::Millis kAcceptSlice{100};
} // namespace

LoopbackAcceptor::LoopbackAcceptor(Serve serve) : serve_(std::move(serve)) {}

LoopbackAcceptor::~LoopbackAcceptor()
{
    stop();
}

bool LoopbackAcceptor::start(const std::string& host, uint16_t port)
{
    // Still joinable means started and not yet stopped.
    if (acceptThread_.joinable())
        return false;
    try {
        listener_ = zwire::Socket::listenLoopback(host, port);
    } catch (const std::runtime_error&) {
        return false;
    }
    // Asked from the socket, because port 0 leaves the choice to the system.
    port_ = listener_.localPort();
    {
        // Must come before the thread starts, or after an earlier stop() the loop would end at
        // once.
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// Joins the connection threads, so a serving function must not call it.
void LoopbackAcceptor::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !acceptThread_.joinable())
            return;
        stopping_ = true;
    }
    stopped_.notify_all();
    // Wakes the accepting thread at once.
    listener_.shutdownBoth();
    // Once this thread has ended, no connection can be added to the list.
    acceptThread_.join();
    std::list<std::unique_ptr<Connection>> remaining;
    {
        std::lock_guard lock(mutex_);
        remaining.swap(connections_);
    }
    for (auto& connection : remaining)
        connection->thread.join();
    listener_ = zwire::Socket();
}

bool LoopbackAcceptor::stopping()
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

void LoopbackAcceptor::waitStopped(zwire::Millis time)
{
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, time, [this] { return stopping_; });
}

void LoopbackAcceptor::acceptLoop()
{
    while (!stopping()) {
        zwire::Socket client = listener_.accept(kAcceptSlice);
        if (!client.valid())
            continue;
        reapFinished();
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        // Held from the check until the connection is in the list, so stop() cannot miss a thread
        // that was just started.
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        raw->thread = std::thread([this, raw, socket = std::move(client)] {
            serve_(socket);
            raw->finished = true;
        });
        connections_.push_back(std::move(connection));
    }
}

// Runs when a new client arrives, so finished threads stay in the list until then or until stop().
void LoopbackAcceptor::reapFinished()
{
    std::list<std::unique_ptr<Connection>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->finished) {
                done.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : done)
        connection->thread.join();
}

} // namespace zsim::net
