// The protocol-6 backend's archive, export, firmware and digital channels: its tables in isolation,
// and the backend through the exported functions and libzlnetsdk against a simulated site with
// recordings.
#include "ArchivePause.h"
#include "DateTime.h"
#include "Decode.h"
#include "ExportCheck.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "backend/LoginInfoInternal.h"
#include "common/ArchiveFlow.h"
#include "core/Utils.h"
#include "export/ExportFileName.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/PlayRegistries.h"
#include "zlnetsdk/ZlnetsdkInterface.h"
#include "zlnetsdk/ZlnetsdkRecords.h"
#include "zsdk/zsdk.h"
#include "zsim/services/FirmwarePackage.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <tuple>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using backendtest::PacketLog;
using backendtest::waitFor;
using testsupport::timeOfDay;
using testsupport::yesterdayAt;
using namespace std::chrono_literals;
namespace records = zsdk::backends::zlnetsdk;
using Intervals = std::vector<std::tuple<int, int, int>>;

// Turns the intervals into plain tuples so that gtest can compare and print whole lists with one
// EXPECT_EQ. The order is kept, so a search that finds the right intervals in the wrong order
// fails too.
Intervals flatten(const std::list<ZSDK_ArchiveInterval>& list)
{
    Intervals out;
    for (const auto& i : list)
        out.emplace_back(i.beginMinute, i.endMinute, i.recordType);
    return out;
}

// --- Tables ---------------------------------------------------------------------------------------

ZLNET_RecordFileInfo file(int beginDay, int beginHour, int beginMinute, int endDay, int endHour,
                          int endMinute, uint8_t kind)
{
    // Value-initialised, so the fields not set here are zero. Month and year are fixed at December
    // 2026 and the seconds at 0, which leaves day, hour and minute for a case to choose.
    ZLNET_RecordFileInfo f{};
    f.start = {2026, 12, beginDay, beginHour, beginMinute, 0};
    f.end = {2026, 12, endDay, endHour, endMinute, 0};
    f.kind = kind;
    return f;
}

// One row of the table below: the files a search returns, in order, and the {beginMinute,
// endMinute, recordType} tuples expected from them. Minutes count from midnight of the searched
// day, so 10:30 is 630.
struct RecordCase
{
    const char* name;
    std::vector<ZLNET_RecordFileInfo> files;
    Intervals intervals;
};

class ZlnetsdkRecordFiles : public ::testing::TestWithParam<RecordCase>
{};

// Adds the files one after another to the same list, the way a search would, because merging
// depends on what the earlier calls left there. The first file of AdjacentSameKindMerge leaves
// {600, 630, 2} and the second stretches it to {600, 660, 2}.
TEST_P(ZlnetsdkRecordFiles, BecomeTheDaysIntervals)
{
    ZSDK_DateTime day;
    // The searched day that the cases are written around: a file dated the 12th or the 14th counts
    // only with the part that falls on the 13th.
    day.year = 2026, day.month = 12, day.day = 13;
    std::list<ZSDK_ArchiveInterval> intervals;
    for (const auto& f : GetParam().files)
        records::addRecordFile(f, day, intervals);
    EXPECT_EQ(flatten(intervals), GetParam().intervals);
}

