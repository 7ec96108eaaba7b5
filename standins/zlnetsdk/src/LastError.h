#pragma once
// The per-thread last error of libzlnetsdk.

#include <cstdint>

namespace zlnet {

void setLastError(std::uint32_t error);

} // namespace zlnet
