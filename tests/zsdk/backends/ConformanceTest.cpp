// The conformance suite of the vendor backends: every family's backend, driven through the exported
// functions and its real stand-in against an in-process simulated site, answers the same contract
// (login error table, live start/stop and a device going away, stop while a frame is delivered,
// feature answers, PTZ commands, the archive's search, playback and export, logout frees
// everything). A new backend adds its row at the bottom.
#include "DateTime.h"
#include "ExportCheck.h"
#include "LayerTempFiles.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "backend/BaseSdkInterface.h"
#include "common/LiveStreams.h"
#include "core/Utils.h"
#include "playback/PlayRegistries.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

using namespace backendtest;
using zsdk::backends::LiveStreams;

struct LoginError
{
    int32_t vendorError; // the device refuses the next login with this number
    ZSDK_Error code;
};

// What a family's logout answers when the device refuses it.
enum class LogoutRefusal
{
    Reported,              // code 19 with the library's number
    ReportedWithoutNumber, // code 19, vendor error 0
    NotReported,           // the library closes the session without asking the device
};

struct FamilyCase
{
    const char* name;
    int32_t protocol;
    std::vector<LoginError> loginErrors;
    int32_t wrongPasswordVendor;    // the library's number for a wrong password (code 17)
    int32_t missingChannelVendor;   // the library's number for a live start on a channel the device lacks
    std::vector<int32_t> supported; // the features ZSDK_getSupported answers yes for, of -1 to 17
    bool exports = false;           // exports the archive into a file through the layer's temporary file
    bool channelNames = false;      // reads and writes the channels' names on the device
    LogoutRefusal logoutRefusal = LogoutRefusal::Reported;
    uint16_t defaultPort = 0;         // the port a login without one goes to
    bool writesPortBack = true;       // the login's record then carries that port
    bool rebootNumbered = true;       // a refused restart carries the library's number
    bool exportConverts = false;      // a conversion report (stage 1, 0) comes right before the last
    int32_t brokenOffVendor = 0;      // the library's number of a download the device broke off
    std::vector<int32_t> ptzCommands; // the library's command for each of the layer's 12; empty: no PTZ
    bool ptzHalvesSpeed = false;      // the library's speed scale is half the layer's
    int32_t ptzRefusalVendor = 0;     // the library's number for a channel without PTZ (0: any but 0)
    // The end minute the archive search answers for a recording of 01:00 to 01:30: a family that
    // answers a minute map ends at the last recorded minute (89), one that answers time ranges at
    // the range's end (90); 0 for a family without archive.
    int32_t archiveEndMinute = 0;
    // The bytes of the record in which the family's library takes the path of the file it writes
    // itself (0: the layer writes the file).
    std::size_t exportPathBytes = 0;
};

class Conformance : public ::testing::TestWithParam<FamilyCase>
{
protected:
    void SetUp() override
    {
        const FamilyCase& c = GetParam();
        std::unique_ptr<zsim::testing::RunningSite>& running = sites()[c.protocol];
        if (!running) {
            nlohmann::json device = zsim::testing::smallDevice("dev", c.protocol, "recorder", 2);
            // Every day from 01:00 to 01:30 on channel 0.
            device["archive"] = {
                {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "01:30"}}})}};
            running = std::make_unique<zsim::testing::RunningSite>(
                nlohmann::json{{"devices", nlohmann::json::array({device})}});
        }
        site = running.get();
        device().faults().clear();
        device().setOnline(true);
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }
    static void TearDownTestSuite() { sites().clear(); }

    zsim::Device& device() { return site->device("dev"); }
    ZSDK_LoginInfo request(const std::string& password = "secret")
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host("dev") + ":" + std::to_string(site->port("dev"));
        info.user = "admin";
        info.password = password;
        info.protocol = GetParam().protocol;
        return info;
    }
    ZSDK_LoginId login()
    {
        ZSDK_LoginInfo info = request();
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code << " vendor " << result.vendorCode;
        return info.loginId;
    }
    static int32_t play(ZSDK_LoginId id, PacketLog& log, uint16_t channel = 0, ZSDK_Result* result = nullptr)
    {
        ZSDK_LivePlayInfo info;
        info.channel = channel;
        info.packetCallback = &PacketLog::callback;
        info.userData = &log;
        ZSDK_Result local;
        ZSDK_liveVideoPlay(id, &info, result ? result : &local);
        return info.playHandle;
    }

    zsim::testing::RunningSite* site = nullptr;

private:
    static std::map<int32_t, std::unique_ptr<zsim::testing::RunningSite>>& sites()
    {
        static std::map<int32_t, std::unique_ptr<zsim::testing::RunningSite>> running;
        return running;
    }
};

