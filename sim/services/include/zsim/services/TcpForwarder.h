#pragma once

#include "zsim/net/LoopbackAcceptor.h"

#include <cstdint>
#include <string>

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

    bool start(const std::string& host) { return acceptor_.start(host, 0); }
    void stop() { acceptor_.stop(); }
    uint16_t port() const { return acceptor_.port(); }
    const std::string& targetHost() const { return targetHost_; }
    uint16_t targetPort() const { return targetPort_; }

private:
    void pump(const zwire::Socket& client);

    std::string targetHost_;
    uint16_t targetPort_;
    net::LoopbackAcceptor acceptor_;
};

} // namespace zsim::services
