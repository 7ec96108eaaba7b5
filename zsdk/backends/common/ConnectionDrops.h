#pragma once

#include "core/InternalApi.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace zsdk::backends {

// A library's reports that a login's connection to its device ended, by vendor login handle. The
// library reports on a thread of its own, at any moment, also while the layer's lock is held for a
// call of that very login: the table has a small lock of its own and never waits for anything else.
// Only a watched handle is marked, so a report of a connection that is no login of the layer (a
// playback's extra connection, a login already ended) marks nothing.
class ZSDK_INTERNAL ConnectionDrops
{
public:
    // A login opened with this handle: unmarked until the library reports its connection ended.
    void watch(int32_t login);
    // The login ended: its mark goes with it.
    void forget(int32_t login);
    // The library's report; true when it marked a watched login.
    bool report(int32_t login);
    bool dropped(int32_t login) const;

private:
    mutable std::mutex mutex_;
    std::map<int32_t, bool> logins_; // watched handle -> its connection ended
};

} // namespace zsdk::backends
