#pragma once
// The device time of a frame in a library's frame record: its wall-clock fields and the device
// clock in milliseconds (low 32 bits).

#include <cstdint>
#include <ctime>

namespace zstandin {

// Fills year, month, day, hour, minute, second and frameTime of a record from the device's local
// wall-clock time in microseconds since 1970, split as it stands.
template <typename Record> void putFrameTime(Record& record, std::int64_t deviceTimeUs)
{
    const std::int64_t ms = deviceTimeUs / 1000;
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    record.year = parts.tm_year + 1900;
    record.month = parts.tm_mon + 1;
    record.day = parts.tm_mday;
    record.hour = parts.tm_hour;
    record.minute = parts.tm_min;
    record.second = parts.tm_sec;
    record.frameTime = static_cast<std::uint32_t>(ms);
}

} // namespace zstandin
