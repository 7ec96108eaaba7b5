#pragma once
// The one library object of libNetSDK: its core (last error, logins, asking the devices), shared by
// the library's source files.

#include "zstandin/LibraryCore.h"

#include <cstdint>

namespace netsdk {

const zstandin::LibraryCore& core();

// Ends the playbacks and downloads of a login (0: of every login); none of their callbacks follows.
void stopArchiveOf(std::int32_t login);
// Ends the firmware uploads of a login (0: of every login); none of their callbacks follows.
void stopUpgradesOf(std::int32_t login);

} // namespace netsdk
