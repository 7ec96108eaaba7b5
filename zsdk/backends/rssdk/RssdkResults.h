#pragma once

// The result helpers of the protocol-7 backend's operations.

#include "RSNet.h"
#include "zsdk/result.h"

#include <cstdint>

namespace zsdk::backends::rssdk {

// The library's number of the last failure on this thread.
inline int32_t lastError()
{
    return static_cast<int32_t>(RSNetGetLastError());
}

// Writes success into a result record that may be null; answers true.
inline bool succeed(ZSDK_Result* result)
{
    if (result)
        *result = ZSDK_Result{};
    return true;
}

} // namespace zsdk::backends::rssdk
