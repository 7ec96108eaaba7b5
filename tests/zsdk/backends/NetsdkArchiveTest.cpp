// The protocol-1 backend's archive, export and firmware upload: its conversions alone, then through
// the exported functions and libNetSDK against a simulated recorder with a recording plan.
#include "ArchivePause.h"
#include "Days.h"
#include "LayerTempFiles.h"
#include "NetsdkLayerFixture.h"
#include "backend/BaseSdkInterface.h"
#include "common/ArchiveFlow.h"
#include "core/Utils.h"
#include "netsdk/NetsdkRecords.h"
#include "netsdk/NetsdkTables.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/PlayRegistries.h"
#include "zsim/services/FirmwarePackage.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <tuple>
#include <unistd.h>

namespace {

using namespace netsdktest;
namespace tables = zsdk::backends::netsdk;
using Interval = std::tuple<int32_t, int32_t, int32_t>;

// Tuples bring the comparison and the printing that the assertions need. The list's order is kept,
// so a comparison also fails when the right intervals come in the wrong order.
std::vector<Interval> asTuples(const std::list<ZSDK_ArchiveInterval>& list)
{
    std::vector<Interval> out;
    for (const auto& i : list)
        out.emplace_back(i.beginMinute, i.endMinute, i.recordType);
    return out;
}

// --- The minute map ------------------------------------------------------------------------------

// The device's bytes as they come: two minutes a byte, the even minute in the high nibble.
struct MapCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique within the table and
    // made of letters, digits or underscores.
    const char* name;
    std::vector<std::pair<int, uint8_t>> bytes; // (byte index, value); every other byte is fill
    uint8_t fill;
    std::vector<Interval> intervals;
};

class MinuteMap : public ::testing::TestWithParam<MapCase>
{};

TEST_P(MinuteMap, GivesTheIntervalsInOnePass)
{
    // The fill goes in before the single bytes, since filling afterwards would wipe them out.
    NetsdkMinuteMap map{};
    std::fill(std::begin(map.minutes), std::end(map.minutes), GetParam().fill);
    for (auto [index, value] : GetParam().bytes)
        map.minutes[index] = value;
    std::list<ZSDK_ArchiveInterval> intervals;
    tables::intervalsOfMinuteMap(map, intervals);
    EXPECT_EQ(asTuples(intervals), GetParam().intervals);
}