// Kind bytes 0 and 3 both come out as record type 2, 1 as 3 and 2 as 4. Files merge only if they
// touch and have the same type: one minute between 10:30 and 10:31 is enough to keep them apart.
// The file from 23:30 on the 12th to 00:30 on the 13th is cut to 0-30, and an end at midnight of
// the 14th is written as 1440, not as 0, which would put the end before the beginning.
INSTANTIATE_TEST_SUITE_P(
    Table, ZlnetsdkRecordFiles,
    ::testing::Values(
        RecordCase{"AdjacentSameKindMerge",
                   {file(13, 10, 0, 13, 10, 30, 0), file(13, 10, 30, 13, 11, 0, 0)},
                   {{600, 660, 2}}},
        RecordCase{"OtherKindsStayApart",
                   {file(13, 10, 0, 13, 10, 30, 0), file(13, 10, 30, 13, 11, 0, 2)},
                   {{600, 630, 2}, {630, 660, 4}}},
        RecordCase{"KindsMapToTypes",
                   {file(13, 1, 0, 13, 1, 10, 1), file(13, 2, 0, 13, 2, 10, 2), file(13, 3, 0, 13, 3, 10, 3)},
                   {{60, 70, 3}, {120, 130, 4}, {180, 190, 2}}},
        RecordCase{"AGapSplits",
                   {file(13, 10, 0, 13, 10, 30, 0), file(13, 10, 31, 13, 11, 0, 0)},
                   {{600, 630, 2}, {631, 660, 2}}},
        // A recording across midnight keeps the searched day's minutes, not an inverted interval.
        RecordCase{"AcrossMidnight",
                   {file(12, 23, 30, 13, 0, 30, 0), file(13, 23, 30, 14, 0, 0, 0)},
                   {{0, 30, 2}, {1410, 1440, 2}}},
        RecordCase{"WhollyOnAnotherDay", {file(12, 10, 0, 12, 11, 0, 0)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Just the exact values 3 and 4 narrow the query to alarm or motion. The other values tried, zero
// and a negative one among them, ask for everything, so an odd record type gives too many
// recordings rather than none.
TEST(ZlnetsdkTables, QueryTypeOfTheRecordTypeMask)
{
    EXPECT_EQ(records::queryTypeOf(3), ZLNET_QUERY_ALARM);
    EXPECT_EQ(records::queryTypeOf(4), ZLNET_QUERY_MOTION);
    for (int32_t other : {0, 1, 2, 5, -1})
        EXPECT_EQ(records::queryTypeOf(other), ZLNET_QUERY_ALL) << other;
}

// Goes from the library's entry to the layer's channel, back to an entry, and then from a found
// device to a camera. The same channel and entry objects are reused on the way, so the later
// checks also show that values from the conversion before are overwritten.
TEST(ZlnetsdkDigitalRecords, EntriesAndLayerChannelsConvertBothWays)
{
    ZLNET_DigitalChannel entry{};
    entry.linkKind = ZLNET_LINK_ONVIF;
    entry.port = 8000;
    std::strcpy(entry.user, "admin");
    std::strcpy(entry.password, "pw");
    entry.enabled = 0x101; // only the low byte is read
    ZSDK_DigitalChannelSettings channel = records::digitalChannelOfEntry(entry);
    EXPECT_EQ(channel.enabled, 1);
    EXPECT_EQ(channel.protocol, 1);
    EXPECT_EQ(channel.port, 8000);
    EXPECT_EQ(channel.user, "admin");
    EXPECT_EQ(channel.password, "pw");
    EXPECT_EQ(channel.address.octets[0], 0) << "an empty address text is 0.0.0.0";
    std::strcpy(entry.ip, "127.0.0.9");
    // Link kind 0 becomes protocol 0, as ONVIF became protocol 1 above. The way back has to give
    // the native kind for 0 and ONVIF for 1, or a channel read and written unchanged would switch
    // its protocol.
    entry.linkKind = 0;
    channel = records::digitalChannelOfEntry(entry);
    EXPECT_EQ(channel.address.octets[0], 127);
    EXPECT_EQ(channel.address.octets[3], 9);
    EXPECT_EQ(channel.protocol, 0);

    ZLNET_DigitalChannel written{};
    ASSERT_TRUE(records::digitalChannelToEntry(channel, written));
    EXPECT_STREQ(written.ip, "127.0.0.9");
    EXPECT_EQ(written.linkKind, ZLNET_LINK_NATIVE);
    EXPECT_EQ(written.reserved2, 1);
    channel.address.octets[0] = 0;
    channel.protocol = 1;
    ASSERT_TRUE(records::digitalChannelToEntry(channel, written));
    EXPECT_STREQ(written.ip, "") << "an address 0.x.x.x is written empty";
    EXPECT_EQ(written.linkKind, ZLNET_LINK_ONVIF);
    // A password cut to fit would be stored without complaint and then fail at the camera's login,
    // so the conversion has to return false for one of 64 characters.
    channel.password = std::string(64, 'p');
    EXPECT_FALSE(records::digitalChannelToEntry(channel, written)) << "refused, not cut";

    ZLNET_SearchedDevice found{};
    found.kind = ZLNET_LINK_ONVIF;
    std::strcpy(found.name, "CAM");
    std::strcpy(found.ip, "127.0.0.8");
    found.port = 80;
    auto camera = records::foundCameraOf(found);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->name, "CAM");
    EXPECT_EQ(camera->address.octets[3], 8);
    EXPECT_EQ(camera->protocol, 1);
    EXPECT_EQ(camera->deviceKind, 2);
    // The same device with just its kind changed, so the empty result can come from nothing else.
    // The result is tested as a condition before it is used, as a caller has to do.
    found.kind = 1;
    EXPECT_FALSE(records::foundCameraOf(found)) << "a kind-1 camera is not listed";
}

// The download position callback with an export registered by hand: what each report of the
// library becomes.
// A vendor download handle no download of the stand-in has.
constexpr int32_t kVendor = 0x7fff0007;

// One report of the library and what it must lead to: the (stage, percent) pairs the caller's
// progress callback sees, whether the export is still registered afterwards, and the code left in
// the export's result.
struct PositionCase
{
    const char* name;
    uint32_t total, downloaded;
    int32_t index;
    int32_t vendorHandle; // of the report; the export's is kVendor
    std::vector<std::pair<int, int>> reports;
    bool stillRunning;
    int32_t code;
};

// Keeps the reports in a static list because the progress callback is a plain function without a
// user pointer: it has no other way to reach the running test. The list outlives a case, so the
// test empties it first.
class ZlnetsdkDownloadPosition : public ::testing::TestWithParam<PositionCase>
{
protected:
    static std::vector<std::pair<int, int>>& seen()
    {
        static std::vector<std::pair<int, int>> reports;
        return reports;
    }
    static void progress(ZSDK_ArchiveExportStage stage, uint8_t percent, ZSDK_Result*)
    {
        seen().emplace_back(stage, percent);
    }
};

// Registers an export as a started download would have left it, calls the library's callback
// directly, and then looks at the three places a report can change: the caller's callback, the
// registry of exports and the export's result.
TEST_P(ZlnetsdkDownloadPosition, BecomesTheExportsReport)
{
    const PositionCase& c = GetParam();
    seen().clear();
    // The owner is a backend with no login: stopping the finished download fails and is only logged.
    const std::unique_ptr<BaseSdkInterface> backend =
        BaseSdkInterface::createSdkInterface(6, zsdk::layerBackendContext(6));
    // The request points at this local result, and the registered export is built from that
    // request. The export therefore has to be out of the registry before the test returns.
    ZSDK_Result exportResult;
    ZSDK_ArchiveExportInfo request;
    request.progressCallback = &progress;
    request.result = &exportResult;
    // The process id keeps test processes that run side by side out of each other's folders.
    request.targetFolder = ::testing::TempDir() + "zlnet-position-" + std::to_string(::getpid());
    std::filesystem::create_directories(request.targetFolder);
    // The layer's own handle, used both as the key in the registry and as the last argument of the
    // callback. That is how a report of the library finds its export; the vendor handle is then
    // compared with the one stored in the export.
    constexpr int32_t kHandle = 0x7ffffff0;
    auto info = std::make_shared<ExportInfo>(request, backend.get(), kHandle);
    // Has to be set before the report arrives: a report whose vendor handle differs from the
    // export's is dropped, as the case AnotherDownload shows.
    info->setVendorHandle(kVendor);
    // The file the library wrote under its hidden name, which the end gives the export's name.
    std::ofstream(info->partFilePath(zsdk::kExportAvi)) << "pictures";
    zsdk::exports().insert(kHandle, info);
    ZLNET_StopDownload(-5); // the thread's last error: a bad argument
    ZlnetsdkInterface::downLoadPosCallback(c.vendorHandle, c.total, c.downloaded, c.index,
                                           ZLNET_RecordFileInfo{}, static_cast<uintptr_t>(kHandle));
    EXPECT_EQ(seen(), c.reports);
    // An export leaves the registry with its last report, whether it succeeded or failed, and
    // stays there for a position in between or for a report of another download.
    EXPECT_EQ(zsdk::exports().find(kHandle) != nullptr, c.stillRunning);
    EXPECT_EQ(exportResult.code, c.code);
    if (c.code != ZSDK_OK) {
        EXPECT_EQ(exportResult.vendorCode, static_cast<int32_t>(ZLNET_ERR_BAD_ARGUMENT));
    }
    // Cases that are still running leave their export registered. Without this the next case would
    // meet the same handle again, and the registry would keep an export that refers to a result
    // and a backend which are gone.
    zsdk::exports().take(kHandle);
    std::filesystem::remove_all(request.targetFolder);
}

// The percentage is rounded down: 250 of 1000 is 25, and 999 of 1000 is 99.9 and is reported as
// 99, so 100 is left for the finished stage. A failure is told by the index and not by the
// position: with 500 of 1000 it ends the export with percent 0 and the export error. In
// AnotherDownload the position is complete, but the handle is one off and nothing may happen.
INSTANTIATE_TEST_SUITE_P(
    Table, ZlnetsdkDownloadPosition,
    ::testing::Values(
        // The size is not known yet: a start, not the end.
        PositionCase{"TotalZero", 0, 0, 0, kVendor, {{ZSDK_EXPORT_DOWNLOADING, 0}}, true, ZSDK_OK},
        PositionCase{"AQuarter", 1000, 250, 0, kVendor, {{ZSDK_EXPORT_DOWNLOADING, 25}}, true, ZSDK_OK},
        PositionCase{"AlmostAll", 1000, 999, 0, kVendor, {{ZSDK_EXPORT_DOWNLOADING, 99}}, true, ZSDK_OK},
        PositionCase{"All", 1000, 1000, 0, kVendor, {{ZSDK_EXPORT_FINISHED, 100}}, false, ZSDK_OK},
        PositionCase{"Failed",
                     1000,
                     500,
                     ZLNET_DOWNLOAD_FAILED,
                     kVendor,
                     {{ZSDK_EXPORT_FINISHED, 0}},
                     false,
                     ZSDK_ERR_EXPORT},
        PositionCase{"AnotherDownload", 1000, 1000, 0, kVendor + 1, {}, true, ZSDK_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument is a handle under which no export is registered. The call has to return
// without a report or a crash. The size of 0 also needs the tests before this one to have emptied
// the registry.
TEST(ZlnetsdkDownloadPositionOfNoExport, IsDroppedSilently)
{
    ZlnetsdkInterface::downLoadPosCallback(kVendor, 1000, 1000, 0, ZLNET_RecordFileInfo{}, 0x7ffffff1);
    EXPECT_EQ(zsdk::exports().size(), 0u);
}

// --- Against a simulated site ----------------------------------------------------------------------

nlohmann::json archiveSite()
{
    using nlohmann::json;
    using zsim::testing::smallDevice;
    auto recorder = smallDevice("nvr6", 6, "recorder", 4, 2);
    // The recorder's channels are split in two: two analog ones and two digital ones. The test of
    // the digital channels expects exactly these counts.
    recorder["analogChannels"] = 2;
    recorder["digitalChannels"] = 2;
    // Restart and installation are kept well under a second, so that the firmware tests can wait
    // for the real sequence within their time limits.
    recorder["rebootSeconds"] = 0.3;
    recorder["upgradeSeconds"] = 0.5;
    // Channels 0 and 1 record around the clock every day, and channel 0 also has motion from 08:00
    // to 09:30, which is minutes 480 to 570. Channel 2 is in no plan and serves as the channel
    // without recordings. The tests ask for yesterday, which three days of retention still cover.
    // The search table further down is derived from this plan, so the two have to change together.
    recorder["archive"] = {{"plan", json::array({{{"channels", {0, 1}},
                                                  {"days", {0, 1, 2, 3, 4, 5, 6}},
                                                  {"begin", "00:00"},
                                                  {"end", "24:00"},
                                                  {"kind", "regular"}},
                                                 {{"channels", {0}},
                                                  {"days", {0, 1, 2, 3, 4, 5, 6}},
                                                  {"begin", "08:00"},
                                                  {"end", "09:30"},
                                                  {"kind", "motion"}}})},
                           {"retentionDays", 3}};
    auto camera = smallDevice("cam6", 6, "camera", 1, 3);
    return {{"devices", json::array({recorder, camera})}};
}

// One simulated site serves a whole suite, while the SDK is started and cleaned up around each
// test. Suites derived from this one build a site of their own through the same static pointer.
// What a test changes on a device, such as its firmware or its digital channels, stays for the
// tests after it: SetUp resets just the faults.
class ZlnetsdkArchive : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(archiveSite()); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        // A fault that a test set and did not use up would otherwise hit the first matching
        // operation of the next test.
        site->device("nvr6").faults().clear();
        // The device of the whole suite ends the streams of the test before on its own time: each test
        // starts once they are gone.
        ASSERT_TRUE(waitFor([] { return site->device("nvr6").activeStreams() == 0; }));
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    static ZSDK_LoginInfo loginRequest(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host(id) + ":" + std::to_string(site->port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = 6;
        return info;
    }
    // Checks with EXPECT and not ASSERT, because an ASSERT cannot be used in a function that
    // returns a value. After a failed login the test goes on with whatever id the request holds,
    // and the message here is the first one to read.
    static ZSDK_LoginId loginTo(const std::string& id)
    {
        ZSDK_LoginInfo info = loginRequest(id);
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code << " vendor " << result.vendorCode;
        return info.loginId;
    }

    static zsim::testing::RunningSite* site;
};

zsim::testing::RunningSite* ZlnetsdkArchive::site = nullptr;

// A search on the recorder for the whole of yesterday, and the intervals that its recording plan
// must give for this channel and record type.
struct SearchCase
{
    const char* name;
    int32_t channel;
    int32_t recordType;
    Intervals intervals;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test. TestWithParam would bring in that base a second time.
class ZlnetsdkArchiveSearch : public ZlnetsdkArchive, public ::testing::WithParamInterface<SearchCase>
{};

TEST_P(ZlnetsdkArchiveSearch, MergesTheDaysRecordings)
{
    const SearchCase& c = GetParam();
    const ZSDK_LoginId login = loginTo("nvr6");
    ZSDK_ArchiveSearchInfo info;
    info.channel = c.channel;
    // Yesterday is a complete day, so the result does not depend on the hour at which the test
    // runs. The search ends at 23:59:59, yet the last interval is expected to reach 1440, the full
    // day.
    info.begin = yesterdayAt(timeOfDay(0, 0));
    info.end = yesterdayAt(timeOfDay(23, 59, 59));
    info.recordType = c.recordType;
    info.intervals.push_back({1, 2, 3}); // emptied first
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveSearch(login, &info, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(flatten(info.intervals), c.intervals);
    ZSDK_logout(login, nullptr);
}

// On channel 0 the motion from 480 to 570 cuts the regular recording in two, which gives three
// intervals for record type 1. Type 4 leaves the motion alone, and type 3 finds nothing because
// the plan has no alarm recordings. The empty results still count as successful searches.
INSTANTIATE_TEST_SUITE_P(
    Archive, ZlnetsdkArchiveSearch,
    ::testing::Values(SearchCase{"AllKinds", 0, 1, {{0, 480, 2}, {480, 570, 4}, {570, 1440, 2}}},
                      SearchCase{"MotionOnly", 0, 4, {{480, 570, 4}}}, SearchCase{"AlarmNone", 0, 3, {}},
                      SearchCase{"OtherChannel", 1, 1, {{0, 1440, 2}}}, SearchCase{"NoPlan", 2, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 77 in the fault is the device's number. It has to arrive unchanged as the vendor code, while
// the code itself is the layer's own for a failed search.
TEST_F(ZlnetsdkArchive, AFailedSearchGivesCode33WithTheDevicesNumber)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    site->device("nvr6").faults().setOperation("archive.search", zsim::OperationFault{0, 77, 1});
    ZSDK_ArchiveSearchInfo info;
    info.begin = yesterdayAt(timeOfDay(0, 0));
    info.end = yesterdayAt(timeOfDay(23, 59, 59));
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveSearch(login, &info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_SEARCH);
    EXPECT_EQ(result.vendorCode, 77);
    ZSDK_logout(login, nullptr);
}

// Follows one playback through the exported functions: it runs, holds while paused, goes on,
// changes speed and stops. The packets are examined after the stop, when the log no longer grows.
TEST_F(ZlnetsdkArchive, PlaybackStartsAtAKeyFramePausesResumesAndStops)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.channel = 0;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    request.begin = yesterdayAt(timeOfDay(10, 0));
    request.end = yesterdayAt(timeOfDay(10, 5));
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoPlay(login, &request, &result)) << result.code << " " << result.vendorCode;
    // Waits until the stream is really flowing. A pause sent before the first pictures would prove
    // nothing about holding them back.
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 20; }));

    // Paused: nothing is released, and the device stops sending.
    ZSDK_ArchivePlayControl control;
    control.command = ZSDK_PLAY_PAUSE;
    ASSERT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result)) << result.code;
    // The device has read the pause once it counts its stream paused: from then on it sends nothing.
    ASSERT_TRUE(waitFor([] { return site->device("nvr6").pausedStreams() == 1; }))
        << "the pause reached the device";
    // Read only after the device has counted the stream as paused. Taken earlier, the number could
    // miss frames sent while the pause was still on its way, and the comparison below would fail
    // at random.
    const uint64_t sentAt = site->device("nvr6").videoFramesSent();
    // Returns the number of packets delivered at the pause. The wait after the resume counts from
    // there, so packets that arrived before the pause cannot pass for new ones.
    const int pausedAt = backendtest::expectHeldWhilePaused(request.playHandle, log);
    EXPECT_EQ(site->device("nvr6").videoFramesSent(), sentAt) << "the device sends nothing while paused";
    control.command = ZSDK_PLAY_RESUME;
    ASSERT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result)) << result.code;
    ASSERT_TRUE(waitFor([&] { return log.count.load() >= pausedAt + 20; }));
    for (const int32_t command : {ZSDK_PLAY_FASTER, ZSDK_PLAY_SLOWER}) {
        control.command = command;
        EXPECT_TRUE(ZSDK_archiveVideoPlayControl(login, request.playHandle, &control, &result)) << command;
    }
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, request.playHandle, &result));

    const auto packets = log.snapshot();
    // Sound may come before the first picture, so the first packet that is not audio is looked for
    // instead of taking the first of all.
    const auto first =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(first, packets.end());
    EXPECT_EQ(first->fields.frameKind, ZSDK_FRAME_KEY) << "the opening key frame is not lost";
    // One decoder takes the pictures in the order they were delivered. A frame that gets lost
    // around the pause or the speed changes shows as a decoding error later, because H.264
    // pictures between key frames build on earlier ones.
    zsim::testing::FrameDecoder decoder(zwire::Codec::H264);
    int errors = 0;
    int audio = 0;
    // The range from 10:00 to 10:05 is 300 seconds long. Every picture has to carry a time inside
    // it, with both ends allowed.
    const int64_t begin = zsdk::netTimeToTime(request.begin);
    for (const auto& packet : packets) {
        if (packet.fields.audio) {
            ++audio;
            continue;
        }
        if (!decoder.decode(packet.bytes.data(), packet.bytes.size()))
            ++errors;
        const int64_t at = zsdk::netTimeToTime(packet.fields.dateTime);
        EXPECT_GE(at, begin);
        EXPECT_LE(at, begin + 300);
    }
    EXPECT_EQ(errors, 0);
    EXPECT_GT(audio, 0) << "channel 0 records sound";
    // Taken after the stop has returned. From then on the callback must not run again, since a
    // caller may free its user data at that point.
    const int delivered = log.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.count.load(), delivered) << "nothing after the stop";
    EXPECT_TRUE(waitFor([] { return site->device("nvr6").activeStreams() == 0; }));
    ZSDK_logout(login, nullptr);
}

