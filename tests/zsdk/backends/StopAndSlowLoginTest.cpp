// An export's or a firmware upload's stop beside another device's login that holds the layer's lock
// for as long as its device delays it, in every family that exports or uploads: an export's stop with
// no report running returns before such a login that came after it, one with a report running
// returns after the report and that login at most, and neither reports anything once it has returned
// nor hangs when a report starts right as it stops. An upload's stop also holds no other device's call
// while the device it stops is slow to let the upload go.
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

struct Row
{
    const char* family;
    int32_t protocol;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.family;
}

constexpr auto kSlowReport = 800ms;
constexpr int kSlowLoginMs = 6000;

int64_t msSince(Clock::time_point from)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

// Calls another device every 20 ms on a thread of its own, until stopped: how long the longest call
// waited tells whether a stop held the layer's lock.
class OtherDeviceCalls
{
public:
    explicit OtherDeviceCalls(ZSDK_LoginId other) : m_caller([this, other] { call(other); }) {}
    ~OtherDeviceCalls() { stop(); }
    OtherDeviceCalls(const OtherDeviceCalls&) = delete;
    OtherDeviceCalls& operator=(const OtherDeviceCalls&) = delete;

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

// A login to the "slow" device, whose device answers it kSlowLoginMs late, on a thread of its own.
class SlowLogin
{
public:
    SlowLogin(zsim::testing::RunningSite& site, int32_t protocol, std::chrono::milliseconds after = 0ms)
    {
        site.device("slow").faults().setOperation("login", {kSlowLoginMs, std::nullopt, 1});
        m_info.connectString = site.host("slow") + ":" + std::to_string(site.port("slow"));
        m_info.user = "admin";
        m_info.password = "secret";
        m_info.protocol = protocol;
        m_thread = std::thread([this, after] {
            std::this_thread::sleep_for(after);
            m_began = Clock::now();
            m_called = true;
            ZSDK_Result result;
            m_ok = ZSDK_login(&m_info, &result);
            m_tookMs = msSince(m_began);
        });
    }
    ~SlowLogin() { join(); }
    SlowLogin(const SlowLogin&) = delete;
    SlowLogin& operator=(const SlowLogin&) = delete;

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool called() const { return m_called; }
    Clock::time_point began() const { return m_began; }
    int64_t tookMs() const { return m_tookMs; }
    bool ok() const { return m_ok; }
    ZSDK_LoginId login() const { return m_ok ? m_info.loginId : nullptr; }

private:
    ZSDK_LoginInfo m_info;
    std::atomic<bool> m_called{false};
    Clock::time_point m_began;
    std::atomic<bool> m_ok{false};
    std::atomic<int64_t> m_tookMs{-1};
    std::thread m_thread;
};

// A recorder that exports and uploads, another device that is called meanwhile, and a third whose
// login is slow.
class StopBesideSlowLogin : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        nlohmann::json devices = nlohmann::json::array();
        int host = 2;
        for (const char* id : {"recorder", "other", "slow"}) {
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
        if (site)
            for (const char* id : {"recorder", "other", "slow"})
                site->device(id).faults().clear();
        ZSDK_cleanup(nullptr);
        testsupport::ExportLog::current() = nullptr;
        site.reset();
        for (const std::string& folder : folders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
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

    std::string folderFor(const std::string& use)
    {
        folders.push_back(::testing::TempDir() + use + "-stoplock-" + GetParam().family + "-" +
                          std::to_string(::getpid()));
        std::filesystem::create_directories(folders.back());
        return folders.back();
    }

    // Starts an hour's export of the recorder into a folder of its own, reporting into `log`, and waits
    // for its first progress report.
    void startHourExport(const std::string& use, testsupport::ExportLog& into,
                         ZSDK_ArchiveExportInfo& request)
    {
        testsupport::ExportLog::current() = &into;
        const int64_t now = site->device("recorder").deviceTimeUs() / 1000000;
        request.begin = testsupport::yesterdayAt(3600, now);
        request.end = testsupport::yesterdayAt(7200, now);
        request.result = &exportResult;
        request.progressCallback = &testsupport::ExportLog::callback;
        request.targetFolder = folderFor(use);
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_archiveVideoStartExport(recorder, &request, &result))
            << result.code << " " << result.vendorCode;
        ASSERT_NE(request.exportHandle, 0) << "the hour's export ended inside its start";
        ASSERT_TRUE(testsupport::waitFor([&] { return into.last().first == ZSDK_EXPORT_DOWNLOADING; }))
            << "the export reports its progress";
    }

    // Nothing was reported after `atReturn`, and the export was never reported done.
    static void expectNothingAfter(testsupport::ExportLog& of,
                                   const std::vector<std::pair<int, int>>& atReturn, const std::string& what)
    {
        std::lock_guard lock(of.mutex);
        EXPECT_EQ(of.reports.size(), atReturn.size()) << what << ": reported after its stop returned";
        for (const auto& [stage, progress] : of.reports)
            EXPECT_FALSE(stage == ZSDK_EXPORT_FINISHED && progress == 100) << what << ": reported done";
    }

    // Outlive the cleanup in TearDown, which ends what a failed test left running.
    testsupport::ExportLog log;
    ZSDK_Result exportResult{};
    std::vector<std::string> folders;
    std::unique_ptr<zsim::testing::RunningSite> site;
    ZSDK_LoginId recorder = nullptr;
    ZSDK_LoginId other = nullptr;
};

using ExportStopBesideSlowLogin = StopBesideSlowLogin;

// No report runs as the export stops; another device's slow login is called a few milliseconds after
// the stop was: the stop holds the lock throughout, so it returns long before the login.
TEST_P(ExportStopBesideSlowLogin, WithNoReportItReturnsBeforeALoginThatCameAfter)
{
    for (const int afterMs : {1, 3, 8}) {
        SCOPED_TRACE("login " + std::to_string(afterMs) + " ms after the stop");
        testsupport::ExportLog runLog;
        ZSDK_ArchiveExportInfo request;
        ASSERT_NO_FATAL_FAILURE(startHourExport("quiet" + std::to_string(afterMs), runLog, request));

        const Clock::time_point from = Clock::now();
        SlowLogin slow(*site, GetParam().protocol, std::chrono::milliseconds(afterMs));
        ZSDK_Result stopResult;
        const bool stopped = ZSDK_archiveVideoStopExport(recorder, request.exportHandle, &stopResult);
        const int64_t stopMs = msSince(from);
        const std::vector<std::pair<int, int>> atReturn = runLog.snapshot();
        slow.join();
        std::this_thread::sleep_for(100ms);
        const int64_t loginBeganMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(slow.began() - from).count();
        std::printf("%s: login +%d ms (called at +%lld ms): the stop took %lld ms, the login %lld ms (%s)\n",
                    GetParam().family, afterMs, static_cast<long long>(loginBeganMs),
                    static_cast<long long>(stopMs), static_cast<long long>(slow.tookMs()),
                    slow.ok() ? "in" : "refused");
        EXPECT_TRUE(stopped) << stopResult.code << " " << stopResult.vendorCode;
        EXPECT_LT(stopMs, 1000) << "the stop waited for a login that came after it";
        expectNothingAfter(runLog, atReturn, "the export");
        if (slow.login())
            ZSDK_logout(slow.login(), nullptr);
        testsupport::ExportLog::current() = &log;
    }
}

// A report of 800 ms runs as the export stops, and another device's slow login is called while the
// stop waits for that report without the lock: the stop returns within the report and that login,
// nothing is reported after it, and the export is not reported done.
TEST_P(ExportStopBesideSlowLogin, WithASlowReportItReturnsWithinTheReportAndTheLogin)
{
    std::atomic<bool> slowNext{false};
    std::atomic<bool> insideSlow{false};
    log.onReport = [&](int stage) {
        if (stage == ZSDK_EXPORT_DOWNLOADING && slowNext.exchange(false)) {
            insideSlow = true;
            std::this_thread::sleep_for(kSlowReport);
            insideSlow = false;
        }
    };
    ZSDK_ArchiveExportInfo request;
    ASSERT_NO_FATAL_FAILURE(startHourExport("slowreport", log, request));
    slowNext = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return insideSlow.load(); })) << "the slow report comes";

    std::atomic<int64_t> stopMs{-1};
    std::atomic<bool> stopped{false};
    std::vector<std::pair<int, int>> atReturn;
    const Clock::time_point from = Clock::now();
    std::thread stopper([&] {
        stopped = ZSDK_archiveVideoStopExport(recorder, request.exportHandle, nullptr);
        atReturn = log.snapshot();
        stopMs = msSince(from);
    });
    // The stop waits for the report now; the login takes the lock meanwhile.
    SlowLogin slow(*site, GetParam().protocol, 100ms);
    const bool returned = testsupport::waitFor([&] { return stopMs.load() >= 0; },
                                               std::chrono::milliseconds(kSlowLoginMs) + kSlowReport + 4s);
    if (!returned) {
        ADD_FAILURE() << "the stop hangs";
        stopper.detach(); // the process is done for; the report below says why
        return;
    }
    stopper.join();
    const bool insideAtReturn = insideSlow;
    slow.join();
    std::this_thread::sleep_for(300ms);
    std::printf("%s: the stop took %lld ms; the login %lld ms (%s)\n", GetParam().family,
                static_cast<long long>(stopMs.load()), static_cast<long long>(slow.tookMs()),
                slow.ok() ? "in" : "refused");
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(insideAtReturn) << "the stop returned while its report ran";
    EXPECT_LE(stopMs.load(), kSlowReport.count() + kSlowLoginMs + 1500)
        << "longer than the report and the login";
    expectNothingAfter(log, atReturn, "the export");
    if (slow.login())
        ZSDK_logout(slow.login(), nullptr);
}

