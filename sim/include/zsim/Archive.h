#pragma once
// What a simulated device has recorded: the recording plan of its site file, turned into recorded
// ranges (files) on demand. Nothing is stored; the plan, the retention and the device clock say
// what exists.
//
// Times are device wall-clock seconds since 1970 (the device's local time read as if it were UTC),
// the same scale as the frames' deviceTimeUs.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zsim {

// In rising priority: where plan entries overlap, the higher kind marks the recording.
enum class RecordKind
{
    Regular = 0,
    Motion = 1,
    Alarm = 2,
    Manual = 3,
};

const char* recordKindName(RecordKind kind);
std::optional<RecordKind> recordKindFromName(const std::string& name);

struct RecordedRange
{
    std::int64_t begin = 0; // inclusive
    std::int64_t end = 0;   // exclusive
    RecordKind kind = RecordKind::Regular;
};

struct PlanEntry
{
    std::vector<int> channels;
    std::vector<int> days; // 0 Sunday ... 6 Saturday
    int beginMinute = 0;   // minute of the day
    int endMinute = 1440;  // exclusive; 1440 is "24:00"
    RecordKind kind = RecordKind::Regular;
    // Event recordings: only the first lengthMinutes of every everyMinutes from beginMinute on.
    int everyMinutes = 0; // 0: the whole window
    int lengthMinutes = 0;
};

class ArchivePlan
{
public:
    ArchivePlan() = default;
    // Reads the device's "archive" section: {"plan": [...], "retentionDays": n, "since": s}.
    // fileMinutes: the length the recorder cuts files at (from midnight on). Throws
    // std::runtime_error with the reason when the section is malformed.
    static ArchivePlan fromJson(const nlohmann::json& archive, int fileMinutes = 60);

    // The recorded files of one channel that overlap [from, to), oldest first, at most `limit`.
    // Files are cut at the file length, at midnight and where the kind changes; they are whole
    // (not clipped to the span), but nothing lies before the retention window, before `since`
    // (the last format) or after `now`.
    std::vector<RecordedRange> ranges(int channel, std::int64_t from, std::int64_t to, std::int64_t now,
                                      std::size_t limit = 100000) const;

    const std::vector<PlanEntry>& entries() const { return entries_; }
    int retentionDays() const { return retentionDays_; }
    std::int64_t since() const { return since_; }

private:
    std::vector<PlanEntry> entries_;
    int retentionDays_ = 7;
    std::int64_t since_ = 0;
    int fileMinutes_ = 60;
};

// "2026-12-14 18:05:00" for a wall-clock time (for names and messages).
std::string wallTimeText(std::int64_t seconds);

} // namespace zsim
