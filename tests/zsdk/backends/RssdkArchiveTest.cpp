// RSNet backend against a simulated site with recordings: archive search and its merge table,
// playback, an export that makes its folder (what every family's export writes is in the conformance
// table), and firmware states.
#include "DateTime.h"
#include "Decode.h"
#include "ExportCheck.h"
#include "RSNet.h"
#include "RssdkLayerFixture.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "backend/LoginInfoInternal.h"
#include "core/Utils.h"
#include "playback/PlayRegistries.h"

#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

using testsupport::timeOfDay;
using testsupport::yesterdayAt;
using namespace rssdktest;
using backendtest::ExportLog;

// Adds the same recording plan to each device of the base site: regular recording all day on
// channels 0 to 3, and motion on channel 0 from 08:00 to 09:30. All seven days are listed, so the
// tests, which ask for yesterday, give the same result on whatever weekday they run. The expected
// minutes in the search table follow from these times.
nlohmann::json archiveSite()
{
    nlohmann::json site = rssdkSite();
    // By reference, so the additions land in site and not in a copy.
    for (auto& device : site["devices"]) {
        device["archive"] = {{"plan", nlohmann::json::array({{{"channels", {0, 1, 2, 3}},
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
        // Keeps the restart after a firmware upgrade short, as a test waits for it.
        device["rebootSeconds"] = 0.3;
    }
    return site;
}

class RssdkArchive : public RssdkLayer
{
protected:
    // GoogleTest runs this once before the first test of a suite, and the derived fixtures inherit
    // it, so each suite gets its own site. Tests within a suite share that site, and a fault left
    // on a device would reach the next test.
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(archiveSite()); }
};

struct SearchCase
{
    const char* name;
    int32_t channel;
    // The filter sent with the search: 1 asks for all kinds, 2 for regular and 3 for motion. The
    // intervals found carry 2 or 3 themselves, not the 1 that was asked for.
    int32_t recordType;
    // Begin minute, end minute and record type, with minutes counted from midnight.
    std::vector<std::tuple<int, int, int>> intervals;
};

// Adds the parameter through WithParamInterface because RssdkArchive already is a fixture;
// TestWithParam would bring in a second Test base.
class RssdkArchiveSearch : public RssdkArchive, public ::testing::WithParamInterface<SearchCase>
{};

TEST_P(RssdkArchiveSearch, MergesTheDaysRecordings)
{
    const SearchCase& c = GetParam();
    const ZSDK_LoginId login = loginTo("nvr7");
    ZSDK_ArchiveSearchInfo info;
    info.channel = c.channel;
    info.begin = yesterdayAt(timeOfDay(0, 0));
    // The request ends at 23:59:59, yet a recording that runs to midnight is expected to end at
    // minute 1440, not 1439.
    info.end = yesterdayAt(timeOfDay(23, 59, 59));
    info.recordType = c.recordType;
    info.intervals.push_back({1, 2, 3}); // emptied first
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveSearch(login, &info, &result)) << result.code << " " << result.vendorCode;
    std::vector<std::tuple<int, int, int>> intervals;
    for (const auto& i : info.intervals)
        intervals.emplace_back(i.beginMinute, i.endMinute, i.recordType);
    // Compares the order as well, so the search must return the intervals sorted by time.
    EXPECT_EQ(intervals, c.intervals);
    ZSDK_logout(login, nullptr);
}

// Motion runs from 8 * 60 = 480 to 9 * 60 + 30 = 570. Where it overlaps the all-day recording it
// wins, so the search for all kinds splits the day in three. The search for regular recordings
// keeps the gap from 480 to 570 instead of joining the two halves. Channel 1 has no motion and
// stays one interval, and no alarm recording is planned, so that search succeeds with an empty
// list.
INSTANTIATE_TEST_SUITE_P(
    Archive, RssdkArchiveSearch,
    ::testing::Values(SearchCase{"AllKinds", 0, 1, {{0, 480, 2}, {480, 570, 3}, {570, 1440, 2}}},
                      SearchCase{"RegularOnly", 0, 2, {{0, 480, 2}, {570, 1440, 2}}},
                      SearchCase{"MotionOnly", 0, 3, {{480, 570, 3}}}, SearchCase{"AlarmNone", 0, 4, {}},
                      SearchCase{"OtherChannel", 1, 1, {{0, 1440, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RssdkArchive, AFailedSearchGivesCode33)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    // The device answers the search with its own error 77. The caller gets the library's search
    // error in code and the 77 unchanged in vendorCode.
    site->device("nvr7").faults().setOperation("archive.search", zsim::OperationFault{0, 77, 1});
    ZSDK_ArchiveSearchInfo info;
    info.begin = yesterdayAt(timeOfDay(0, 0));
    info.end = yesterdayAt(timeOfDay(23, 59, 59));
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_archiveSearch(login, &info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_ARCHIVE_SEARCH);
    EXPECT_EQ(result.vendorCode, 77);
    ZSDK_logout(login, nullptr);
}

TEST_F(RssdkArchive, PlaybackDeliversTheRecordingFromAKeyFrame)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    PacketLog log;
    ZSDK_ArchivePlayInfo request;
    request.channel = 0;
    request.packetCallback = &PacketLog::callback;
    // The log is a local that the callback writes to, so playback has to be stopped before the
    // test leaves this scope.
    request.userData = &log;
    // Ten o'clock lies outside the motion period, so the half minute falls within one regular
    // recording.
    request.begin = yesterdayAt(timeOfDay(10, 0));
    request.end = yesterdayAt(timeOfDay(10, 0, 30));
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoPlay(login, &request, &result)) << result.code << " " << result.vendorCode;
    // Waits for video packets and not for packets of both sorts, so there are enough frames to
    // decode below.
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 20; }));
    EXPECT_TRUE(ZSDK_archiveVideoStop(login, request.playHandle, &result));
    const auto packets = log.snapshot();
    // Audio may arrive before the first picture, so the key frame check looks for the first packet
    // that is not audio.
    const auto first =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(first, packets.end());
    EXPECT_EQ(first->fields.frameKind, 1);
    // One decoder for the whole run: frames between key frames build on earlier ones, so a lost or
    // reordered packet shows up as a decoding error.
    zsim::testing::FrameDecoder decoder(zwire::Codec::H264);
    int errors = 0;
    const int64_t begin = zsdk::netTimeToTime(request.begin);
    for (const auto& packet : packets) {
        if (packet.fields.audio)
            continue;
        if (!decoder.decode(packet.bytes.data(), packet.bytes.size()))
            ++errors;
        const int64_t at = zsdk::netTimeToTime(packet.fields.dateTime);
        // Times are in seconds and both ends count: the request spans 10:00:00 to 10:00:30, hence
        // begin to begin + 30.
        EXPECT_GE(at, begin);
        EXPECT_LE(at, begin + 30);
    }
    EXPECT_EQ(errors, 0);
    // Read after the stop has returned, so packets delivered while it was still stopping are not
    // held against it.
    const int delivered = log.count;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.count.load(), delivered) << "nothing after the stop";
    ZSDK_logout(login, nullptr);
}