// Asks for channel 2, which has no recording plan. Playback has to fail at the start with the
// library's own "no record" number, rather than succeed and never deliver a packet.
TEST_F(ZlnetsdkArchive, PlaybackOfARangeWithoutRecordingsIsCode35)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.channel = 2;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    request.begin = yesterdayAt(timeOfDay(10, 0));
    request.end = yesterdayAt(timeOfDay(10, 5));
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveVideoPlay(login, &request, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_PLAY);
    EXPECT_EQ(result.vendorCode, static_cast<int32_t>(ZLNET_ERR_NO_RECORD));
    ZSDK_logout(login, nullptr);
}

// Uses the backend directly, since the speed steps take the playback's record, which the exported
// functions do not hand out. Four steps up reach the fastest speed. The eight steps down first
// take back those four and then go four below normal speed. One more step in either direction is
// refused.
TEST_F(ZlnetsdkArchive, SpeedStepsStopAtTheLibrarysLimit)
{
    const std::unique_ptr<BaseSdkInterface> backend =
        BaseSdkInterface::createSdkInterface(6, zsdk::layerBackendContext(6));
    ZSDK_Result result;
    ASSERT_TRUE(backend->login(std::make_shared<ZSDK_LoginInfoInternal>(loginRequest("nvr6")), &result));
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    request.begin = yesterdayAt(timeOfDay(11, 0));
    request.end = yesterdayAt(timeOfDay(11, 5));
    ASSERT_TRUE(backend->archiveVideoPlay(&request, &result)) << result.code;
    // The shared pointer keeps the record alive after the stop has ended the playback. Without it
    // the pause of the stopped playback at the end would use a dangling pointer.
    const std::shared_ptr<ArchivePlayInfo> play = zsdk::archivePlays().find(request.playHandle);
    ASSERT_TRUE(play);
    for (int step = 0; step < 4; ++step)
        EXPECT_TRUE(backend->archiveVideoSpeedUp(play.get())) << step;
    EXPECT_FALSE(backend->archiveVideoSpeedUp(play.get())) << "five times is the fastest";
    for (int step = 0; step < 8; ++step)
        EXPECT_TRUE(backend->archiveVideoSlowDown(play.get())) << step;
    EXPECT_FALSE(backend->archiveVideoSlowDown(play.get())) << "a fifth is the slowest";
    EXPECT_TRUE(backend->archiveVideoPause(play.get(), &result));
    EXPECT_TRUE(backend->archiveVideoResume(play.get(), &result));
    EXPECT_TRUE(backend->archiveVideoStop(request.playHandle, &result));
    EXPECT_FALSE(backend->archiveVideoPause(play.get(), &result)) << "a stopped playback";
    EXPECT_TRUE(backend->logout(&result));
}

