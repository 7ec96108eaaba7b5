#include "TimeZone.h"

#include <array>
#include <cstdio>

namespace platform {

namespace {

// The UTC offsets in minutes of the devices' time-zone indices.
constexpr std::array<int, 34> offsets = {
    -720, -660, -600, -540, -480, -420, -360, -300, -270, -240, -210, -180, -120, -60, 0,   60,  120,
    180,  210,  240,  270,  300,  330,  345,  360,  390,  420,  480,  540,  570,  600, 660, 720, 780};

} // namespace

int timeZoneCount()
{
    return static_cast<int>(offsets.size());
}

std::string timeZoneTextId(int index)
{
    std::string id = "devices.settings.timezone.timezone_gmt";
    if (index < 0 || index >= timeZoneCount() || offsets[index] == 0)
        return id;
    const int offset = offsets[index];
    const int minutes = offset < 0 ? -offset : offset;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%c_%02d%02d", offset < 0 ? 'm' : 'p', minutes / 60, minutes % 60);
    return id + suffix;
}

int timeZoneIndexForOffset(int offsetMinutes)
{
    for (size_t index = 0; index < offsets.size(); ++index) {
        if (offsets[index] == offsetMinutes)
            return static_cast<int>(index);
    }
    return 14;
}

int utcOffsetMinutes(std::time_t moment)
{
    std::tm utc{};
    gmtime_r(&moment, &utc);
    // gmtime_r says "no daylight saving"; let mktime decide it for the local zone, or a zone
    // in summer time would come out an hour short.
    utc.tm_isdst = -1;
    const std::time_t asLocal = mktime(&utc);
    return static_cast<int>(static_cast<double>(moment - asLocal) / 60.0);
}

int currentTimeZoneIndex()
{
    return timeZoneIndexForOffset(utcOffsetMinutes(std::time(nullptr)));
}

} // namespace platform