// Exports stopped again and again while their reports, of a few milliseconds each, come as fast as
// the download goes: a report may start right as the stop claims the end. No stop hangs or fails,
// nothing is reported after one returned, and another device is held no longer than a report.
TEST_P(ExportStopBesideSlowLogin, ReportsStartingAsItStopsAreNeverLate)
{
    constexpr int kStops = 30;
    int slowStops = 0;
    int metAReport = 0;
    int64_t longestStopMs = 0;
    OtherDeviceCalls otherCalls(other);
    for (int i = 0; i < kStops; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        std::atomic<int> inside{0};
        testsupport::ExportLog runLog;
        runLog.onReport = [&inside](int) {
            ++inside;
            std::this_thread::sleep_for(3ms);
            --inside;
        };
        ZSDK_ArchiveExportInfo request;
        ASSERT_NO_FATAL_FAILURE(startHourExport("race" + std::to_string(i), runLog, request));
        // Spread over the time between two reports, so that some stops meet one starting.
        std::this_thread::sleep_for(std::chrono::microseconds(1700 * ((i * 7) % 30)));
        const bool insideAtCall = inside > 0;
        const Clock::time_point from = Clock::now();
        ZSDK_Result stopResult;
        const bool stopped = ZSDK_archiveVideoStopExport(recorder, request.exportHandle, &stopResult);
        const int64_t stopMs = msSince(from);
        const bool insideAtReturn = inside > 0;
        const std::vector<std::pair<int, int>> atReturn = runLog.snapshot();
        std::this_thread::sleep_for(40ms);
        longestStopMs = std::max(longestStopMs, stopMs);
        if (stopMs > 500)
            ++slowStops;
        if (insideAtCall)
            ++metAReport;
        EXPECT_TRUE(stopped) << stopResult.code << " " << stopResult.vendorCode;
        EXPECT_FALSE(insideAtReturn) << "the stop returned while a report ran";
        expectNothingAfter(runLog, atReturn, "export " + std::to_string(i));
        testsupport::ExportLog::current() = &log;
    }
    const int64_t longestMs = otherCalls.stop();
    std::printf("%s: %d stops (%d met a report), the longest %lld ms (%d over 500 ms); another device waited "
                "at most %lld ms\n",
                GetParam().family, kStops, metAReport, static_cast<long long>(longestStopMs), slowStops,
                static_cast<long long>(longestMs));
    EXPECT_EQ(slowStops, 0);
    EXPECT_LE(longestMs, 100) << "another device's call waited for a stop";
}