// A byte's index times two is its even minute. In KindsAndGaps byte 6 is 0x12, so minute 12 holds
// 1 and minute 13 holds 2, which come out as record types 2 and 3; byte 7 is 0x01, which leaves
// minute 14 empty and ends the alarm. End minutes are inclusive, so the last byte, 719, ends at
// 1439. In ManualCountsAsRegular the nibbles 4 and 1 differ but give one interval, so minutes are
// joined by their record type and not by the raw nibble.
INSTANTIATE_TEST_SUITE_P(
    Netsdk, MinuteMap,
    ::testing::Values(MapCase{"Empty", {}, 0x00, {}},
                      // Minutes 10 to 12 regular, 13 alarm, 14 nothing, 15 regular.
                      MapCase{"KindsAndGaps",
                              {{5, 0x11}, {6, 0x12}, {7, 0x01}},
                              0x00,
                              {{10, 12, 2}, {13, 13, 3}, {15, 15, 2}}},
                      MapCase{"WholeDay", {}, 0x11, {{0, 1439, 2}}},
                      MapCase{"HighNibbleFirst", {{10, 0x32}}, 0x00, {{20, 20, 4}, {21, 21, 3}}},
                      MapCase{"LastMinute", {{719, 0x33}}, 0x00, {{1438, 1439, 4}}},
                      MapCase{"ManualCountsAsRegular", {{0, 0x41}}, 0x00, {{0, 1, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Record types 0 and 1 both ask for all files. The search cases below use both, 0 for EveryKind
// and 1 for OtherChannel.
TEST(NetsdkArchiveTables, RecordTypesMapToFileTypes)
{
    EXPECT_EQ(tables::fileTypeOf(2), NETSDK_FILE_REGULAR);
    EXPECT_EQ(tables::fileTypeOf(3), NETSDK_FILE_ALARM);
    EXPECT_EQ(tables::fileTypeOf(4), NETSDK_FILE_MOTION);
    EXPECT_EQ(tables::fileTypeOf(1), NETSDK_FILE_ALL);
    EXPECT_EQ(tables::fileTypeOf(0), NETSDK_FILE_ALL);
}

TEST(NetsdkArchiveTables, OnlyVideoEntersTheRawFileAndShortFramesAreSkipped)
{
    // The answer is the number of bytes to skip ahead of the picture data. A negative one marks a
    // frame kind that has no place in the raw file, which holds for sound and for an unknown kind
    // such as 7.
    EXPECT_EQ(tables::downloadHeaderBytes(NETSDK_FRAME_KEY), 16);
    EXPECT_EQ(tables::downloadHeaderBytes(NETSDK_FRAME_OTHER), 8);
    EXPECT_LT(tables::downloadHeaderBytes(NETSDK_FRAME_AUDIO), 0);
    EXPECT_LT(tables::downloadHeaderBytes(7), 0);
    const uint8_t bytes[16] = {};
    // A frame no longer than its header writes nothing (and there is no export 0 to write to).
    EXPECT_FALSE(zsdk::backends::writeDownloadedFrame(0, 0, bytes, 8, 8));
    // Three bytes against a header of 16: the lengths have to be compared before one is taken from
    // the other, or the payload size would be negative.
    EXPECT_FALSE(zsdk::backends::writeDownloadedFrame(0, 0, bytes, 3, 16));
}

// The upload-state pairs of the families' libraries (total and sent as the library reports them) and
// what the layer reports for them; a family says what progress a failure carries.
struct UpgradeCase
{
    const char* name;
    int32_t total, sent;
    // Ends up as the progress of UPGRADE_ERROR and changes no other state, which is why several
    // cases below appear once with 0 and once with 100.
    uint8_t failureProgress;
    std::vector<std::pair<ZSDK_FirmwareStates, uint8_t>> states;
};

class UpgradePairs : public ::testing::TestWithParam<UpgradeCase>
{};

// Whole vectors are compared, so a missing state, an extra one or a swapped order fails as well as
// a wrong progress.
TEST_P(UpgradePairs, ReportTheirStates)
{
    const UpgradeCase& c = GetParam();
    EXPECT_EQ(zsdk::backends::upgradeStatesOfPair(c.total, c.sent, c.failureProgress), c.states);
}

// With a positive total the progress is sent * 100 / total, rounded down: 1 of 3 gives 33. A total
// of -1 means upgrading, and sent is then the progress itself, cut to a byte: 300 - 256 = 44. A
// sent of -1 with total 0 gives two states from one pair, rebooting and then finished. A sent of
// -2 is a failure even while the total is still 50, and a sent of 0 reports nothing.
INSTANTIATE_TEST_SUITE_P(
    Families, UpgradePairs,
    ::testing::Values(
        UpgradeCase{"UploadedPart", 1000, 250, 0, {{UPLOADING, 25}}},
        UpgradeCase{"UploadedPartWithFailureProgress", 1000, 250, 100, {{UPLOADING, 25}}},
        UpgradeCase{"UploadedPartRoundedDown", 3, 1, 0, {{UPLOADING, 33}}},
        UpgradeCase{"Upgrading", -1, 40, 0, {{UPGRADING, 40}}},
        UpgradeCase{"UpgradingTakesTheLowByte", -1, 300, 100, {{UPGRADING, 44}}},
        UpgradeCase{"Finished", 0, -1, 0, {{REBOOTING, 101}, {UPGRADE_FINISHED, 100}}},
        UpgradeCase{"FinishedWithFailureProgress", 0, -1, 100, {{REBOOTING, 101}, {UPGRADE_FINISHED, 100}}},
        UpgradeCase{"Failed", 0, -2, 0, {{UPGRADE_ERROR, 0}}},
        UpgradeCase{"FailedWithFailureProgress", 0, -2, 100, {{UPGRADE_ERROR, 100}}},
        UpgradeCase{"FailedDuringUpload", 50, -2, 100, {{UPGRADE_ERROR, 100}}},
        UpgradeCase{"NothingYet", 0, 0, 0, {}}, UpgradeCase{"NothingYetWithFailureProgress", 0, 0, 100, {}},
        UpgradeCase{"NothingUpgradedYet", -1, 0, 0, {}},
        UpgradeCase{"NothingUpgradedYetWithFailureProgress", -1, 0, 100, {}},
        UpgradeCase{"NothingSentYet", 1000, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Against a simulated recorder ----------------------------------------------------------------

constexpr int64_t kDay = 86400;

// One recorder whose plan is the source of the numbers expected below. An entry's end is exclusive
// while a found interval's end is inclusive, so 01:00 to 02:00 is found as minutes 60 to 119. The
// regular and the alarm recording touch at 02:00 but differ in kind, so they stay two intervals.
nlohmann::json archiveSite()
{
    auto nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 2, 6);
    nvr["archive"] = {
        {"plan", nlohmann::json::array({
                     {{"channels", {0}}, {"begin", "01:00"}, {"end", "02:00"}, {"kind", "regular"}},
                     {{"channels", {0}}, {"begin", "02:00"}, {"end", "02:10"}, {"kind", "alarm"}},
                     {{"channels", {0}}, {"begin", "03:00"}, {"end", "03:01"}, {"kind", "motion"}},
                     {{"channels", {1}}, {"begin", "05:00"}, {"end", "05:30"}, {"kind", "regular"}},
                 })},
        {"retentionDays", 3}};
    // Short times keep the upgrade and reboot tests within their waits of 5 and 10 seconds. The
    // restart still has to last long enough for a poll to catch the device offline.
    nvr["upgradeSeconds"] = 0.2;
    nvr["rebootSeconds"] = 0.2;
    return {{"devices", nlohmann::json::array({nvr})}};
}

// The seconds are on the device's clock, as yesterday() gives them, so that requests and plan
// speak of the same day.
ZSDK_DateTime dateTimeOf(int64_t seconds)
{
    return zsdk::timeToNetTime(seconds);
}

// Gives each test an initialised layer and a login of its own, while the simulated site is shared
// by the tests of a suite. A test that changes the device, by a fault or a restart, therefore has
// to reckon with the tests that follow it.
class NetsdkArchive : public ::testing::Test
{
protected:
    // GoogleTest calls this once for each suite built on the fixture, the parameterised ones
    // included. Each of them gets a fresh site in the same static pointer, which works because
    // suites run one after another.
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(archiveSite()); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        // Faults belong to the shared device and could outlive the test that set them. They go
        // before the login, so that none can hit it.
        device().faults().clear();
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_LoginInfo info;
        info.connectString = site->host("nvr") + ":" + std::to_string(site->port("nvr"));
        info.user = "admin";
        info.password = "secret";
        info.protocol = 1;
        ZSDK_Result result;
        // A device that restarted after an upgrade is back after a moment.
        ASSERT_TRUE(waitFor([&] { return ZSDK_login(&info, &result); }, 10s)) << result.code;
        // Set after the login succeeded. If an assertion above fails, the test body is skipped but
        // TearDown still runs, and it then finds a null login.
        login = info.loginId;
    }
    void TearDown() override
    {
        // Null when SetUp did not get as far as a login, or when the test logged out itself.
        if (login)
            ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }
    static zsim::Device& device() { return site->device("nvr"); }
    // Yesterday's midnight on the device's clock.
    static int64_t yesterday() { return testsupport::yesterdayMidnight(device().deviceTimeUs() / 1000000); }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static zsim::testing::RunningSite* site;
    ZSDK_LoginId login = nullptr;
};

zsim::testing::RunningSite* NetsdkArchive::site = nullptr;

struct SearchCase
{
    const char* name;
    int32_t channel;
    int32_t recordType;
    std::vector<Interval> intervals;
};

// Uses WithParamInterface and not TestWithParam, which would bring in a second ::testing::Test
// base beside the fixture's.
class NetsdkArchiveSearch : public NetsdkArchive, public ::testing::WithParamInterface<SearchCase>
{};

TEST_P(NetsdkArchiveSearch, GivesTheDaysRecordings)
{
    ZSDK_ArchiveSearchInfo info;
    info.channel = GetParam().channel;
    info.recordType = GetParam().recordType;
    info.begin = dateTimeOf(yesterday());
    // The last second of the same day, 23:59:59. One second more would be midnight of the next
    // day.
    info.end = dateTimeOf(yesterday() + kDay - 1);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveSearch(login, &info, &result)) << result.code << " " << result.vendorCode;
    // The search writes what it found into the request itself, so info is both the input and the
    // output of the call.
    EXPECT_EQ(asTuples(info.intervals), GetParam().intervals);
}

// The expected minutes follow from the plan in archiveSite: 02:00 to 02:10 is 120 to 129, the
// single motion minute 03:00 is 180 to 180, and 05:00 to 05:30 on channel 1 is 300 to 329. The
// cases with one kind also show that the neighbouring recordings are left out.
INSTANTIATE_TEST_SUITE_P(
    Netsdk, NetsdkArchiveSearch,
    ::testing::Values(SearchCase{"EveryKind", 0, 0, {{60, 119, 2}, {120, 129, 3}, {180, 180, 4}}},
                      SearchCase{"AlarmOnly", 0, 3, {{120, 129, 3}}},
                      SearchCase{"MotionOnly", 0, 4, {{180, 180, 4}}},
                      SearchCase{"RegularOnly", 0, 2, {{60, 119, 2}}},
                      SearchCase{"OtherChannel", 1, 1, {{300, 329, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetsdkArchive, SearchOfAChannelBeyondTheMaskFails)
{
    ZSDK_ArchiveSearchInfo info;
    // Channels count from 0, so 32 is the first one for which a mask of 32 bits has no bit.
    info.channel = 32;
    info.begin = dateTimeOf(yesterday());
    info.end = dateTimeOf(yesterday() + kDay - 1);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveSearch(login, &info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_SEARCH);
    // A failed search leaves no partial result behind for a caller who looks at the list anyway.
    EXPECT_TRUE(info.intervals.empty());
}

TEST_F(NetsdkArchive, SearchFailureCarriesTheVendorError)
{
    // The number -70 is the test's own choice. It has to travel from the device through the
    // library into vendorCode unchanged, while code keeps the layer's own error for a failed
    // search.
    device().faults().setOperation("archive.search", zsim::OperationFault{0, -70, 1});
    ZSDK_ArchiveSearchInfo info;
    info.begin = dateTimeOf(yesterday());
    info.end = dateTimeOf(yesterday() + kDay - 1);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveSearch(login, &info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_SEARCH);
    EXPECT_EQ(result.vendorCode, -70);
}

TEST_F(NetsdkArchive, PlaysAtTheRecordingsTimesAndFollowsTheControls)
{
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.channel = 0;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    // Starts at 01:00:00, the first second of channel 0's regular recording, which is why the
    // first picture is expected at hour 1, minute 0. A minute holds 1500 pictures at 25 a second,
    // far more than the waits below ask for.
    request.begin = dateTimeOf(yesterday() + 3600);
    request.end = dateTimeOf(yesterday() + 3600 + 60);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoPlay(login, &request, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.videoCount >= 10; }));
    {
        // A copy taken under the log's lock, because the callback goes on adding packets while the
        // test reads them.
        const auto packets = log.snapshot();
        // The first picture (a sound frame of the same moment may come before it).
        const auto firstVideo =
            std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
        // Fatal, since the next line dereferences the iterator.
        ASSERT_NE(firstVideo, packets.end());
        const auto& first = firstVideo->fields;
        EXPECT_EQ(first.dateTime.hour, 1);
        EXPECT_EQ(first.dateTime.minute, 0);
        EXPECT_EQ(first.codec, ZSDK_CODEC_H264);
        // Play timestamps rise by a frame interval at 25 frames per second.
        std::vector<uint64_t> stamps;
        for (const auto& p : packets) {
            if (!p.fields.audio)
                stamps.push_back(p.fields.playTimestamp);
        }
        // Fatal as well: the check below reads the third stamp.
        ASSERT_GE(stamps.size(), 3u);
        // 1000 ms / 25 = 40 ms. The second and third pictures are compared, so the stamp of the
        // opening picture does not enter.
        EXPECT_EQ(stamps[2] - stamps[1], 40u);
    }

    ZSDK_ArchivePlayControl control;
    control.command = ZSDK_PLAY_PAUSE;
    ASSERT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result));
    backendtest::expectHeldWhilePaused(request.playHandle, log);
    // Read after the check of the pause, so pictures that were still on their way when the pause
    // came are not taken for pictures of the resume.
    const int paused = log.videoCount;

    control.command = ZSDK_PLAY_RESUME;
    EXPECT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result));
    EXPECT_TRUE(waitFor([&] { return log.videoCount >= paused + 5; })) << "pictures again after resume";

    // From normal speed this goes to double, back to normal, to half and back to normal. The play
    // thus crosses normal speed in both directions and ends at the speed it began with.
    for (int32_t command : {ZSDK_PLAY_FASTER, ZSDK_PLAY_SLOWER, ZSDK_PLAY_SLOWER, ZSDK_PLAY_FASTER}) {
        control.command = command;
        EXPECT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result))
            << "command " << command << " code " << result.code;
    }
    const int before = log.videoCount;
    EXPECT_TRUE(waitFor([&] { return log.videoCount >= before + 5; }));
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, request.playHandle, &result));
    // Counts sound as well as pictures, and is read after the stop returned: a callback that ran
    // before that moment is allowed, a later one is not.
    const int stopped = log.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(log.count, stopped) << "nothing after the stop";
}

