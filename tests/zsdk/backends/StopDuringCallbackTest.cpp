// The stop of a live or an archive play whose packet callback is slow, in every family that has the
// play: the stop awaits the callback under way without the layer's lock, so another device's calls go
// on meanwhile, and nothing reaches the callback once the stop has returned. A stop from inside the
// play's own callback returns (it does not wait for the delivery it runs in), and nothing follows it
// either. The same holds for an export's stop while its progress report is slow, in every family that
// exports: another device is not held, nothing is reported after the stop, and nothing as a success;
// and for a firmware upload's stop while its state report is slow, in every family that uploads.
#include "DateTime.h"
#include "ExportLog.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"
#include "zsim/services/FirmwarePackage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

enum class Kind
{
    Live,
    Archive,
    Export,
    Upload,
};

struct Row
{
    Kind kind;
    const char* family;
    int32_t protocol;
};

// Every family plays live; all but VideoNet play the archive.
const Row kRows[] = {
    {Kind::Live, "NetSDK", 1},    {Kind::Live, "P2P", 3},          {Kind::Live, "VideoNet", 4},
    {Kind::Live, "zlnetsdk", 6},  {Kind::Live, "RSNet", 7},        {Kind::Live, "IPCSDK_Net", 9},
    {Kind::Archive, "NetSDK", 1}, {Kind::Archive, "P2P", 3},       {Kind::Archive, "zlnetsdk", 6},
    {Kind::Archive, "RSNet", 7},  {Kind::Archive, "IPCSDK_Net", 9}};

void PrintTo(const Row& row, std::ostream* out)
{
    const char* const kinds[] = {"live play, ", "archive play, ", "export, ", "upload, "};
    *out << kinds[static_cast<int>(row.kind)] << row.family;
}

constexpr auto kSlowCallback = 800ms;

int64_t msSince(Clock::time_point from)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

bool stopPlay(Kind kind, ZSDK_LoginId login, int32_t handle, ZSDK_Result* result)
{
    return kind == Kind::Live ? ZSDK_liveVideoStop(login, handle, result)
                              : ZSDK_archiveVideoStop(login, handle, result);
}

// What one play's callback got, and how it behaves: once armed, it takes kSlowCallback over the next
// packet; or, once told, it stops its own play from inside.
struct Play
{
    static void callback(int32_t, const ZSDK_MediaPacket*, void* user)
    {
        auto* play = static_cast<Play*>(user);
        if (play->stopReturned)
            ++play->afterStop;
        ++play->count;
        if (play->slowNext.exchange(false)) {
            play->insideSlow = true;
            std::this_thread::sleep_for(kSlowCallback);
            play->insideSlow = false;
        }
        if (play->stopInside.exchange(false)) {
            play->stoppedInside = stopPlay(play->kind, play->login, play->handle, nullptr);
            play->stopReturned = true;
        }
    }

    Kind kind = Kind::Live;
    ZSDK_LoginId login = nullptr;
    int32_t handle = 0;
    std::atomic<int> count{0};
    std::atomic<bool> slowNext{false};
    std::atomic<bool> insideSlow{false};
    std::atomic<bool> stopInside{false};
    std::atomic<bool> stoppedInside{false};
    std::atomic<bool> stopReturned{false};
    std::atomic<int> afterStop{0};
};

// Calls another device every 20 ms on a thread of its own, until stopped: how long the longest call
// waited tells whether a stop held the layer's lock.
class OtherDeviceCalls
{
public:
    explicit OtherDeviceCalls(ZSDK_LoginId other) : m_caller([this, other] { call(other); }) {}
    ~OtherDeviceCalls() { stop(); }
    OtherDeviceCalls(const OtherDeviceCalls&) = delete;
    OtherDeviceCalls& operator=(const OtherDeviceCalls&) = delete;

