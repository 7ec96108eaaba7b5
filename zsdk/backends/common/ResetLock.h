#pragma once

#include <mutex>

namespace zsdk::backends {

// Factory resets of the families that wait for the device to settle run one after the other in the
// process.
inline std::mutex& resetLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace zsdk::backends