// What every family's export writes is in the conformance table; this family's export makes the
// folder the user named but nobody made yet.
TEST_F(RssdkArchive, ExportMakesTheFolderTheUserNamed)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    // The process id keeps test runs that share a temp directory out of each other's folder.
    const std::string folder = ::testing::TempDir() + "rssdk-export-" + std::to_string(::getpid());
    // A folder the user named but nobody made yet: the export makes it.
    std::filesystem::remove_all(folder);
    ExportLog log;
    // Set before the start, so the first report already finds the log. The end of the test sets it
    // back to null, since log is a local.
    ExportLog::current() = &log;
    ZSDK_Result exportResult;
    ZSDK_ArchiveExportInfo request;
    request.channel = 0;
    request.begin = yesterdayAt(timeOfDay(10, 0));
    request.end = yesterdayAt(timeOfDay(10, 0, 8));
    // Separate from the result of the start call: this one belongs to the export, which goes on
    // after the start has returned.
    request.result = &exportResult;
    request.progressCallback = &ExportLog::callback;
    request.targetFolder = folder;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(login, &request, &result))
        << result.code << " " << result.vendorCode;
    ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 30s));
    {
        // Guards the list of reports against the export's callback; the block ends the lock before
        // the waits further down.
        std::lock_guard lock(log.mutex);
        ASSERT_FALSE(log.reports.empty());
        EXPECT_EQ(log.reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
        // The finish must be reported once and come last; the loop after it checks that each
        // earlier report was a download step.
        EXPECT_EQ(std::count_if(log.reports.begin(), log.reports.end(),
                                [](const auto& r) { return r.first == ZSDK_EXPORT_FINISHED; }),
                  1);
        for (std::size_t i = 0; i + 1 < log.reports.size(); ++i)
            EXPECT_EQ(log.reports[i].first, ZSDK_EXPORT_DOWNLOADING);
    }
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    // Counts the folder's entries: one export leaves one file and no leftovers beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // The last report can come before the export's record is gone, so the test waits for the
    // record to go before it removes the folder and drops the log.
    ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
    std::filesystem::remove_all(folder);
    ExportLog::current() = nullptr;
    ZSDK_logout(login, nullptr);
}

