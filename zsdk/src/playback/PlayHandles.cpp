/*
 * Counts in 64 bits, so passing 2147483647 yields 0 instead of wrapping round to handles already
 * issued.
 */
#include "PlayHandles.h"

#include <atomic>
#include <limits>

namespace zsdk {

int32_t issuePlayHandle()
{
    static std::atomic<int64_t> next{1};
    const int64_t handle = next.fetch_add(1, std::memory_order_relaxed);
    if (handle > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(handle);
}

} // namespace zsdk
