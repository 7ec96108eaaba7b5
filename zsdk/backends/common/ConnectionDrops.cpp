/*
 * Keeps a map from watched login handle to its dropped mark, with each method holding the mutex
 * for its whole access.
 */
#include "common/ConnectionDrops.h"

namespace zsdk::backends {

void ConnectionDrops::watch(int32_t login)
{
    std::lock_guard lock(mutex_);
    // Assigns rather than inserts, so a handle number used again starts without its old mark.
    logins_[login] = false;
}

void ConnectionDrops::forget(int32_t login)
{
    std::lock_guard lock(mutex_);
    logins_.erase(login);
}

bool ConnectionDrops::report(int32_t login)
{
    std::lock_guard lock(mutex_);
    const auto found = logins_.find(login);
    if (found == logins_.end())
        return false;
    found->second = true;
    return true;
}

bool ConnectionDrops::dropped(int32_t login) const
{
    std::lock_guard lock(mutex_);
    const auto found = logins_.find(login);
    return found != logins_.end() && found->second;
}

} // namespace zsdk::backends