using backendtest::ExportLog;

// Adds a fresh target folder and a log to the site. An export has two results: the one passed to
// the start call tells whether it began, and exportResult, which the request points to, tells how
// it ended.
class ZlnetsdkExport : public ZlnetsdkArchive
{
protected:
    void SetUp() override
    {
        ZlnetsdkArchive::SetUp();
        folder = ::testing::TempDir() + "zlnetsdk-export-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The progress callback has no user pointer, so the log is reached through this global
        // one. It is reset in TearDown because the log is a member and goes away with the fixture.
        ExportLog::current() = &log;
    }
    void TearDown() override
    {
        ExportLog::current() = nullptr;
        std::filesystem::remove_all(folder);
        ZlnetsdkArchive::TearDown();
    }
    // Asks for the given number of seconds from 10:00:00 yesterday on channel 0, a time that lies
    // inside the plan's regular recording. The request keeps pointers into the fixture, so an
    // export must be over before the fixture goes.
    ZSDK_ArchiveExportInfo exportRequest(int seconds)
    {
        ZSDK_ArchiveExportInfo request;
        request.channel = 0;
        request.begin = yesterdayAt(timeOfDay(10, 0));
        request.end = yesterdayAt(timeOfDay(10, 0, seconds));
        request.result = &exportResult;
        request.progressCallback = &ExportLog::callback;
        request.targetFolder = folder;
        return request;
    }
    std::vector<std::filesystem::path> files() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path());
        return found;
    }

    std::string folder;
    ExportLog log;
    ZSDK_Result exportResult;
};

