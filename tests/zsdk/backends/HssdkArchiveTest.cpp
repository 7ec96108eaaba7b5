// The protocol-9 backend's archive through its stand-in against an in-process camera with recordings:
// the day's search (file kinds, an empty day, a failed search), playback of a span (its own frame
// descriptions, each play stopped by its own identifier), and an export's start the device answers
// late or refuses (what every family's export writes is in the conformance table).
#include "ArchivePause.h"
#include "Decode.h"
#include "ExportCheck.h"
#include "IPCSDK_Net.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "core/Utils.h"
#include "hssdk/HssdkInterface.h"
#include "playback/PlayRegistries.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <tuple>

namespace {

using namespace backendtest;

// Fixture for the protocol-9 archive tests. The simulated camera lives as long as the suite, while
// every test initialises the library, logs in through the exported functions, and logs out again.
// The tests inject failures through the device's faults and look at three places for the outcome:
// the ZSDK_Result, the packets or reports a log collected, and the layer's registries of running
// plays and exports. The suites derived from it inherit the static site, and each suite run builds
// it anew and drops it at its end.
class HssdkArchive : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using nlohmann::json;
        auto camera = zsim::testing::smallDevice("cam", 9, "camera", 1);
        const json everyDay = json::array({0, 1, 2, 3, 4, 5, 6});
        // The regular plan covers the whole day and the two others lie on top of it, so the search
        // has to cut the regular span around them. 08:00 to 09:30 is minutes 480 to 570, and 12:00
        // to 12:10 is 720 to 730. With two days of retention, yesterday has recordings and five
        // days back has none, which the tests for empty spans rely on.
        camera["archive"] = {{"plan", json::array({{{"channels", {0}},
                                                    {"days", everyDay},
                                                    {"begin", "00:00"},
                                                    {"end", "24:00"},
                                                    {"kind", "regular"}},
                                                   {{"channels", {0}},
                                                    {"days", everyDay},
                                                    {"begin", "08:00"},
                                                    {"end", "09:30"},
                                                    {"kind", "motion"}},
                                                   {{"channels", {0}},
                                                    {"days", everyDay},
                                                    {"begin", "12:00"},
                                                    {"end", "12:10"},
                                                    {"kind", "alarm"}}})},
                             {"retentionDays", 2}};
        site = std::make_unique<zsim::testing::RunningSite>(json{{"devices", json::array({camera})}});
    }
    static void TearDownTestSuite() { site.reset(); }
    void SetUp() override
    {
        // The device is shared by the suite's tests, so a fault that an earlier test set but did
        // not use up must go before the login here talks to the device.
        device().faults().clear();
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, then with login
        // still null.
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_LoginInfo info;
        info.connectString = site->host("cam") + ":" + std::to_string(site->port("cam"));
        info.user = "admin";
        info.password = "secret";
        info.protocol = 9;
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_login(&info, &result)) << result.code << " " << result.vendorCode;
        login = info.loginId;
    }
    void TearDown() override
    {
        // The logout comes before the cleanup because the login belongs to the initialised
        // library.
        ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }

    static zsim::Device& device() { return site->device("cam"); }
    // A time of the device's day `daysBack` days ago (its clock is UTC).
    static ZSDK_DateTime dayAt(int daysBack, int hour, int minute, int second = 0)
    {
        // Dividing the device's seconds by 86400 as integers drops the time of day and leaves the
        // day number. For a device time of 1710074096 that is day 19792; one day back at 10:00
        // gives 19791 * 86400 + 36000 = 1709978400. Taking the device's clock instead of the test
        // machine's keeps the asked day in step with the recordings.
        const int64_t seconds = (device().deviceTimeUs() / 1000000 / 86400 - daysBack) * 86400 + hour * 3600 +
                                minute * 60 + second;
        return zsdk::timeToNetTime(seconds);
    }
    // Starts a play of [begin, end] whose packets go to the log. The log is handed over as a bare
    // pointer, so it has to outlive the play: callers declare it first and stop the play before it
    // goes out of scope.
    int32_t startPlay(PacketLog& log, const ZSDK_DateTime& begin, const ZSDK_DateTime& end,
                      ZSDK_Result* result)
    {
        ZSDK_ArchivePlayInfo request;
        request.packetCallback = &PacketLog::callback;
        request.userData = &log;
        request.begin = begin;
        request.end = end;
        // A failed start is turned into 0, so callers test one value and read the reason from the
        // result.
        return ZSDK_archiveVideoPlay(login, &request, result) ? request.playHandle : 0;
    }

    static std::unique_ptr<zsim::testing::RunningSite> site;
    // Set only after a successful login.
    ZSDK_LoginId login = nullptr;
};