// A speed step tells the device the new level: the pictures come through the layer at its pace,
// and the device sends them at that pace too (a device told another level starves the layer, or
// runs ahead of it).
struct SpeedStepCase
{
    const char* name;
    int from; // the level the play is brought to first
    int to;   // one step from it
};

class NetsdkSpeedStep : public NetsdkArchive, public ::testing::WithParamInterface<SpeedStepCase>
{};

// Pictures a second of the 25 frames-a-second recording at a level: n > 0 plays n + 1 times as fast,
// n < 0 1 - n times slower.
double picturesPerSecondAt(int level)
{
    // Level 2 gives 75, level 1 gives 50, level 0 gives 25, level -1 gives 12.5 and level -2 about
    // 8.3.
    return level >= 0 ? 25.0 * (1 + level) : 25.0 / (1 - level);
}

TEST_P(NetsdkSpeedStep, PlaysAtTheNewLevelsPace)
{
    const SpeedStepCase& c = GetParam();
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    request.begin = dateTimeOf(yesterday() + 3600);
    // Ten minutes of recording, so the range cannot run out while the pace is measured, even after
    // a stretch at three times the speed.
    request.end = dateTimeOf(yesterday() + 3600 + 600);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoPlay(login, &request, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.videoCount >= 5; }));
    // One call sends one command, and just the sign of direction counts. The assertion inside ends
    // the lambda and not the test, so a refused step is recorded as a failure and the measurement
    // still runs.
    const auto step = [&](int direction) {
        ZSDK_ArchivePlayControl control;
        control.command = direction > 0 ? ZSDK_PLAY_FASTER : ZSDK_PLAY_SLOWER;
        ASSERT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result))
            << "command " << control.command << " code " << result.code;
    };
    // Brings the play from normal speed to the starting level one command at a time: a from of -2
    // sends slower twice, a from of 0 sends nothing.
    for (int level = 0; level != c.from; level += c.from > 0 ? 1 : -1)
        step(c.from);
    // The step under test: from 2 to 1 the difference is -1, which sends slower, and from -2 to -1
    // it is 1, which sends faster.
    step(c.to - c.from);

    // Both counters are read next to the clock and after the last step, so pictures of the earlier
    // levels do not enter the rates.
    const int shownBefore = log.videoCount;
    const uint64_t sentBefore = device().videoFramesSent();
    const auto begin = std::chrono::steady_clock::now();
    // The interval is the measure.
    std::this_thread::sleep_for(3s);
    // The time that really passed, since a sleep may last longer than asked and would make the
    // rates look too high.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double shown = (log.videoCount - shownBefore) / seconds;
    const double sent = static_cast<double>(device().videoFramesSent() - sentBefore) / seconds;
    const double expected = picturesPerSecondAt(c.to);
    // Leaves the measured rates in the output even when the test passes.
    std::printf("%s: %.1f pictures a second shown, %.1f sent, %.1f expected\n", c.name, shown, sent,
                expected);
    // A fifth either way is narrow enough to tell neighbouring levels apart: at 12.5 expected, 10
    // to 15 passes, while 25 and 8.3, the levels next to it, fail.
    EXPECT_NEAR(shown, expected, expected * 0.2) << "pictures a second through the layer";
    EXPECT_NEAR(sent, expected, expected * 0.2) << "pictures a second the device sends";
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, request.playHandle, &result));
}

