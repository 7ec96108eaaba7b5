// The protocol-3 archive: search pages into intervals, the connection pool, and the backend through
// the exported functions and libP2PSDKClient against an in-process recorder with recordings: search,
// playback with pause and resume, extra connections for plays at once (closed with the login), the
// export's progress, a stopped export and a logout during an export's end (what every family's export
// writes is in the conformance table).
#include "kp2p/Kp2pArchive.h"

#include "ArchivePause.h"
#include "DateTime.h"
#include "Families.h"
#include "LayerTempFiles.h"
#include "LivePacketLog.h"
#include "P2PSDKClient.h"
#include "SiteFixture.h"
#include "ThreadState.h"
#include "core/Utils.h"
#include "kp2p/Kp2pPool.h"
#include "playback/PlayRegistries.h"
#include "zsdk/zsdk.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using namespace backendtest;
using nlohmann::json;
namespace kp2p = zsdk::backends::kp2p;
using Intervals = std::vector<std::tuple<int, int, int>>;

// Seconds in a day.
constexpr int64_t kDay = 86400;
// 2024-03-10 00:00:00, the searched day of the page cases.
constexpr int64_t kMarch10 = 1710028800;

// Makes a file entry from times in seconds. They are narrowed to the entry's unsigned 32-bit
// fields, which hold the 2024 values used here.
Kp2pFileEntry entry(uint32_t type, int64_t begin, int64_t end)
{
    Kp2pFileEntry e{};
    e.fileType = type;
    e.begin = static_cast<uint32_t>(begin);
    e.end = static_cast<uint32_t>(end);
    return e;
}

// The pages of one search and the intervals they should add up to, as begin minute, end minute and
// record type.
struct PageCase
{
    const char* name;
    std::vector<Kp2pFilePage> pages; // as the library hands them, newest first
    Intervals intervals;
};

// Fills a page with the entries. The count starts at 0 and serves as the next index while they are
// added, so the list must fit the page's array. The default of -2 keeps the real number; any other
// value replaces it while the entries stay in place, which gives pages whose count says there is
// nothing to read.
Kp2pFilePage page(std::initializer_list<Kp2pFileEntry> entries, int32_t count = -2)
{
    Kp2pFilePage p{};
    for (const Kp2pFileEntry& e : entries)
        p.entries[p.count++] = e;
    if (count != -2)
        p.count = count;
    return p;
}

class Kp2pSearchPages : public ::testing::TestWithParam<PageCase>
{};

// Feeds the pages one after the other into the same list, as a search does. Later pages hold older
// files, so each call has to sort its entries in among those already there. The 10 is the searched
// day of the month.
TEST_P(Kp2pSearchPages, PutEntriesIntoTheDayInTimeOrder)
{
    std::list<ZSDK_ArchiveInterval> list;
    for (const Kp2pFilePage& p : GetParam().pages)
        kp2p::addSearchPage(p, 10, list);
    Intervals got;
    for (const auto& i : list)
        got.emplace_back(i.beginMinute, i.endMinute, i.recordType);
    EXPECT_EQ(got, GetParam().intervals);
}

