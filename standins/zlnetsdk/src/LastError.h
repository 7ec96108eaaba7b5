#pragma once
// The one library object of libzlnetsdk: its core (per-thread last error, logins, asking the
// devices), shared by the library's source files.

#include "zstandin/LibraryCore.h"

#include <cstdint>

namespace zlnet {

const zstandin::LibraryCore& core();

inline void setLastError(std::uint32_t error)
{
    core().setLastError(static_cast<std::int32_t>(error));
}

} // namespace zlnet