// The export's start asks the device for the day's recordings and waits a fixed time for the answer
// (it sizes the download's progress). An answer that comes too late, or a refusal, leaves the export
// to run all the same; the late answer finds its record alive and changes nothing.
TEST_F(RssdkArchive, AnExportRunsWhateverTheDayQueryAnswers)
{
    struct Case
    {
        const char* name;
        // What the device does with the day query: the first case delays the answer past the
        // start's wait, the second refuses at once with 66.
        zsim::OperationFault fault;
    };
    const ZSDK_LoginId login = loginTo("nvr7");
    const std::string folder = ::testing::TempDir() + "rssdk-day-" + std::to_string(::getpid());
    for (const Case& c :
         {Case{"answered after the wait", {3000, std::nullopt, 1}}, Case{"refused", {0, 66, 1}}}) {
        SCOPED_TRACE(c.name);
        // Each round begins without the folder, so the file count below covers this round's export
        // alone.
        std::filesystem::remove_all(folder);
        ExportLog log;
        ExportLog::current() = &log;
        // Set again in each round, because the fault leaves the device's list once it has been
        // used; the wait at the end of the loop relies on that.
        site->device("nvr7").faults().setOperation("archive.search", c.fault);
        ZSDK_Result exportResult;
        ZSDK_ArchiveExportInfo request;
        request.begin = yesterdayAt(timeOfDay(10, 0));
        request.end = yesterdayAt(timeOfDay(10, 0, 4));
        request.result = &exportResult;
        request.progressCallback = &ExportLog::callback;
        request.targetFolder = folder;
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_archiveVideoStartExport(login, &request, &result))
            << result.code << " " << result.vendorCode;
        ASSERT_TRUE(waitFor([&] { return log.finished.load(); }, 30s));
        {
            std::lock_guard lock(log.mutex);
            EXPECT_EQ(log.reports.back(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
        }
        // The failed day query must not show in the export's own result.
        EXPECT_EQ(exportResult.code, ZSDK_OK);
        ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            ++files;
            // An export that ran without knowing the day's recordings must still have written
            // data, not just created the file.
            EXPECT_GT(std::filesystem::file_size(entry.path()), 0u);
        }
        EXPECT_EQ(files, 1u);
        // The late answer (if any) arrives while the login still runs.
        EXPECT_TRUE(waitFor(
            [] { return !site->device("nvr7").faults().toJson()["operations"].contains("archive.search"); }));
        ExportLog::current() = nullptr;
    }
    // The site outlives this test, so no fault may stay on the device for the tests after it.
    site->device("nvr7").faults().clear();
    std::filesystem::remove_all(folder);
    ZSDK_logout(login, nullptr);
}