std::unique_ptr<zsim::testing::RunningSite> HssdkArchive::site;

// One searched day and the intervals expected for it, with minutes counted from midnight.
struct SearchCase
{
    const char* name;
    int daysBack;
    std::vector<std::tuple<int, int, int>> intervals; // begin minute, end minute, record type
};

// The parameter comes in through WithParamInterface because the base fixture already derives from
// ::testing::Test; TestWithParam would bring in a second one.
class HssdkArchiveSearch : public HssdkArchive, public ::testing::WithParamInterface<SearchCase>
{};

// Searches a whole day and compares the intervals including their order. The asked end is
// 23:59:59, yet the last interval is expected to reach minute 1440, the end of the day.
TEST_P(HssdkArchiveSearch, ListsTheDaysFilesInTimeOrder)
{
    const SearchCase& c = GetParam();
    ZSDK_ArchiveSearchInfo info;
    info.begin = dayAt(c.daysBack, 0, 0);
    info.end = dayAt(c.daysBack, 23, 59, 59);
    // A stale entry makes the day without recordings a real check: a search that only appended
    // would leave {1, 2, 3} behind and fail the comparison with the empty list.
    info.intervals.push_back({1, 2, 3}); // emptied first
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveSearch(login, &info, &result)) << result.code << " " << result.vendorCode;
    // Copied into tuples because these compare as whole lists.
    std::vector<std::tuple<int, int, int>> intervals;
    for (const auto& i : info.intervals)
        intervals.emplace_back(i.beginMinute, i.endMinute, i.recordType);
    EXPECT_EQ(intervals, c.intervals);
}

// Regular recording is type 2, motion 4, alarm 3; a day before the retention has nothing, which is an
// empty answer rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Days, HssdkArchiveSearch,
    ::testing::Values(SearchCase{"Yesterday",
                                 1,
                                 {{0, 480, 2}, {480, 570, 4}, {570, 720, 2}, {720, 730, 3}, {730, 1440, 2}}},
                      SearchCase{"BeforeTheRetention", 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that refuses the file search: the search, and a playback that searches for its file first.
struct RefusedSearchCase
{
    const char* name;
    // Chooses the path: true starts a playback, which fails in its own file search, false calls
    // the search directly.
    bool playback;
};

class HssdkRefusedSearch : public HssdkArchive, public ::testing::WithParamInterface<RefusedSearchCase>
{};

// Both paths must end in the same error, and a refused playback must leave nothing behind in the
// registry of plays.
TEST_P(HssdkRefusedSearch, GivesCode33WithTheDevicesNumber)
{
    // 77 is the number the device refuses with. It has to come out unchanged as the vendor code.
    device().faults().setOperation("archive.search", zsim::OperationFault{0, 77, 1});
    ZSDK_Result result;
    if (GetParam().playback) {
        PacketLog log;
        EXPECT_EQ(startPlay(log, dayAt(1, 10, 0), dayAt(1, 10, 1), &result), 0);
        EXPECT_EQ(zsdk::archivePlays().size(), 0u);
    } else {
        ZSDK_ArchiveSearchInfo info;
        info.begin = dayAt(1, 0, 0);
        info.end = dayAt(1, 23, 59, 59);
        EXPECT_FALSE(ZSDK_archiveSearch(login, &info, &result));
        EXPECT_TRUE(info.intervals.empty());
    }
    // The playback reports the search's code here, not ZSDK_ERR_ARCHIVE_PLAY. That one is given
    // when the search worked but found no file, as for a span before the retention.
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_SEARCH);
    EXPECT_EQ(result.vendorCode, 77);
}

INSTANTIATE_TEST_SUITE_P(Hssdk, HssdkRefusedSearch,
                         ::testing::Values(RefusedSearchCase{"Search", false},
                                           RefusedSearchCase{"Playback", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plays up to thirty seconds, stops, and then checks the collected packets: each lies within the
// asked span, pictures decode, and audio is not labelled with a video codec.
TEST_F(HssdkArchive, PlaybackFramesCarryTheirOwnDescriptionAndTime)
{
    PacketLog log;
    ZSDK_Result result;
    const ZSDK_DateTime begin = dayAt(1, 10, 0);
    const int32_t handle = startPlay(log, begin, dayAt(1, 10, 0, 30), &result);
    ASSERT_NE(handle, 0) << result.code << " " << result.vendorCode;
    // 25 pictures are enough to see the clock move without waiting for the whole span.
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 25; }, 20s));
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, handle, &result));
    const auto packets = log.snapshot();
    // An audio frame may arrive before the first picture, so the first one that is not audio is
    // looked up.
    const auto first =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(first, packets.end());
    EXPECT_EQ(first->fields.frameKind, 1) << "from a key frame";
    // One decoder takes the pictures in the order of delivery. Since later pictures build on
    // earlier ones, a missing or damaged frame would show as a decoding error.
    zsim::testing::FrameDecoder decoder(zwire::Codec::H264);
    int errors = 0;
    uint64_t lastStamp = 0;
    const int64_t from = zsdk::netTimeToTime(begin);
    for (const auto& packet : packets) {
        const int64_t at = zsdk::netTimeToTime(packet.fields.dateTime);
        EXPECT_GE(at, from);
        // Both ends are allowed, because the date-time is compared in whole seconds.
        EXPECT_LE(at, from + 30);
        if (packet.fields.audio) {
            EXPECT_EQ(packet.fields.codec, 0) << "an audio frame is not described as video";
            continue;
        }
        EXPECT_EQ(packet.fields.codec, 27);
        EXPECT_EQ(packet.fields.width, 160);
        EXPECT_GE(packet.fields.playTimestamp, lastStamp) << "the play's clock runs on";
        lastStamp = packet.fields.playTimestamp;
        if (!decoder.decode(packet.bytes.data(), packet.bytes.size()))
            ++errors;
    }
    // The comparison in the loop accepts equal stamps, so stamps that all stayed at zero would
    // pass it; this line rules that out.
    EXPECT_GT(lastStamp, 0u);
    EXPECT_EQ(errors, 0);
    // Read after the stop has returned, so a packet that still arrives raises the count above it.
    const int delivered = log.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.count.load(), delivered) << "nothing after the stop";
}

