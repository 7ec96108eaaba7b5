#pragma once
// Days on the clock of a simulated device: the devices keep UTC, and their archive plans are laid over
// yesterday, a whole day that has been.

#include <cstdint>
#include <ctime>
#include <string>

namespace testsupport {

constexpr std::int64_t kSecondsADay = 86400;

// The second of the day of a time of day.
constexpr std::int64_t timeOfDay(int hour, int minute, int second = 0)
{
    return hour * 3600 + minute * 60 + second;
}

// Yesterday's first second on a UTC clock that reads `nowSeconds` (seconds since 1970): a device's
// (its deviceTimeUs in seconds), or by default this machine's.
inline std::int64_t yesterdayMidnight(std::int64_t nowSeconds = std::time(nullptr))
{
    return (nowSeconds / kSecondsADay - 1) * kSecondsADay;
}

// The date `daysAgo` days before today on this machine's clock in UTC, as "YYYY-MM-DD" (the form the
// command-line program takes).
inline std::string utcDate(int daysAgo)
{
    const std::time_t t = std::time(nullptr) - daysAgo * kSecondsADay;
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

} // namespace testsupport