    // The longest call's wait, in milliseconds.
    int64_t stop()
    {
        m_calling = false;
        if (m_caller.joinable())
            m_caller.join();
        return m_longestMs;
    }

private:
    void call(ZSDK_LoginId other)
    {
        while (m_calling) {
            const Clock::time_point from = Clock::now();
            ZSDK_getSupported(other, 1);
            m_longestMs = std::max(m_longestMs.load(), msSince(from));
            std::this_thread::sleep_for(20ms);
        }
    }

    std::atomic<bool> m_calling{true};
    std::atomic<int64_t> m_longestMs{0};
    std::thread m_caller; // last: starts once the rest is ready
};

class StopDuringCallback : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        nlohmann::json devices = nlohmann::json::array();
        int host = 2;
        for (const char* id : {"recorder", "other"}) {
            nlohmann::json device =
                zsim::testing::smallDevice(id, GetParam().protocol, "recorder", 1, host++);
            device["archive"] = {
                {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "03:00"}}})}};
            devices.push_back(device);
        }
        site = std::make_unique<zsim::testing::RunningSite>(nlohmann::json{{"devices", devices}});
        recorder = login("recorder");
        other = login("other");
        ASSERT_NE(recorder, nullptr);
        ASSERT_NE(other, nullptr);
    }

    void TearDown() override
    {
        ZSDK_cleanup(nullptr);
        site.reset();
    }

    ZSDK_LoginId login(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host(id) + ":" + std::to_string(site->port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = GetParam().protocol;
        ZSDK_Result result;
        return ZSDK_login(&info, &result) ? info.loginId : nullptr;
    }

    // Starts the play and waits for its first pictures.
    void startPlay()
    {
        play.kind = GetParam().kind;
        play.login = recorder;
        ZSDK_Result result;
        if (play.kind == Kind::Live) {
            ZSDK_LivePlayInfo request;
            request.packetCallback = &Play::callback;
            request.userData = &play;
            ASSERT_TRUE(ZSDK_liveVideoPlay(recorder, &request, &result))
                << result.code << " " << result.vendorCode;
            play.handle = request.playHandle;
        } else {
            ZSDK_ArchivePlayInfo request;
            request.packetCallback = &Play::callback;
            request.userData = &play;
            const int64_t now = site->device("recorder").deviceTimeUs() / 1000000;
            request.begin = testsupport::yesterdayAt(3600, now);
            request.end = testsupport::yesterdayAt(7200, now);
            ASSERT_TRUE(ZSDK_archiveVideoPlay(recorder, &request, &result))
                << result.code << " " << result.vendorCode;
            play.handle = request.playHandle;
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return play.count > 3; })) << "the play delivers";
    }

    // Outlives the cleanup in TearDown, which ends what a failed test left running.
    Play play;
    std::unique_ptr<zsim::testing::RunningSite> site;
    ZSDK_LoginId recorder = nullptr;
    ZSDK_LoginId other = nullptr;
};

TEST_P(StopDuringCallback, HoldsNoOtherDeviceAndDeliversNothingAfter)
{
    startPlay();
    play.slowNext = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return play.insideSlow.load(); })) << "the slow packet comes";
    std::this_thread::sleep_for(50ms);

    // Another device is called every 20 ms while the stop waits, and a few times after.
    OtherDeviceCalls otherCalls(other);
    const Clock::time_point from = Clock::now();
    const bool stopped = stopPlay(play.kind, recorder, play.handle, nullptr);
    const int64_t stopMs = msSince(from);
    const bool insideAtReturn = play.insideSlow;
    play.stopReturned = true;
    // The interval in which nothing of the ended play may arrive: the sleep is the check.
    std::this_thread::sleep_for(300ms);
    const int64_t longestMs = otherCalls.stop();
    std::printf("%s: the stop took %lld ms; another device waited at most %lld ms\n", GetParam().family,
                static_cast<long long>(stopMs), static_cast<long long>(longestMs));
    EXPECT_TRUE(stopped);
    EXPECT_LE(longestMs, 100) << "another device's call waited for the stop";
    EXPECT_FALSE(insideAtReturn) << "the stop returned while its callback still ran";
    EXPECT_EQ(play.afterStop.load(), 0) << "packets reached the callback after the stop returned";
}

