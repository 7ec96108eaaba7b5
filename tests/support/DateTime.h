#pragma once

#include <cstdint>
#include <zsdk/types.h>

namespace testsupport {

// The layer's date-time record of a calendar time.
inline ZSDK_DateTime dateTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    ZSDK_DateTime t;
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(second);
    return t;
}

} // namespace testsupport