// Minutes are seconds of the day divided by 60, so 600 to 1200 becomes 10 to 20. Regular files
// give type 2, events 4 and the unlisted type 7 gives 1. Files of one type that touch, 600 to 1200
// and 1200 to 1800, become one interval 10 to 30. A file from ten minutes before midnight to ten
// minutes after is cut at 1440 or at 0, depending on which side is searched. A count of -1 or 0
// adds nothing, whatever the entries hold.
INSTANTIATE_TEST_SUITE_P(
    Pages, Kp2pSearchPages,
    ::testing::Values(PageCase{"TypesOfFiles",
                               {page({entry(7, kMarch10 + 7200, kMarch10 + 7800),
                                      entry(KP2P_FILE_EVENT, kMarch10 + 3600, kMarch10 + 4200),
                                      entry(KP2P_FILE_REGULAR, kMarch10 + 600, kMarch10 + 1200)})},
                               {{10, 20, 2}, {60, 70, 4}, {120, 130, 1}}},
                      PageCase{"AcrossPages",
                               {page({entry(KP2P_FILE_REGULAR, kMarch10 + 7200, kMarch10 + 7800)}),
                                page({entry(KP2P_FILE_REGULAR, kMarch10 + 600, kMarch10 + 1200)})},
                               {{10, 20, 2}, {120, 130, 2}}},
                      PageCase{"AdjoiningFilesMerge",
                               {page({entry(KP2P_FILE_REGULAR, kMarch10 + 1200, kMarch10 + 1800),
                                      entry(KP2P_FILE_REGULAR, kMarch10 + 600, kMarch10 + 1200)})},
                               {{10, 30, 2}}},
                      PageCase{"ClippedToTheDay",
                               {page({entry(KP2P_FILE_REGULAR, kMarch10 + kDay - 600, kMarch10 + kDay + 600),
                                      entry(KP2P_FILE_REGULAR, kMarch10 - 600, kMarch10 + 600)})},
                               {{0, 10, 2}, {1430, 1440, 2}}},
                      PageCase{"PagesWithoutEntries",
                               {page({entry(KP2P_FILE_REGULAR, kMarch10 + 600, kMarch10 + 1200)}, -1),
                                page({entry(KP2P_FILE_REGULAR, kMarch10 + 600, kMarch10 + 1200)}, 0)},
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The share of the range that has been passed: (150 - 100) of 100 seconds is 50 percent. Times
// before the begin give 0, times past the end stay at 99 because 100 is reported only with the
// finished stage, and a range that ends before it begins gives 0 rather than a negative share.
TEST(Kp2pExportProgress, RisesWithTheDataAndStopsShortOfTheEnd)
{
    struct Case
    {
        int64_t at, begin, end;
        int percent;
    };
    for (const Case& c : {Case{100, 100, 200, 0}, Case{90, 100, 200, 0}, Case{150, 100, 200, 50},
                          Case{199, 100, 200, 99}, Case{250, 100, 200, 99}, Case{150, 200, 100, 0}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(kp2p::exportPercent(c.at, c.begin, c.end), c.percent);
    }
}

// Follows a pool through its life: the login's own connection first, then extras made by the
// opener, reuse of returned ones, handing over the extras for closing, and a failing opener.
TEST(Kp2pPool, TakesThePrimaryFirstOpensMoreAndClosesOnlyTheExtras)
{
    kp2p::Kp2pPool pool;
    uint32_t next = 100;
    int opened = 0;
    // Counts its calls and hands out 100, 101 and so on, so that the test can tell a new
    // connection from a reused one.
    const kp2p::Kp2pPool::Opener open = [&](ZSDK_Result*) {
        ++opened;
        return next++;
    };
    // Makes 7 the primary connection, free to be taken.
    pool.reset(7);
    EXPECT_EQ(pool.acquire(open, nullptr), 7u);
    EXPECT_EQ(pool.acquire(open, nullptr), 100u) << "none free: an extra connection";
    EXPECT_EQ(pool.acquire(open, nullptr), 101u);
    // Three connections were taken but two opened: the primary did not need the opener.
    EXPECT_EQ(opened, 2);
    pool.release(7);
    pool.release(101);
    // An unknown connection must be ignored; were it kept, the next acquire would hand out 555.
    pool.release(555); // not of this pool
    EXPECT_EQ(pool.acquire(open, nullptr), 101u) << "the last given back comes first";
    EXPECT_EQ(pool.acquire(open, nullptr), 7u);
    EXPECT_EQ(opened, 2);
    // All three connections are in use at this point, so the count covers extras that are taken as
    // well as free ones.
    EXPECT_EQ(pool.extraCount(), 2u);

    pool.release(100);
    pool.release(7);
    // Gives up both extras, although 101 has not been released. The caller gets them for closing,
    // and the pool forgets them.
    const std::vector<uint32_t> extras = pool.takeExtras();
    EXPECT_EQ(extras, (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(pool.extraCount(), 0u);
    EXPECT_EQ(pool.acquire(open, nullptr), 7u) << "a closed extra is never handed out again";

    // A connection that cannot log in: its code reaches the caller.
    const kp2p::Kp2pPool::Opener refuse = [](ZSDK_Result* result) {
        result->code = ZSDK_ERR_BAD_CREDENTIALS;
        return 0u;
    };
    ZSDK_Result result;
    // The primary is taken and no extra is left, so the opener has to be called. Its 0 means no
    // connection and is not counted as an extra.
    EXPECT_EQ(pool.acquire(refuse, &result), 0u);
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    EXPECT_EQ(pool.extraCount(), 0u);
    // Without a primary the pool stays shut. The working opener would have given 102, so the 0
    // shows that it was not used.
    pool.reset(0);
    EXPECT_EQ(pool.acquire(open, nullptr), 0u) << "no login, no connection";
}

// Collects the reports of one export, which may arrive on the library's thread, hence the mutex
// and the atomics. It can also block a report of a chosen stage, so that a test can act while the
// export stands still at a known point.
struct ExportLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;
    std::atomic<bool> finished{false};
    // The temporary files left in the folder when the end was reported (the export's own are gone
    // by then).
    std::string folder;
    // -1 until the end is reported, so that an end never seen is not taken for a folder without
    // temporary files.
    std::atomic<int> temporaryAtEnd{-1};
    // While set, the first report of holdStage waits until it is cleared.
    std::atomic<bool> hold{false};
    std::atomic<int> holdStage{ZSDK_EXPORT_DOWNLOADING};
    std::atomic<bool> holding{false};

    // The callback has no user data, so the log in use is kept in one static pointer. Only one
    // export can be observed at a time, and the pointer must be set before that export starts.
    static ExportLog*& current()
    {
        static ExportLog* log = nullptr;
        return log;
    }
    static void callback(ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result*)
    {
        // Without a log the report is dropped, which covers reports that come after a test has let
        // its log go.
        ExportLog* log = current();
        if (!log)
            return;
        // holding is set before the wait, so a test that sees it knows the reporting thread is
        // inside the callback. That thread stays there until hold is cleared, so a test that sets
        // hold has to clear it on every way that waits for the export.
        if (log->hold.load() && stage == log->holdStage.load()) {
            log->holding = true;
            while (log->hold.load())
                // Holds the report until the test lets it go (a poll of the test's flag).
                std::this_thread::sleep_for(1ms);
        }
        // Counted before finished is set, so the number is ready for a test that waits for
        // finished.
        if (stage == ZSDK_EXPORT_FINISHED)
            log->temporaryAtEnd = static_cast<int>(testsupport::exportTemporaryFileCount(log->folder));
        {
            std::lock_guard lock(log->mutex);
            log->reports.emplace_back(stage, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (stage == ZSDK_EXPORT_FINISHED)
            log->finished = true;
    }
};

// Fixture with one recorder for the whole suite and a fresh export folder for every test. Tests
// log in themselves, because several compare the device's number of sessions before, during and
// after a login.
class Kp2pArchive : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Only channel 0 is given a recording plan; channel 1 serves as the channel without
        // recordings.
        json device = zsim::testing::smallDevice("rec", 3, "recorder", 2, 31);
        // Channel 0 every day: regular 10:00 to 10:30, an alarm recording 10:30 to 10:40.
        device["archive"] = {
            {"plan",
             json::array({{{"channels", {0}}, {"begin", "10:00"}, {"end", "10:30"}, {"kind", "regular"}},
                          {{"channels", {0}}, {"begin", "10:30"}, {"end", "10:40"}, {"kind", "alarm"}}})},
            {"retentionDays", 3}};
        running_ = new zsim::testing::RunningSite(json{{"devices", json::array({device})}});
    }
    static void TearDownTestSuite()
    {
        delete running_;
        running_ = nullptr;
    }
    void SetUp() override
    {
        // The device outlives the single test, so faults left over are removed before anything
        // connects.
        device().faults().clear();
        ASSERT_TRUE(ZSDK_init(nullptr));
        folder_ = ::testing::TempDir() + "kp2p-export-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // Cleared before the cleanup, so a report that still comes is dropped instead of reaching
        // a log that went with the test body. The folder is removed last, when the library has
        // been cleaned up.
        ExportLog::current() = nullptr;
        ZSDK_cleanup(nullptr);
        std::filesystem::remove_all(folder_);
    }

    static zsim::Device& device() { return running_->device("rec"); }
    // The number of sessions as the device counts them. Tests compare it with an earlier value
    // instead of a fixed number.
    static int sessions() { return device().stateJson()["sessions"].get<int>(); }
    // Uses EXPECT because it returns a value, which ASSERT does not allow; callers check the login
    // for null.
    static ZSDK_LoginId login()
    {
        ZSDK_LoginInfo info;
        info.connectString = running_->host("rec") + ":" + std::to_string(running_->port("rec"));
        info.user = "admin";
        info.password = "secret";
        info.protocol = 3;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code;
        return info.loginId;
    }
    // Yesterday on the device's clock at a second of the day.
    static ZSDK_DateTime yesterdayAt(int64_t secondOfDay)
    {
        // The device's clock is in microseconds and the helper takes seconds. Second 36000 is
        // 10:00:00, where the recordings begin.
        return testsupport::yesterdayAt(secondOfDay, device().deviceTimeUs() / 1000000);
    }
    // Plays yesterday from one second of the day to another and returns the handle, or 0 if the
    // start failed. The log must outlive the play.
    static int32_t startPlay(ZSDK_LoginId id, PacketLog& log, int64_t from, int64_t to, ZSDK_Result* result)
    {
        ZSDK_ArchivePlayInfo request;
        request.packetCallback = &PacketLog::callback;
        request.userData = &log;
        request.begin = yesterdayAt(from);
        request.end = yesterdayAt(to);
        return ZSDK_archiveVideoPlay(id, &request, result) ? request.playHandle : 0;
    }
    // Runs an export of yesterday's [from, to) to its end; the files it left in the folder.
    std::vector<std::filesystem::path> exportRange(ZSDK_LoginId id, ExportLog& log, ZSDK_Result& exportResult,
                                                   int64_t from, int64_t to)
    {
        // Set before the start, because the first report may come while the start call is still
        // running.
        ExportLog::current() = &log;
        log.folder = folder_;
        ZSDK_ArchiveExportInfo request;
        request.begin = yesterdayAt(from);
        request.end = yesterdayAt(to);
        // The export writes its outcome here at its end, so the result belongs to the caller and
        // not to the local request.
        request.result = &exportResult;
        request.progressCallback = &ExportLog::callback;
        request.targetFolder = folder_;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_archiveVideoStartExport(id, &request, &result))
            << result.code << " " << result.vendorCode;
        EXPECT_TRUE(waitFor([&] { return log.finished.load(); }, 30s)) << "the export never ended";
        EXPECT_EQ(log.temporaryAtEnd.load(), 0)
            << "the export's temporary file is gone when its end is reported";
        // The finished report is made while the export is still registered, so the registry is
        // polled until it is empty. Only then is the export completely over.
        EXPECT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
        std::vector<std::filesystem::path> files;
        for (const auto& file : std::filesystem::directory_iterator(folder_))
            files.push_back(file.path());
        return files;
    }

    static zsim::testing::RunningSite* running_;
    std::string folder_;
};

zsim::testing::RunningSite* Kp2pArchive::running_ = nullptr;

// Searches both channels over the whole day. 10:00, 10:30 and 10:40 are minutes 600, 630 and 640.
// The alarm recording comes back as type 4, and the two files touch but stay apart because their
// types differ. A channel without recordings gives success and an empty list.
TEST_F(Kp2pArchive, SearchFindsTheDaysRecordingsByType)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    struct Case
    {
        int32_t channel;
        Intervals intervals;
    };
    for (const Case& c : {Case{0, {{600, 630, 2}, {630, 640, 4}}}, Case{1, {}}}) {
        SCOPED_TRACE(c.channel);
        ZSDK_ArchiveSearchInfo search;
        search.channel = c.channel;
        search.begin = yesterdayAt(0);
        // The last second of the day, 23:59:59.
        search.end = yesterdayAt(kDay - 1);
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_archiveSearch(id, &search, &result)) << result.code;
        Intervals got;
        for (const auto& i : search.intervals)
            got.emplace_back(i.beginMinute, i.endMinute, i.recordType);
        EXPECT_EQ(got, c.intervals);
    }
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

// Takes one play through its start, pause, resume, a speed step and the stop, and checks after the
// pause and the stop that no packets get through.
TEST_F(Kp2pArchive, PlaybackFillsThePacingQueueAndPausesAndResumes)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    PacketLog log;
    ZSDK_Result result;
    const int32_t play = startPlay(id, log, 36000, 36060, &result);
    ASSERT_NE(play, 0) << result.code;
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 10; }));
    const auto packets = log.snapshot();
    // Audio may come first, so the first picture is looked for.
    const auto first =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(first, packets.end());
    EXPECT_EQ(first->fields.frameKind, ZSDK_FRAME_KEY) << "playback starts at a key frame";
    EXPECT_EQ(first->fields.codec, ZSDK_CODEC_H264);
    EXPECT_EQ(first->fields.width, 160);
    EXPECT_EQ(first->fields.dateTime.hour, 10) << "no shift between the asked and the played time";
    EXPECT_EQ(first->fields.dateTime.minute, 0);
    // Empty until the first picture, which has nothing to be compared with. Only pictures are
    // compared, and their stamps must rise strictly; an equal stamp fails.
    std::optional<uint64_t> clock;
    for (const auto& packet : packets) {
        EXPECT_EQ(packet.playHandle, play);
        if (!packet.fields.audio) {
            if (clock) {
                EXPECT_GT(packet.fields.playTimestamp, *clock) << "stamped by the pacing queue";
            }
            clock = packet.fields.playTimestamp;
        }
    }

    ZSDK_ArchivePlayControl control;
    control.command = ZSDK_PLAY_PAUSE;
    ASSERT_TRUE(ZSDK_archiveVideoPlayControl(id, play, &control, &result)) << result.code;
    // Returns the packet count at which the play stood still, which is the baseline for the check
    // after the resume.
    const int paused = backendtest::expectHeldWhilePaused(play, log);
    control.command = ZSDK_PLAY_RESUME;
    ASSERT_TRUE(ZSDK_archiveVideoPlayControl(id, play, &control, &result)) << result.code;
    EXPECT_TRUE(waitFor([&] { return log.count.load() >= paused + 10; })) << "resumed";
    control.command = ZSDK_PLAY_FASTER;
    EXPECT_TRUE(ZSDK_archiveVideoPlayControl(id, play, &control, &result));
    EXPECT_EQ(result.code, ZSDK_OK);

    EXPECT_TRUE(ZSDK_archiveVideoStop(id, play, &result));
    const int stopped = log.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.count.load(), stopped) << "nothing after the stop";
    // Polled, since the device may see the stream end a little later than the stop returns.
    EXPECT_TRUE(waitFor([] { return device().activeStreams() == 0; }));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

