#pragma once
// The per-thread last error of libNetSDK, for the library's source files besides NetSdk.cpp.

#include <cstdint>

namespace netsdk {

void setLastError(std::int32_t error);

} // namespace netsdk
