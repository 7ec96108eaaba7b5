#pragma once
// A device that never answers: it listens on a loopback port, accepts every connection, reads what
// arrives there and says nothing back, and keeps each connection open until it goes. A client's
// login to it waits for an answer until the client gives up.

#include "zwire/Socket.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace zsim::testing {

class SilentDevice
{
public:
    SilentDevice();
    ~SilentDevice();
    SilentDevice(const SilentDevice&) = delete;
    SilentDevice& operator=(const SilentDevice&) = delete;

    std::string host() const { return "127.0.0.1"; }
    std::uint16_t port() const { return port_; }
    // "127.0.0.1:PORT", as a login's connection string.
    std::string endpoint() const { return host() + ":" + std::to_string(port_); }
    // Connections on which a request arrived (each waits for an answer that never comes).
    int requestsHeard() const { return requestsHeard_; }

private:
    void serve();

    zwire::Socket listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requestsHeard_{0};
    std::thread thread_;
};

} // namespace zsim::testing
