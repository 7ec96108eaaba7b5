#pragma once

#include "core/InternalApi.h"

#include <cstdint>
#include <functional>

namespace zsdk {

// The PC's time-zone index (the application's numbering, 0 to 33) comes from the
// application, which installs its provider once at start. Without a provider the
// layer leaves the time-zone field of a record as it was.
using TimeZoneIndexProvider = std::function<int32_t()>;

ZSDK_INTERNAL void setTimeZoneIndexProvider(TimeZoneIndexProvider provider);
ZSDK_INTERNAL TimeZoneIndexProvider timeZoneIndexProvider();

} // namespace zsdk
