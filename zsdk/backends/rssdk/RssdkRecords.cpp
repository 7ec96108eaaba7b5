/*
 * Translates between the library's raw records and the layer's types, keeping no state between
 * calls. Frames become packets through one shared step, after which the live path stamps them with
 * the stream's clock and the archive path passes on the frame rate. Recorded files become day
 * intervals and size estimates, with their times first brought into the layer's form. Schedules
 * and motion grids convert both ways; the motion writer edits a record that was read before, so
 * fields it does not map survive. Failure is an empty optional or false, and the caller turns it
 * into a result.
 */
#include "rssdk/RssdkRecords.h"

#include "core/Log.h"
#include "core/Utils.h"
#include "rssdk/RssdkTables.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace zsdk::backends::rssdk {

namespace {

std::string textOf(const char* field, std::size_t size)
{
    return fixedText(field, size);
}

// Shared by live and archive packets. Audio returns early, so width, height, codec and frame kind
// are left as the caller passed them. The family's own tables translate the coding and frame type
// of video.
void fillCommon(const RssdkFrameRecord& frame, const FamilyDescriptor& family, ZSDK_MediaPacket& packet)
{
    packet.data = RSNET_FRAME_DATA(&frame);
    packet.size = frame.size;
    packet.vendorTime = frame.frameTime;
    packet.audio = frame.type == RSNET_FRAME_AUDIO ? 1 : 0;
    // Microseconds to whole seconds, dropping the fraction: 1,500,000 becomes 1.
    packet.dateTime = zsdk::timeToNetTime(static_cast<int64_t>(frame.timeUs / 1000000));
    if (packet.audio) {
        packet.audioParam1 = static_cast<int32_t>(frame.u.audioSampleRate);
        packet.audioParam2 = frame.audioBits;
        packet.audioParam3 = frame.rate;
        return;
    }
    packet.width = frame.u.video.width;
    packet.height = frame.u.video.height;
    packet.codec = family.codec(frame.coding);
    packet.frameKind = family.frameKind(frame.type);
}

// The runs of one slot combination in a day: {first slot, last slot}.
std::vector<std::pair<int, int>> findSlotRuns(const uint8_t (&day)[48], uint8_t combination)
{
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < 48;) {
        if (day[k] != combination) {
            ++k;
            continue;
        }
        // Extends the run while the next slot has exactly the same value; a slot of 7 does not
        // continue a run of 3. Slots 16 to 19 alike give {16, 19}, and the scan resumes at 20.
        int last = k;
        while (last + 1 < 48 && day[last + 1] == combination)
            ++last;
        runs.emplace_back(k, last);
        k = last + 1;
    }
    return runs;
}

ZSDK_DateTime clockTime(int hour, int minute)
{
    ZSDK_DateTime time{};
    time.hour = static_cast<uint8_t>(hour);
    time.minute = static_cast<uint8_t>(minute);
    return time;
}

} // namespace

ZSDK_DeviceInfo deviceInfoFromRecord(const RssdkDeviceRecord& record)
{
    ZSDK_DeviceInfo info;
    std::string board;
    // Only the low four bits of the kind decide between camera and recorder.
    if ((record.kind & 0x0F) == RSNET_KIND_IP_CAMERA) {
        info.deviceType = 2;
        info.typeName = "IP Camera";
        const std::string text = textOf(record.board, sizeof record.board);
        // The text before the first '-', so "AB-1" gives "AB". Without a '-', find() returns npos
        // and substr() keeps the whole text.
        board = text.substr(0, text.find('-'));
    } else {
        info.deviceType = 1;
        info.typeName = "DVR";
        const std::string text = textOf(record.version, sizeof record.version);
        const std::size_t first = text.find('.');
        // Finds the second dot, so "1.2.3" gives "1.2". With fewer than two dots this is npos and
        // the whole version is kept.
        const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
        board = text.substr(0, second);
    }
    info.firmwareStamp = "U.7.B." + board;
    info.totalChannels = record.totalChannels;
    info.analogChannels = record.analogChannels;
    // A device record that claims more analog than total channels has no digital ones.
    info.digitalChannels = std::max(0, info.totalChannels - info.analogChannels);
    return info;
}

