#pragma once
// The layer's date-time record of a calendar time, and of yesterday on a device's clock.

#include "Days.h"

#include <cstdint>
#include <ctime>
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

// The layer's date-time record of a second since 1970 on a UTC clock.
inline ZSDK_DateTime utcDateTime(std::int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&value, &parts);
    return dateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                    parts.tm_sec);
}

// Yesterday at a second of the day on a UTC clock that reads `nowSeconds`.
inline ZSDK_DateTime yesterdayAt(std::int64_t secondOfDay, std::int64_t nowSeconds = std::time(nullptr))
{
    return utcDateTime(yesterdayMidnight(nowSeconds) + secondOfDay);
}

} // namespace testsupport
