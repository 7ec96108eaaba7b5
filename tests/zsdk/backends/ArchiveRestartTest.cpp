// The archive plays of the families whose vendor can neither pause nor change speed: the pacing queue
// stops the vendor at its bound and starts it again once drained. A restart the device refuses is
// tried again from the same second, or given up with a report to the play's callback; one the device
// leaves unanswered is tried once more before that report; and ending a play while its restart waits
// for a device that does not answer holds no other device's call, nor the end itself, and what the
// restart opens after the end is closed.
// The plays run on the stand-ins against the simulator; their queues tick faster than the wall clock.
#include "DateTime.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "core/Utils.h"
#include "playback/PacingTimer.h"
#include "playback/PlayRegistries.h"
#include "zsdk/zsdk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Family
{
    const char* name;
    int32_t protocol;
    std::chrono::milliseconds openWait; // the library's wait for a playback's answer
};

const Family kFamilies[] = {{"RSNet", 7, 5s}, {"IPCSDK_Net", 9, 10s}};

// The play's clock runs this many times faster than the wall clock: a minute of recording passes in
// seconds, and the restarts come as often as at the normal pace, measured in recording.
constexpr uint64_t kSpeedUp = 5;

class FastTicks final : public zsdk::TickSource
{
public:
    void start(zsdk::TickFunction onTick) override
    {
        timer_.start([onTick = std::move(onTick)](uint64_t elapsedMs) {
            onTick(elapsedMs * kSpeedUp);
            return uint64_t{1};
        });
    }
    void stop() override { timer_.stop(); }
    bool isRunning() const override { return timer_.isRunning(); }

private:
    PacingTimer timer_{std::chrono::milliseconds(1)};
};

// What a play's callback received: the seconds of its pictures in order, with the pictures of each,
// and the failure report.
struct PlayLog
{
    struct Second
    {
        int64_t second;
        int pictures;
        Clock::time_point firstAt;
    };

    static void callback(int32_t, const ZSDK_MediaPacket* packet, void* user)
    {
        auto* log = static_cast<PlayLog*>(user);
        std::lock_guard lock(log->mutex);
        ++log->reports;
        if (packet->failure != 0) {
            ++log->failures;
            log->failure = packet->failure;
            return;
        }
        if (log->failures != 0)
            ++log->afterFailure;
        if (packet->audio)
            return;
        const int64_t second = zsdk::netTimeToTime(packet->dateTime);
        if (log->seconds.empty() || log->seconds.back().second != second)
            log->seconds.push_back({second, 0, Clock::now()});
        ++log->seconds.back().pictures;
    }

    int64_t lastSecond()
    {
        std::lock_guard lock(mutex);
        return seconds.empty() ? -1 : seconds.back().second;
    }
    int failureCount()
    {
        std::lock_guard lock(mutex);
        return failures;
    }
    int reportCount()
    {
        std::lock_guard lock(mutex);
        return reports;
    }

    std::mutex mutex;
    std::vector<Second> seconds;
    int reports = 0;
    int failures = 0;
    int32_t failure = 0;
    int afterFailure = 0;
};

// To the range's end, every second once and whole; at the play's pace where no try stood still for
// the library's wait.
enum class Pace
{
    Kept,
    Stalled,
};

void expectEverySecondOnce(PlayLog& log, int64_t rangeBegin, int range, Pace pace)
{
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.failures, 0);
    ASSERT_EQ(log.seconds.size(), static_cast<size_t>(range));
    for (size_t i = 0; i < log.seconds.size(); ++i) {
        ASSERT_EQ(log.seconds[i].second, rangeBegin + static_cast<int64_t>(i)) << "second " << i;
        if (i > 0 && i + 1 < log.seconds.size())
            ASSERT_EQ(log.seconds[i].pictures, 25) << "second " << i << " is not whole, or came twice";
    }
    if (pace == Pace::Stalled)
        return;
    const double wall =
        std::chrono::duration<double>(log.seconds.back().firstAt - log.seconds[1].firstAt).count();
    EXPECT_NEAR((range - 2) / wall, double(kSpeedUp), kSpeedUp * 0.2) << "recording seconds per wall second";
}

nlohmann::json siteDocument(const Family& family)
{
    nlohmann::json devices = nlohmann::json::array();
    int host = 2;
    for (const char* id : {"recorder", "other"}) {
        nlohmann::json device = zsim::testing::smallDevice(id, family.protocol, "recorder", 1, host++);
        device["archive"] = {
            {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "03:00"}}})}};
        devices.push_back(device);
    }
    return {{"devices", devices}};
}

