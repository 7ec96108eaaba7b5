// Protocol-7 conversions in isolation: device records, packets, schedule slot tables, motion grids,
// found recordings and the export size estimate.
#include "rssdk/RssdkRecords.h"

#include "Families.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace zsdk::backends::rssdk;
using zsdk::PacketClock;

const zsdk::backends::FamilyDescriptor& family()
{
    return *zsdk::backends::findFamilyDescriptor(7);
}

// The record starts zeroed and strncpy copies at most one byte less than the field, so board and
// version stay terminated even when the text is too long.
RssdkDeviceRecord deviceRecord(uint8_t kind, const char* board, const char* version, uint8_t total,
                               uint8_t analog)
{
    RssdkDeviceRecord record{};
    record.kind = kind;
    std::strncpy(record.board, board, sizeof record.board - 1);
    std::strncpy(record.version, version, sizeof record.version - 1);
    record.totalChannels = total;
    record.analogChannels = analog;
    return record;
}

// One record and what is expected of it. The type also decides the expected type name: 2 gives "IP
// Camera", and the other type used here, 1, gives "DVR".
struct DeviceCase
{
    uint8_t kind;
    const char* board;
    const char* version;
    int32_t type;
    const char* stamp;
};

class RssdkDeviceInfo : public ::testing::TestWithParam<DeviceCase>
{};

TEST_P(RssdkDeviceInfo, GivesTypeAndStamp)
{
    const DeviceCase& c = GetParam();
    const ZSDK_DeviceInfo info = deviceInfoFromRecord(deviceRecord(c.kind, c.board, c.version, 16, 4));
    EXPECT_EQ(info.deviceType, c.type);
    EXPECT_EQ(info.typeName, c.type == 2 ? "IP Camera" : "DVR");
    EXPECT_EQ(info.firmwareStamp, c.stamp);
    EXPECT_EQ(info.totalChannels, 16);
    EXPECT_EQ(info.analogChannels, 4);
    EXPECT_EQ(info.digitalChannels, 12);
}

INSTANTIATE_TEST_SUITE_P(Records, RssdkDeviceInfo,
                         ::testing::Values(DeviceCase{0x14, "ABC-123-X", "", 2, "U.7.B.ABC"},
                                           DeviceCase{0x04, "NODASH", "", 2, "U.7.B.NODASH"},
                                           DeviceCase{0x03, "", "V4.2.13.7", 1, "U.7.B.V4.2"},
                                           DeviceCase{0x03, "", "V5", 1, "U.7.B.V5"},
                                           DeviceCase{0x03, "", "", 1, "U.7.B."}));

TEST(RssdkDeviceInfoLimits, MoreAnalogThanTotalGivesNoDigitalChannels)
{
    // 2 total less 4 analog would be -2; the count must stop at 0.
    EXPECT_EQ(deviceInfoFromRecord(deviceRecord(3, "", "V1", 2, 4)).digitalChannels, 0);
}

// A frame header with its data after it, as the library hands it over.
struct Frame
{
    RssdkFrameRecord header{};
    // The tests set no pointer to these bytes, yet expect the packet's data to point here, so the
    // address has to follow from the header's own. Keep this member directly behind the header.
    uint8_t data[4] = {1, 2, 3, 4};
};