// Runs two plays on one login, stops the older by its handle and expects the newer to continue.
// Then it asks for a span without recordings, which must fail without leaving a play registered.
TEST_F(HssdkArchive, AStopEndsOnlyThePlayItNamesAndAnEmptySpanDoesNotStart)
{
    PacketLog older, newer;
    ZSDK_Result result;
    const int32_t a = startPlay(older, dayAt(1, 10, 0), dayAt(1, 10, 1), &result);
    const int32_t b = startPlay(newer, dayAt(1, 11, 0), dayAt(1, 11, 1), &result);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_TRUE(waitFor([&] { return older.videoCount.load() >= 3 && newer.videoCount.load() >= 3; }, 20s));
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, a, &result));
    const int stopped = older.count;
    // The baseline is taken after the stop, so the ten further pictures must have been delivered
    // while the older play was already gone.
    const int running = newer.videoCount;
    ASSERT_TRUE(waitFor([&] { return newer.videoCount.load() >= running + 10; }, 20s))
        << "the newer play runs on";
    // Checked only after the newer play's ten pictures: that time is the window in which a stray
    // packet of the older play would have shown up.
    EXPECT_EQ(older.count.load(), stopped);
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, b, &result));

    // Five days back lies before the retention: nothing to play.
    PacketLog none;
    EXPECT_EQ(startPlay(none, dayAt(5, 10, 0), dayAt(5, 10, 1), &result), 0);
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_PLAY);
    EXPECT_EQ(result.vendorCode, IPCNET_ERR_NO_FILE);
    // Covers both stopped plays and the one that did not start.
    EXPECT_EQ(zsdk::archivePlays().size(), 0u);
}

