#pragma once

#include "core/InternalApi.h"
#include "zsdk/result.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zsdk::backends::kp2p {

// The library connections of one login: its own (the primary) and the extra ones it logged in for
// playbacks and exports that ran at once. A playback or export takes a free connection, or a new one
// when none is free, and gives it back when it ends; the login's end closes the extra ones.
class ZSDK_INTERNAL Kp2pPool
{
public:
    // Logs in one more connection of the login: its handle, or 0 with the login's code in the result.
    using Opener = std::function<uint32_t(ZSDK_Result* result)>;

    // The login's own connection, free; 0 empties the pool.
    void reset(uint32_t primary);
    // A free connection (the primary first); 0 when none could be opened.
    uint32_t acquire(const Opener& open, ZSDK_Result* result);
    // Gives a connection of this pool back; another one is ignored.
    void release(uint32_t connection);
    // Takes the extra connections out of the pool, for the caller to close.
    std::vector<uint32_t> takeExtras();
    std::size_t extraCount() const;

private:
    mutable std::mutex mutex_;
    uint32_t primary_ = 0;
    std::vector<uint32_t> extras_;
    std::deque<uint32_t> free_;
};

} // namespace zsdk::backends::kp2p