// One connection carries one play, so a second play at the same time needs another. The test
// counts sessions on the device to see when one is opened, reused and closed.
TEST_F(Kp2pArchive, PlaysAtOnceUseExtraConnectionsThatTheLogoutCloses)
{
    // The sessions open beforehand are the base for all later counts.
    const int before = sessions();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    PacketLog a, b, c;
    ZSDK_Result result;
    const int32_t first = startPlay(id, a, 36000, 36060, &result);
    const int32_t second = startPlay(id, b, 36600, 36660, &result);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0) << result.code;
    // One session is the login's own, used by the first play, and one was opened for the second.
    EXPECT_EQ(sessions(), before + 2) << "the second play logged in a connection of its own";
    ASSERT_TRUE(waitFor([&] { return a.videoCount.load() >= 5 && b.videoCount.load() >= 5; }));
    EXPECT_TRUE(ZSDK_archiveVideoStop(id, first, nullptr));
    // The stop gave the first play's connection back, so no new one is needed. Second 37800 is
    // 10:30, the start of the alarm recording, which the packet's time confirms.
    const int32_t third = startPlay(id, c, 37800, 37860, &result);
    ASSERT_NE(third, 0);
    EXPECT_EQ(sessions(), before + 2) << "a free connection is taken again";
    ASSERT_TRUE(waitFor([&] { return c.videoCount.load() >= 5; }));
    const auto alarm = c.snapshot().front().fields;
    EXPECT_EQ(alarm.dateTime.hour, 10);
    EXPECT_EQ(alarm.dateTime.minute, 30);

    // Two plays are still running here; the logout has to end them and close the extra connection
    // as well.
    EXPECT_TRUE(ZSDK_logout(id, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_TRUE(waitFor([&] { return sessions() == before; })) << "extra connections outlived the logout";
    EXPECT_TRUE(waitFor([] { return device().activeStreams() == 0; }));
}

// The first play occupies the login's own connection, so the second has to log in another one, and
// that login is refused.
TEST_F(Kp2pArchive, AnExtraConnectionThatCannotLogInFailsThePlayWithTheLoginsCode)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    PacketLog a, b;
    ZSDK_Result result;
    ASSERT_NE(startPlay(id, a, 36000, 36060, &result), 0);
    // Set only after the first login and play, which would otherwise meet the refusal themselves.
    device().faults().setOperation("login", zsim::OperationFault{0, KP2P_ERR_SESSIONS, 1});
    EXPECT_EQ(startPlay(id, b, 36000, 36060, &result), 0);
    // The caller sees the login's error and the device's number, not a general playback error.
    EXPECT_EQ(result.code, ZSDK_ERR_LOGIN_FAILED_2);
    EXPECT_EQ(result.vendorCode, KP2P_ERR_SESSIONS);
    // The first play is still running, and the refused one must not keep the logout from
    // succeeding.
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

// The family's progress (what every family's export writes is in the conformance table): the
// download's share rises with every report, to at least half, then the conversion, then the end.
TEST_F(Kp2pArchive, ExportProgressRisesWithEveryReportToTheConversion)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    ExportLog log;
    ZSDK_Result exportResult;
    // 10:00:00 to 10:00:08 on the device's clock: the recording is there only at that time of day,
    // so a range shifted by hours would find nothing.
    const auto files = exportRange(id, log, exportResult, 36000, 36008);
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    {
        // The reports were added under this mutex on another thread, so they are read under it
        // too.
        std::lock_guard lock(log.mutex);
        // At least one download report besides the conversion and the end. The index size() - 2
        // below depends on it.
        ASSERT_GE(log.reports.size(), 3u);
        EXPECT_EQ(log.reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
        EXPECT_EQ(log.reports[log.reports.size() - 2], (std::pair<int, int>{ZSDK_EXPORT_CONVERTING, 0}));
        // Starts below zero so that a first report of 0 percent counts as rising.
        int last = -1;
        // Leaves out the last two reports, which were checked above. Writing i + 2 avoids
        // subtracting from an unsigned size.
        for (std::size_t i = 0; i + 2 < log.reports.size(); ++i) {
            EXPECT_EQ(log.reports[i].first, ZSDK_EXPORT_DOWNLOADING);
            EXPECT_GT(log.reports[i].second, last) << "progress rises";
            last = log.reports[i].second;
        }
        EXPECT_GE(last, 50);
    }
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

// Stops an export while its download is blocked inside a progress report. The stop has to wait for
// that report, remove the temporary file and return the connection to the login.
TEST_F(Kp2pArchive, AStoppedExportLeavesNoFileAndGivesItsConnectionBack)
{
    const int before = sessions();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    ExportLog log;
    // Set before the start so that the first download report is already caught; holdStage is at
    // downloading by default.
    log.hold = true;
    ExportLog::current() = &log;
    ZSDK_Result exportResult;
    ZSDK_ArchiveExportInfo request;
    request.begin = yesterdayAt(36000);
    // Second 38400 is 10:40, so the range covers all forty recorded minutes.
    request.end = yesterdayAt(38400);
    request.result = &exportResult;
    request.progressCallback = &ExportLog::callback;
    request.targetFolder = folder_;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &request, &result)) << result.code;
    // The download is held inside its first report while the user stops the export.
    ASSERT_TRUE(waitFor([&] { return log.holding.load(); }));
    // Shows that there is a temporary file now, without which its absence after the stop would
    // prove nothing.
    EXPECT_EQ(testsupport::exportTemporaryFileCount(folder_), 1u);
    // Two flags, because the stop's return value alone would not tell a failed stop from one that
    // is still waiting.
    std::atomic<bool> stopped{false}, returned{false};
    std::atomic<pid_t> stopperThread{0};
    // The stop needs a thread of its own: it waits for the held report, and only this thread lets
    // the report go. Called here, it would wait forever.
    std::thread stopper([&] {
        stopperThread = testsupport::currentThreadId();
        stopped = ZSDK_archiveVideoStopExport(id, request.exportHandle, &result);
        returned = true;
    });
    // The stop waits for the held report: the report is let go once the stop sleeps in its wait.
    EXPECT_TRUE(waitFor(
        [&] { return returned || (stopperThread != 0 && testsupport::threadSleeps(stopperThread)); }));
    EXPECT_FALSE(returned.load()) << "the stop returned while the report was held";
    log.hold = false;
    // The join comes before stopped and result are read, since the other thread writes both.
    stopper.join();
    EXPECT_TRUE(stopped.load()) << result.code;
    EXPECT_EQ(zsdk::exports().size(), 0u);
    EXPECT_EQ(testsupport::exportTemporaryFileCount(folder_), 0u)
        << "the temporary file went with the export";
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    // Counts under the lock, because a late report could be added at the same moment.
    const auto reportCount = [&log] {
        std::lock_guard lock(log.mutex);
        return log.reports.size();
    };
    const std::size_t reports = reportCount();
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(reportCount(), reports) << "nothing after the stop";
    // A stopped export gives no finished report, so an application has to take the stop's return
    // as the end.
    EXPECT_FALSE(log.finished.load());
    EXPECT_TRUE(waitFor([] { return device().activeStreams() == 0; }));

    // The connection came back: the next export runs without another login.
    ExportLog again;
    // A short export on the same login shows that the returned connection still works.
    EXPECT_EQ(exportRange(id, again, exportResult, 36000, 36004).size(), 1u);
    // Just the login's own session: had the stopped export kept its connection, the second one
    // would have opened an extra.
    EXPECT_EQ(sessions(), before + 1);
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

// An export whose end (the conversion and its last reports) runs on the library's thread while the
// login is logged out: the logout waits for that end, which still gives its connection back to the
// login's pool, and only then ends the login.
TEST_F(Kp2pArchive, ALogoutWaitsForAnExportEndingOnTheLibrarysThread)
{
    // The base for the last check, that all sessions of this login are closed.
    const int before = sessions();
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    ExportLog log;
    // Holds the export at the conversion instead of the download, when the data is complete and
    // the library's thread is working on the end.
    log.holdStage = ZSDK_EXPORT_CONVERTING;
    log.hold = true;
    ExportLog::current() = &log;
    ZSDK_Result exportResult;
    ZSDK_ArchiveExportInfo request;
    request.begin = yesterdayAt(36000);
    request.end = yesterdayAt(36004);
    request.result = &exportResult;
    request.progressCallback = &ExportLog::callback;
    request.targetFolder = folder_;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &request, &result)) << result.code;
    // From here on the library's thread sits inside the callback, so the logout below meets an
    // export that cannot finish by itself.
    ASSERT_TRUE(waitFor([&] { return log.holding.load(); })) << "the export reached its end";

    std::atomic<bool> loggedOut{false};
    std::atomic<bool> returned{false};
    // Runs apart from this thread, which has to clear the hold while the logout waits.
    std::thread logout([&] {
        ZSDK_Result logoutResult;
        loggedOut = ZSDK_logout(id, &logoutResult);
        returned = true;
    });
    // An interval in which the logout must not return: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(returned.load()) << "the logout did not wait for the export's end on the library's thread";
    // Must come before the join: the logout waits for the export, and the export for this flag.
    log.hold = false;
    logout.join();
    EXPECT_TRUE(loggedOut.load());
    EXPECT_TRUE(log.finished.load()) << "the export's last report ran before the logout returned";
    // The logout did not cut the export short: it ended with success and, as checked below, left
    // one file with content.
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    EXPECT_EQ(zsdk::exports().size(), 0u);
    std::size_t files = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder_)) {
        ++files;
        EXPECT_GT(std::filesystem::file_size(file.path()), 0u);
    }
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(waitFor([&] { return sessions() == before; })) << "every connection of the login closed";
}

} // namespace