TEST_P(Conformance, ALogoutTheDeviceRefusesGivesCode19AndEndsTheLogin)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    device().faults().setOperation("logout", {0, 4711, 1});
    ZSDK_Result result;
    const LogoutRefusal refusal = GetParam().logoutRefusal;
    EXPECT_EQ(ZSDK_logout(id, &result), refusal == LogoutRefusal::NotReported);
    EXPECT_EQ(result.code, refusal == LogoutRefusal::NotReported ? ZSDK_OK : ZSDK_ERR_LOGOUT_FAILED);
    EXPECT_EQ(result.vendorCode != 0, refusal == LogoutRefusal::Reported)
        << "the library's number of the refusal";
    // The login is gone on the layer's side all the same.
    EXPECT_FALSE(ZSDK_logout(id, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN);
}

TEST_P(Conformance, LoginErrorsFollowTheFamilysTable)
{
    const FamilyCase& c = GetParam();
    for (const LoginError& e : c.loginErrors) {
        SCOPED_TRACE(e.vendorError);
        device().faults().setOperation("login", {0, e.vendorError, 1});
        ZSDK_LoginInfo info = request();
        ZSDK_Result result;
        EXPECT_FALSE(ZSDK_login(&info, &result));
        EXPECT_EQ(result.code, e.code);
        EXPECT_EQ(result.vendorCode, e.vendorError);
        EXPECT_EQ(info.loginId, nullptr);
    }
    ZSDK_LoginInfo wrong = request("wrong");
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&wrong, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    EXPECT_EQ(result.vendorCode, c.wrongPasswordVendor);

    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(ZSDK_logout(id, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
}

TEST_P(Conformance, LiveStartsAtAKeyFrameStopsAndEndsWithTheDevice)
{
    const FamilyCase& c = GetParam();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    PacketLog log;
    ZSDK_Result result;
    const int32_t handle = play(id, log, 0, &result);
    ASSERT_NE(handle, 0) << "code " << result.code << " vendor " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 5; }));
    EXPECT_TRUE(ZSDK_liveVideoStop(id, handle, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    const std::vector<PacketLog::Packet> packets = log.snapshot();
    const auto firstVideo =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(firstVideo, packets.end());
    EXPECT_EQ(firstVideo->fields.frameKind, ZSDK_FRAME_KEY);
    EXPECT_EQ(firstVideo->fields.codec, ZSDK_CODEC_H264);
    uint64_t clock = 0;
    for (const PacketLog::Packet& packet : packets) {
        EXPECT_EQ(packet.playHandle, handle);
        if (!packet.fields.audio) {
            EXPECT_GT(packet.fields.playTimestamp, clock) << "the play clock moves on with each picture";
            clock = packet.fields.playTimestamp;
        }
    }

    EXPECT_EQ(play(id, log, 5, &result), 0);
    EXPECT_EQ(result.code, ZSDK_ERR_LIVE_START);
    EXPECT_EQ(result.vendorCode, c.missingChannelVendor);

    // A device that goes away ends the stream; the play still stops cleanly. A busy machine may make
    // a family drop the frames that come before its play is registered (pictures up to the next key
    // frame); from then on every frame the device sends arrives. The device counts a frame before it
    // sends it, so right after a frame of a kind arrived what it counted of that kind and what arrived
    // differ by those dropped, or more while the next one is on its way (the least of a few such
    // readings). The device's counts then say when the last picture and the last sound frame have
    // arrived, and that no more arrive than it sent.
    ASSERT_TRUE(waitFor([&] { return device().activeStreams() == 0; })) << "the first play's stream ended";
    struct Kind
    {
        const char* name;
        std::function<uint64_t()> sent;
        std::atomic<int>& arrived;
        uint64_t sentBefore = 0;
        int dropped = std::numeric_limits<int>::max();
        int sentSince() const { return static_cast<int>(sent() - sentBefore); }
    };
    PacketLog offline;
    Kind kinds[] = {{"pictures", [&] { return device().videoFramesSent(); }, offline.videoCount},
                    {"sound frames", [&] { return device().audioFramesSent(); }, offline.audioCount}};
    for (Kind& kind : kinds)
        kind.sentBefore = kind.sent();
    const int32_t second = play(id, offline);
    ASSERT_NE(second, 0);
    ASSERT_TRUE(waitFor([&] { return offline.videoCount.load() >= 3; }));
    for (Kind& kind : kinds) {
        // A family that passes no sound on has none to wait for.
        if (kind.arrived.load() == 0)
            continue;
        for (int reading = 0; reading < 5; ++reading) {
            const int seen = kind.arrived.load();
            ASSERT_TRUE(waitFor([&] { return kind.arrived.load() > seen; }, 10s, 0ms)) << kind.name;
            kind.dropped = std::min(kind.dropped, kind.sentSince() - kind.arrived.load());
        }
        kind.dropped = std::max(kind.dropped, 0);
    }
    device().setOnline(false);
    ASSERT_TRUE(waitFor([&] { return device().activeStreams() == 0; })) << "the device's stream ended";
    for (Kind& kind : kinds) {
        if (kind.dropped == std::numeric_limits<int>::max())
            continue;
        const int sent = kind.sentSince();
        ASSERT_TRUE(waitFor([&] { return kind.arrived.load() >= sent - kind.dropped; }))
            << kind.arrived.load() << " of the " << sent << " " << kind.name << " sent arrived, "
            << kind.dropped << " dropped before the play was registered";
    }
    for (const Kind& kind : kinds)
        std::printf("%s: %d %s arrived of %d sent\n", c.name, kind.arrived.load(), kind.name,
                    kind.sentSince());
    const int delivered = offline.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(offline.count.load(), delivered) << "no frame after the device went away";
    for (const Kind& kind : kinds) {
        if (kind.dropped != std::numeric_limits<int>::max())
            EXPECT_EQ(kind.arrived.load(), kind.sentSince() - kind.dropped)
                << kind.name << " the device did not send";
    }
    EXPECT_TRUE(ZSDK_liveVideoStop(id, second, &result));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
    EXPECT_EQ(LiveStreams::openCount(), 0u);
}

TEST_P(Conformance, AStopWhileAFrameIsDeliveredWaitsForIt)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        PacketLog log;
        log.delayMs = 15;
        const int32_t handle = play(id, log, static_cast<uint16_t>(round % 2));
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(waitFor([&] { return log.inside.load() == 1; }));
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_liveVideoStop(id, handle, &result));
        EXPECT_EQ(log.inside.load(), 0) << "a callback still runs after the stop returned";
        const int delivered = log.count;
        // An interval in which nothing may arrive: the sleep is the check.
        std::this_thread::sleep_for(120ms);
        EXPECT_EQ(log.count.load(), delivered);
        EXPECT_FALSE(ZSDK_liveVideoStop(id, handle, &result));
        EXPECT_EQ(result.code, ZSDK_ERR_BAD_HANDLE);
    }
    EXPECT_EQ(LiveStreams::openCount(), 0u);
    ZSDK_logout(id, nullptr);
}

