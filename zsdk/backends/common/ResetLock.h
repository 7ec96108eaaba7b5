#pragma once

#include "backend/BackendContext.h"

#include <mutex>

namespace zsdk::backends {

// Factory resets of the families that wait for the device to settle run one after the other in the
// process.
inline std::mutex& resetLock()
{
    static std::mutex lock;
    return lock;
}

// Takes the reset lock for a reset of the backend with this context. Waiting for another device's
// reset (its settling wait included) is itself a long wait, so it runs without the layer's lock: the
// reset that holds this lock takes the layer's lock back after its settling, and other devices' calls
// go on meanwhile. The reset lock is therefore never taken while the layer's lock is held.
inline std::unique_lock<std::mutex> takeResetLock(const zsdk::BackendContext& context)
{
    std::unique_lock lock(resetLock(), std::defer_lock);
    context.outsideLayerLock([&lock] { lock.lock(); });
    return lock;
}

} // namespace zsdk::backends