TEST_P(StopDuringCallback, StopFromInsideItsOwnCallbackReturns)
{
    startPlay();
    play.stopInside = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return play.stopReturned.load(); }, 5s))
        << "the stop inside the callback never returned";
    EXPECT_TRUE(play.stoppedInside.load());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(play.afterStop.load(), 0) << "packets reached the callback after the stop returned";
    ZSDK_Result result;
    EXPECT_FALSE(stopPlay(play.kind, recorder, play.handle, &result)) << "the play is gone";
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_HANDLE);
    EXPECT_TRUE(ZSDK_logout(recorder, nullptr)) << "the login ends after a stop from inside";
}

// An hour's export of the recorder whose progress report takes kSlowCallback once armed; stopped
// while that report runs.
class StopExportDuringReport : public StopDuringCallback
{
protected:
    void TearDown() override
    {
        StopDuringCallback::TearDown();
        testsupport::ExportLog::current() = nullptr;
    }

    // A folder of the test's own to export into, named for its use.
    std::string exportFolder(const char* use) const
    {
        return ::testing::TempDir() + use + "-export-" + GetParam().family + "-" + std::to_string(::getpid());
    }

    // Starts the export of an hour of yesterday into `folder`, its reports going to log.onReport first.
    void startHourExport(const std::string& folder, ZSDK_ArchiveExportInfo& request)
    {
        testsupport::ExportLog::current() = &log;
        const int64_t now = site->device("recorder").deviceTimeUs() / 1000000;
        request.begin = testsupport::yesterdayAt(3600, now);
        request.end = testsupport::yesterdayAt(7200, now);
        request.result = &exportResult;
        request.progressCallback = &testsupport::ExportLog::callback;
        request.targetFolder = folder;
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_archiveVideoStartExport(recorder, &request, &result))
            << result.code << " " << result.vendorCode;
    }

    // Starts that export and waits until one of its progress reports is slow: the report takes
    // kSlowCallback, and is under way on return.
    void startSlowExport(const char* use, ZSDK_ArchiveExportInfo& request)
    {
        log.onReport = [this](int stage) {
            if (stage == ZSDK_EXPORT_DOWNLOADING && slowNext.exchange(false)) {
                insideSlow = true;
                std::this_thread::sleep_for(kSlowCallback);
                insideSlow = false;
            }
        };
        ASSERT_NO_FATAL_FAILURE(startHourExport(exportFolder(use), request));
        ASSERT_NE(request.exportHandle, 0) << "the hour's export ended inside its start";
        ASSERT_TRUE(testsupport::waitFor([&] { return log.last().first == ZSDK_EXPORT_DOWNLOADING; }))
            << "the export reports its progress";
        slowNext = true;
        ASSERT_TRUE(testsupport::waitFor([&] { return insideSlow.load(); })) << "the slow report comes";
        std::this_thread::sleep_for(100ms);
    }

    // Nothing was reported after `atReturn` was taken, when the stopping calls had returned, and the
    // export was never reported done.
    void expectNothingReportedAfter(const std::vector<std::pair<int, int>>& atReturn, const char* returned)
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.reports.size(), atReturn.size()) << "the export reported after " << returned;
        for (const auto& [stage, progress] : log.reports)
            EXPECT_FALSE(stage == ZSDK_EXPORT_FINISHED && progress == 100)
                << "the stopped export was reported done";
    }

    testsupport::ExportLog log;
    ZSDK_Result exportResult{};
    std::atomic<bool> slowNext{false};
    std::atomic<bool> insideSlow{false};
};