TEST_P(Conformance, FeaturesAreAnsweredOnlyForWhatTheBackendServes)
{
    const FamilyCase& c = GetParam();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    for (int32_t feature = -1; feature <= 17; ++feature) {
        const bool expected = std::find(c.supported.begin(), c.supported.end(), feature) != c.supported.end();
        EXPECT_EQ(ZSDK_getSupported(id, feature), expected) << "feature " << feature;
    }
    ZSDK_logout(id, nullptr);
    EXPECT_FALSE(ZSDK_getSupported(id, ZSDK_FEATURE_LIVE_VIDEO)) << "nothing after the logout";
}

ZSDK_DateTime yesterdayAt(const zsim::Device& device, int64_t secondOfDay)
{
    return testsupport::yesterdayAt(secondOfDay, device.deviceTimeUs() / 1000000);
}

// The pictures of the recording (01:00 to 01:30, 25 a second) whose times fall in [begin, end) of
// the day: what an export of that range holds, no more and no less.
int recordedPicturesIn(int64_t beginSecond, int64_t endSecond)
{
    const int64_t from = std::max<int64_t>(beginSecond, 3600);
    const int64_t to = std::min<int64_t>(endSecond, 5400);
    return to > from ? static_cast<int>((to - from) * 25) : 0;
}

// The video frames of the one file an export left in the folder; -1 without exactly one file.
int picturesOfTheOneFile(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    if (files.size() != 1)
        return -1;
    EXPECT_EQ(files[0].extension(), ".avi");
    AVCodecID codec = AV_CODEC_ID_NONE;
    const int frames = backendtest::videoFramesIn(files[0].string(), &codec);
    EXPECT_EQ(codec, AV_CODEC_ID_H264);
    return frames;
}

TEST_P(Conformance, ArchiveSearchFindsThePlanAndPlaybackStopsWithTheLogout)
{
    const FamilyCase& c = GetParam();
    if (std::find(c.supported.begin(), c.supported.end(), 2) == c.supported.end())
        GTEST_SKIP() << c.name << " serves no archive";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    ZSDK_ArchiveSearchInfo search;
    search.begin = yesterdayAt(device(), 0);
    search.end = yesterdayAt(device(), 86399);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveSearch(id, &search, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(search.intervals.size(), 1u);
    EXPECT_EQ(search.intervals.front().beginMinute, 60);
    EXPECT_EQ(search.intervals.front().endMinute, c.archiveEndMinute);

    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    request.begin = yesterdayAt(device(), 3600);
    request.end = yesterdayAt(device(), 3660);
    ASSERT_TRUE(ZSDK_archiveVideoPlay(id, &request, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.videoCount >= 5; }));
    const auto first = log.snapshot().front().fields;
    EXPECT_EQ(first.frameKind, 1) << "playback starts at a key frame";
    EXPECT_EQ(first.dateTime.hour, 1);
    EXPECT_TRUE(ZSDK_logout(id, &result));
    const int after = log.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.count.load(), after) << "the logout ended the playback";
    EXPECT_TRUE(waitFor([&] { return device().activeStreams() == 0; }));
}

