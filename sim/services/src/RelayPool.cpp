/*
 * Keeps one TCP forwarder per target host and port, started on first use and shared by later
 * requests until stopAll.
 */
#include "zsim/services/RelayPool.h"

namespace zsim::services {

uint16_t RelayPool::open(const std::string& targetHost, uint16_t targetPort)
{
    std::lock_guard lock(mutex_);
    // The lookup inserts an empty slot, which is why a failed start erases it again.
    auto& forwarder = forwarders_[{targetHost, targetPort}];
    if (!forwarder) {
        auto created = std::make_unique<TcpForwarder>(targetHost, targetPort);
        if (!created->start(listenHost_)) {
            forwarders_.erase({targetHost, targetPort});
            return 0;
        }
        forwarder = std::move(created);
    }
    return forwarder->port();
}

void RelayPool::stopAll()
{
    std::map<std::pair<std::string, uint16_t>, std::unique_ptr<TcpForwarder>> forwarders;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that stopping runs without holding the mutex.
        forwarders.swap(forwarders_);
    }
    for (auto& entry : forwarders)
        entry.second->stop();
}

} // namespace zsim::services