// The five families that export.
const Row kExportRows[] = {
    {"NetSDK", 1}, {"P2P", 3}, {"zlnetsdk", 6}, {"RSNet", 7}, {"IPCSDK_Net", 9},
};

INSTANTIATE_TEST_SUITE_P(Exports, ExportStopBesideSlowLogin, ::testing::ValuesIn(kExportRows),
                         [](const auto& info) { return std::string(info.param.family); });

// A firmware upload to the recorder; its state reports go to States.
class UploadStopBesideSlowLogin : public StopBesideSlowLogin
{
protected:
    struct States
    {
        static void callback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result*, void* user)
        {
            auto* states = static_cast<States*>(user);
            if (states->slowNext.exchange(false)) {
                states->insideSlow = true;
                std::this_thread::sleep_for(kSlowReport);
                states->insideSlow = false;
            } else if (states->eachMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(states->eachMs.load()));
            }
            std::lock_guard lock(states->mutex);
            states->reports.emplace_back(state, progress);
        }
        std::size_t count()
        {
            std::lock_guard lock(mutex);
            return reports.size();
        }
        void reset()
        {
            std::lock_guard lock(mutex);
            reports.clear();
        }
        bool finished()
        {
            std::lock_guard lock(mutex);
            return std::any_of(reports.begin(), reports.end(),
                               [](const auto& r) { return r.first == UPGRADE_FINISHED; });
        }

        std::mutex mutex;
        std::vector<std::pair<int, int>> reports;
        std::atomic<bool> slowNext{false};
        std::atomic<int> eachMs{0};
        std::atomic<bool> insideSlow{false};
    };

    void startUpload(const std::string& use, std::size_t imageBytes, ZSDK_FirmwareUpgradeInfo& info)
    {
        const std::string folder = folderFor(use);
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

    // Waits until the recorder holds no upload, so that the next one is taken.
    void awaitRecorderFree()
    {
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return !site->device("recorder").stateJson()["upgrading"].get<bool>(); }, 10s))
            << "the recorder still holds an upload: " << site->device("recorder").stateJson().dump();
    }

    States states;
    ZSDK_Result upgradeResult{};
};