// The common part must be filled first: the branch depends on the audio flag it sets. Video hands
// its rate and the speed level to the clock; audio needs neither.
void fillMediaPacket(const RssdkFrameRecord& frame, const FamilyDescriptor& family, int32_t speedLevel,
                     PacketClock& clock, ZSDK_MediaPacket& packet)
{
    fillCommon(frame, family, packet);
    if (packet.audio)
        clock.stampAudio(packet);
    else
        clock.stampVideo(frame.rate, speedLevel, packet);
}

void fillArchivePacket(const RssdkFrameRecord& frame, const FamilyDescriptor& family,
                       ZSDK_MediaPacket& packet)
{
    fillCommon(frame, family, packet);
    if (!packet.audio)
        packet.frameRate = frame.rate;
}

RssdkDateTime vendorDateTime(const ZSDK_DateTime& dateTime)
{
    RssdkDateTime vendor{};
    vendor.year = dateTime.year;
    vendor.month = dateTime.month;
    vendor.day = dateTime.day;
    vendor.hour = dateTime.hour;
    vendor.minute = dateTime.minute;
    vendor.second = dateTime.second;
    return vendor;
}

ZSDK_DateTime layerDateTime(const RssdkDateTime& dateTime)
{
    ZSDK_DateTime layer{};
    layer.year = dateTime.year;
    layer.month = dateTime.month;
    layer.day = dateTime.day;
    layer.hour = dateTime.hour;
    layer.minute = dateTime.minute;
    layer.second = dateTime.second;
    return layer;
}

// Looks the table up backwards, from the layer's selector to the library's type. A selector the
// table lacks searches for all types.
int32_t vendorRecordType(int32_t selector)
{
    return reverseLookup(kRecordTypes, selector).value_or(RSNET_RECORD_ALL);
}

void addInterval(const RssdkFileEntry& entry, const ZSDK_DateTime& searchedDay,
                 std::list<ZSDK_ArchiveInterval>& intervals)
{
    const int32_t begin = zsdk::minuteOfDay(zsdk::netTimeToTime(layerDateTime(entry.begin)), searchedDay.day);
    const int32_t end = zsdk::minuteOfDay(zsdk::netTimeToTime(layerDateTime(entry.end)), searchedDay.day);
    // A type missing from the table counts as 2.
    const int32_t type = lookup(kIntervalTypes, entry.type, 2);
    if (end <= begin)
        return; // nothing of it lies on the searched day
    // Only the last interval is compared, so adjoining files merge only when they arrive in time
    // order. 600 to 610 followed by 610 to 620 of the same type becomes 600 to 620; a gap or
    // another type starts a new interval.
    if (!intervals.empty() && intervals.back().recordType == type && intervals.back().endMinute == begin) {
        intervals.back().endMinute = end;
        return;
    }
    intervals.push_back(ZSDK_ArchiveInterval{begin, end, type});
}

uint64_t exportSizeEstimate(const std::vector<RssdkFileEntry>& entries, const ZSDK_DateTime& begin,
                            const ZSDK_DateTime& end)
{
    const int64_t t0 = zsdk::netTimeToTime(begin);
    const int64_t t1 = zsdk::netTimeToTime(end);
    uint64_t total = 0;
    for (const RssdkFileEntry& entry : entries) {
        const int64_t fb = zsdk::netTimeToTime(layerDateTime(entry.begin));
        const int64_t fe = zsdk::netTimeToTime(layerDateTime(entry.end));
        if (fe < t0 || fb > t1)
            continue;
        // A file wholly inside the range counts with its exact size, without going through
        // floating point. Zero-length files in the range are settled here as well.
        if (fb >= t0 && fe <= t1) {
            total += entry.size;
            continue;
        }
        // What gets this far without a positive duration has its end before its begin, and there
        // is no share of it to compute.
        if (fe <= fb)
            continue;
        // The covered share of the file's time is taken as the share of its bytes. A 1000-byte
        // file from second 100 to 200, exported from 150 to 300, overlaps by 50 of 100 seconds and
        // adds 500.
        const float overlap = static_cast<float>(std::min(fe, t1) - std::max(fb, t0));
        const float duration = static_cast<float>(fe - fb);
        const float part = static_cast<float>(entry.size) * (overlap / duration);
        total += static_cast<uint64_t>(part);
    }
    return total;
}