TEST_P(StopExportDuringReport, HoldsNoOtherDeviceAndReportsNothingAfter)
{
    ZSDK_ArchiveExportInfo request;
    ASSERT_NO_FATAL_FAILURE(startSlowExport("stop", request));

    OtherDeviceCalls otherCalls(other);
    const Clock::time_point from = Clock::now();
    ZSDK_Result stopResult;
    const bool stopped = ZSDK_archiveVideoStopExport(recorder, request.exportHandle, &stopResult);
    const int64_t stopMs = msSince(from);
    const bool insideAtReturn = insideSlow;
    const std::vector<std::pair<int, int>> atReturn = log.snapshot();
    // The interval in which nothing of the stopped export may be reported: the sleep is the check.
    std::this_thread::sleep_for(300ms);
    const int64_t longestMs = otherCalls.stop();
    std::printf("%s: the export's stop took %lld ms; another device waited at most %lld ms\n",
                GetParam().family, static_cast<long long>(stopMs), static_cast<long long>(longestMs));
    EXPECT_TRUE(stopped) << stopResult.code << " " << stopResult.vendorCode;
    EXPECT_LE(longestMs, 100) << "another device's call waited for the export's stop";
    EXPECT_FALSE(insideAtReturn) << "the stop returned while its report still ran";
    expectNothingReportedAfter(atReturn, "its stop returned");
}

// Two stops and a logout of the same export at once, from three threads, while its progress report is
// slow: one stop ends it, the other is told the handle is gone, nothing hangs, another device is not
// held, and nothing is reported once all three have returned.
TEST_P(StopExportDuringReport, TwoStopsAndALogoutAtOnce)
{
    ZSDK_ArchiveExportInfo request;
    ASSERT_NO_FATAL_FAILURE(startSlowExport("race", request));

    OtherDeviceCalls otherCalls(other);
    const Clock::time_point from = Clock::now();
    std::atomic<int> stops{0};
    std::atomic<int> goneCodes{0};
    std::atomic<bool> loggedOut{false};
    const int32_t handle = request.exportHandle;
    auto stopOnce = [&] {
        ZSDK_Result r;
        if (ZSDK_archiveVideoStopExport(recorder, handle, &r))
            ++stops;
        else if (r.code == ZSDK_ERR_BAD_HANDLE || r.code == ZSDK_ERR_NOT_LOGGED_IN)
            ++goneCodes;
        else
            std::printf("%s: a racing stop answered %d/%d\n", GetParam().family, r.code, r.vendorCode);
    };
    std::thread a(stopOnce);
    std::thread b(stopOnce);
    std::thread c([&] { loggedOut = ZSDK_logout(recorder, nullptr); });
    a.join();
    b.join();
    c.join();
    const int64_t tookMs = msSince(from);
    const bool insideAtReturn = insideSlow;
    const std::vector<std::pair<int, int>> atReturn = log.snapshot();
    std::this_thread::sleep_for(300ms);
    const int64_t longestMs = otherCalls.stop();
    std::printf("%s: stops %d, gone %d, logout %d, all returned in %lld ms; another device waited %lld ms\n",
                GetParam().family, stops.load(), goneCodes.load(), loggedOut.load() ? 1 : 0,
                static_cast<long long>(tookMs), static_cast<long long>(longestMs));
    EXPECT_TRUE(loggedOut.load());
    EXPECT_LE(stops.load(), 1) << "the export was stopped twice";
    EXPECT_EQ(stops.load() + goneCodes.load(), 2) << "a racing stop answered something else";
    EXPECT_LE(longestMs, 100) << "another device's call waited for the race";
    EXPECT_FALSE(insideAtReturn) << "the calls returned while the report still ran";
    expectNothingReportedAfter(atReturn, "the calls returned");
}

