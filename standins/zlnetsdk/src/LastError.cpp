/*
 * Keeps the last error per thread, so one thread's failure never overwrites another's.
 */
#include "LastError.h"

#include "zlnetsdk.h"

namespace {
thread_local std::uint32_t tLastError = ZLNET_OK;
} // namespace

namespace zlnet {

void setLastError(std::uint32_t error)
{
    tLastError = error;
}

} // namespace zlnet

uint32_t ZLNET_GetLastError(void)
{
    return tLastError;
}