INSTANTIATE_TEST_SUITE_P(Netsdk, NetsdkSpeedStep,
                         ::testing::Values(SpeedStepCase{"SlowerFrom3xTo2x", 2, 1},
                                           SpeedStepCase{"SlowerFrom2xToNormal", 1, 0},
                                           SpeedStepCase{"SlowerFromNormalToHalf", 0, -1},
                                           SpeedStepCase{"FasterFromAThirdToHalf", -2, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetsdkArchive, AStoppedVendorPlaybackLeavesThePlayOpenToItsRestart)
{
    // A resume the library refuses restarts the playback: the layer stops the vendor playback and
    // starts another, whose first frames (its opening key frame) may come before its handle is stored.
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    request.begin = dateTimeOf(yesterday() + 3600);
    request.end = dateTimeOf(yesterday() + 3600 + 60);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoPlay(login, &request, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.videoCount >= 3; }));
    const std::shared_ptr<ArchivePlayInfo> play = zsdk::archivePlays().find(request.playHandle);
    ASSERT_NE(play, nullptr);
    // Calls the backend directly and not the exported stop, which would end the play itself. Here
    // just the vendor playback ends, and the play stays as it is during a restart.
    ASSERT_TRUE(play->owner()->doArchiveVideoStop(play.get(), &result)) << result.code;
    const uint8_t picture[] = {0, 0, 0, 1, 0x65, 0x88};
    ZSDK_MediaPacket frame;
    frame.data = picture;
    frame.size = sizeof picture;
    frame.frameKind = 1;
    // Plays the part of the new playback's handle, which the play does not know yet when the first
    // frame arrives.
    constexpr int32_t kRestartedPlayback = 0x7ffe0001;
    // The frame must be queued although its handle is not the stored one. If it were turned away,
    // the restarted playback would lose its opening key frame.
    EXPECT_EQ(zsdk::backends::deliverArchivePacket(request.playHandle, kRestartedPlayback, frame),
              zsdk::backends::ArchiveDelivery::Queued);
    // The second half of the restart, again on the backend. The exported stop after it shows that
    // the play can still be ended in the usual way.
    ASSERT_TRUE(play->owner()->doArchiveVideoPlay(play.get(), &result)) << result.code;
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, request.playHandle, &result)) << result.code;
}