// Walks one play through pause, resume and a faster step. The pause works inside the layer
// although its call returns false.
TEST_F(HssdkArchive, PauseHoldsThePlayAndSpeedStepsRetimeIt)
{
    PacketLog log;
    ZSDK_Result result;
    const int32_t handle = startPlay(log, dayAt(1, 14, 0), dayAt(1, 14, 2), &result);
    ASSERT_NE(handle, 0) << result.code;
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 10; }, 20s));
    // Sends one command to the play. Every call shares the outer result, so its code has to be
    // read before the next call.
    auto control = [&](int32_t command) {
        ZSDK_ArchivePlayControl request;
        request.command = command;
        return ZSDK_archiveVideoPlayControl(login, handle, &request, &result);
    };
    // The library cannot pause: the layer holds the released pictures while the device sends on.
    EXPECT_FALSE(control(ZSDK_PLAY_PAUSE));
    // A caller cannot take this false to mean that the play runs on: the pictures are held all the
    // same, as the next check shows.
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_SUPPORTED);
    // A release that was running when the pause came may still hand over what it took; then nothing,
    // over a span that would release fifteen pictures.
    backendtest::expectHeldWhilePaused(handle, log, 600ms);
    // Counted after the hold and not at the pause, since a release already under way may have
    // added pictures in between.
    const int held = log.videoCount;
    EXPECT_TRUE(control(ZSDK_PLAY_RESUME)) << result.code;
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= held + 5; }, 10s)) << "released again";
    EXPECT_TRUE(control(ZSDK_PLAY_FASTER));
    // Twenty packets are let through after the speed step, so that pictures still described with
    // the old rate have passed before the newest one is examined.
    const int before = log.count;
    ASSERT_TRUE(waitFor([&] { return log.count.load() >= before + 20; }, 10s));
    const auto packets = log.snapshot();
    // Searches from the back, because only the newest picture is sure to show the changed rate,
    // and audio frames are passed over.
    const auto last =
        std::find_if(packets.rbegin(), packets.rend(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(last, packets.rend());
    EXPECT_GT(last->fields.frameRate, 25) << "one step faster";
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, handle, &result));
}

// Adds a target folder and a progress log to the logged-in fixture. The request, its result and
// the log are members because the export goes on using the result and the log after the start has
// returned.
class HssdkExport : public HssdkArchive
{
protected:
    void SetUp() override
    {
        HssdkArchive::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        // Whatever a former run with the same id left is removed first, so that files() sees only
        // this test's output.
        folder = ::testing::TempDir() + "hssdk-export-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The progress callback is given no user data, so it finds the log through this static
        // pointer, which must be set before an export starts.
        ExportLog::current() = &log;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ExportLog::current() = nullptr;
        HssdkArchive::TearDown();
    }
    // Starts an export of eight seconds from 10:00:00 of the given day. It blocks until the device
    // has answered the download's start, which is why one test calls it on a thread of its own.
    bool start(int daysBack, ZSDK_Result* result)
    {
        request.channel = 0;
        request.begin = dayAt(daysBack, 10, 0);
        request.end = dayAt(daysBack, 10, 0, 8);
        request.result = &exportResult;
        request.progressCallback = &ExportLog::callback;
        request.targetFolder = folder;
        return ZSDK_archiveVideoStartExport(login, &request, result);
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
    ZSDK_ArchiveExportInfo request;
};

// Checks that the layer's frame callback does not wait for a download start that is still open.
// The start runs on a second thread while this one plays the library's part and hands over a
// frame.
TEST_F(HssdkExport, ADownloadStartWaitingForTheDeviceHoldsUpNoArchiveFrame)
{
    // The device answers the download's start late; meanwhile the library delivers a frame of
    // another playback (of this or any other device), which must not wait for that answer.
    device().faults().setOperation("archive.download", zsim::OperationFault{1500, std::nullopt, 1});
    std::atomic<bool> startReturned{false};
    std::thread starter([&] {
        ZSDK_Result result;
        start(1, &result);
        startReturned = true;
    });
    // The fault disappears from the device's list once the download request has met it. From then
    // on the start is waiting for the answer delayed by 1500 ms.
    ASSERT_TRUE(waitFor([] {
        return !device().faults().toJson()["operations"].contains("archive.download");
    })) << "the start reached the device";
    const uint8_t frame[] = {1, 2, 3, 4};
    // A handle that no play of this test uses; the frame stands for one of some other playback.
    constexpr uintptr_t kOtherPlay = 0x7ffe0002;
    HssdkInterface::archiveVideoCallback(0x7ffe0003, frame, sizeof frame, kOtherPlay);
    // If the callback had waited for the start, it would have come back only after the delayed
    // answer, and the flag could already be true.
    EXPECT_FALSE(startReturned.load()) << "the frame waited for the start";
    // Joined before the locals the thread refers to go out of scope.
    starter.join();
    EXPECT_TRUE(waitFor([&] { return log.finished.load(); }, 20s)) << "the delayed download still ran";
}

// The device has no file five days back, so the start itself fails: no file appears in the folder
// and no export stays registered.
TEST_F(HssdkExport, ASpanWithoutRecordingsDoesNotStart)
{
    ZSDK_Result result;
    EXPECT_FALSE(start(5, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_EXPORT);
    EXPECT_EQ(result.vendorCode, IPCNET_ERR_NO_FILE);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(zsdk::exports().size(), 0u);
}

} // namespace
