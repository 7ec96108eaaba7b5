#pragma once

#include "zwire/Socket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zsim::net {

// Listens on a loopback address and serves every connection on its own thread. The serving function
// looks at stopping() (or waits with waitStopped()) so that stop() ends every connection promptly.
class LoopbackAcceptor
{
public:
    using Serve = std::function<void(const zwire::Socket& connection)>;

    explicit LoopbackAcceptor(Serve serve);
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    // Port 0 picks a free one; refuses addresses outside 127.0.0.0/8. A stopped acceptor can start again.
    bool start(const std::string& host, uint16_t port);
    // Returns once every connection thread has ended.
    void stop();
    uint16_t port() const { return port_; }

    bool stopping();
    // Returns after the time or as soon as stop() was called.
    void waitStopped(zwire::Millis time);

private:
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void acceptLoop();
    void reapFinished();

    Serve serve_;
    zwire::Socket listener_;
    uint16_t port_ = 0;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::list<std::unique_ptr<Connection>> connections_;
};

} // namespace zsim::net
