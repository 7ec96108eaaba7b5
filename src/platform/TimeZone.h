#pragma once

#include <ctime>
#include <string>

namespace platform {

// The devices number the UTC offsets they know from 0 to 33; an offset they do not know is 14 (UTC).
int timeZoneIndexForOffset(int offsetMinutes);

// The number of time-zone indices (0 to 33), and the text id naming index `index`:
// "devices.settings.timezone.timezone_gmt" with "_m_HHMM" west or "_p_HHMM" east of UTC.
int timeZoneCount();
std::string timeZoneTextId(int index);

// The local UTC offset at the given moment, daylight saving included.
int utcOffsetMinutes(std::time_t moment);

// The time-zone index of the PC's present UTC offset.
int currentTimeZoneIndex();

} // namespace platform