// A stop from inside the export's own progress report returns at once and ends the export: nothing is
// reported after it, and the login still logs out.
TEST_P(StopExportDuringReport, StopFromInsideItsReport)
{
    std::atomic<int32_t> handle{0};
    std::atomic<bool> stopInside{false};
    std::atomic<bool> stoppedInside{false};
    std::atomic<bool> stopReturned{false};
    std::atomic<int> stopMs{-1};
    log.onReport = [&](int stage) {
        if (stage == ZSDK_EXPORT_DOWNLOADING && handle != 0 && stopInside.exchange(false)) {
            const Clock::time_point from = Clock::now();
            stoppedInside = ZSDK_archiveVideoStopExport(recorder, handle, nullptr);
            stopMs = static_cast<int>(msSince(from));
            stopReturned = true;
        }
    };
    ZSDK_ArchiveExportInfo request;
    ASSERT_NO_FATAL_FAILURE(startHourExport(exportFolder("inside"), request));
    ASSERT_NE(request.exportHandle, 0);
    handle = request.exportHandle;
    stopInside = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return stopReturned.load(); }, 10s))
        << "the stop inside never returned";
    const std::vector<std::pair<int, int>> atReturn = log.snapshot();
    std::this_thread::sleep_for(300ms);
    std::printf("%s: the stop inside took %d ms, answered %d\n", GetParam().family, stopMs.load(),
                stoppedInside.load() ? 1 : 0);
    EXPECT_TRUE(stoppedInside.load());
    {
        std::lock_guard lock(log.mutex);
        EXPECT_LE(log.reports.size(), atReturn.size() + 1) << "the export reported on after its stop";
        for (const auto& [stage, progress] : log.reports)
            EXPECT_FALSE(stage == ZSDK_EXPORT_FINISHED && progress == 100) << "reported done";
    }
    EXPECT_TRUE(ZSDK_logout(recorder, nullptr));
}

// The five families that export.
const Row kExportRows[] = {
    {Kind::Export, "NetSDK", 1}, {Kind::Export, "P2P", 3},        {Kind::Export, "zlnetsdk", 6},
    {Kind::Export, "RSNet", 7},  {Kind::Export, "IPCSDK_Net", 9},
};

INSTANTIATE_TEST_SUITE_P(Exports, StopExportDuringReport, ::testing::ValuesIn(kExportRows),
                         [](const auto& info) { return std::string(info.param.family); });

// A firmware upload to the recorder whose first state report takes kSlowCallback; stopped while that
// report runs.
class StopUploadDuringReport : public StopDuringCallback
{
protected:
    struct States
    {
        static void callback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result*, void* user)
        {
            auto* states = static_cast<States*>(user);
            if (states->slowAll.load() || states->slowNext.exchange(false)) {
                states->insideSlow = true;
                std::this_thread::sleep_for(kSlowCallback);
                states->insideSlow = false;
            }
            std::lock_guard lock(states->mutex);
            states->reports.emplace_back(state, progress);
        }
        std::size_t count()
        {
            std::lock_guard lock(mutex);
            return reports.size();
        }

        std::mutex mutex;
        std::vector<std::pair<int, int>> reports;
        std::atomic<bool> slowNext{true};
        std::atomic<bool> slowAll{false};
        std::atomic<bool> insideSlow{false};
    };

    void TearDown() override
    {
        StopDuringCallback::TearDown();
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    // Starts the upload of a package of one image of `imageBytes` to the recorder, in a work folder of
    // the test's own named for its use.
    void startUpload(const char* use, std::size_t imageBytes, ZSDK_FirmwareUpgradeInfo& info)
    {
        folder =
            ::testing::TempDir() + use + "-upload-" + GetParam().family + "-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        zsim::fwpkg::ManifestSpec spec;
        spec.images = {{"image.bin", 1, std::string(imageBytes, 'y')}};
        const std::string package = folder + "/package.bin";
        std::ofstream(package, std::ios::binary) << zsim::fwpkg::buildFirmwarePackage(spec);
        info.firmwareFile = package;
        info.workFolder = folder;
        info.stateCallback = &States::callback;
        info.userData = &states;
        info.result = &upgradeResult;
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_firmwareStartUpgrade(recorder, &info, &result))
            << result.code << " " << result.vendorCode;
    }

    // Outlives the cleanup in TearDown, which ends what a failed test left running.
    States states;
    ZSDK_Result upgradeResult{};
    std::string folder;
};