// One header and one clock serve all three packets, so each step builds on the one before: 1000 /
// 25 = 40, then 1000 / 30 = 33 in whole milliseconds gives 73, and 33 again gives 106. A new clock
// for each packet would hide whether the last rate is remembered.
TEST(RssdkPackets, VideoFramesMoveTheClockByTheirRateAndKeepTheLastRate)
{
    PacketClock clock;
    Frame frame;
    frame.header.type = RSNET_FRAME_KEY;
    frame.header.coding = 2;
    frame.header.size = 4;
    frame.header.frameTime = 77;
    frame.header.u.video.width = 640;
    frame.header.u.video.height = 360;
    frame.header.rate = 0;
    // One microsecond short of the next second: rounding instead of cutting would give second 21.
    frame.header.timeUs = 1700000000ull * 1000000ull + 999999ull;
    ZSDK_MediaPacket first;
    fillMediaPacket(frame.header, family(), 0, clock, first);
    EXPECT_EQ(first.playTimestamp, 40u) << "no rate yet: 25 frames a second";
    EXPECT_EQ(first.codec, 27);
    EXPECT_EQ(first.frameKind, 1);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.vendorTime, 77u);
    EXPECT_EQ(first.data, frame.data);
    EXPECT_EQ(first.size, 4u);
    // 2023-11-14 22:13:20 UTC, the fraction cut off.
    EXPECT_EQ(first.dateTime.year, 2023);
    EXPECT_EQ(first.dateTime.month, 11);
    EXPECT_EQ(first.dateTime.day, 14);
    EXPECT_EQ(first.dateTime.hour, 22);
    EXPECT_EQ(first.dateTime.minute, 13);
    EXPECT_EQ(first.dateTime.second, 20);

    frame.header.rate = 30;
    frame.header.type = RSNET_FRAME_OTHER;
    frame.header.coding = 8;
    ZSDK_MediaPacket second;
    fillMediaPacket(frame.header, family(), 0, clock, second);
    EXPECT_EQ(second.playTimestamp, 73u);
    EXPECT_EQ(second.codec, 173);
    EXPECT_EQ(second.frameKind, 3);

    // Rate 0 must now fall back to the 30 of the second frame, not to the first default of 25,
    // which would give 113. The type and coding set here have no mapping, so kind and codec are
    // expected to be 0.
    frame.header.rate = 0;
    frame.header.type = 'B';
    frame.header.coding = 3;
    ZSDK_MediaPacket third;
    fillMediaPacket(frame.header, family(), 0, clock, third);
    EXPECT_EQ(third.playTimestamp, 106u) << "a frame without a rate reuses the last one";
    EXPECT_EQ(third.frameKind, 0);
    EXPECT_EQ(third.codec, 0);
}

// The video frame moves the clock to 40 and the sound must keep that time. Its rate field is 1, so
// treating it as a frame rate would add 1000 milliseconds.
TEST(RssdkPackets, AudioCarriesTheClockAndItsParameters)
{
    PacketClock clock;
    Frame video;
    video.header.type = RSNET_FRAME_KEY;
    video.header.rate = 25;
    ZSDK_MediaPacket packet;
    fillMediaPacket(video.header, family(), 0, clock, packet);
    Frame audio;
    audio.header.type = RSNET_FRAME_AUDIO;
    audio.header.u.audioSampleRate = 8000;
    audio.header.audioBits = 16;
    audio.header.rate = 1;
    ZSDK_MediaPacket sound;
    fillMediaPacket(audio.header, family(), 0, clock, sound);
    EXPECT_EQ(sound.audio, 1);
    EXPECT_EQ(sound.playTimestamp, 40u);
    EXPECT_EQ(sound.audioParam1, 8000);
    EXPECT_EQ(sound.audioParam2, 16);
    EXPECT_EQ(sound.audioParam3, 1);
    EXPECT_EQ(sound.codec, 0);
}

// --- Schedules ---------------------------------------------------------------------------------

struct SlotRun
{
    int first, last; // slots
    uint8_t bits;
};

// When converts is false the whole week must be refused, and periods is not looked at.
struct SlotCase
{
    const char* name;
    std::vector<SlotRun> runs; // on day 3
    bool converts;
    std::vector<std::string> periods; // "HH:MM-HH:MM rma"
};

std::string periodText(const ZSDK_SchedulePeriod& p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d %c%c%c", p.begin.hour, p.begin.minute, p.end.hour,
                  p.end.minute, p.regular ? 'r' : '-', p.motion ? 'm' : '-', p.alarm ? 'a' : '-');
    return text;
}

class RssdkSlotsToSchedule : public ::testing::TestWithParam<SlotCase>
{};

TEST_P(RssdkSlotsToSchedule, ReadsRunsInCombinationOrder)
{
    const SlotCase& c = GetParam();
    // Days other than 3 stay zero, which the last check relies on when it expects day 0 to be
    // empty.
    uint8_t slots[7][48] = {};
    for (const SlotRun& run : c.runs)
        for (int k = run.first; k <= run.last; ++k)
            slots[3][k] = run.bits;
    const auto week = scheduleFromSlots(slots);
    ASSERT_EQ(week.has_value(), c.converts);
    if (!week)
        return;
    // A converted week holds an entry for each of the seven days, even those without periods; at()
    // would throw if one were missing.
    ASSERT_EQ(week->size(), 7u);
    std::vector<std::string> periods;
    for (const auto& p : week->at(3))
        periods.push_back(periodText(p));
    EXPECT_EQ(periods, c.periods);
    EXPECT_TRUE(week->at(0).empty());
}