// The recorder goes quiet after the upload's first chunk and takes 1.5 s to let the upload go once
// the client leaves: no report runs as the upload stops, and the stop's wait for the device holds no
// other device's call; a slow login called meanwhile delays only the stop's return.
TEST_P(UploadStopBesideSlowLogin, AQuietDeviceSlowToLetGoHoldsNoOtherDevice)
{
    // Without the login, another device is called throughout; with it, the login holds the lock itself.
    for (const bool withLogin : {false, true}) {
        SCOPED_TRACE(withLogin ? "a slow login meanwhile" : "other device's calls meanwhile");
        ASSERT_NO_FATAL_FAILURE(awaitRecorderFree());
        states.reset();
        zsim::FaultStage quiet;
        quiet.atState = "uploading";
        quiet.silent = true;
        site->device("recorder")
            .faults()
            .setOperation("firmware.upload", zsim::OperationFault{1500, std::nullopt, 1}, quiet);
        ZSDK_FirmwareUpgradeInfo info;
        ASSERT_NO_FATAL_FAILURE(startUpload(withLogin ? "quietlogin" : "quiet", 1 << 20, info));
        ASSERT_TRUE(testsupport::waitFor([&] { return states.count() >= 1; })) << "the upload reports";
        std::this_thread::sleep_for(300ms);
        const std::size_t before = states.count();

        std::unique_ptr<OtherDeviceCalls> otherCalls;
        if (!withLogin) {
            otherCalls = std::make_unique<OtherDeviceCalls>(other);
            std::this_thread::sleep_for(60ms);
        }
        const Clock::time_point from = Clock::now();
        std::atomic<int64_t> stopMs{-1};
        std::atomic<bool> stopped{false};
        std::atomic<std::size_t> atReturn{0};
        std::thread stopper([&] {
            stopped = ZSDK_firmwareStopUpgrade(recorder, &info, nullptr);
            atReturn = states.count();
            stopMs = msSince(from);
        });
        // Called while the stop waits for the device.
        std::unique_ptr<SlowLogin> slow;
        if (withLogin)
            slow = std::make_unique<SlowLogin>(*site, GetParam().protocol, 300ms);
        stopper.join();
        std::this_thread::sleep_for(300ms);
        const int64_t longestMs = otherCalls ? otherCalls->stop() : -1;
        if (slow)
            slow->join();
        std::printf(
            "%s, %s: reports before the stop %zu; the stop took %lld ms; another device waited at most "
            "%lld ms; the slow login took %lld ms\n",
            GetParam().family, withLogin ? "login" : "calls", before, static_cast<long long>(stopMs.load()),
            static_cast<long long>(longestMs), static_cast<long long>(slow ? slow->tookMs() : -1));
        EXPECT_TRUE(stopped.load());
        if (!withLogin)
            EXPECT_LE(longestMs, 100) << "another device's call waited for the upload's stop";
        // The close waits for the device without the lock; taking it back waits for a login that
        // took it meanwhile, which holds every device's calls for its own wait.
        EXPECT_LE(stopMs.load(), withLogin ? kSlowLoginMs + 2500 : 2500)
            << "the stop waited longer than the device's let-go" << (withLogin ? " and the login" : "");
        EXPECT_EQ(states.count(), atReturn.load()) << "the upload reported after its stop returned";
        EXPECT_FALSE(states.finished()) << "the stopped upload was reported done";
        if (slow && slow->login())
            ZSDK_logout(slow->login(), nullptr);
    }
}

