#pragma once
// The one library object of libNetSDK: its core (last error, logins, asking the devices), shared by
// the library's source files.

#include "zstandin/LibraryCore.h"

namespace netsdk {

const zstandin::LibraryCore& core();

} // namespace netsdk