class RestartSite : public ::testing::Test
{
protected:
    void start(const Family& family)
    {
        zsdk::setArchiveTickSourceFactory([] { return std::make_unique<FastTicks>(); });
        ASSERT_TRUE(ZSDK_init(nullptr));
        site = std::make_unique<zsim::testing::RunningSite>(siteDocument(family));
        recorderLogin = login("recorder", family);
        otherLogin = login("other", family);
        ASSERT_NE(recorderLogin, nullptr);
        ASSERT_NE(otherLogin, nullptr);
    }

    void TearDown() override
    {
        if (site)
            recorder().faults().clear();
        ZSDK_cleanup(nullptr);
        zsdk::setArchiveTickSourceFactory({});
        site.reset();
    }

    ZSDK_LoginId login(const std::string& id, const Family& family)
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host(id) + ":" + std::to_string(site->port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = family.protocol;
        ZSDK_Result result;
        return ZSDK_login(&info, &result) ? info.loginId : nullptr;
    }

    zsim::Device& recorder() { return site->device("recorder"); }

    // Plays the recording from 01:00:00 for `seconds`; the handle, 0 when it did not start.
    int32_t play(int seconds)
    {
        const int64_t now = recorder().deviceTimeUs() / 1000000;
        ZSDK_ArchivePlayInfo request;
        request.packetCallback = &PlayLog::callback;
        request.userData = &log;
        request.begin = testsupport::yesterdayAt(3600, now);
        request.end = testsupport::yesterdayAt(3600 + seconds, now);
        rangeBegin = zsdk::netTimeToTime(request.begin);
        ZSDK_Result result;
        if (!ZSDK_archiveVideoPlay(recorderLogin, &request, &result)) {
            ADD_FAILURE() << "play: code " << result.code << " vendor " << result.vendorCode;
            return 0;
        }
        return request.playHandle;
    }

    // The pacing queue has stopped the vendor at its bound (its restart comes once drained).
    bool vendorStoppedByQueue(int32_t handle)
    {
        return testsupport::waitFor(
            [&] {
                bool stopped = false;
                zsdk::archivePlays().withRecord(handle,
                                                [&](ArchivePlayInfo& p) { stopped = p.vendorHandle() == 0; });
                return stopped;
            },
            10s);
    }

    int playbackRequests()
    {
        return recorder().requestsOf("stream.open") + recorder().requestsOf("archive.search");
    }

    // Outlives the cleanup in TearDown, which ends a play the test left running.
    PlayLog log;
    std::unique_ptr<zsim::testing::RunningSite> site;
    ZSDK_LoginId recorderLogin = nullptr;
    ZSDK_LoginId otherLogin = nullptr;
    int64_t rangeBegin = 0;
};

enum class Refusal
{
    Once,           // another viewer held the playback slot for a moment
    UntilLoginLost, // refused, and then the device forgot the login
};

class RefusedRestart : public RestartSite, public ::testing::WithParamInterface<std::tuple<Family, Refusal>>
{};

TEST_P(RefusedRestart, PlaysOnFromTheSameSecondOrReportsTheFailureToThePlay)
{
    const auto& [family, refusal] = GetParam();
    start(family);
    constexpr int kRange = 100; // two restarts at least: the queue holds about 40 s
    const int32_t handle = play(kRange);
    ASSERT_NE(handle, 0);
    const int opened = recorder().requestsOf("stream.open");
    zsim::OperationFault busy;
    busy.vendorError = 11;
    busy.count = refusal == Refusal::Once ? 1 : -1;
    recorder().faults().setOperation("stream.open", busy);
    ASSERT_TRUE(vendorStoppedByQueue(handle));

    if (refusal == Refusal::Once) {
        // To the range's end, every second once and whole, at the play's pace.
        const int64_t last = rangeBegin + kRange - 1;
        ASSERT_TRUE(testsupport::waitFor([&] { return log.lastSecond() >= last; }, 60s, 20ms))
            << "stands at " << log.lastSecond() - rangeBegin << " s of " << kRange << " s";
        EXPECT_GE(recorder().requestsOf("stream.open"), opened + 3) << "refused, tried again, and restarted";
        expectEverySecondOnce(log, rangeBegin, kRange, Pace::Kept);
        return;
    }
    // Refused a few times; then the device no longer knows the login.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return recorder().requestsOf("stream.open") >= opened + 2; }, 30s));
    recorder().forgetSessions();
    recorder().faults().clear();
    ASSERT_TRUE(testsupport::waitFor([&] { return log.failureCount() == 1; }, 30s)) << "no failure reported";
    const int reports = log.reportCount();
    testsupport::waitFor([&] { return log.reportCount() != reports; }, 500ms);
    std::lock_guard lock(log.mutex);
    EXPECT_NE(log.failure, ZSDK_OK);
    EXPECT_EQ(log.afterFailure, 0) << "pictures after the failure report";
    EXPECT_EQ(log.failures, 1);
    ASSERT_FALSE(log.seconds.empty());
    EXPECT_EQ(log.seconds.back().second - log.seconds.front().second + 1,
              static_cast<int64_t>(log.seconds.size()))
        << "every second up to the failure once";
}