// The family's reports (what every family's export writes is in the conformance table): the
// library's first comes before it knows the size, and none before the end reaches 100.
TEST_F(ZlnetsdkExport, TheFirstReportIsAStartAndNoneBeforeTheEndIsWhole)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    ZSDK_ArchiveExportInfo request = exportRequest(8);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(login, &request, &result))
        << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 30s));
    {
        // The reports come from another thread, so the log is read under its mutex. The block ends
        // before the waits below, which must not hold it.
        std::lock_guard lock(log.mutex);
        ASSERT_GE(log.reports.size(), 3u);
        // The library's first report comes before it knows the size: a start, not the end.
        EXPECT_EQ(log.reports.front(), (std::pair<int, int>{ZSDK_EXPORT_DOWNLOADING, 0}));
        EXPECT_EQ(log.reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
        // Looks at the reports before the last one: each has to be in the downloading stage, below
        // 100 and not lower than the one before. Equal values are allowed, since two reports can
        // round down to the same percentage.
        for (std::size_t i = 0; i + 1 < log.reports.size(); ++i) {
            EXPECT_EQ(log.reports[i].first, ZSDK_EXPORT_DOWNLOADING) << i;
            EXPECT_LT(log.reports[i].second, 100) << i;
            if (i > 0) {
                EXPECT_GE(log.reports[i].second, log.reports[i - 1].second) << "progress only rises";
            }
        }
    }
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    EXPECT_EQ(files().size(), 1u);
    // Waited for and not compared at once: the caller's last report may come before the export's
    // record leaves the registry.
    ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
    ZSDK_logout(login, nullptr);
}