TEST_F(NetsdkArchive, PlaybackOfAnEmptyRangeFails)
{
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    // 04:00 to 04:01 lies in a gap: channel 0's last recording ends at 03:01, and channel 1's
    // begins at 05:00.
    request.begin = dateTimeOf(yesterday() + 4 * 3600);
    request.end = dateTimeOf(yesterday() + 4 * 3600 + 60);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveVideoPlay(login, &request, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_PLAY);
    // The library has to give some reason, but the test does not tie itself to a particular
    // number.
    EXPECT_NE(result.vendorCode, 0);
}

// Collects the reports of an export. The mutex guards the list against the reporting thread, and
// the atomic flag lets the test poll for the end without taking the lock.
struct ExportLog
{
    std::mutex mutex;
    std::vector<std::pair<int32_t, uint8_t>> stages;
    std::atomic<bool> finished{false};

    static void callback(ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result*, void* user)
    {
        auto* log = static_cast<ExportLog*>(user);
        {
            std::lock_guard lock(log->mutex);
            log->stages.emplace_back(stage, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (stage == ZSDK_EXPORT_FINISHED)
            log->finished = true;
    }
};

class TempFolder
{
public:
    TempFolder()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the X characters.
        char pattern[] = "/tmp/netsdk-archive-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::vector<std::filesystem::path> files() const
    {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            out.push_back(entry.path());
        return out;
    }

private:
    std::string path_;
};

// Makes the stand-in's download and upload starts return only after what they started reported
// (its first picture, or its end), as a library may when its thread is quicker than the caller.
class StartReturnsAfter
{
public:
    // The setting is an environment variable and so holds for the whole process. The object has to
    // be made before the start it should delay and has to live until that start has returned. An
    // empty argument leaves the variable unset.
    explicit StartReturnsAfter(const char* what)
    {
        if (*what)
            setenv("ZSTANDIN_START_RETURNS_AFTER", what, 1);
    }
    ~StartReturnsAfter() { unsetenv("ZSTANDIN_START_RETURNS_AFTER"); }
    // The destructor of a copy would clear the variable while the first object still counts on it.
    StartReturnsAfter(const StartReturnsAfter&) = delete;
    StartReturnsAfter& operator=(const StartReturnsAfter&) = delete;
};

// When the download's start returns: at once, after its first picture, after its end.
class NetsdkExport : public NetsdkArchive, public ::testing::WithParamInterface<const char*>
{};

TEST_P(NetsdkExport, WritesAFileOfTheRangesPictures)
{
    // Declared ahead of the export's start, which has to find the setting in place.
    const StartReturnsAfter hold(GetParam());
    TempFolder folder;
    ExportLog log;
    ZSDK_Result exportResult;
    ZSDK_ArchiveExportInfo request;
    request.channel = 0; // the channel with audio: its frames must stay out of the video
    // 01:00:10 to 01:00:14, inside the regular recording. These four seconds give the 100 frames
    // counted at the end.
    request.begin = dateTimeOf(yesterday() + 3600 + 10);
    request.end = dateTimeOf(yesterday() + 3600 + 14);
    request.result = &exportResult;
    request.targetFolder = folder.path();
    // The progress callback gets the request's result pointer; the log is found through a global.
    static ExportLog* current = nullptr;
    // Assigned on each run: the initialiser of a static local works just once, while this test
    // runs once for each parameter, with a new log each time.
    current = &log;
    // The lambda captures nothing, so that it can turn into a plain function pointer. It may still
    // use current, because that is static.
    request.progressCallback = [](ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result* r) {
        ExportLog::callback(stage, progress, r, current);
    };
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(login, &request, &result))
        << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 20s));
    {
        std::lock_guard lock(log.mutex);
        // Needs at least one downloading report besides the two closing ones, and keeps n - 2
        // below from wrapping around.
        ASSERT_GE(log.stages.size(), 3u);
        const auto n = log.stages.size();
        EXPECT_EQ(log.stages[n - 2], std::make_pair(int32_t(ZSDK_EXPORT_CONVERTING), uint8_t(0)));
        EXPECT_EQ(log.stages[n - 1], std::make_pair(int32_t(ZSDK_EXPORT_FINISHED), uint8_t(100)));
        // Written as i + 2 < n, which covers all reports before the last two without subtracting
        // from an unsigned size.
        for (std::size_t i = 0; i + 2 < n; ++i)
            EXPECT_EQ(log.stages[i].first, ZSDK_EXPORT_DOWNLOADING);
    }
    const auto files = folder.files();
    // The finished video is alone in the target folder, with no raw or half-written file beside
    // it.
    ASSERT_EQ(files.size(), 1u);

    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, files[0].c_str(), nullptr, nullptr), 0);
    // Reads into the file to fill in the stream's details, on which the duration below may depend.
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    EXPECT_EQ(format->nb_streams, 1u) << "video only";
    int frames = 0;
    int keyFrames = 0;
    AVPacket* packet = av_packet_alloc();
    // With a single video stream, one packet is one picture, so counting packets counts pictures.
    // Each successful read hands over a reference that has to be released before the next.
    while (av_read_frame(format, packet) >= 0) {
        ++frames;
        if (packet->flags & AV_PKT_FLAG_KEY)
            ++keyFrames;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // FFmpeg gives the duration in units of AV_TIME_BASE, one million a second. An unknown
    // duration becomes 0.0 and so fails the check for four seconds.
    const double seconds = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;
    // Frees the context, so the stream count and the duration have to be read before it.
    avformat_close_input(&format);
    // Four seconds at 25 frames per second.
    EXPECT_EQ(frames, 100);
    EXPECT_GE(keyFrames, 4);
    EXPECT_NEAR(seconds, 4.0, 0.2);
    // The download was stopped by its own handle: its temporary file went with it.
    EXPECT_TRUE(waitFor([&] { return testsupport::exportTemporaryFileCount(folder.path()) == 0; }));
}