INSTANTIATE_TEST_SUITE_P(Families, RefusedRestart,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(Refusal::Once, Refusal::UntilLoginLost)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Refusal::Once ? "_RefusedOnce"
                                                                              : "_RefusedUntilLoginLost");
                         });

enum class Ending
{
    Stop,
    Logout,
    Cleanup,
};

class UnansweredRestart : public RestartSite, public ::testing::WithParamInterface<std::tuple<Family, Ending>>
{};

TEST_P(UnansweredRestart, EndingThePlayHoldsNoOtherDeviceAndReportsNothingAfter)
{
    const auto& [family, ending] = GetParam();
    start(family);
    const int32_t handle = play(100);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(vendorStoppedByQueue(handle));
    // The recorder hangs; the restart goes out once the queue has drained and waits for its answer.
    const int before = playbackRequests();
    recorder().faults().setSilent(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return playbackRequests() > before; }, 30s)) << "no restart";

    // Another device is called every 50 ms while the play ends.
    std::atomic<bool> calling{true};
    std::atomic<int64_t> longestMs{0};
    std::thread caller([&] {
        while (calling) {
            const auto from = Clock::now();
            ZSDK_getSupported(otherLogin, 1);
            const int64_t took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
            longestMs = std::max(longestMs.load(), took);
            std::this_thread::sleep_for(50ms);
        }
    });
    switch (ending) {
    case Ending::Stop:
        ZSDK_archiveVideoStop(recorderLogin, handle, nullptr);
        break;
    case Ending::Logout:
        ZSDK_logout(recorderLogin, nullptr);
        break;
    case Ending::Cleanup:
        ZSDK_cleanup(nullptr);
        break;
    }
    const int reports = log.reportCount();
    // The calls of the other device that went on during the end, and one more after it.
    std::this_thread::sleep_for(100ms);
    calling = false;
    caller.join();
    recorder().faults().setSilent(false);
    EXPECT_LT(longestMs.load(), 1000) << "another device's call waited for the ending play";
    EXPECT_EQ(log.reportCount(), reports) << "the ended play reported after its end returned";
}

INSTANTIATE_TEST_SUITE_P(Families, UnansweredRestart,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(Ending::Stop, Ending::Logout, Ending::Cleanup)),
                         [](const auto& info) {
                             const Ending e = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    (e == Ending::Stop     ? "Stop"
                                     : e == Ending::Logout ? "Logout"
                                                           : "Cleanup");
                         });

enum class Silence
{
    ForGood,           // no restart is answered
    Once,              // the first restart is not answered, the next is
    StopDuringTry,     // the play is stopped while its restart waits for the answer
    LogoutDuringTry,   // the login is logged out meanwhile
    AnsweredAfterStop, // the play is stopped during the try, and the device answers it after that
};

const char* nameOf(Silence silence)
{
    switch (silence) {
    case Silence::ForGood:
        return "ForGood";
    case Silence::Once:
        return "Once";
    case Silence::StopDuringTry:
        return "StopDuringTry";
    case Silence::LogoutDuringTry:
        return "LogoutDuringTry";
    case Silence::AnsweredAfterStop:
        return "AnsweredAfterStop";
    }
    return "";
}

class UnansweredTry : public RestartSite, public ::testing::WithParamInterface<std::tuple<Family, Silence>>
{};