// One export of some seconds of yesterday, its reports collected; built in place (the log is not
// movable) and started by startExport.
struct ExportRun
{
    ExportLog log;
    ZSDK_Result result{};
    ZSDK_ArchiveExportInfo request{};
};

// An empty folder of this process for one export test of a family.
std::string freshExportFolder(const std::string& kind, const std::string& family)
{
    const std::string folder =
        ::testing::TempDir() + "conformance-" + kind + "-" + family + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Starts the export of [from, to) seconds of yesterday into the folder; `answer` holds the start's
// result.
bool startExport(ZSDK_LoginId id, const zsim::Device& device, ExportRun& run, int64_t from, int64_t to,
                 const std::string& folder, ZSDK_Result& answer)
{
    ExportLog::current() = &run.log;
    run.request.begin = yesterdayAt(device, from);
    run.request.end = yesterdayAt(device, to);
    run.request.result = &run.result;
    run.request.progressCallback = &ExportLog::callback;
    run.request.targetFolder = folder;
    return ZSDK_archiveVideoStartExport(id, &run.request, &answer);
}

// The reports of an export that ended well run forward: the download's progress never falls, the
// family's conversion report (if it makes one) comes right before the end, and the end is reported
// once, last, at 100.
void expectReportsRunForward(ExportLog& log, bool converts)
{
    std::lock_guard lock(log.mutex);
    const auto& reports = log.reports;
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().first, ZSDK_EXPORT_DOWNLOADING) << "progress is shown while the file comes";
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const auto& r) { return r.first == ZSDK_EXPORT_FINISHED; }),
              1);
    const auto conversions = std::count_if(reports.begin(), reports.end(),
                                           [](const auto& r) { return r.first == ZSDK_EXPORT_CONVERTING; });
    EXPECT_EQ(conversions, converts ? 1 : 0);
    if (converts) {
        EXPECT_EQ(reports[reports.size() - 2], (std::pair<int, int>{ZSDK_EXPORT_CONVERTING, 0}));
    }
}

TEST_P(Conformance, ExportEndsWithTheRecordingAndLeavesOneFile)
{
    const FamilyCase& c = GetParam();
    if (!c.exports)
        GTEST_SKIP() << c.name << " has no export row";
    const int sessionsBefore = device().stateJson()["sessions"].get<int>();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    const std::string folder = freshExportFolder("export", c.name);
    // 01:29:50 to 01:35:00: the recording ends ten seconds in.
    ExportRun run;
    ZSDK_Result result;
    ASSERT_TRUE(startExport(id, device(), run, 5390, 5700, folder, result))
        << result.code << " " << result.vendorCode;
    ExportLog& log = run.log;
    ZSDK_Result& exportResult = run.result;
    EXPECT_TRUE(waitFor([&] { return log.finished.load(); }, 30s))
        << "the export did not end with the recording";
    {
        std::lock_guard lock(log.mutex);
        ASSERT_FALSE(log.reports.empty());
        EXPECT_EQ(log.reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
    }
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    // The ten recorded seconds of the range, counted by their times.
    EXPECT_EQ(picturesOfTheOneFile(folder), recordedPicturesIn(5390, 5700));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
    ExportLog::current() = nullptr;
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(waitFor([&] { return device().activeStreams() == 0; }));
    EXPECT_TRUE(waitFor([&] { return device().stateJson()["sessions"].get<int>() == sessionsBefore; }));
}

TEST_P(Conformance, ExportWritesTheRangeIntoOneFileAndEndsOnce)
{
    const FamilyCase& c = GetParam();
    if (std::find(c.supported.begin(), c.supported.end(), 2) == c.supported.end())
        GTEST_SKIP() << c.name << " serves no archive";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    const std::string folder = freshExportFolder("export", c.name);
    // 01:00:10 to 01:00:16, inside the recording: the file holds the pictures of those six seconds,
    // counted by their times (a range a second off, or a download cut short, fails).
    ExportRun run;
    ZSDK_Result result;
    ASSERT_TRUE(startExport(id, device(), run, 3610, 3616, folder, result))
        << result.code << " " << result.vendorCode;
    ExportLog& log = run.log;
    ZSDK_Result& exportResult = run.result;
    ZSDK_ArchiveExportInfo& request = run.request;
    ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 30s));
    expectReportsRunForward(log, c.exportConverts);
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    const int pictures = picturesOfTheOneFile(folder);
    EXPECT_EQ(pictures, recordedPicturesIn(3610, 3616));
    std::printf("%s: %d pictures exported of 01:00:10 to 01:00:16\n", c.name, pictures);
    EXPECT_TRUE(waitFor([] { return zsdk::exports().size() == 0; })) << "the export ended itself";
    EXPECT_FALSE(ZSDK_archiveVideoStopExport(id, request.exportHandle, &result)) << "an ended export";
    EXPECT_TRUE(waitFor([&] { return device().activeStreams() == 0; })) << "the device's download ended";
    ExportLog::current() = nullptr;
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

