#pragma once

#include "zvendor/Socket.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zsim::services {

// Listens on a loopback port and pipes every connection to a fixed target: the simulated relay
// through which a cloud device is reached.
class TcpForwarder
{
public:
    TcpForwarder(std::string targetHost, uint16_t targetPort);
    ~TcpForwarder();
    TcpForwarder(const TcpForwarder&) = delete;
    TcpForwarder& operator=(const TcpForwarder&) = delete;

    bool start(const std::string& host);
    void stop();
    uint16_t port() const { return port_; }
    const std::string& targetHost() const { return targetHost_; }
    uint16_t targetPort() const { return targetPort_; }

private:
    struct Pipe
    {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void acceptLoop();
    void pump(const zvendor::Socket& client);
    void reapFinished();
    bool stopping();

    std::string targetHost_;
    uint16_t targetPort_;
    zvendor::Socket listener_;
    uint16_t port_ = 0;
    std::thread acceptThread_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::list<std::unique_ptr<Pipe>> pipes_;
};

} // namespace zsim::services
