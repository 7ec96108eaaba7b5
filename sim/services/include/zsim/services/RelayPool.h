#pragma once

#include "zsim/services/TcpForwarder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace zsim::services {

// The relay of the cloud: one loopback forwarder per device address, opened on first request and
// kept until the services stop.
class RelayPool
{
public:
    explicit RelayPool(std::string listenHost = "127.0.0.1") : listenHost_(std::move(listenHost)) {}

    // The port of the forwarder to targetHost:targetPort; 0 when none could be opened.
    uint16_t open(const std::string& targetHost, uint16_t targetPort);
    const std::string& listenHost() const { return listenHost_; }
    void stopAll();

private:
    std::string listenHost_;
    std::mutex mutex_;
    std::map<std::pair<std::string, uint16_t>, std::unique_ptr<TcpForwarder>> forwarders_;
};

} // namespace zsim::services