// A library that writes the export's file itself takes its path in a record of fixed size, and the
// file is written under a hidden part name some thirty-five bytes longer than the target's. A folder
// where the target's path would fit but the part's does not is refused before any download, with
// its own cause.
TEST_P(Conformance, AFolderTooLongForTheLibrarysPathRecordIsRefusedWithItsCause)
{
    const FamilyCase& c = GetParam();
    if (c.exportPathBytes == 0)
        GTEST_SKIP() << c.name << ": the layer writes the file";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    const std::string folder = freshExportFolder("long", c.name);
    // "/1_yyyyMMddhhmm_hhmm.avi": the longest target path the record holds with its terminating 0.
    const std::size_t folderBytes = c.exportPathBytes - 1 - std::string("/1_202601010100_0100.avi").size();
    std::string deep = folder + "/";
    ASSERT_LT(deep.size(), folderBytes) << "the test's own folder is too long already";
    while (folderBytes - deep.size() > 100)
        deep += std::string(60, 'd') + "/";
    deep += std::string(folderBytes - deep.size(), 'd');
    std::filesystem::create_directories(deep);
    ExportRun run;
    ZSDK_Result result;
    EXPECT_FALSE(startExport(id, device(), run, 3610, 3616, deep, result));
    EXPECT_EQ(result.code, ZSDK_ERR_EXPORT_PATH_TOO_LONG);
    EXPECT_EQ(zsdk::exports().size(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(deep)) << "nothing written";
    EXPECT_EQ(device().activeStreams(), 0) << "no download started";
    {
        std::lock_guard lock(run.log.mutex);
        EXPECT_TRUE(run.log.reports.empty());
    }
    ExportLog::current() = nullptr;
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

// A login without a port goes to the family's port, and (except where the family's library keeps it
// to itself) the login's record then carries that port for the later requests of the login.
TEST_P(Conformance, ALoginWithoutAPortUsesTheFamilysPort)
{
    const FamilyCase& c = GetParam();
    zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson(
        {{"devices", nlohmann::json::array({zsim::testing::smallDevice("own", c.protocol)})}}));
    config.devices[0].port = c.defaultPort;
    zsim::SiteOptions options;
    options.controlPortFromSite = false;
    zsim::Site own(config, options);
    own.start();

    const std::unique_ptr<BaseSdkInterface> backend = BaseSdkInterface::createSdkInterface(c.protocol);
    ASSERT_NE(backend, nullptr);
    ZSDK_LoginInfo login = request();
    login.connectString = config.devices[0].address;
    const auto info = std::make_shared<ZSDK_LoginInfoInternal>(login);
    ASSERT_EQ(info->port, 0);
    ZSDK_Result result;
    ASSERT_TRUE(backend->login(info, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(info->port, c.writesPortBack ? c.defaultPort : 0);
    EXPECT_TRUE(backend->logout(&result));
    own.stop();
}

TEST_P(Conformance, ARefusedRestartGivesCode55)
{
    const FamilyCase& c = GetParam();
    if (std::find(c.supported.begin(), c.supported.end(), ZSDK_FEATURE_RESTART) == c.supported.end())
        GTEST_SKIP() << c.name << " offers no restart";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    device().faults().setOperation("control", {0, 4712, 1});
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_rebootDevice(id, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    EXPECT_EQ(result.vendorCode, c.rebootNumbered ? 4712 : 0);
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

// An export stopped by hand while it downloads ends there: the stop answers true once its last report
// has run, no "finished" follows, no file (nor part of one) stays, and the device's stream ends.
TEST_P(Conformance, AnExportStoppedByHandLeavesNothing)
{
    const FamilyCase& c = GetParam();
    if (std::find(c.supported.begin(), c.supported.end(), 2) == c.supported.end())
        GTEST_SKIP() << c.name << " serves no archive";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    const std::string folder = freshExportFolder("stop", c.name);
    ExportRun run;
    ZSDK_Result result;
    ASSERT_TRUE(startExport(id, device(), run, 3600, 5400, folder, result))
        << result.code << " " << result.vendorCode;
    ExportLog& log = run.log;
    ZSDK_ArchiveExportInfo& request = run.request;
    ASSERT_TRUE(waitFor([&] { return device().activeStreams() > 0; })) << "the download runs";
    EXPECT_TRUE(ZSDK_archiveVideoStopExport(id, request.exportHandle, &result)) << result.code;
    std::size_t reports = 0;
    {
        std::lock_guard lock(log.mutex);
        reports = log.reports.size();
    }
    EXPECT_TRUE(waitFor([&] { return device().activeStreams() == 0; })) << "the device's stream ended";
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.reports.size(), reports) << "a report after the stop returned";
    }
    EXPECT_FALSE(log.finished.load()) << "a stopped export is not finished";
    EXPECT_EQ(zsdk::exports().size(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a stopped export leaves no file";
    EXPECT_FALSE(ZSDK_archiveVideoStopExport(id, request.exportHandle, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_HANDLE);
    ExportLog::current() = nullptr;
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

// A download the device breaks off is a failure, reported once, with the library's number where
// it has one; no file nor part of one is left, and the login's next export runs.
TEST_P(Conformance, ADownloadTheDeviceBreaksOffIsAFailureAndLeavesNothing)
{
    const FamilyCase& c = GetParam();
    if (std::find(c.supported.begin(), c.supported.end(), 2) == c.supported.end())
        GTEST_SKIP() << c.name << " serves no archive";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    const std::string folder = freshExportFolder("broken", c.name);
    zsim::FaultStage stage;
    stage.afterFrames = 20;
    device().faults().setOperation("archive.download", zsim::OperationFault{0, 66, 1}, stage);
    ExportRun run;
    ZSDK_Result result;
    ASSERT_TRUE(startExport(id, device(), run, 3610, 3618, folder, result))
        << result.code << " " << result.vendorCode;
    ExportLog& log = run.log;
    ZSDK_Result& exportResult = run.result;
    ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 30s));
    ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; })) << "the export ended itself";
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 0}));
        EXPECT_EQ(std::count_if(log.reports.begin(), log.reports.end(),
                                [](const auto& r) { return r.first == ZSDK_EXPORT_FINISHED; }),
                  1);
    }
    EXPECT_EQ(exportResult.code, ZSDK_ERR_EXPORT);
    EXPECT_EQ(exportResult.vendorCode, c.brokenOffVendor);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "an incomplete file is not left behind";
    EXPECT_EQ(testsupport::exportTemporaryFileCount(folder), 0u);

    // The login's next export runs to its end.
    ASSERT_TRUE(waitFor([&] { return device().activeStreams() == 0; })) << "the broken download ended";
    ExportLog again;
    ExportLog::current() = &again;
    ZSDK_Result nextResult;
    ZSDK_ArchiveExportInfo next;
    next.begin = yesterdayAt(device(), 3610);
    next.end = yesterdayAt(device(), 3612);
    next.result = &nextResult;
    next.progressCallback = &ExportLog::callback;
    next.targetFolder = folder;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &next, &result)) << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return again.finished.load(); }, 30s));
    EXPECT_EQ(nextResult.code, ZSDK_OK);
    EXPECT_EQ(picturesOfTheOneFile(folder), recordedPicturesIn(3610, 3612));
    EXPECT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
    ExportLog::current() = nullptr;
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

