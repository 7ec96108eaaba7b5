#pragma once

#include <ctime>

namespace platform {

// The devices number the UTC offsets they know from 0 to 33; an offset they do not know is 14 (UTC).
int timeZoneIndexForOffset(int offsetMinutes);

// The local UTC offset at the given moment, daylight saving included.
int utcOffsetMinutes(std::time_t moment);

// The time-zone index of the PC's present UTC offset.
int currentTimeZoneIndex();

} // namespace platform
