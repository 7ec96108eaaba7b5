/*
 * Computes which stretches of time a simulated recorder has on disk, from a plan instead of stored
 * files. fromJson checks the archive section and turns it into entries; ranges then paints the
 * entries onto the minutes of each day asked for and cuts the result into file-sized pieces.
 * Nothing is kept between calls, so the same plan and the same now give the same ranges. Times are
 * in seconds, with days beginning at multiples of 86400.
 */
#include "zsim/Archive.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace zsim {

using nlohmann::json;

namespace {

constexpr std::int64_t kDay = 86400;
constexpr int kMinutesPerDay = 1440;
// The position of a name is the value of its RecordKind, as both conversions below cast between
// them. ranges lets the greater value win where entries overlap, so a new order would also change
// which kind is reported.
constexpr std::array<const char*, 4> kKindNames{"regular", "motion", "alarm", "manual"};

// Rounds down below zero too, where plain division rounds towards zero: second -1 belongs to day
// -1, as -((1 + 86399) / 86400) = -1. The divisor must be positive.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// "HH:MM" (00:00 ... 24:00) as a minute of the day.
int minuteOfDay(const json& text)
{
    if (!text.is_string())
        throw std::runtime_error("plan times must be \"HH:MM\" texts");
    // The extra %c catches trailing characters: "12:30x" fills three fields and is refused. So is
    // "24:01", which makes 1441 minutes.
    int hours = -1, minutes = -1;
    char tail = 0;
    if (std::sscanf(text.get<std::string>().c_str(), "%d:%d%c", &hours, &minutes, &tail) != 2 || hours < 0 ||
        minutes < 0 || minutes > 59 || hours * 60 + minutes > kMinutesPerDay)
        throw std::runtime_error("bad plan time " + text.dump());
    return hours * 60 + minutes;
}

std::vector<int> intList(const json& list, int low, int high, const char* what)
{
    std::vector<int> values;
    if (!list.is_array())
        throw std::runtime_error(std::string("plan ") + what + " must be a list");
    for (const auto& item : list) {
        if (!item.is_number_integer() || item.get<int>() < low || item.get<int>() > high)
            throw std::runtime_error(std::string("bad plan ") + what + " " + item.dump());
        values.push_back(item.get<int>());
    }
    return values;
}

bool contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

const char* recordKindName(RecordKind kind)
{
    return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<RecordKind> recordKindFromName(const std::string& name)
{
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (name == kKindNames[i])
            return static_cast<RecordKind>(i);
    }
    return std::nullopt;
}

ArchivePlan ArchivePlan::fromJson(const json& archive, int fileMinutes)
{
    ArchivePlan plan;
    if (archive.is_null())
        return plan;
    if (!archive.is_object())
        throw std::runtime_error("the archive section is not an object");
    try {
        plan.retentionDays_ = archive.value("retentionDays", 7);
        plan.since_ = archive.value("since", std::int64_t{0});
        if (plan.retentionDays_ < 0 || plan.retentionDays_ > 3650)
            throw std::runtime_error("bad retentionDays");
        // A length outside 1 to 1440 falls back to 60 instead of raising an error. ranges takes a
        // remainder by this value, so it must not be 0.
        plan.fileMinutes_ = fileMinutes >= 1 && fileMinutes <= kMinutesPerDay ? fileMinutes : 60;
        for (const auto& item : archive.value("plan", json::array())) {
            if (!item.is_object())
                throw std::runtime_error("a plan entry is not an object");
            PlanEntry entry;
            entry.channels = intList(item.value("channels", json::array()), 0, 1023, "channels");
            entry.days = intList(item.value("days", json::array({0, 1, 2, 3, 4, 5, 6})), 0, 6, "days");
            entry.beginMinute = minuteOfDay(item.value("begin", json("00:00")));
            entry.endMinute = minuteOfDay(item.value("end", json("24:00")));
            // An entry cannot run past midnight: 22:00 to 06:00 takes two entries, one up to 24:00
            // and one from 00:00.
            if (entry.endMinute <= entry.beginMinute)
                throw std::runtime_error("a plan entry ends before it begins");
            const auto kind = recordKindFromName(item.value("kind", "regular"));
            if (!kind)
                throw std::runtime_error("unknown record kind " + item.value("kind", json()).dump());
            entry.kind = *kind;
            // With everyMinutes 0 the whole window is recorded. With begin 08:00, everyMinutes 15
            // and lengthMinutes 5, the recorded minutes are 08:00 to 08:04, 08:15 to 08:19 and so
            // on. The default length is the full period, which leaves no gap.
            entry.everyMinutes = item.value("everyMinutes", 0);
            entry.lengthMinutes = item.value("lengthMinutes", entry.everyMinutes);
            if (entry.everyMinutes < 0 || entry.lengthMinutes < 0 ||
                (entry.everyMinutes > 0 &&
                 (entry.lengthMinutes < 1 || entry.lengthMinutes > entry.everyMinutes)))
                throw std::runtime_error("bad everyMinutes/lengthMinutes");
            plan.entries_.push_back(entry);
        }
    } catch (const json::exception& error) {
        throw std::runtime_error(std::string("bad archive section: ") + error.what());
    }
    return plan;
}

// Returns the recorded pieces that touch [from, to), oldest first. A piece that reaches over from
// or to is returned in full; only the retention time, since_ and now trim it.
std::vector<RecordedRange> ArchivePlan::ranges(int channel, std::int64_t from, std::int64_t to,
                                               std::int64_t now, std::size_t limit) const
{
    std::vector<RecordedRange> found;
    // Recordings exist only inside [oldest, now).
    const std::int64_t oldest = std::max(now - retentionDays_ * kDay, since_);
    const std::int64_t first = std::max(from, oldest);
    const std::int64_t last = std::min(to, now);
    if (first >= last)
        return found;
    // The end is exclusive, hence last - 1: a question that ends exactly at midnight must not open
    // the next day.
    for (std::int64_t day = floorDiv(first, kDay); day <= floorDiv(last - 1, kDay); ++day) {
        const int weekday = static_cast<int>(((day + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
        // The kind recorded in every minute of the day; -1: nothing.
        std::array<int, kMinutesPerDay> minutes;
        minutes.fill(-1);
        for (const auto& entry : entries_) {
            if (!contains(entry.channels, channel) || !contains(entry.days, weekday))
                continue;
            for (int m = entry.beginMinute; m < entry.endMinute; ++m) {
                if (entry.everyMinutes > 0 &&
                    (m - entry.beginMinute) % entry.everyMinutes >= entry.lengthMinutes)
                    continue;
                // Taking the maximum makes the order of the entries irrelevant: alarm (2) over
                // regular (0) leaves alarm either way.
                minutes[m] = std::max(minutes[m], static_cast<int>(entry.kind));
            }
        }
        const std::int64_t midnight = day * kDay;
        for (int m = 0; m < kMinutesPerDay;) {
            if (minutes[m] < 0) {
                ++m;
                continue;
            }
            // A piece ends where the kind changes or at a multiple of fileMinutes_ counted from
            // midnight. With 60, a recording from 08:30 to 10:15 becomes 08:30-09:00, 09:00-10:00
            // and 10:00-10:15. Starting at m + 1 keeps the loop moving when m is itself such a
            // multiple.
            int end = m + 1;
            while (end < kMinutesPerDay && minutes[end] == minutes[m] && end % fileMinutes_ != 0)
                ++end;
            RecordedRange range{midnight + 60ll * m, midnight + 60ll * end,
                                static_cast<RecordKind>(minutes[m])};
            m = end;
            range.begin = std::max(range.begin, oldest);
            range.end = std::min(range.end, now);
            if (range.begin >= range.end || range.end <= from || range.begin >= to)
                continue;
            found.push_back(range);
            if (found.size() >= limit)
                return found;
        }
    }
    return found;
}

std::string wallTimeText(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r applies no time zone of the host, so 0 gives 1970-01-01 00:00:00 everywhere.
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace zsim