// Each of the layer's twelve PTZ commands reaches the device as the family's library numbers it,
// with the speed on the library's scale and the stop flag; a channel without PTZ is refused with
// code 40, commands outside the twelve as a bad argument, and nothing refused moves the device.
TEST_P(Conformance, PtzCommandsReachTheDeviceWithTheFamilysNumbers)
{
    const FamilyCase& c = GetParam();
    if (c.ptzCommands.empty())
        GTEST_SKIP() << c.name << " has no PTZ";
    ASSERT_EQ(c.ptzCommands.size(), 12u);
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    for (int32_t command = 0; command < 12; ++command) {
        SCOPED_TRACE(command);
        ZSDK_PTZControlInfo control;
        control.channel = 0;
        control.command = command;
        control.speed = static_cast<uint8_t>(1 + command % 8);
        control.stop = static_cast<uint8_t>(command % 2);
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_PTZControl(id, &control, &result));
        EXPECT_EQ(result.code, ZSDK_OK);
        const std::vector<zsim::PtzCommand> log = device().ptzLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().command, c.ptzCommands[static_cast<std::size_t>(command)]);
        EXPECT_EQ(log.back().channel, 0);
        EXPECT_EQ(log.back().speed, c.ptzHalvesSpeed ? std::max(1, control.speed / 2) : control.speed);
        EXPECT_EQ(log.back().stop, control.stop != 0);
    }
    const std::size_t logged = device().ptzLog().size();
    ZSDK_PTZControlInfo control;
    control.channel = 1; // the recorder's second channel has no PTZ
    control.command = 0;
    control.speed = 4;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_PTZControl(id, &control, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PTZ);
    if (c.ptzRefusalVendor != 0)
        EXPECT_EQ(result.vendorCode, c.ptzRefusalVendor);
    else
        EXPECT_NE(result.vendorCode, 0);
    for (const int32_t command : {12, -1}) {
        control.channel = 0;
        control.command = command;
        EXPECT_FALSE(ZSDK_PTZControl(id, &control, &result));
        EXPECT_EQ(result.code, ZSDK_ERR_BAD_ARGUMENT);
    }
    EXPECT_EQ(device().ptzLog().size(), logged) << "refused commands reach no device";
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

