/*
 * Talks to the discovery service over a socket opened for one request. A search passes each device
 * event to its handler until the reply ends it, while exchange() returns the single reply to its
 * request. In both, one deadline covers connecting, sending and reading. stop() may come from
 * another thread: under the mutex it sets stopped_ and shuts down the socket that run() has
 * registered in active_.
 */
#include "zstandin/Discovery.h"

#include <chrono>
#include <cstdlib>

namespace zstandin::discovery {
namespace {

using Clock = std::chrono::steady_clock;

// Connecting to a loopback address either succeeds or is refused at once; this only bounds a
// machine under heavy load.
constexpr Millis kConnectWait{1000};

Millis remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    // Past the deadline the wait is zero, not negative.
    return left.count() < 0 ? Millis(0) : left;
}

Socket connectToService(Millis wait)
{
    const std::optional<Endpoint> service = endpoint();
    if (!service)
        return Socket();
    // A search of 5000 ms waits at most 1000 ms here, one of 300 ms at most 300.
    return Socket::connectTo(service->host, service->port, std::min(wait, kConnectWait));
}

} // namespace

SearchEnd Search::run(const std::string& family, Millis searchTime, const DeviceHandler& onDevice)
{
    const auto deadline = Clock::now() + searchTime;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return SearchEnd::Stopped;
    }
    Socket socket = connectToService(searchTime);
    if (!socket.valid())
        return SearchEnd::Unreachable;
    {
        std::lock_guard lock(mutex_);
        // A stop that came during the connect found no active_ socket to shut down, so its flag
        // has to be looked at again before registering.
        if (stopped_)
            return SearchEnd::Stopped;
        active_ = &socket;
    }
    // Declared after the socket and so destroyed before it: active_ is cleared on every return
    // while the socket still exists.
    struct Unregister
    {
        Search& search;
        ~Unregister()
        {
            std::lock_guard lock(search.mutex_);
            search.active_ = nullptr;
        }
    } unregister{*this};

    // The shutdown in stop() shows up here as a failed send or read; the flag tells it from a lost
    // service.
    const auto stoppedOr = [this](SearchEnd end) {
        std::lock_guard lock(mutex_);
        return stopped_ ? SearchEnd::Stopped : end;
    };
    if (socket.sendAll(wire::encodeJson(wire::Kind::Request, 1, {{"op", "search"}, {"family", family}}),
                       remaining(deadline)) != IoResult::Ok)
        return stoppedOr(SearchEnd::Unreachable);
    for (;;) {
        Message message;
        const IoResult read = readMessage(socket, message, remaining(deadline), remaining(deadline));
        if (read == IoResult::Timeout)
            return stoppedOr(SearchEnd::TimedOut);
        if (read != IoResult::Ok)
            return stoppedOr(SearchEnd::Unreachable);
        // A message read just before the stop is dropped rather than reported.
        if (stoppedOr(SearchEnd::Complete) == SearchEnd::Stopped)
            return SearchEnd::Stopped;
        const auto body = wire::decodeJson(message.payload.data(), message.payload.size());
        if (!body)
            continue;
        if (message.header.kind == wire::Kind::Reply)
            return SearchEnd::Complete;
        if (message.header.kind == wire::Kind::Event && body->contains("device"))
            onDevice((*body)["device"]);
    }
}

void Search::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (active_)
        active_->shutdownBoth();
}

std::optional<nlohmann::json> exchange(const nlohmann::json& request, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    Socket socket = connectToService(timeout);
    if (!socket.valid())
        return std::nullopt;
    if (socket.sendAll(wire::encodeJson(wire::Kind::Request, 1, request), remaining(deadline)) !=
        IoResult::Ok)
        return std::nullopt;
    Message message;
    // The first message has to be the reply; an event in its place counts as failure.
    if (readMessage(socket, message, remaining(deadline), remaining(deadline)) != IoResult::Ok ||
        message.header.kind != wire::Kind::Reply)
        return std::nullopt;
    return wire::decodeJson(message.payload.data(), message.payload.size());
}

} // namespace zstandin::discovery
