#pragma once
// The one library object of libzlnetsdk: its core (per-thread last error, logins, asking the
// devices), shared by the library's source files, and the ends of what a login runs.

#include "zstandin/LibraryCore.h"

#include <cstdint>

namespace zlnet {

const zstandin::LibraryCore& core();

inline void setLastError(std::uint32_t error)
{
    core().setLastError(static_cast<std::int32_t>(error));
}

// End the playbacks and downloads, and the upgrades, of a login (0: of every login); none of their
// callbacks follows.
void stopArchiveOf(std::int32_t login);
void stopUpgradesOf(std::int32_t login);
// Removes the search callback and waits for the searches that run.
void endSearches();

} // namespace zlnet