// A settings write reaches the device itself, and a read gives back what the device holds.
TEST_P(Conformance, ChannelNamesRoundTripThroughTheDevice)
{
    const FamilyCase& c = GetParam();
    if (!c.channelNames)
        GTEST_SKIP() << c.name << " has no channel names";
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    ZSDK_Result result;
    std::vector<std::string> names;
    ASSERT_TRUE(ZSDK_getChannelsInfo(id, &names, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(names.size(), 2u);
    const std::vector<std::string> before = names;
    names = {"Gate " + std::string(c.name), "Yard"};
    ASSERT_TRUE(ZSDK_setChannelsInfo(id, &names, &result)) << result.code << " " << result.vendorCode;
    const nlohmann::json channels = device().stateJson()["sections"]["channels"];
    ASSERT_GE(channels.size(), 2u) << channels;
    EXPECT_EQ(channels[0]["name"], names[0]);
    EXPECT_EQ(channels[1]["name"], "Yard");
    std::vector<std::string> back;
    ASSERT_TRUE(ZSDK_getChannelsInfo(id, &back, &result));
    EXPECT_EQ(back, names);
    EXPECT_TRUE(ZSDK_setChannelsInfo(id, &before, &result));
    EXPECT_TRUE(ZSDK_logout(id, &result));
}

TEST_P(Conformance, LogoutFreesEverything)
{
    const int sessionsBefore = device().stateJson()["sessions"].get<int>();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    PacketLog first, second;
    const int32_t a = play(id, first, 0);
    const int32_t b = play(id, second, 1);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_TRUE(waitFor([&] { return first.count.load() >= 3 && second.count.load() >= 3; }));
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_logout(id, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    const int afterA = first.count, afterB = second.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(first.count.load(), afterA);
    EXPECT_EQ(second.count.load(), afterB);
    EXPECT_EQ(LiveStreams::openCount(), 0u);
    EXPECT_TRUE(waitFor([&] { return device().activeStreams() == 0; }));
    EXPECT_TRUE(waitFor([&] { return device().stateJson()["sessions"].get<int>() == sessionsBefore; }));
    EXPECT_FALSE(ZSDK_liveVideoStop(id, a, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN);
}

INSTANTIATE_TEST_SUITE_P(
    Families, Conformance,
    ::testing::Values(
        // Protocol 1, libNetSDK.
        FamilyCase{"NetSDK",
                   1,
                   {{-11307, ZSDK_ERR_LOGIN_FAILED_2},
                    {-10005, ZSDK_ERR_LOGIN_FAILED_3},
                    {-11350, ZSDK_ERR_BAD_CREDENTIALS},
                    {-12000, ZSDK_ERR_LOGIN_FAILED}},
                   -11301,
                   -11500,
                   {ZSDK_FEATURE_LIVE_VIDEO, 2, ZSDK_FEATURE_NETWORK, ZSDK_FEATURE_FIRMWARE_UPGRADE,
                    ZSDK_FEATURE_CHANGE_PASSWORD, ZSDK_FEATURE_RESTART, ZSDK_FEATURE_FACTORY_RESET,
                    ZSDK_FEATURE_TIME, ZSDK_FEATURE_RECORD_SETTINGS, ZSDK_FEATURE_OPERATING_MODE,
                    ZSDK_FEATURE_MOTION_ALARMS},
                   false,
                   true,
                   LogoutRefusal::Reported,
                   34567,
                   true,
                   true,
                   true,
                   0,
                   {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 11, 10},
                   false,
                   -11500,
                   89},
        // Protocol 4, libVideoNetAPI: no last error, so failures carry vendor 0.
        FamilyCase{"VideoNetAPI",
                   4,
                   {{-11203, ZSDK_ERR_LOGIN_FAILED_2},
                    {-11307, ZSDK_ERR_LOGIN_FAILED_2},
                    {-11306, ZSDK_ERR_LOGIN_FAILED},
                    {-11302, ZSDK_ERR_BAD_CREDENTIALS},
                    {-10005, ZSDK_ERR_LOGIN_FAILED_3},
                    {-12000, ZSDK_ERR_LOGIN_FAILED}},
                   -11301,
                   0,
                   {ZSDK_FEATURE_LIVE_VIDEO, ZSDK_FEATURE_NETWORK, ZSDK_FEATURE_RESTART,
                    ZSDK_FEATURE_FACTORY_RESET, ZSDK_FEATURE_PERSON_DATABASE, 10, 11},
                   false,
                   false,
                   LogoutRefusal::ReportedWithoutNumber,
                   36123,
                   true,
                   false},
        // Protocol 7, libRSNet: the login's vendor error is the connection status.
        FamilyCase{"RSNet",
                   7,
                   {{105, ZSDK_ERR_LOGIN_FAILED_2},
                    {2, ZSDK_ERR_LOGIN_FAILED_2},
                    {4, ZSDK_ERR_LOGIN_FAILED_2},
                    {103, ZSDK_ERR_BAD_CREDENTIALS},
                    {104, ZSDK_ERR_BAD_CREDENTIALS},
                    {106, ZSDK_ERR_BAD_CREDENTIALS}},
                   102,
                   8,
                   {ZSDK_FEATURE_LIVE_VIDEO, 2, ZSDK_FEATURE_NETWORK, ZSDK_FEATURE_FIRMWARE_UPGRADE,
                    ZSDK_FEATURE_CHANGE_PASSWORD, ZSDK_FEATURE_RESTART, ZSDK_FEATURE_FACTORY_RESET,
                    ZSDK_FEATURE_TIME, ZSDK_FEATURE_RECORD_SETTINGS, ZSDK_FEATURE_MOTION_ALARMS},
                   false,
                   true,
                   LogoutRefusal::NotReported,
                   9988,
                   true,
                   true,
                   false,
                   66,
                   {},
                   false,
                   0,
                   90,
                   256},
        // Protocol 6, libzlnetsdk.
        FamilyCase{"zlnetsdk",
                   6,
                   {{100, ZSDK_ERR_BAD_CREDENTIALS},
                    {101, ZSDK_ERR_BAD_CREDENTIALS},
                    {102, ZSDK_ERR_LOGIN_FAILED_3},
                    {107, ZSDK_ERR_LOGIN_FAILED_2},
                    {108, ZSDK_ERR_LOGIN_FAILED_2},
                    {103, ZSDK_ERR_LOGIN_FAILED}},
                   100,
                   static_cast<int32_t>(0x80000009u),
                   {ZSDK_FEATURE_LIVE_VIDEO, 2, ZSDK_FEATURE_NETWORK, ZSDK_FEATURE_FIRMWARE_UPGRADE,
                    ZSDK_FEATURE_CHANGE_PASSWORD, ZSDK_FEATURE_RESTART, ZSDK_FEATURE_FACTORY_RESET,
                    ZSDK_FEATURE_RECORD_SETTINGS, ZSDK_FEATURE_MOTION_ALARMS},
                   false,
                   true,
                   LogoutRefusal::Reported,
                   8000,
                   true,
                   true,
                   false,
                   66,
                   {0, 1, 2, 3, 32, 34, 33, 35, 4, 5, 6, 7},
                   false,
                   static_cast<int32_t>(0x80000009u),
                   90,
                   260},
        // Protocol 3, libP2PSDKClient: each call answers its own error value;
        // only wrong credentials end detection.
        FamilyCase{"P2P",
                   3,
                   {{3, ZSDK_ERR_LOGIN_FAILED_2},
                    {4, ZSDK_ERR_LOGIN_FAILED_2},
                    {6, ZSDK_ERR_BAD_CREDENTIALS},
                    {7, ZSDK_ERR_BAD_CREDENTIALS},
                    {8, ZSDK_ERR_LOGIN_FAILED_2},
                    {1, ZSDK_ERR_LOGIN_FAILED},
                    {12000, ZSDK_ERR_LOGIN_FAILED}},
                   6,
                   9,
                   {ZSDK_FEATURE_LIVE_VIDEO, 2},
                   true,
                   false,
                   LogoutRefusal::NotReported,
                   10000,
                   false,
                   true,
                   true,
                   66,
                   {},
                   false,
                   0,
                   90},
        // Protocol 9, libIPCSDK_Net.
        FamilyCase{"IPCSDK_Net",
                   9,
                   {{5, ZSDK_ERR_BAD_CREDENTIALS},
                    {6, ZSDK_ERR_BAD_CREDENTIALS},
                    {9, ZSDK_ERR_LOGIN_FAILED},
                    {12, ZSDK_ERR_LOGIN_FAILED_2},
                    {13, ZSDK_ERR_LOGIN_FAILED_2},
                    {7, ZSDK_ERR_LOGIN_FAILED}},
                   5,
                   20,
                   {ZSDK_FEATURE_LIVE_VIDEO, 2},
                   true,
                   false,
                   LogoutRefusal::Reported,
                   91,
                   true,
                   true,
                   true,
                   66,
                   {6, 7, 8, 9, 10, 12, 11, 13, 0, 1, 2, 3},
                   true,
                   0,
                   90}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

} // namespace