// Collects the state reports of one firmware upgrade. The mutex guards the list, which the
// callback fills while a test may be reading it; ended is atomic so that waiting tests can poll it
// without the lock.
struct StateLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> states;
    std::atomic<bool> ended{false};

    static void callback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result*, void* user)
    {
        auto* log = static_cast<StateLog*>(user);
        {
            // Released before ended is set. Otherwise a test woken by ended could destroy the log
            // while its mutex is still held.
            std::lock_guard lock(log->mutex);
            log->states.emplace_back(state, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (state == UPGRADE_FINISHED || state == UPGRADE_ERROR)
            log->ended = true;
    }
};

// Drives the backend object directly instead of going through the ZSDK login functions, so the
// fixture does the login and logout itself around each test.
class RssdkFirmware : public RssdkArchive
{
protected:
    void SetUp() override
    {
        RssdkArchive::SetUp();
        // The same number selects the backend and its context, so the two must be changed
        // together.
        backend = BaseSdkInterface::createSdkInterface(7, zsdk::layerBackendContext(7));
        ZSDK_LoginInfo request = loginRequest("nvr7");
        ZSDK_Result result;
        ASSERT_TRUE(backend->login(std::make_shared<ZSDK_LoginInfoInternal>(request), &result));
        // The stream that writes the image is a temporary and closes at the end of its statement,
        // so the file is complete before a test starts.
        image = ::testing::TempDir() + "rssdk-fw-" + std::to_string(::getpid()) + ".bin";
        // Three chunks of the device's size.
        std::ofstream(image, std::ios::binary) << std::string(2500000, 'F');
    }
    void TearDown() override
    {
        ZSDK_Result result;
        // Logs out while the backend still exists, then releases it before the base fixture tears
        // down its own part.
        EXPECT_TRUE(backend->logout(&result));
        backend.reset();
        std::filesystem::remove(image);
        RssdkArchive::TearDown();
    }
    // Starts an upgrade with the file and waits for its last state.
    void upgrade(const std::string& file, StateLog& log, std::chrono::seconds limit)
    {
        // Lives in this function, which on success returns after the last state has been seen, so
        // it outlasts the upgrade that was started with it.
        ZSDK_FirmwareUpgradeInfo info;
        info.firmwareFile = file;
        info.stateCallback = &StateLog::callback;
        info.userData = &log;
        ZSDK_Result result;
        ASSERT_TRUE(backend->firmwareStartUpgrade(&info, &result)) << result.code;
        ASSERT_TRUE(waitFor([&] { return log.ended.load(); }, limit));
    }
    // Reads the stamp from the simulated device itself and not through the backend, so it shows
    // what the device really runs.
    static std::string firmware() { return site->device("nvr7").stateJson().value("firmware", ""); }

    std::unique_ptr<BaseSdkInterface> backend;
    std::string image;
};

TEST_F(RssdkFirmware, TheImageReachesTheDeviceWhichRestartsWithIt)
{
    // Taken before the upgrade, as the test just checks that the stamp changes and does not depend
    // on its text.
    const std::string before = firmware();
    StateLog log;
    // The device restarts with the new image; the upgrade ends once the device had its time to settle.
    upgrade(image, log, 60s);
    EXPECT_NE(firmware(), before) << "the device's stamp names the new image";
    EXPECT_EQ(site->device("nvr7").stateJson().value("lastUpgrade", ""), "rebooting");
    std::lock_guard lock(log.mutex);
    ASSERT_FALSE(log.states.empty());
    EXPECT_EQ(log.states.back(), (std::pair<int, int>{UPGRADE_FINISHED, 100}));
    EXPECT_EQ(log.states.front(), (std::pair<int, int>{UPLOADING, 0}));
    // Sent in chunks, then applied: each state's progress rises to 100 before the next begins.
    const auto upgrading = std::find_if(log.states.begin(), log.states.end(),
                                        [](const auto& s) { return s.first == UPGRADING; });
    ASSERT_NE(upgrading, log.states.end());
    // The opening report at 0 plus two chunks make three entries, so a distance above 2 needs at
    // least two chunk reports.
    EXPECT_GT(std::distance(log.states.begin(), upgrading), 2) << "more than one chunk reported";
    // The entry just before the first UPGRADING is the last upload report, which must have reached
    // 100.
    EXPECT_EQ(std::prev(upgrading)->second, 100);
    // The comparison is a strict less-than, so repeated values such as 0, 40, 40, 100 count as
    // sorted; a step back does not.
    EXPECT_TRUE(std::is_sorted(log.states.begin(), upgrading,
                               [](const auto& a, const auto& b) { return a.second < b.second; }));
    // Two back from the end, because the last entry is the finished report.
    EXPECT_EQ(std::prev(log.states.end(), 2)->second, 100) << "applied to the end";
    EXPECT_EQ(zsdk::firmwareUpgrades().size(), 0u) << "an ended upload's record goes";
}

TEST_F(RssdkFirmware, FailuresEndInAnErrorAndTheDeviceKeepsItsImage)
{
    struct Case
    {
        const char* name;
        bool missingFile;
        std::string atState; // where the device fails; empty: it refuses the upload at once
        bool uploaded;       // the states got as far as applying the image
    };
    for (const Case& c : {Case{"missing file", true, "", false}, Case{"device refuses", false, "", false},
                          Case{"fails while applying", false, "upgrading", true}}) {
        SCOPED_TRACE(c.name);
        // Read anew in each round, so each failure is compared with the image the device had just
        // before it.
        const std::string before = firmware();
        // With a missing file the error has to come from the file alone, so the device gets no
        // fault in that case.
        if (!c.missingFile) {
            zsim::FaultStage stage;
            stage.atState = c.atState;
            site->device("nvr7").faults().setOperation("firmware.upload", zsim::OperationFault{0, 55, 1},
                                                       stage);
        }
        StateLog log;
        // Nothing creates a file with the .none ending, so opening it must fail.
        upgrade(c.missingFile ? image + ".none" : image, log, 20s);
        EXPECT_EQ(firmware(), before);
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.states.back().first, UPGRADE_ERROR);
        const bool applied = std::any_of(log.states.begin(), log.states.end(),
                                         [](const auto& s) { return s.first == UPGRADING; });
        // Tells the cases apart by how far they got: a refused upload or a missing file must not
        // report UPGRADING, while a failure during applying must have done so.
        EXPECT_EQ(applied, c.uploaded);
        if (c.uploaded) {
            const auto upgrading = std::find_if(log.states.begin(), log.states.end(),
                                                [](const auto& s) { return s.first == UPGRADING; });
            EXPECT_EQ(std::prev(upgrading)->second, 100) << "sent whole before it failed";
        }
        EXPECT_EQ(zsdk::firmwareUpgrades().size(), 0u) << "an ended upload's record goes";
    }
}