// GoogleTest does not accept an empty test name, so the case without a setting is called
// Immediate.
INSTANTIATE_TEST_SUITE_P(Netsdk, NetsdkExport, ::testing::Values("", "first", "end"), [](const auto& info) {
    return std::string(*info.param ? info.param : "Immediate");
});

// The counterpart of ExportLog for firmware uploads. Its flag is set by a failure as well as by
// success, so a failing upload does not leave the test waiting for its timeout.
struct StateLog
{
    std::mutex mutex;
    std::vector<std::pair<ZSDK_FirmwareStates, uint8_t>> states;
    std::atomic<bool> done{false};

    static void callback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result*, void* user)
    {
        auto* log = static_cast<StateLog*>(user);
        {
            std::lock_guard lock(log->mutex);
            log->states.emplace_back(state, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (state == UPGRADE_FINISHED || state == UPGRADE_ERROR)
            log->done = true;
    }
};

struct UploadCase
{
    const char* name;
    const char* failAt;       // the state the device fails at; empty: it succeeds
    const char* startReturns; // "end": the upload's start returns after its last report
};

class NetsdkFirmware : public NetsdkArchive, public ::testing::WithParamInterface<UploadCase>
{};

TEST_P(NetsdkFirmware, UploadReportsItsStates)
{
    const std::string failAt = GetParam().failAt;
    const StartReturnsAfter hold(GetParam().startReturns);
    // Set after SetUp's login and before the upload. The stage carries the state's name, so the
    // same fault can strike during the upload or during the upgrade that follows.
    if (!failAt.empty())
        device().faults().setOperation("firmware.upload", zsim::OperationFault{0, -72, 1},
                                       zsim::FaultStage{-1, failAt});
    TempFolder folder;
    zsim::fwpkg::ManifestSpec spec;
    spec.images = {{"image.bin", 1, std::string(200000, 'x')}};
    const std::string package = folder.path() + "/package.bin";
    // The stream is a temporary, closed at the end of this statement, so the package is complete
    // on disk before the upload opens it.
    std::ofstream(package, std::ios::binary) << zsim::fwpkg::buildFirmwarePackage(spec);

    StateLog log;
    ZSDK_Result upgradeResult;
    ZSDK_FirmwareUpgradeInfo info;
    info.firmwareFile = package;
    info.workFolder = folder.path();
    info.stateCallback = &StateLog::callback;
    info.userData = &log;
    info.result = &upgradeResult;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_firmwareStartUpgrade(login, &info, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.done.load(); }, 20s));
    // Held to the end of the test. The final report sets done after letting go of the lock, so
    // nothing that is still needed waits for it.
    std::lock_guard lock(log.mutex);
    ASSERT_FALSE(log.states.empty());
    if (failAt.empty()) {
        // The least a successful upload reports: uploading, upgrading, rebooting and finished,
        // each once.
        ASSERT_GE(log.states.size(), 4u);
        EXPECT_EQ(log.states.front().first, UPLOADING);
        const auto n = log.states.size();
        EXPECT_EQ(log.states[n - 2], std::make_pair(REBOOTING, uint8_t(101)));
        EXPECT_EQ(log.states[n - 1], std::make_pair(UPGRADE_FINISHED, uint8_t(100)));
        EXPECT_TRUE(std::any_of(log.states.begin(), log.states.end(),
                                [](const auto& s) { return s.first == UPGRADING; }));
        // States never go back.
        for (std::size_t i = 1; i < n; ++i)
            EXPECT_LE(log.states[i - 1].first, log.states[i].first);
        // The device restarts with its new firmware; the next test finds it back.
        EXPECT_TRUE(waitFor([] { return !device().online(); }, 5s));
        EXPECT_TRUE(waitFor([] { return device().online(); }, 10s));
    } else {
        // This backend's failures carry progress 0, the case of the upgrade pairs above where the
        // failure progress is 0.
        EXPECT_EQ(log.states.back(), std::make_pair(UPGRADE_ERROR, uint8_t(0)));
        EXPECT_TRUE(std::none_of(log.states.begin(), log.states.end(),
                                 [](const auto& s) { return s.first == UPGRADE_FINISHED; }));
    }
}

