#pragma once
// Helpers shared by the files that implement zsim::Device.

#include "zsim/Device.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace zsim {

struct Device::Worker
{
    zwire::Socket socket;
    std::thread thread;
    std::atomic<bool> done{false};
};

namespace detail {

constexpr zwire::Millis kIdlePoll{200};
constexpr zwire::Millis kSendTimeout{2000};

inline nlohmann::json failure(const std::string& error, std::optional<int> vendorError = std::nullopt)
{
    nlohmann::json reply{{"ok", false}, {"error", error}};
    if (vendorError)
        reply["vendorError"] = *vendorError;
    return reply;
}

inline bool sendJson(const zwire::Socket& socket, zwire::Kind kind, std::uint32_t id,
                     const nlohmann::json& body)
{
    return socket.sendAll(zwire::encodeJson(kind, id, body), kSendTimeout) == zwire::IoResult::Ok;
}

// Speed levels as the devices take them: n > 0 plays n + 1 times as fast, n < 0 1 - n times slower.
inline double speedFactor(int level)
{
    return level >= 0 ? 1.0 + level : 1.0 / (1 - level);
}

// Ends a stream after its last message: the device stops sending and waits a little for the
// client to close, so the last message is not lost to a reset.
inline void finish(const zwire::Socket& socket, const std::atomic<bool>& listening)
{
    ::shutdown(socket.fd(), SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    zwire::Message message;
    while (listening && std::chrono::steady_clock::now() < deadline) {
        const zwire::IoResult result = zwire::readMessage(socket, message, kIdlePoll);
        if (result != zwire::IoResult::Ok && result != zwire::IoResult::Timeout)
            break;
    }
}

// Sleeps in short slices; false as soon as the device stops listening (going offline, stopping).
inline bool sleepWhile(const std::atomic<bool>& listening, std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (listening) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
    return false;
}

} // namespace detail
} // namespace zsim