TEST_F(ZlnetsdkExport, ATargetFolderNotMadeYetIsMadeOneLevelDeep)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    ZSDK_ArchiveExportInfo request = exportRequest(4);
    request.targetFolder = folder + "/Snapshots";
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(login, &request, &result))
        << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 30s));
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    // Counts the entries of the new folder: exactly one file, so nothing half-written is left
    // beside the finished export.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/Snapshots"),
                            std::filesystem::directory_iterator()),
              1);
    // Two levels are not made: the name is more likely wrong than missing.
    request.targetFolder = folder + "/a/b";
    EXPECT_FALSE(ZSDK_archiveVideoStartExport(login, &request, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_EXPORT_FOLDER);
    // The refusal has to come before the first folder is made, so that a mistyped path leaves
    // nothing behind on the disk.
    EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
    ZSDK_logout(login, nullptr);
}

TEST_F(ZlnetsdkExport, ATargetPathTooLongForTheLibraryIsRefused)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    // The folder exists, but the file's path would not fit the library's 260 bytes.
    std::string deep = folder;
    // Each round adds 19 characters until the path has at least 300, so the folder alone is
    // already beyond the limit, whatever the length of the file name. The path is made of many
    // short names because a file system limits the length of a single one.
    while (deep.size() < 300)
        deep += "/deeper-folder-name";
    std::filesystem::create_directories(deep);
    ZSDK_ArchiveExportInfo request = exportRequest(8);
    request.targetFolder = deep;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveVideoStartExport(login, &request, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_EXPORT_PATH_TOO_LONG);
    // The four checks that follow cover what a refused start could leave behind: a file, a stream
    // on the device, a registered export or a report to the caller.
    EXPECT_TRUE(std::filesystem::is_empty(deep)) << "nothing written";
    EXPECT_EQ(site->device("nvr6").activeStreams(), 0) << "no download started";
    EXPECT_EQ(zsdk::exports().size(), 0u);
    EXPECT_TRUE(log.reports.empty());
    ZSDK_logout(login, nullptr);
}

// A download the device breaks off is in the conformance table; a start it refuses is code 38 with
// the library's number.
TEST_F(ZlnetsdkExport, ADownloadStartTheDeviceRefusesIsCode38WithTheLibrarysNumber)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    ZSDK_ArchiveExportInfo request = exportRequest(8);
    ZSDK_Result result;
    // The fault hits the start of the download, so the call itself fails. The number 55 has to
    // come through as the vendor code next to the layer's export code.
    site->device("nvr6").faults().setOperation("archive.download", zsim::OperationFault{0, 55, 1});
    EXPECT_FALSE(ZSDK_archiveVideoStartExport(login, &request, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_EXPORT);
    EXPECT_EQ(result.vendorCode, 55);
    ZSDK_logout(login, nullptr);
}

// Collects the states of one upgrade. The states are guarded by the mutex, while the flag is
// atomic so that a test can wait for it without taking the lock.
struct StateLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> states;
    std::atomic<bool> ended{false};

    static void callback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result*, void* user)
    {
        auto* log = static_cast<StateLog*>(user);
        {
            // The lock ends with the inner block, before the flag is set. A test that sees the
            // flag may destroy the log, and unlocking the mutex after that would touch freed
            // memory.
            std::lock_guard lock(log->mutex);
            log->states.emplace_back(state, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (state == UPGRADE_FINISHED || state == UPGRADE_ERROR)
            log->ended = true;
    }
};

class ZlnetsdkFirmware : public ZlnetsdkArchive
{
protected:
    void SetUp() override
    {
        ZlnetsdkArchive::SetUp();
        folder = ::testing::TempDir() + "zlnetsdk-fw-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        zsim::fwpkg::ManifestSpec spec;
        spec.images = {{"image.bin", 1, std::string(300000, 'F')}};
        package = folder + "/package.bin";
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // package is complete on disk before a test hands its path to the library.
        std::ofstream(package, std::ios::binary) << zsim::fwpkg::buildFirmwarePackage(spec);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ZlnetsdkArchive::TearDown();
    }
    // The request keeps the log's address as user data. A log given to an upgrade that starts must
    // live until its flag is set; the tests wait for that before they return.
    ZSDK_FirmwareUpgradeInfo upgradeRequest(StateLog& log)
    {
        ZSDK_FirmwareUpgradeInfo info;
        info.firmwareFile = package;
        info.workFolder = folder;
        info.stateCallback = &StateLog::callback;
        info.userData = &log;
        return info;
    }
    std::string folder;
    std::string package;
};

TEST_F(ZlnetsdkFirmware, AnUploadRunsThroughItsStatesAndTheDeviceTakesTheNewFirmware)
{
    // Read before the upgrade and not written as a fixed text, because the site is shared and an
    // earlier upgrade may already have changed the version.
    const std::string before = site->device("nvr6").firmware();
    const ZSDK_LoginId login = loginTo("nvr6");
    StateLog log;
    ZSDK_FirmwareUpgradeInfo info = upgradeRequest(log);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_firmwareStartUpgrade(login, &info, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.ended.load(); }, 30s));
    {
        std::lock_guard lock(log.mutex);
        // Four is the least a complete run can give: one report each of uploading, upgrading,
        // rebooting and finished. It also makes the step back from the end below valid.
        ASSERT_GE(log.states.size(), 4u);
        EXPECT_EQ(log.states.front().first, UPLOADING);
        // The last two reports are expected to be rebooting, with the special progress 101, and
        // finished. Everything before them must split into one block of uploading followed by one
        // block of upgrading, which the two all_of checks verify around the first upgrading
        // report.
        const auto rebooting = log.states.end() - 2;
        EXPECT_EQ(*rebooting, (std::pair<int, int>{REBOOTING, 101}));
        EXPECT_EQ(log.states.back(), (std::pair<int, int>{UPGRADE_FINISHED, 100}));
        const auto upgrading = std::find_if(log.states.begin(), log.states.end(),
                                            [](const auto& s) { return s.first == UPGRADING; });
        ASSERT_NE(upgrading, log.states.end());
        EXPECT_TRUE(
            std::all_of(log.states.begin(), upgrading, [](const auto& s) { return s.first == UPLOADING; }));
        EXPECT_TRUE(std::all_of(upgrading, rebooting, [](const auto& s) { return s.first == UPGRADING; }));
        // The report just before the first upgrading one is the last of the upload. It exists
        // because the first report of all is an uploading one.
        EXPECT_EQ(std::prev(upgrading)->second, 100) << "the whole package was sent";
    }
    const std::string after = site->device("nvr6").firmware();
    EXPECT_NE(after, before);
    // Searching backwards from position 0 can match only at the start, so this tests that the new
    // version begins with the old one. Together with the inequality above it means that something
    // was appended.
    EXPECT_EQ(after.rfind(before, 0), 0u) << after;
    EXPECT_EQ(zsdk::firmwareUpgrades().size(), 0u) << "an ended upload's record goes";
    ZSDK_logout(login, nullptr);
    // The device restarts with it and takes logins again.
    EXPECT_TRUE(waitFor([] { return !site->device("nvr6").online(); }, 5s));
    // Waits for the device to come back only after it was seen offline. Otherwise the check could
    // pass before the restart began, and the next test would meet a device that is about to go
    // away.
    ASSERT_TRUE(waitFor([] { return site->device("nvr6").online(); }, 20s));
}