// Periods come out grouped by their combination of bits, not by time: in "allThreeFirst" the 01:00
// run with all three bits comes before the regular one at 00:00. Runs with the same bits keep
// their time order, as "fourRuns" shows. A day takes at most four periods, so "fiveRuns" is
// refused rather than cut short.
INSTANTIATE_TEST_SUITE_P(
    Records, RssdkSlotsToSchedule,
    ::testing::Values(
        SlotCase{"empty", {}, true, {}},
        SlotCase{
            "motionThenRegular", {{16, 35, 2}, {36, 47, 1}}, true, {"08:00-18:00 -m-", "18:00-24:00 r--"}},
        SlotCase{"bothThenRegular", {{0, 11, 3}, {12, 47, 1}}, true, {"00:00-06:00 rm-", "06:00-24:00 r--"}},
        SlotCase{"allThreeFirst", {{0, 0, 1}, {2, 3, 7}}, true, {"01:00-02:00 rma", "00:00-00:30 r--"}},
        SlotCase{"fourRuns",
                 {{0, 0, 1}, {2, 2, 1}, {4, 4, 1}, {6, 6, 1}},
                 true,
                 {"00:00-00:30 r--", "01:00-01:30 r--", "02:00-02:30 r--", "03:00-03:30 r--"}},
        SlotCase{"fiveRuns", {{0, 0, 1}, {2, 2, 1}, {4, 4, 1}, {6, 6, 1}, {8, 8, 2}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The end may be given as 24:00 for the end of the day.
ZSDK_SchedulePeriod period(int bh, int bm, int eh, int em, bool regular, bool motion, bool alarm)
{
    ZSDK_SchedulePeriod p;
    p.begin.hour = static_cast<uint8_t>(bh);
    p.begin.minute = static_cast<uint8_t>(bm);
    p.end.hour = static_cast<uint8_t>(eh);
    p.end.minute = static_cast<uint8_t>(em);
    p.regular = regular;
    p.motion = motion;
    p.alarm = alarm;
    return p;
}

// A slot is filled only if the period has begun by the slot's start: 08:10 to 09:00 skips slot 16
// (08:00) and fills slot 17. The alarm period from 08:30 to 09:30 fills 17 and 18, so slot 17
// holds 2 | 4 = 6. The period from 22:00 to 24:00 fills slots 44 to 47.
TEST(RssdkScheduleToSlots, FillsHalfHoursAndOrsOverlaps)
{
    WeekSchedule week;
    week[1] = {period(22, 0, 24, 0, true, false, false), period(8, 10, 9, 0, false, true, false),
               period(8, 30, 9, 30, false, false, true)};
    uint8_t slots[7][48];
    // Filled with a value that is not expected anywhere, so a slot the conversion fails to write
    // shows up, also on days that have no entry.
    std::memset(slots, 0xEE, sizeof slots);
    ASSERT_TRUE(scheduleToSlots(week, slots));
    for (int k = 0; k < 48; ++k) {
        uint8_t expected = 0;
        if (k >= 44)
            expected = 1;
        if (k == 17)
            expected = 2 | 4; // 8:10 starts at the half hour; 8:30-9:30 adds the alarm bit
        if (k == 18)
            expected = 4;
        EXPECT_EQ(slots[1][k], expected) << "slot " << k;
        EXPECT_EQ(slots[0][k], 0) << "a day without an entry records nothing";
    }
}

// 24:30 is minute 1470, beyond the 1440 of a day, and makes the conversion fail instead of being
// clipped.
TEST(RssdkScheduleToSlots, RefusesAnEndAfterMidnight)
{
    WeekSchedule week;
    week[0] = {period(22, 0, 24, 30, true, false, false)};
    uint8_t slots[7][48] = {};
    EXPECT_FALSE(scheduleToSlots(week, slots));
}

// With the channel's flag set, main modes 0 and 1 both give record mode 2 and main mode 2 gives 1.
TEST(RssdkRecordSettings, ModesFromTheDeviceRecords)
{
    RssdkRecordMainRecord main{};
    RssdkRecordChannelRecord channel{};
    RssdkRecordScheduleRecord schedule{};
    main.lengthClass = 2;
    main.redundancy = 1;
    channel.preRecord = 1;
    channel.record = 1;
    main.mode = 0;
    EXPECT_EQ(recordSettingsFromRecords(main, channel, schedule)->recordMode, 2);
    main.mode = 1;
    EXPECT_EQ(recordSettingsFromRecords(main, channel, schedule)->recordMode, 2)
        << "the channel's own flag decides";
    main.mode = 2;
    EXPECT_EQ(recordSettingsFromRecords(main, channel, schedule)->recordMode, 1) << "manual stays manual";
    // The main mode is still 2 here, so a cleared channel flag wins even over manual. The length
    // class, redundancy and pre-record values are still passed on when recording is off.
    channel.record = 0;
    const auto off = recordSettingsFromRecords(main, channel, schedule);
    EXPECT_EQ(off->recordMode, 0);
    EXPECT_EQ(off->fileLengthClass, 2);
    EXPECT_EQ(off->redundancy, 1);
    EXPECT_EQ(off->preRecord, 1);
}

// --- Motion ------------------------------------------------------------------------------------

struct GridCase
{
    uint8_t rows, columns;
    std::size_t bytes;
};

class RssdkMotionGrid : public ::testing::TestWithParam<GridCase>
{};

// Whole bytes are carried over: the last byte of the 18 x 22 grid has only 4 bits in use, yet all
// 8 must survive both ways.
TEST_P(RssdkMotionGrid, BitmapAndRegionWordsMatchBitForBit)
{
    const GridCase& c = GetParam();
    RssdkMotionRecord record{};
    record.rows = c.rows;
    record.columns = c.columns;
    // The factor 37 is odd, so 256 bytes in a row all differ and a byte copied to the wrong place
    // is noticed.
    for (std::size_t b = 0; b < sizeof record.cells; ++b)
        record.cells[b] = static_cast<uint8_t>(b * 37 + 11);
    const ZSDK_VideoMotionSettings settings = motionSettingsFromRecord(record, false, 16);
    // The region packs four bytes into a word, lowest byte first: byte 5 sits in bits 8 to 15 of
    // word 1. Bytes beyond the grid must read as 0 although the record holds other values there.
    for (std::size_t b = 0; b < 256; ++b) {
        const uint8_t inWord = static_cast<uint8_t>(settings.region[b / 4] >> (8 * (b % 4)));
        EXPECT_EQ(inWord, b < c.bytes ? record.cells[b] : 0) << "byte " << b;
    }
    // Written back into a record whose bitmap differs, the same bytes return; the rest stays.
    RssdkMotionRecord target{};
    target.rows = c.rows;
    target.columns = c.columns;
    std::memset(target.cells, 0x5A, sizeof target.cells);
    ASSERT_TRUE(motionSettingsToRecord(settings, false, 16, target));
    EXPECT_EQ(std::memcmp(target.cells, record.cells, c.bytes), 0);
    for (std::size_t b = c.bytes; b < sizeof target.cells; ++b)
        EXPECT_EQ(target.cells[b], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Records, RssdkMotionGrid,
                         ::testing::Values(GridCase{18, 22, 50}, GridCase{12, 16, 24}, GridCase{40, 48, 240},
                                           GridCase{1, 1, 1}, GridCase{0, 0, 0}));

// 255 x 255 cells are 65025 bits, or 8129 bytes, more than the record's bitmap holds. Reading then
// gives no value and writing is refused, which keeps a wrong size sent by a device from leading
// past the array.
TEST(RssdkMotion, GridsLargerThanTheRecordAreRefused)
{
    RssdkMotionRecord record{};
    record.rows = 255;
    record.columns = 255;
    EXPECT_FALSE(motionCells(record).has_value());
    ZSDK_VideoMotionSettings settings;
    settings.regionEnabled = 1;
    EXPECT_FALSE(motionSettingsToRecord(settings, false, 4, record));
}

TEST(RssdkMotion, SensitivityLevelsAndRecordChannels)
{
    // The two scales run in opposite directions, level = 6 - sensitivity: 1 becomes 5 and 5
    // becomes 1. Sensitivity 0 is stored as level 6 and has to come back as 0.
    for (int sensitivity = 0; sensitivity <= 5; ++sensitivity) {
        RssdkMotionRecord record{};
        ZSDK_VideoMotionSettings settings;
        settings.sensitivity = sensitivity;
        ASSERT_TRUE(motionSettingsToRecord(settings, false, 4, record));
        EXPECT_EQ(record.level, sensitivity == 0 ? 6 : sensitivity == 5 ? 1 : 6 - sensitivity);
        EXPECT_EQ(motionSettingsFromRecord(record, false, 4).sensitivity, sensitivity);
    }
    // Levels outside 1 to 6 are limited when read: 6 - 9 = -3 becomes 0, and 6 - 0 = 6 becomes 5.
    RssdkMotionRecord record{};
    record.level = 9;
    EXPECT_EQ(motionSettingsFromRecord(record, false, 4).sensitivity, 0);
    record.level = 0;
    EXPECT_EQ(motionSettingsFromRecord(record, false, 4).sensitivity, 5);

    // 16 channels: bits 0-15 of the low word; the high word is not touched.
    RssdkMotionRecord recorder{};
    // The upper half is preset to show that it is kept: channels 0 and 15 add 0x0001 and 0x8000,
    // giving 0xFFFF8001. Entry 20 lies past the 16 channels.
    recorder.recordLow = 0xFFFF0000u;
    recorder.recordHigh = 0xABCDu;
    ZSDK_VideoMotionSettings settings;
    settings.recordChannels[0] = 1;
    settings.recordChannels[15] = 1;
    settings.recordChannels[20] = 1;
    ASSERT_TRUE(motionSettingsToRecord(settings, false, 16, recorder));
    EXPECT_EQ(recorder.recordLow, 0xFFFF8001u);
    EXPECT_EQ(recorder.recordHigh, 0xABCDu);
    // An IP camera uses its own flag only.
    RssdkMotionRecord camera{};
    ASSERT_TRUE(motionSettingsToRecord(settings, true, 1, camera));
    EXPECT_EQ(camera.cameraRecord, 1);
    EXPECT_EQ(camera.recordLow, 0u);
}

// --- Recordings --------------------------------------------------------------------------------

RssdkFileEntry fileEntry(int bh, int bm, int eh, int em, int32_t type, uint32_t size = 0, int beginDay = 14,
                         int endDay = 14)
{
    // Both days default to 14, the day that day14() gives, so an entry lies within the searched
    // day unless a test moves one of its ends.
    RssdkFileEntry entry{};
    entry.begin = RssdkDateTime{
        2026, 12, static_cast<uint8_t>(beginDay), static_cast<uint8_t>(bh), static_cast<uint8_t>(bm), 0, 0};
    entry.end = RssdkDateTime{
        2026, 12, static_cast<uint8_t>(endDay), static_cast<uint8_t>(eh), static_cast<uint8_t>(em), 0, 0};
    entry.type = type;
    entry.size = size;
    return entry;
}

ZSDK_DateTime day14(int hour = 0, int minute = 0, int second = 0)
{
    ZSDK_DateTime time;
    time.year = 2026;
    time.month = 12;
    time.day = 14;
    time.hour = static_cast<uint8_t>(hour);
    time.minute = static_cast<uint8_t>(minute);
    time.second = static_cast<uint8_t>(second);
    return time;
}

// Entries join only when the type is the same and one begins in the minute the other ends: 600-630
// and 630-660 become 600-660. The change of type at 11:00 and the one-minute gap at 11:30 both
// start a new interval. File types 1, 2 and 4 appear as record types 2, 3 and 4.
TEST(RssdkIntervals, MergeAdjacentRecordingsOfOneType)
{
    std::list<ZSDK_ArchiveInterval> intervals;
    addInterval(fileEntry(10, 0, 10, 30, 1), day14(), intervals);
    addInterval(fileEntry(10, 30, 11, 0, 1), day14(), intervals);
    addInterval(fileEntry(11, 0, 11, 30, 2), day14(), intervals);
    addInterval(fileEntry(11, 31, 12, 0, 2), day14(), intervals);
    addInterval(fileEntry(12, 0, 12, 10, 4), day14(), intervals);
    ASSERT_EQ(intervals.size(), 4u);
    auto it = intervals.begin();
    EXPECT_EQ((std::tuple{it->beginMinute, it->endMinute, it->recordType}), (std::tuple{600, 660, 2}));
    ++it;
    EXPECT_EQ((std::tuple{it->beginMinute, it->endMinute, it->recordType}), (std::tuple{660, 690, 3}));
    ++it;
    EXPECT_EQ((std::tuple{it->beginMinute, it->endMinute, it->recordType}), (std::tuple{691, 720, 3}));
    ++it;
    EXPECT_EQ((std::tuple{it->beginMinute, it->endMinute, it->recordType}), (std::tuple{720, 730, 4}));
}

// The part outside the searched day is dropped: a file begun at 23:50 the day before counts from
// minute 0, and one that ends the day after stops at 1440, not at minute 10.
TEST(RssdkIntervals, RecordingsAcrossMidnightAreClippedToTheSearchedDay)
{
    std::list<ZSDK_ArchiveInterval> intervals;
    addInterval(fileEntry(23, 50, 0, 10, 1, 0, 13, 14), day14(), intervals);
    addInterval(fileEntry(23, 50, 0, 10, 1, 0, 14, 15), day14(), intervals);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals.front().beginMinute, 0);
    EXPECT_EQ(intervals.front().endMinute, 10);
    EXPECT_EQ(intervals.back().beginMinute, 1430);
    EXPECT_EQ(intervals.back().endMinute, 1440);
}

// Each file adds size x covered time / own length: 10 of 20 minutes give 500, and 30 of 40 give
// 750. Files are summed one by one, so 500 + 1000 = 1500 even though the two overlap in time.
TEST(RssdkExport, SizeEstimateTakesTheCoveredShareOfEachFile)
{
    const ZSDK_DateTime begin = day14(10, 0, 0);
    const ZSDK_DateTime end = day14(10, 30, 0);
    EXPECT_EQ(exportSizeEstimate({fileEntry(9, 50, 10, 10, 1, 1000)}, begin, end), 500u);
    EXPECT_EQ(exportSizeEstimate({fileEntry(10, 5, 10, 25, 1, 1000)}, begin, end), 1000u);
    EXPECT_EQ(exportSizeEstimate({fileEntry(10, 0, 10, 40, 1, 1000)}, begin, end), 750u);
    RssdkFileEntry before = fileEntry(9, 0, 9, 59, 1, 1000);
    // The file ends one second before the range begins and must add nothing.
    before.end.second = 59;
    EXPECT_EQ(exportSizeEstimate({before}, begin, end), 0u);
    EXPECT_EQ(exportSizeEstimate({}, begin, end), 0u);
    EXPECT_EQ(exportSizeEstimate({fileEntry(9, 50, 10, 10, 1, 1000), fileEntry(10, 5, 10, 25, 1, 1000)},
                                 begin, end),
              1500u);
}

TEST(RssdkFirmware, PathsReachTheLibraryWithDoubledBackslashes)
{
    // Each slash becomes two backslash characters; the literal shows four because C++ escapes each
    // one. The size check makes this plain: 11 characters with two slashes grow to 13.
    EXPECT_EQ(libraryPath("C:/fw/a.bin"), "C:\\\\fw\\\\a.bin");
    EXPECT_EQ(libraryPath("C:/fw/a.bin").size(), 13u);
    // Takes the layer's record types 2 to 4 to the library's constants, with 1 asking for
    // recordings of all types.
    EXPECT_EQ(vendorRecordType(2), RSNET_RECORD_REGULAR);
    EXPECT_EQ(vendorRecordType(3), RSNET_RECORD_MOTION);
    EXPECT_EQ(vendorRecordType(4), RSNET_RECORD_ALARM);
    EXPECT_EQ(vendorRecordType(1), RSNET_RECORD_ALL);
}

} // namespace