std::string libraryPath(const std::string& path)
{
    std::string converted;
    for (char c : path) {
        // The literal is two backslash characters, so "a/b" comes out four characters long.
        // Backslashes already in the path are copied as they are.
        if (c == '/')
            converted += "\\\\";
        else
            converted += c;
    }
    return converted;
}

std::optional<WeekSchedule> scheduleFromSlots(const SlotTable& slots)
{
    // Combination 0 is left out, so slots that record nothing give no period. A day's periods come
    // out grouped by combination, not sorted by time.
    static constexpr uint8_t kOrder[] = {7, 3, 5, 6, 2, 4, 1};
    WeekSchedule week;
    for (int day = 0; day < 7; ++day) {
        std::vector<ZSDK_SchedulePeriod> periods;
        for (uint8_t combination : kOrder) {
            for (const auto& [first, last] : findSlotRuns(slots[day], combination)) {
                ZSDK_SchedulePeriod period;
                // A slot is half an hour and `last` is inclusive, hence the + 1 for the end. Run
                // {17, 19} becomes 8:30 to 10:00, and a run ending in slot 47 ends at 24:00.
                period.begin = clockTime(first / 2, (first % 2) * 30);
                period.end = clockTime((last + 1) / 2, ((last + 1) % 2) * 30);
                period.regular = (combination & RSNET_SLOT_REGULAR) ? 1 : 0;
                period.motion = (combination & RSNET_SLOT_MOTION) ? 1 : 0;
                period.alarm = (combination & RSNET_SLOT_ALARM) ? 1 : 0;
                periods.push_back(period);
            }
        }
        // One overfull day gives up the whole week, which in turn fails recordSettingsFromRecords
        // for that channel.
        if (periods.size() > 4) {
            zsdk::traceLine("Error totalSize " + std::to_string(periods.size()));
            return std::nullopt;
        }
        if (periods.empty())
            zsdk::traceLine("Zero elements");
        // Stored even when empty, so a converted week has an entry for each day from 0 to 6.
        week[day] = std::move(periods);
    }
    return week;
}

bool scheduleToSlots(const WeekSchedule& week, SlotTable& slots)
{
    // Cleared first because the periods are ORed in; old bits would otherwise survive. After a
    // false return the table is only partly filled and must not be sent.
    std::memset(slots, 0, sizeof(SlotTable));
    for (int day = 0; day < 7; ++day) {
        const auto found = week.find(day);
        if (found == week.end())
            continue;
        for (const ZSDK_SchedulePeriod& period : found->second) {
            // Any non-zero minute counts as the half hour: 8:30 and 8:10 both give slot 17. The
            // end is exclusive, so 24:00 gives 48, the largest value allowed, and 24:30 gives 49
            // and is refused.
            const int start = period.begin.hour * 2 + (period.begin.minute != 0 ? 1 : 0);
            const int stop = period.end.hour * 2 + (period.end.minute != 0 ? 1 : 0);
            if (stop > 48)
                return false;
            uint8_t bits = 0;
            if (period.alarm)
                bits |= RSNET_SLOT_ALARM;
            if (period.motion)
                bits |= RSNET_SLOT_MOTION;
            if (period.regular)
                bits |= RSNET_SLOT_REGULAR;
            // Overlapping periods combine. Regular 8:00 to 10:00 with motion 9:00 to 11:00 leaves
            // slots 16 and 17 regular, 18 and 19 both, 20 and 21 motion. A period that does not
            // end after it begins marks nothing.
            for (int k = start; k < stop; ++k)
                slots[day][k] |= bits;
        }
    }
    return true;
}

std::optional<ZSDK_RecordSettings> recordSettingsFromRecords(const RssdkRecordMainRecord& main,
                                                             const RssdkRecordChannelRecord& channel,
                                                             const RssdkRecordScheduleRecord& schedule)
{
    ZSDK_RecordSettings settings;
    settings.preRecord = channel.preRecord != 0 ? 1 : 0;
    settings.redundancy = main.redundancy != 0 ? 1 : 0;
    // A length class above 3 leaves the field at its default.
    if (main.lengthClass <= 3)
        settings.fileLengthClass = main.lengthClass;
    // The device-wide mode: 0 by schedule, 1 off, 2 manual.
    static constexpr int32_t kModes[] = {2, 0, 1};
    // The device-wide mode is only the starting value; a channel byte of 0 or 1 overrides it
    // below, and any other byte lets it stand.
    if (main.mode <= 2)
        settings.recordMode = kModes[main.mode];
    if (channel.record == 0)
        settings.recordMode = 0;
    else if (channel.record == 1)
        settings.recordMode = main.mode == 2 ? 1 : 2;
    auto week = scheduleFromSlots(schedule.slots);
    if (!week)
        return std::nullopt;
    settings.schedule = std::move(*week);
    return settings;
}