// Goes through three failures at different points: the library cannot open the file, the device
// refuses the upload, and the installation breaks off after the upload. The first two fail in the
// start call and report no state. The third starts well and fails through the state callback.
TEST_F(ZlnetsdkFirmware, RefusalsAndAFailedInstallationAreReported)
{
    ZSDK_Result result;
    {
        // A file the library cannot read is refused by its open, before anything is sent.
        const std::unique_ptr<BaseSdkInterface> backend =
            BaseSdkInterface::createSdkInterface(6, zsdk::layerBackendContext(6));
        // A device restarting after an earlier upgrade takes logins again within a while.
        ASSERT_TRUE(waitFor(
            [&] {
                return backend->login(std::make_shared<ZSDK_LoginInfoInternal>(loginRequest("nvr6")),
                                      &result);
            },
            20s));
        StateLog missing;
        ZSDK_FirmwareUpgradeInfo info = upgradeRequest(missing);
        info.firmwareFile = folder + "/missing.bin";
        EXPECT_FALSE(backend->firmwareStartUpgrade(&info, &result));
        EXPECT_EQ(result.code, ZSDK_ERR_FIRMWARE);
        EXPECT_EQ(result.vendorCode, static_cast<int32_t>(ZLNET_ERR_BAD_ARGUMENT));
        // Read without the mutex: the start was refused, so no upgrade is running that could call
        // back.
        EXPECT_TRUE(missing.states.empty());
        EXPECT_TRUE(backend->logout(&result));
    }
    const ZSDK_LoginId login = loginTo("nvr6");
    StateLog refused;
    ZSDK_FirmwareUpgradeInfo info = upgradeRequest(refused);
    site->device("nvr6").faults().setOperation("firmware.upload", zsim::OperationFault{0, 91, 1});
    EXPECT_FALSE(ZSDK_firmwareStartUpgrade(login, &info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_FIRMWARE);
    EXPECT_EQ(result.vendorCode, 91);
    EXPECT_TRUE(refused.states.empty());
    EXPECT_EQ(zsdk::firmwareUpgrades().size(), 0u);

    const std::string before = site->device("nvr6").firmware();
    StateLog failing;
    info = upgradeRequest(failing);
    zsim::FaultStage stage;
    // Ties the fault to the upgrading state. The same operation without a stage was refused at
    // once above; with it the upload is accepted and the error comes during the installation.
    stage.atState = "upgrading";
    site->device("nvr6").faults().setOperation("firmware.upload", zsim::OperationFault{0, 92, 1}, stage);
    ASSERT_TRUE(ZSDK_firmwareStartUpgrade(login, &info, &result)) << result.code;
    ASSERT_TRUE(waitFor([&] { return failing.ended.load(); }, 30s));
    {
        std::lock_guard lock(failing.mutex);
        EXPECT_EQ(failing.states.back(), (std::pair<int, int>{UPGRADE_ERROR, 100}));
        // Exactly one error may be reported. A caller that cleans up on an error would otherwise
        // do so twice.
        EXPECT_EQ(std::count_if(failing.states.begin(), failing.states.end(),
                                [](const auto& s) { return s.first == UPGRADE_ERROR; }),
                  1);
        EXPECT_TRUE(std::any_of(failing.states.begin(), failing.states.end(),
                                [](const auto& s) { return s.first == UPGRADING; }));
    }
    EXPECT_EQ(site->device("nvr6").firmware(), before) << "a failed installation keeps the old firmware";
    // The error report sets the flag that ended the wait, and the upgrade's record may go a moment
    // later, so its removal is waited for.
    EXPECT_TRUE(waitFor([] { return zsdk::firmwareUpgrades().size() == 0; }));
    ZSDK_logout(login, nullptr);
}

// Reads the recorder's links, writes new ones, reads them back and then checks that refused writes
// change nothing. It expects the channels unlinked at the start. The recorder keeps what is
// written and SetUp does not reset it, so a test that links channels earlier in this suite would
// break the first checks.
TEST_F(ZlnetsdkArchive, DigitalChannelsRoundTripAndShowTheirCamerasState)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    ZSDK_DigitalChannelList list;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(login, &list, &result))
        << result.code << " " << result.vendorCode;
    EXPECT_EQ(list.analogChannelCount, 2);
    ASSERT_EQ(list.channels.size(), 2u);
    EXPECT_EQ(list.channels[0].enabled, 0);
    // The connection state has three values in this test: 0 for a connected channel, 1 for one
    // that is offline and 2 for one that is disabled.
    EXPECT_EQ(list.channels[0].connectionState, 2) << "a disabled channel is neither connected nor offline";

    // Link the first channel to the site's camera, the second to an address nobody answers.
    ZSDK_DigitalChannelList links = list;
    links.channels[0].enabled = 1;
    std::string camera = site->host("cam6");
    zsdk::parseIpv4(camera, links.channels[0].address.octets);
    links.channels[0].port = site->port("cam6");
    links.channels[0].user = "admin";
    links.channels[0].password = "secret";
    links.channels[0].protocol = 0;
    links.channels[1].enabled = 1;
    links.channels[1].address = ZSDK_IPv4{{127, 0, 0, 1}};
    // Nobody answers on port 1 of the local host, so this channel has to be read back as offline.
    // It also uses the other protocol, which shows that the two channels keep their own settings.
    links.channels[1].port = 1;
    links.channels[1].protocol = 1;
    ASSERT_TRUE(ZSDK_setDigitalChannelSettings(login, &links, &result))
        << result.code << " " << result.vendorCode;

    ZSDK_DigitalChannelList read;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(login, &read, &result));
    ASSERT_EQ(read.channels.size(), 2u);
    EXPECT_EQ(read.channels[0].enabled, 1);
    // The octets are a plain array, which EXPECT_EQ would compare by address. Copied into vectors
    // they are compared, and printed, by value.
    EXPECT_EQ(std::vector<uint8_t>(read.channels[0].address.octets, read.channels[0].address.octets + 4),
              std::vector<uint8_t>(links.channels[0].address.octets, links.channels[0].address.octets + 4));
    EXPECT_EQ(read.channels[0].port, links.channels[0].port);
    EXPECT_EQ(read.channels[0].user, "admin");
    EXPECT_EQ(read.channels[0].password, "secret");
    EXPECT_EQ(read.channels[0].protocol, 0);
    EXPECT_EQ(read.channels[0].connectionState, 0) << "the camera takes the recorder's login";
    EXPECT_EQ(read.channels[1].protocol, 1);
    EXPECT_EQ(read.channels[1].connectionState, 1) << "offline";

    // A password the record cannot hold, or more links than the recorder has: nothing is written.
    ZSDK_DigitalChannelList bad = links;
    bad.channels[0].password = std::string(64, 'x');
    EXPECT_FALSE(ZSDK_setDigitalChannelSettings(login, &bad, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DIGITAL_CHANNELS) << "the operation's own code, as the other families";
    bad = links;
    // A third link for a recorder with two digital channels. Here the library's channel error
    // comes along as the vendor code.
    bad.channels.push_back(links.channels[1]);
    EXPECT_FALSE(ZSDK_setDigitalChannelSettings(login, &bad, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DIGITAL_CHANNELS);
    EXPECT_EQ(result.vendorCode, static_cast<int32_t>(ZLNET_ERR_CHANNEL));
    // Read again from the recorder, not taken from the local list, to show that the password
    // written before the two refused calls is still the stored one.
    ZSDK_DigitalChannelList again;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(login, &again, &result));
    EXPECT_EQ(again.channels[0].password, "secret");

    site->device("nvr6").faults().setOperation("digital.get", zsim::OperationFault{0, 44, 1});
    EXPECT_FALSE(ZSDK_getDigitalChannelSettings(login, &again, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DIGITAL_CHANNELS);
    EXPECT_EQ(result.vendorCode, 44);
    ZSDK_logout(login, nullptr);
}

// The recorder searches once for each protocol and the camera answers both, so one camera gives
// two entries that differ in their protocol. With the fault set the call still succeeds, and an
// empty list is the only sign of the failure.
TEST_F(ZlnetsdkArchive, TheRecordersCameraSearchListsTheSitesCameraByBothProtocols)
{
    const ZSDK_LoginId login = loginTo("nvr6");
    ZSDK_DigitalChannelDecorderConfig found;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_digitChannelConfig_SearchDevice(login, &found, &result)) << result.code;
    ASSERT_EQ(found.size(), 2u);
    std::string address = site->host("cam6");
    ZSDK_IPv4 expected;
    zsdk::parseIpv4(address, expected.octets);
    std::vector<int32_t> protocols;
    for (const auto& camera : found) {
        EXPECT_TRUE(std::equal(camera.address.octets, camera.address.octets + 4, expected.octets));
        EXPECT_EQ(camera.port, site->port("cam6"));
        EXPECT_EQ(camera.name, "TEST-camera");
        protocols.push_back(camera.protocol);
    }
    // Sorted because the order in which the two protocols' answers arrive is not part of what is
    // tested.
    std::sort(protocols.begin(), protocols.end());
    EXPECT_EQ(protocols, (std::vector<int32_t>{0, 1}));

    site->device("nvr6").faults().setOperation("cameras.search", zsim::OperationFault{0, 33, 2});
    // Emptied so that the check below sees just what the second search adds, and not the two
    // cameras of the first.
    found.clear();
    // The searches run on the library's threads: their failure shows as cameras not found.
    ASSERT_TRUE(ZSDK_digitChannelConfig_SearchDevice(login, &found, &result));
    EXPECT_TRUE(found.empty());
    ZSDK_logout(login, nullptr);
}

} // namespace