// In the last case the failure is reported while the start call has not returned yet. The start
// must still answer true, and the report must still reach the callback.
INSTANTIATE_TEST_SUITE_P(Netsdk, NetsdkFirmware,
                         ::testing::Values(UploadCase{"Succeeds", "", ""},
                                           UploadCase{"FailsUploading", "uploading", ""},
                                           UploadCase{"FailsUpgrading", "upgrading", ""},
                                           UploadCase{"FailsBeforeItsStartReturned", "uploading", "end"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(NetsdkArchive, LogoutEndsARunningUploadWithoutAnotherReport)
{
    TempFolder folder;
    zsim::fwpkg::ManifestSpec spec;
    // 8 << 20 is 8,388,608 bytes, against 200,000 in the test above, so that the upload is still
    // under way when the logout comes.
    spec.images = {{"image.bin", 1, std::string(8 << 20, 'y')}};
    const std::string package = folder.path() + "/package.bin";
    std::ofstream(package, std::ios::binary) << zsim::fwpkg::buildFirmwarePackage(spec);
    StateLog log;
    ZSDK_FirmwareUpgradeInfo info;
    info.firmwareFile = package;
    info.workFolder = folder.path();
    info.stateCallback = &StateLog::callback;
    info.userData = &log;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_firmwareStartUpgrade(login, &info, &result)) << result.code;
    // Waits for a first report, which proves that the upload runs. The list is read under the lock
    // because the reporting thread may be adding to it.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(log.mutex);
        return !log.states.empty();
    }));
    EXPECT_TRUE(ZSDK_logout(login, &result));
    // Keeps TearDown from logging out a second time with a login that has ended.
    login = nullptr;
    std::size_t reported = 0;
    {
        std::lock_guard lock(log.mutex);
        // Counted after the logout returned. The lock is let go before the sleep, so a late report
        // would get into the list and be noticed instead of waiting at the mutex.
        reported = log.states.size();
    }
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(300ms);
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.states.size(), reported) << "nothing reported after the logout";
    // An upload ended by a logout counts neither as finished nor as failed: the caller gets no
    // closing report at all.
    EXPECT_FALSE(log.done.load());
    // The device saw the upload end with the connection.
    EXPECT_TRUE(waitFor([] { return !device().stateJson()["upgrading"].get<bool>(); }));
}

} // namespace

namespace {

TEST_F(NetsdkArchive, RebootTakesTheDeviceAwayAndBack)
{
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_rebootDevice(login, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.code, ZSDK_OK);
    // The wait for offline has to come first. The device is still online right after the call, so
    // a wait for online alone would pass before the restart began.
    EXPECT_TRUE(waitFor([] { return !device().online(); }, 5s)) << "the device restarts";
    EXPECT_TRUE(waitFor([] { return device().online(); }, 10s)) << "and comes back";
}

TEST_F(NetsdkArchive, RebootRefusedByTheDeviceCarriesItsError)
{
    // The reboot runs through the device's control operation, so the fault is set there. Its
    // number has to arrive in vendorCode unchanged.
    device().faults().setOperation("control", zsim::OperationFault{0, -73, 1});
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_rebootDevice(login, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    EXPECT_EQ(result.vendorCode, -73);
    // A refused reboot must leave the device running.
    EXPECT_TRUE(device().online());
}

} // namespace
