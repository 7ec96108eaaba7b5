// The configuration records and maintenance calls of libzlnetsdk over the devices' operations.

#include "LastError.h"
#include "zlnetsdk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

static_assert(sizeof(ZLNET_TimePeriod) == 28);
static_assert(sizeof(ZLNET_RecordConfig) == 1184);
static_assert(offsetof(ZLNET_RecordConfig, periods) == 4);
static_assert(offsetof(ZLNET_RecordConfig, redundancy) == 1181);
static_assert(sizeof(ZLNET_DiskControl) == 12);

namespace {

using nlohmann::json;
using zstandin::Millis;

constexpr std::int32_t kDefaultWaitMs = 10000;
constexpr std::int32_t kLongestWaitMs = 600000;
constexpr int kDaySeconds = 86400;

template <typename T> T fail(std::uint32_t error, T result)
{
    return zlnet::core().fail(static_cast<std::int32_t>(error), result);
}

std::optional<json> ask(std::int32_t login, const json& request, std::int32_t waitMs)
{
    return zlnet::core().ask(login, request,
                             Millis(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs)));
}

// The device's kinds bits (1 regular, 2 motion, 4 alarm, 8 manual) and the flags word's.
std::uint32_t flagsOf(int kinds)
{
    return ((kinds & 1) ? ZLNET_RECORD_REGULAR : 0u) | ((kinds & 2) ? ZLNET_RECORD_MOTION : 0u) |
           ((kinds & 4) ? ZLNET_RECORD_ALARM : 0u) | ((kinds & 8) ? ZLNET_RECORD_MANUAL : 0u);
}

int kindsOf(std::uint32_t flags)
{
    return ((flags & ZLNET_RECORD_REGULAR) ? 1 : 0) | ((flags & ZLNET_RECORD_MOTION) ? 2 : 0) |
           ((flags & ZLNET_RECORD_ALARM) ? 4 : 0) | ((flags & ZLNET_RECORD_MANUAL) ? 8 : 0);
}

void readRecord(const json& schedule, ZLNET_RecordConfig& record)
{
    record = ZLNET_RecordConfig{};
    record.size = static_cast<std::int32_t>(sizeof record);
    record.redundancy = schedule.value("redundant", false) ? 1 : 0;
    const json days = schedule.value("days", json::array());
    for (std::size_t d = 0; d < 7 && d < days.size(); ++d) {
        for (std::size_t p = 0; p < ZLNET_PERIODS_PER_DAY && p < days[d].size(); ++p) {
            const json& period = days[d][p];
            ZLNET_TimePeriod& out = record.periods[d][p];
            const int begin = period.value("begin", 0);
            // The end of the day is 23:59:59 in the record.
            const int end = std::min(period.value("end", 0), kDaySeconds - 1);
            out.flags = flagsOf(period.value("kinds", 0));
            out.beginHour = begin / 3600, out.beginMinute = begin / 60 % 60, out.beginSecond = begin % 60;
            out.endHour = end / 3600, out.endMinute = end / 60 % 60, out.endSecond = end % 60;
        }
    }
}

// False when the record holds a period the device cannot keep.
bool writeRecord(const ZLNET_RecordConfig& record, json& schedule)
{
    schedule["redundant"] = record.redundancy != 0;
    json days = json::array();
    for (const auto& day : record.periods) {
        json periods = json::array();
        for (const ZLNET_TimePeriod& period : day) {
            const bool empty = period.flags == 0 && period.beginHour == 0 && period.beginMinute == 0 &&
                               period.endHour == 0 && period.endMinute == 0;
            if (empty)
                continue;
            const bool valid = period.beginHour >= 0 && period.beginHour < 24 && period.beginMinute >= 0 &&
                               period.beginMinute < 60 && period.endHour >= 0 && period.endHour < 24 &&
                               period.endMinute >= 0 && period.endMinute < 60;
            if (!valid)
                return false;
            const int begin = period.beginHour * 3600 + period.beginMinute * 60;
            // 23:59 ends the day.
            const int end = period.endHour == 23 && period.endMinute == 59
                                ? kDaySeconds
                                : period.endHour * 3600 + period.endMinute * 60 + period.endSecond;
            if (begin > end)
                return false;
            periods.push_back({{"begin", begin}, {"end", end}, {"kinds", kindsOf(period.flags)}});
        }
        days.push_back(periods);
    }
    schedule["days"] = days;
    return true;
}

} // namespace

extern "C" {

int32_t ZLNET_GetDevConfig(int32_t login, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                           int32_t* returned, int32_t waitMs)
{
    if (command != ZLNET_CONFIG_RECORD)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (!buffer || size < sizeof(ZLNET_RecordConfig))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "recording.get"}, {"channel", channel}}, waitMs);
    if (!reply)
        return 0;
    ZLNET_RecordConfig record;
    readRecord(reply->value("value", json::object()), record);
    std::memcpy(buffer, &record, sizeof record);
    if (returned)
        *returned = static_cast<int32_t>(sizeof record);
    return 1;
}

int32_t ZLNET_SetDevConfig(int32_t login, uint32_t command, int32_t channel, const void* buffer,
                           uint32_t size, int32_t waitMs)
{
    if (command != ZLNET_CONFIG_RECORD)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (!buffer || size < sizeof(ZLNET_RecordConfig))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto current = ask(login, {{"op", "recording.get"}, {"channel", channel}}, waitMs);
    if (!current)
        return 0;
    ZLNET_RecordConfig record;
    std::memcpy(&record, buffer, sizeof record);
    json schedule = current->value("value", json::object());
    if (!writeRecord(record, schedule))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    return ask(login, {{"op", "recording.set"}, {"channel", channel}, {"value", schedule}}, waitMs) ? 1 : 0;
}

int32_t ZLNET_QuerySystemInfo(int32_t login, int32_t type, void* buffer, int32_t size, int32_t* returned,
                              int32_t waitMs)
{
    if (type != 7)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (buffer && size < 1)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    if (!ask(login, {{"op", "device.info"}}, waitMs))
        return 0;
    if (buffer)
        std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (returned)
        *returned = buffer ? size : 0;
    return 1;
}

int32_t ZLNET_RebootDev(int32_t login)
{
    return ask(login, {{"op", "control"}, {"action", "reboot"}}, kDefaultWaitMs) ? 1 : 0;
}

int32_t ZLNET_ControlDevice(int32_t login, int32_t type, void* param, int32_t waitMs)
{
    if (!param)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    if (type == ZLNET_CONTROL_RESET) {
        std::uint32_t value = 0;
        std::memcpy(&value, param, sizeof value);
        if (value != 0x80000000u)
            return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
        return ask(login, {{"op", "control"}, {"action", "reset"}}, waitMs) ? 1 : 0;
    }
    if (type == ZLNET_CONTROL_DISK) {
        ZLNET_DiskControl control;
        std::memcpy(&control, param, sizeof control);
        if (control.action != ZLNET_DISK_FORMAT || control.disk < 0)
            return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
        // Formatting takes as long as the device needs; the wait covers it.
        return ask(login, {{"op", "storage.format"}, {"disk", control.disk + 1}}, std::max(waitMs, 120000))
                   ? 1
                   : 0;
    }
    return fail(ZLNET_ERR_UNSUPPORTED, 0);
}

} // extern "C"