// An upload closed by hand while the device applies the image ends there: the close answers true, no
// state follows it, and the upload's record goes.
TEST_F(RssdkFirmware, AnUploadClosedByHandReportsNothingMore)
{
    const std::string before = firmware();
    zsim::FaultStage stage;
    stage.atState = "upgrading";
    stage.silent = true; // the device goes quiet while it applies the image
    site->device("nvr7").faults().setOperation("firmware.upload", zsim::OperationFault{0, std::nullopt, 1},
                                               stage);
    StateLog log;
    // Kept in the test rather than in the upgrade helper, because the start writes the handle into
    // it and the stop needs that handle.
    ZSDK_FirmwareUpgradeInfo info;
    info.firmwareFile = image;
    info.stateCallback = &StateLog::callback;
    info.userData = &log;
    ZSDK_Result result;
    ASSERT_TRUE(backend->firmwareStartUpgrade(&info, &result)) << result.code;
    ASSERT_NE(info.handle, 0);
    // Closes the upload only once applying has begun. The silent fault holds the device there, so
    // the upgrade cannot end by itself before the close.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(log.mutex);
        return std::any_of(log.states.begin(), log.states.end(),
                           [](const auto& s) { return s.first == UPGRADING; });
    })) << "the image was sent";
    EXPECT_TRUE(backend->firmwareStopUpgrade(&info, &result)) << result.code;
    EXPECT_EQ(result.code, ZSDK_OK);
    // Counted after the close returned, so reports made during the close are allowed. The lock
    // ends with the block: held through the sleep, it would block a late report instead of letting
    // it be counted.
    std::size_t states = 0;
    {
        std::lock_guard lock(log.mutex);
        states = log.states.size();
    }
    EXPECT_EQ(zsdk::firmwareUpgrades().size(), 0u) << "a closed upload's record goes";
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(300ms);
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.states.size(), states) << "a state after the close returned";
    // Closing by hand is neither success nor failure, so no finished or error state may have been
    // reported.
    EXPECT_FALSE(log.ended.load());
    // The device went quiet before it took over the image, so it still names the old one.
    EXPECT_EQ(firmware(), before);
}

} // namespace
