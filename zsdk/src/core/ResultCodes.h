#pragma once

#include "zsdk/result.h"

namespace zsdk {

// Writes {code, vendorCode, 0} through a result pointer that may be null; answers false
// so that a failing path reads "return fail(result, code);".
inline bool fail(ZSDK_Result* result, ZSDK_Error code, int32_t vendorCode = 0)
{
    if (result) {
        *result = ZSDK_Result{code, vendorCode, 0};
    }
    return false;
}

inline bool notSupported(ZSDK_Result* result)
{
    return fail(result, ZSDK_ERR_NOT_SUPPORTED);
}

} // namespace zsdk