// Bounds every use of record.cells in the two conversions below, which pack eight cells to a byte.
std::optional<std::size_t> motionCells(const RssdkMotionRecord& record)
{
    const std::size_t cells = static_cast<std::size_t>(record.rows) * record.columns;
    if (cells > RSNET_MOTION_MAX_CELLS)
        return std::nullopt;
    return cells;
}

ZSDK_VideoMotionSettings motionSettingsFromRecord(const RssdkMotionRecord& record, bool camera,
                                                  int32_t totalChannels)
{
    ZSDK_VideoMotionSettings settings;
    settings.motionDetection = record.enabled;
    settings.sendEmail = record.email;
    const uint8_t level = record.level;
    // The scales run in opposite directions: levels 0 and 1 give 5, level 2 gives 4, level 5 gives
    // 1, and anything higher gives 0.
    settings.sensitivity = level <= 1 ? 5 : level <= 5 ? 6 - level : 0;
    settings.regionRows = record.rows;
    settings.regionColumns = record.columns;
    settings.regionEnabled = record.rows != 0 && record.columns != 0 ? 1 : 0;
    // Rounded up to whole bytes, so 10 cells take 2. An oversized grid counts as no cells, and
    // nothing is read past the record.
    const std::size_t bytes = (motionCells(record).value_or(0) + 7) / 8;
    // Four bytes go into each 32-bit word, lowest byte first: byte 5 lands in word 1, bits 8 to
    // 15.
    for (std::size_t b = 0; b < bytes; ++b)
        settings.region[b / 4] |= static_cast<uint32_t>(record.cells[b]) << (8 * (b % 4));
    if (camera) {
        settings.recordChannels[0] = record.cameraRecord;
    } else {
        for (int32_t n = 0; n < std::min(totalChannels, kMaxChannels); ++n) {
            // Channels 0 to 31 are bits of the low word, 32 and up of the high one; channel 33 is
            // bit 1 of recordHigh.
            const uint32_t word = n < 32 ? record.recordLow : record.recordHigh;
            settings.recordChannels[n] = (word >> (n % 32)) & 1u;
        }
    }
    return settings;
}

bool motionSettingsToRecord(const ZSDK_VideoMotionSettings& settings, bool camera, int32_t totalChannels,
                            RssdkMotionRecord& record)
{
    // Checked before the first assignment, so a refused record is left unmodified.
    const std::optional<std::size_t> cells = motionCells(record);
    if (!cells)
        return false;
    record.enabled = static_cast<uint8_t>(settings.motionDetection);
    record.email = static_cast<uint8_t>(settings.sendEmail);
    // The reverse of the reading scale: 5 gives level 1, 3 gives 3, 0 gives 6. A device level of 0
    // reads as 5 and therefore goes back as 1.
    record.level = static_cast<uint8_t>(settings.sensitivity == 0   ? 6
                                        : settings.sensitivity == 5 ? 1
                                                                    : 6 - settings.sensitivity);
    // With the region disabled, the cells read from the device stay in the record.
    if (settings.regionEnabled != 0) {
        const std::size_t bytes = (*cells + 7) / 8;
        for (std::size_t b = 0; b < bytes; ++b)
            record.cells[b] = static_cast<uint8_t>(settings.region[b / 4] >> (8 * (b % 4)));
    }
    if (camera) {
        record.cameraRecord = settings.recordChannels[0];
    } else {
        for (int32_t n = 0; n < std::min(totalChannels, kMaxChannels); ++n) {
            uint32_t& word = n < 32 ? record.recordLow : record.recordHigh;
            const uint32_t bit = 1u << (n % 32);
            // Sets or clears just this channel's bit, so bits beyond the device's channel count go
            // back as read.
            word = settings.recordChannels[n] != 0 ? (word | bit) : (word & ~bit);
        }
    }
    return true;
}

} // namespace zsdk::backends::rssdk
