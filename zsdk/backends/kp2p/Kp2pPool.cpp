/*
 * Hands out one login's library connections for one job at a time, under a mutex. A connection in
 * neither the free list nor the caller's hands does not exist here: acquire takes it out of the
 * list, release puts it back.
 */
#include "kp2p/Kp2pPool.h"

#include <algorithm>

namespace zsdk::backends::kp2p {

void Kp2pPool::reset(uint32_t primary)
{
    std::lock_guard lock(mutex_);
    primary_ = primary;
    // Extra connections are only forgotten here, so takeExtras has to come first if they are to be
    // closed.
    extras_.clear();
    free_.clear();
    if (primary != 0)
        free_.push_back(primary);
}

uint32_t Kp2pPool::acquire(const Opener& open, ZSDK_Result* result)
{
    {
        std::lock_guard lock(mutex_);
        // Without a primary there is no login to extend: the opener is not called and the result
        // stays untouched.
        if (primary_ == 0)
            return 0;
        if (!free_.empty()) {
            const uint32_t connection = free_.front();
            free_.pop_front();
            return connection;
        }
    }
    // A login may take long: the pool is not locked meanwhile.
    const uint32_t connection = open(result);
    if (connection != 0) {
        std::lock_guard lock(mutex_);
        extras_.push_back(connection);
    }
    return connection;
}

void Kp2pPool::release(uint32_t connection)
{
    std::lock_guard lock(mutex_);
    const bool ours = connection != 0 && (connection == primary_ || std::find(extras_.begin(), extras_.end(),
                                                                              connection) != extras_.end());
    // The membership test keeps a double release from lending one connection to two jobs.
    if (ours && std::find(free_.begin(), free_.end(), connection) == free_.end())
        free_.push_front(connection);
}

std::vector<uint32_t> Kp2pPool::takeExtras()
{
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> taken;
    taken.swap(extras_);
    // Extras leave the free list too, or acquire could lend a handle the caller is closing.
    free_.erase(std::remove_if(free_.begin(), free_.end(), [this](uint32_t c) { return c != primary_; }),
                free_.end());
    return taken;
}

std::size_t Kp2pPool::extraCount() const
{
    std::lock_guard lock(mutex_);
    return extras_.size();
}

} // namespace zsdk::backends::kp2p