TEST_P(UnansweredTry, IsTriedOnceMoreThenReportedAndNeverHoldsTheEnd)
{
    const auto& [family, silence] = GetParam();
    start(family);
    constexpr int kRange = 100;
    const int32_t handle = play(kRange);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(vendorStoppedByQueue(handle));
    // The recorder answers everything but the playback's opening; the restart goes out once the
    // queue has drained.
    const int opened = recorder().requestsOf("stream.open");
    zsim::OperationFault unanswered;
    unanswered.unanswered = silence != Silence::AnsweredAfterStop;
    unanswered.delayMs = silence == Silence::AnsweredAfterStop ? 2000 : 0;
    unanswered.count = silence == Silence::ForGood ? -1 : 1;
    recorder().faults().setOperation("stream.open", unanswered);
    ASSERT_TRUE(testsupport::waitFor([&] { return recorder().requestsOf("stream.open") > opened; }, 30s, 1ms))
        << "no restart";
    const Clock::time_point triedAt = Clock::now();
    const auto firstPause = ArchivePlayInfo::kRestartPauses.front();

    switch (silence) {
    case Silence::ForGood: {
        // Two tries, each the library's whole wait, the first pause between them; then the report.
        const auto bound =
            std::chrono::duration_cast<std::chrono::milliseconds>(2 * family.openWait + firstPause + 1s);
        ASSERT_TRUE(testsupport::waitFor([&] { return log.failureCount() == 1; }, bound + 10s, 5ms))
            << "no failure reported";
        const auto reportedAfter =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - triedAt);
        EXPECT_LE(reportedAfter.count(), bound.count()) << "ms: the failure came after more than two waits";
        EXPECT_GE(reportedAfter.count(), (2 * family.openWait).count())
            << "ms: told before the second try's wait";
        const int reports = log.reportCount();
        testsupport::waitFor([&] { return log.reportCount() != reports; }, 500ms);
        EXPECT_EQ(recorder().requestsOf("stream.open"), opened + 2) << "tries of the restart";
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.failures, 1);
        EXPECT_NE(log.failure, ZSDK_OK);
        EXPECT_EQ(log.afterFailure, 0) << "pictures after the failure report";
        return;
    }
    case Silence::Once:
        ASSERT_TRUE(
            testsupport::waitFor([&] { return log.lastSecond() >= rangeBegin + kRange - 1; }, 60s, 20ms))
            << "stands at " << log.lastSecond() - rangeBegin << " s of " << kRange << " s";
        EXPECT_GE(recorder().requestsOf("stream.open"), opened + 2) << "unanswered, then answered";
        // The picture stood still while the first try waited.
        expectEverySecondOnce(log, rangeBegin, kRange, Pace::Stalled);
        return;
    case Silence::StopDuringTry:
    case Silence::LogoutDuringTry: {
        const Clock::time_point from = Clock::now();
        if (silence == Silence::StopDuringTry)
            EXPECT_TRUE(ZSDK_archiveVideoStop(recorderLogin, handle, nullptr));
        else
            EXPECT_TRUE(ZSDK_logout(recorderLogin, nullptr));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
        EXPECT_LT(took.count(), 1000) << "ms: the end waited for the device";
        const int reports = log.reportCount();
        // Nothing comes of the play once its end returned, not when the try gives up either.
        testsupport::waitFor([&] { return log.reportCount() != reports; },
                             family.openWait + 1s - (Clock::now() - triedAt));
        EXPECT_EQ(log.reportCount(), reports) << "reported after its end returned";
        EXPECT_EQ(recorder().requestsOf("stream.open"), opened + 1) << "tried again after the end";
        return;
    }
    case Silence::AnsweredAfterStop: {
        const int streams = recorder().streamsOpened();
        const Clock::time_point from = Clock::now();
        EXPECT_TRUE(ZSDK_archiveVideoStop(recorderLogin, handle, nullptr));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
        EXPECT_LT(took.count(), 1000) << "ms: the stop waited for the device";
        const int reports = log.reportCount();
        // The playback the late answer opens sends nothing: it ends only when the try closes it.
        recorder().faults().setSilent(true);
        ASSERT_TRUE(testsupport::waitFor([&] { return recorder().streamsOpened() > streams; }, 10s))
            << "the device did not answer the try";
        EXPECT_TRUE(testsupport::waitFor([&] { return recorder().activeStreams() == 0; }, 3s))
            << "the try's playback stays open after the play's end";
        EXPECT_EQ(log.reportCount(), reports) << "reported after its end returned";
        return;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, UnansweredTry,
    ::testing::Combine(::testing::ValuesIn(kFamilies),
                       ::testing::Values(Silence::ForGood, Silence::Once, Silence::StopDuringTry,
                                         Silence::LogoutDuringTry, Silence::AnsweredAfterStop)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

} // namespace