TEST_P(StopUploadDuringReport, HoldsNoOtherDeviceAndReportsNothingAfter)
{
    ZSDK_FirmwareUpgradeInfo info;
    ASSERT_NO_FATAL_FAILURE(startUpload("stop", 8 << 20, info));
    ASSERT_TRUE(testsupport::waitFor([&] { return states.insideSlow.load(); })) << "the slow report comes";
    std::this_thread::sleep_for(100ms);

    OtherDeviceCalls otherCalls(other);
    const Clock::time_point from = Clock::now();
    ZSDK_Result stopResult;
    const bool stopped = ZSDK_firmwareStopUpgrade(recorder, &info, &stopResult);
    const int64_t stopMs = msSince(from);
    const bool insideAtReturn = states.insideSlow;
    const std::size_t atReturn = states.count();
    // The interval in which nothing of the stopped upload may be reported: the sleep is the check.
    std::this_thread::sleep_for(300ms);
    const int64_t longestMs = otherCalls.stop();
    std::printf("%s: the upload's stop took %lld ms; another device waited at most %lld ms\n",
                GetParam().family, static_cast<long long>(stopMs), static_cast<long long>(longestMs));
    EXPECT_TRUE(stopped) << stopResult.code << " " << stopResult.vendorCode;
    EXPECT_LE(longestMs, 100) << "another device's call waited for the upload's stop";
    EXPECT_FALSE(insideAtReturn) << "the stop returned while its report still ran";
    std::lock_guard lock(states.mutex);
    EXPECT_EQ(states.reports.size(), atReturn) << "the upload reported after its stop returned";
    for (const auto& [state, progress] : states.reports)
        EXPECT_NE(state, UPGRADE_FINISHED) << "the stopped upload was reported done";
}

// A small upload whose every state report is slow, stopped while a late one runs, and stopped again
// from a second thread at once: the upload's own end and the stops agree. A stop that answered true
// leaves no success reported; nothing is reported after both returned; at most one stop ends it.
TEST_P(StopUploadDuringReport, TwoStopsAsItEndsByItself)
{
    states.slowNext = false;
    states.slowAll = true;
    ZSDK_FirmwareUpgradeInfo info;
    ASSERT_NO_FATAL_FAILURE(startUpload("end", 64 << 10, info));
    ASSERT_TRUE(testsupport::waitFor([&] { return states.count() >= 1 && states.insideSlow.load(); }, 20s));
    std::this_thread::sleep_for(150ms);
    std::atomic<int> stops{0};
    std::atomic<int> refusals{0};
    auto stop = [&] {
        ZSDK_Result r;
        if (ZSDK_firmwareStopUpgrade(recorder, &info, &r))
            ++stops;
        else
            ++refusals;
    };
    std::thread a(stop);
    std::thread b(stop);
    a.join();
    b.join();
    states.slowAll = false;
    const std::size_t atReturn = states.count();
    std::this_thread::sleep_for(1500ms);
    std::lock_guard lock(states.mutex);
    const bool finished = std::any_of(states.reports.begin(), states.reports.end(),
                                      [](const auto& r) { return r.first == UPGRADE_FINISHED; });
    std::printf("%s: stops %d, refusals %d, reports %zu (at return %zu), last %d/%d, finished %d\n",
                GetParam().family, stops.load(), refusals.load(), states.reports.size(), atReturn,
                states.reports.empty() ? -1 : states.reports.back().first,
                states.reports.empty() ? -1 : states.reports.back().second, finished ? 1 : 0);
    EXPECT_EQ(states.reports.size(), atReturn) << "the upload reported after its stops returned";
    if (stops.load() > 0) {
        EXPECT_FALSE(finished) << "a stopped upload was reported done";
    }
}

// The three families that upload firmware.
const Row kUploadRows[] = {
    {Kind::Upload, "NetSDK", 1},
    {Kind::Upload, "zlnetsdk", 6},
    {Kind::Upload, "RSNet", 7},
};

INSTANTIATE_TEST_SUITE_P(Uploads, StopUploadDuringReport, ::testing::ValuesIn(kUploadRows),
                         [](const auto& info) { return std::string(info.param.family); });

INSTANTIATE_TEST_SUITE_P(Plays, StopDuringCallback, ::testing::ValuesIn(kRows), [](const auto& info) {
    return std::string(info.param.kind == Kind::Live ? "Live_" : "Archive_") + info.param.family;
});

} // namespace