// A report of 800 ms runs as the upload stops, and another device's slow login is called while the
// stop waits for it: the stop returns within the report and that login, and nothing follows it.
TEST_P(UploadStopBesideSlowLogin, WithASlowReportItReturnsWithinTheReportAndTheLogin)
{
    states.slowNext = true;
    ZSDK_FirmwareUpgradeInfo info;
    ASSERT_NO_FATAL_FAILURE(startUpload("slowreport", 8 << 20, info));
    ASSERT_TRUE(testsupport::waitFor([&] { return states.insideSlow.load(); })) << "the slow report comes";
    std::this_thread::sleep_for(100ms);

    std::atomic<int64_t> stopMs{-1};
    std::atomic<bool> stopped{false};
    std::atomic<std::size_t> atReturn{0};
    const Clock::time_point from = Clock::now();
    std::thread stopper([&] {
        stopped = ZSDK_firmwareStopUpgrade(recorder, &info, nullptr);
        atReturn = states.count();
        stopMs = msSince(from);
    });
    SlowLogin slow(*site, GetParam().protocol, 100ms);
    const bool returned = testsupport::waitFor([&] { return stopMs.load() >= 0; },
                                               std::chrono::milliseconds(kSlowLoginMs) + kSlowReport + 5s);
    if (!returned) {
        ADD_FAILURE() << "the stop hangs";
        stopper.detach();
        return;
    }
    stopper.join();
    const bool insideAtReturn = states.insideSlow;
    slow.join();
    std::this_thread::sleep_for(300ms);
    std::printf("%s: the upload's stop took %lld ms; the login %lld ms (%s)\n", GetParam().family,
                static_cast<long long>(stopMs.load()), static_cast<long long>(slow.tookMs()),
                slow.ok() ? "in" : "refused");
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(insideAtReturn) << "the stop returned while its report ran";
    EXPECT_LE(stopMs.load(), kSlowReport.count() + kSlowLoginMs + 2500)
        << "longer than the report and the login";
    EXPECT_EQ(states.count(), atReturn.load()) << "the upload reported after its stop returned";
    EXPECT_FALSE(states.finished()) << "the stopped upload was reported done";
    if (slow.login())
        ZSDK_logout(slow.login(), nullptr);
}

// Uploads stopped again and again while their state reports, of a few milliseconds each, run: a report
// may start right as the stop claims. No stop hangs or fails and nothing is reported after it.
TEST_P(UploadStopBesideSlowLogin, ReportsStartingAsItStopsAreNeverLate)
{
    constexpr int kStops = 15;
    states.eachMs = 2;
    int64_t longestStopMs = 0;
    for (int i = 0; i < kStops; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(awaitRecorderFree());
        states.reset();
        ZSDK_FirmwareUpgradeInfo info;
        ASSERT_NO_FATAL_FAILURE(startUpload("race" + std::to_string(i), 8 << 20, info));
        ASSERT_TRUE(testsupport::waitFor([&] { return states.count() >= 1; })) << "the upload reports";
        // Spread over the time between two reports, so that some stops meet one starting.
        std::this_thread::sleep_for(std::chrono::microseconds(4100 * i));
        const Clock::time_point from = Clock::now();
        ZSDK_Result stopResult;
        const bool stopped = ZSDK_firmwareStopUpgrade(recorder, &info, &stopResult);
        const int64_t stopMs = msSince(from);
        const std::size_t atReturn = states.count();
        std::this_thread::sleep_for(60ms);
        longestStopMs = std::max(longestStopMs, stopMs);
        EXPECT_TRUE(stopped) << stopResult.code << " " << stopResult.vendorCode;
        EXPECT_EQ(states.count(), atReturn) << "the upload reported after its stop returned";
        EXPECT_FALSE(states.finished()) << "the stopped upload was reported done";
        std::lock_guard lock(states.mutex);
        std::printf("%s: stop %d took %lld ms, answered %d; reports:", GetParam().family, i,
                    static_cast<long long>(stopMs), stopped ? 1 : 0);
        for (const auto& [state, progress] : states.reports)
            std::printf(" %d/%d", state, progress);
        std::printf("\n");
    }
    std::printf("%s: %d upload stops, the longest %lld ms\n", GetParam().family, kStops,
                static_cast<long long>(longestStopMs));
}

// The three families that upload firmware.
const Row kUploadRows[] = {
    {"NetSDK", 1},
    {"zlnetsdk", 6},
    {"RSNet", 7},
};

INSTANTIATE_TEST_SUITE_P(Uploads, UploadStopBesideSlowLogin, ::testing::ValuesIn(kUploadRows),
                         [](const auto& info) { return std::string(info.param.family); });

} // namespace
