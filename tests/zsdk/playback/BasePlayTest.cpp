// The base's play, archive and control entry points, driven through the exported functions with the
// test backend installed for protocol 1.
#include "LayerFixture.h"
#include "PacingFakes.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace zsdk::test;
using zsdk::testing::TestBackendConfig;
using zsdk::testing::TestBackendStats;

namespace {

using Stats = std::shared_ptr<TestBackendStats>;

bool control(ZSDK_LoginId id, int32_t handle, int32_t command, ZSDK_Result* result = nullptr)
{
    const ZSDK_ArchivePlayControl record{command, 0};
    return ZSDK_archiveVideoPlayControl(id, handle, &record, result);
}

class LivePlay : public LayerWithTestBackend
{};

TEST_F(LivePlay, DeliversFramesUntilStoppedAndASecondStopGives7)
{
    Stats stats;
    const ZSDK_LoginId id = login({}, stats);
    PacketSink sink;
    const int32_t handle = startLive(id, sink);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(waitFor([&] { return sink.received() >= 10; }));

    ZSDK_Result result{9, 9, 9};
    EXPECT_TRUE(ZSDK_liveVideoStop(id, handle, &result));
    EXPECT_EQ(result.code, 0);
    const int afterStop = sink.received();
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(sink.received(), afterStop) << "no frame after the stop returned";
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        for (int32_t h : sink.handles)
            ASSERT_EQ(h, handle);
    }

    EXPECT_FALSE(ZSDK_liveVideoStop(id, handle, &result));
    EXPECT_EQ(result.code, 7);
}

TEST_F(LivePlay, AFailedStartPassesTheBackendsCodeAndKeepsTheCallersHandle)
{
    Stats stats;
    TestBackendConfig config;
    config.liveStartFailureCode = 26;
    const ZSDK_LoginId id = login(config, stats);
    PacketSink sink;
    ZSDK_LivePlayInfo info;
    info.playHandle = 12345;
    info.packetCallback = &PacketSink::onPacket;
    info.userData = &sink;
    ZSDK_Result result{};
    EXPECT_FALSE(ZSDK_liveVideoPlay(id, &info, &result));
    EXPECT_EQ(result.code, 26);
    EXPECT_EQ(result.vendorCode, 1026);
    EXPECT_EQ(info.playHandle, 12345);
}

TEST_F(LivePlay, AFrameBeforeRegistrationIsDroppedAndLaterFramesArrive)
{
    Stats stats;
    TestBackendConfig config;
    config.deliverFrameDuringLiveStart = true;
    const ZSDK_LoginId id = login(config, stats);
    PacketSink sink;
    const int32_t handle = startLive(id, sink);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(waitFor([&] { return sink.received() >= 3; }));
    ZSDK_liveVideoStop(id, handle, nullptr);
    std::lock_guard<std::mutex> lock(sink.mutex);
    for (uint64_t t : sink.vendorTimes)
        EXPECT_NE(t, zsdk::testing::kEarlyFrameTime);
}

TEST_F(LivePlay, HandlesAreNeverReusedAndDoNotCrossPlayKinds)
{
    Stats stats;
    const ZSDK_LoginId id = login({}, stats);
    PacketSink live, archive;
    const int32_t first = startLive(id, live);
    ASSERT_NE(first, 0);
    ASSERT_TRUE(ZSDK_liveVideoStop(id, first, nullptr));
    const int32_t second = startLive(id, live);
    const int32_t archiveHandle = startArchive(id, archive);
    ASSERT_NE(second, 0);
    ASSERT_NE(archiveHandle, 0);
    EXPECT_NE(second, first);

    ZSDK_Result result{};
    EXPECT_FALSE(ZSDK_archiveVideoStop(id, second, &result));
    EXPECT_EQ(result.code, 7);
    EXPECT_FALSE(ZSDK_liveVideoStop(id, archiveHandle, &result));
    EXPECT_EQ(result.code, 7);
    EXPECT_FALSE(ZSDK_liveVideoStop(id, first, &result)) << "a stopped handle stays invalid";
    EXPECT_EQ(result.code, 7);
    // The sinks end with this test: their plays end before them.
    EXPECT_TRUE(ZSDK_liveVideoStop(id, second, nullptr));
    EXPECT_TRUE(ZSDK_archiveVideoStop(id, archiveHandle, nullptr));
}

// Exports write beside their target file: a test's go into a folder of its own.
class Logout : public LayerWithTestBackend
{
protected:
    void SetUp() override
    {
        LayerWithTestBackend::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "zsdk-logout-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        exportFolder = pattern + "/out";
    }
    void TearDown() override
    {
        LayerWithTestBackend::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(exportFolder).parent_path(), ignored);
    }

    std::string exportFolder;
};

TEST_F(Logout, StopsEverythingOfThatLoginAndNothingOfAnother)
{
    TestBackendConfig slowExport;
    slowExport.exportChunkDelayMs = 50; // keeps the export running
    slowExport.archiveDeliveryRate = 50;
    Stats statsA, statsB;
    const ZSDK_LoginId a = login(slowExport, statsA);
    const ZSDK_LoginId b = login(slowExport, statsB);
    PacketSink liveA1, liveA2, archiveA, liveB, archiveB;
    ASSERT_NE(startLive(a, liveA1), 0);
    ASSERT_NE(startLive(a, liveA2), 0);
    ASSERT_NE(startArchive(a, archiveA), 0);
    const int32_t liveBHandle = startLive(b, liveB);
    const int32_t archiveBHandle = startArchive(b, archiveB);
    ASSERT_NE(liveBHandle, 0);
    ASSERT_NE(archiveBHandle, 0);
    ZSDK_ArchiveExportInfo exportA, exportB;
    exportA.targetFolder = exportB.targetFolder = exportFolder;
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(a, &exportA, nullptr));
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(b, &exportB, nullptr));
    const size_t archivesBefore = zsdk::archivePlays().size();
    const size_t exportsBefore = zsdk::exports().size();

    ZSDK_Result result{};
    ASSERT_TRUE(ZSDK_logout(a, &result));
    EXPECT_EQ(statsA->liveStops, 2);
    EXPECT_EQ(statsA->archiveStops, 1);
    EXPECT_EQ(statsA->exportStops, 1);
    EXPECT_EQ(statsA->backendsDestroyed, 1);
    EXPECT_EQ(zsdk::archivePlays().size(), archivesBefore - 1);
    EXPECT_EQ(zsdk::exports().size(), exportsBefore - 1);

    // B runs on: its frames keep coming and its handles are still valid.
    const int before = liveB.received();
    ASSERT_TRUE(waitFor([&] { return liveB.received() > before + 3; }));
    EXPECT_EQ(statsB->liveStops, 0);
    EXPECT_TRUE(ZSDK_liveVideoStop(b, liveBHandle, nullptr));
    EXPECT_TRUE(ZSDK_archiveVideoStop(b, archiveBHandle, nullptr));
    EXPECT_TRUE(ZSDK_archiveVideoStopExport(b, exportB.exportHandle, nullptr));
}

TEST_F(Logout, ArchiveStopOfAnotherDevicesHandleGives7AndLeavesItRunning)
{
    TestBackendConfig config;
    config.archiveDeliveryRate = 50;
    Stats statsA, statsB;
    const ZSDK_LoginId a = login(config, statsA);
    const ZSDK_LoginId b = login(config, statsB);
    PacketSink sinkB;
    const int32_t handleB = startArchive(b, sinkB);
    ASSERT_NE(handleB, 0);

    ZSDK_Result result{};
    EXPECT_FALSE(ZSDK_archiveVideoStop(a, handleB, &result));
    EXPECT_EQ(result.code, 7);
    ZSDK_ArchivePlayControl pause{ZSDK_PLAY_PAUSE, 0};
    EXPECT_FALSE(ZSDK_archiveVideoPlayControl(a, handleB, &pause, &result));
    EXPECT_EQ(result.code, 7);
    EXPECT_EQ(statsA->archiveStops + statsB->archiveStops, 0);
    const int before = sinkB.received();
    ASSERT_TRUE(waitFor([&] { return sinkB.received() > before + 3; })) << "B's play still runs";
    EXPECT_TRUE(ZSDK_archiveVideoStop(b, handleB, nullptr));
}

TEST_F(Logout, StopAllIsSafeWhileDownloadsEndOnVendorThreads)
{
    // Exports that end by themselves on the backend's thread, racing the logout's stop-all.
    for (int round = 0; round < 20; ++round) {
        Stats stats;
        const ZSDK_LoginId id = login({}, stats);
        for (int i = 0; i < 3; ++i) {
            ZSDK_ArchiveExportInfo request;
            request.targetFolder = exportFolder;
            ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &request, nullptr));
        }
        // Moves the logout across the exports' start-up from round to round, to meet the race at all points.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        ASSERT_TRUE(ZSDK_logout(id, nullptr));
        EXPECT_LE(stats->exportStops, 3);
    }
    EXPECT_EQ(zsdk::exports().size(), 0u);
}

// Playback control: a table of command sequences against backends with and without the vendor's
// pause, resume and speed.
struct Step
{
    int32_t command;
    bool answer;
    int32_t code;
};

struct ControlCase
{
    const char* name;
    TestBackendConfig config;
    std::vector<Step> steps;
    int pauses;
    int resumes;
    int restarts; // further vendor starts after the first
    int slowDowns;
    int speedUps;
};

TestBackendConfig paced(TestBackendConfig c = {})
{
    c.archiveDeliveryRate = 30; // slower than the release: the queue never pauses the vendor itself
    return c;
}

TestBackendConfig withoutPause()
{
    TestBackendConfig c = paced();
    c.supportsPause = false;
    return c;
}

TestBackendConfig failingResume()
{
    TestBackendConfig c = paced();
    c.resumeFails = true;
    return c;
}

constexpr int32_t P = ZSDK_PLAY_PAUSE, R = ZSDK_PLAY_RESUME, S = ZSDK_PLAY_SLOWER, F = ZSDK_PLAY_FASTER;

const ControlCase kControlCases[] = {
    {"resume_without_pause", paced(), {{R, true, 0}}, 0, 0, 0, 0, 0},
    {"pause_twice_pauses_once", paced(), {{P, true, 0}, {P, true, 0}}, 1, 0, 0, 0, 0},
    {"pause_resume", paced(), {{P, true, 0}, {R, true, 0}, {R, true, 0}}, 1, 1, 0, 0, 0},
    {"four_slower_then_limit",
     paced(),
     {{S, true, 0}, {S, true, 0}, {S, true, 0}, {S, true, 0}, {S, false, 0}},
     0,
     0,
     0,
     4,
     0},
    {"four_faster_then_limit",
     paced(),
     {{F, true, 0}, {F, true, 0}, {F, true, 0}, {F, true, 0}, {F, false, 0}},
     0,
     0,
     0,
     0,
     4},
    {"speed_while_paused",
     paced(),
     {{P, true, 0}, {S, false, 5}, {F, false, 5}, {R, true, 0}, {F, true, 0}},
     1,
     1,
     0,
     0,
     1},
    {"unknown_commands", paced(), {{0, false, 5}, {5, false, 5}, {-1, false, 5}}, 0, 0, 0, 0, 0},
    {"no_vendor_pause", withoutPause(), {{P, false, 3}, {R, true, 0}}, 0, 0, 0, 0, 0},
    {"failed_resume_restarts", failingResume(), {{P, true, 0}, {R, true, 0}, {P, true, 0}}, 2, 1, 1, 0, 0},
};

class PlaybackControl : public LayerWithTestBackend, public ::testing::WithParamInterface<ControlCase>
{};

TEST_P(PlaybackControl, Table)
{
    const ControlCase& c = GetParam();
    Stats stats;
    const ZSDK_LoginId id = login(c.config, stats);
    PacketSink sink;
    const int32_t handle = startArchive(id, sink);
    ASSERT_NE(handle, 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const ZSDK_ArchivePlayControl control{c.steps[i].command, 0};
        ZSDK_Result result{99, 99, 0};
        EXPECT_EQ(ZSDK_archiveVideoPlayControl(id, handle, &control, &result), c.steps[i].answer)
            << "step " << i;
        EXPECT_EQ(result.code, c.steps[i].code) << "step " << i;
    }
    EXPECT_EQ(stats->pauses, c.pauses);
    EXPECT_EQ(stats->resumes, c.resumes);
    EXPECT_EQ(stats->archiveStarts, 1 + c.restarts);
    EXPECT_EQ(stats->archiveStops, c.restarts) << "a restart stops the old vendor playback first";
    EXPECT_EQ(stats->slowDowns, c.slowDowns);
    EXPECT_EQ(stats->speedUps, c.speedUps);

    ZSDK_Result result{};
    EXPECT_FALSE(control(id, handle + 1000, P, &result));
    EXPECT_EQ(result.code, 7);
    // Stopped before the sink goes: the play's timer would otherwise deliver into it until the cleanup.
    EXPECT_TRUE(ZSDK_archiveVideoStop(id, handle, &result)) << result.code;
}

INSTANTIATE_TEST_SUITE_P(Commands, PlaybackControl, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ArchivePlay : public LayerWithTestBackend
{};

TEST_F(ArchivePlay, ReleasesAtTheRecordedPaceAndStopsCleanly)
{
    Stats stats;
    const ZSDK_LoginId id = login({}, stats); // the vendor delivers as fast as it can
    PacketSink sink;
    const auto started = std::chrono::steady_clock::now();
    const int32_t handle = startArchive(id, sink);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(waitFor([&] { return sink.received() >= 25; }, std::chrono::seconds(10)));
    // The ceiling follows the time the play really ran: one picture per 40 ms of recording (the first
    // at once, one more for the jitter), never the vendor's pace.
    const auto ranMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    const int released = sink.received();
    EXPECT_LE(released, ranMs / 40 + 2)
        << "25 frames per second of recording, not the vendor's pace; ran " << ranMs << " ms";
    ZSDK_Result result{};
    EXPECT_TRUE(ZSDK_archiveVideoStop(id, handle, &result));
    const int afterStop = sink.received();
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sink.received(), afterStop);
    EXPECT_FALSE(ZSDK_archiveVideoStop(id, handle, &result));
    EXPECT_EQ(result.code, 7);
}

TEST_F(ArchivePlay, ARestartContinuesAtTheLastReleasedPicture)
{
    TestBackendConfig config = failingResume();
    Stats stats;
    const ZSDK_LoginId id = login(config, stats);
    PacketSink sink;
    const int32_t handle = startArchive(id, sink);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(stats->lastArchiveStartSecond, 9 * 3600 + 5 * 60);
    ASSERT_TRUE(waitFor([&] { return sink.received() >= 40; })) << "more than a second of pictures";
    control(id, handle, P);
    ZSDK_DateTime last;
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        last = sink.dateTimes.back();
    }
    ZSDK_Result result{};
    EXPECT_TRUE(control(id, handle, R, &result));
    EXPECT_EQ(result.code, 0) << "a successful restart reports no failure";
    EXPECT_GE(stats->lastArchiveStartSecond, 9 * 3600 + 5 * 60 + 1);
    EXPECT_EQ(stats->lastArchiveStartSecond, last.hour * 3600 + last.minute * 60 + last.second);
    // Stopped before the sink goes: the pacing thread would otherwise deliver into it.
    EXPECT_TRUE(ZSDK_archiveVideoStop(id, handle, &result)) << result.code;
}

TEST_F(ArchivePlay, AVendorWithoutPauseIsStoppedAndRestartedAndPlaysEverySecondOnce)
{
    // Ticks by hand, so that the two minutes of recording pass in no time.
    auto ticks = std::make_shared<ManualTicks::State>();
    zsdk::setArchiveTickSourceFactory([ticks] { return std::make_unique<ManualTicks>(ticks); });
    TestBackendConfig config;
    config.supportsPause = false; // and it delivers as fast as it can
    Stats stats;
    const ZSDK_LoginId id = login(config, stats);
    PacketSink sink;
    const int32_t handle = startArchive(id, sink, 120); // 3000 pictures
    ASSERT_NE(handle, 0);
    // The first push starts the ticks before it is counted.
    ASSERT_TRUE(waitFor([&] { return stats->archiveFramesSent > 0; }));
    size_t peak = 0;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            ticks->onTick(ArchivePacingQueue::kTickMs);
            return sink.received() >= 3000;
        },
        std::chrono::seconds(60), std::chrono::microseconds(50)))
        << "released " << sink.received() << " of 3000";
    zsdk::archivePlays().withRecord(handle,
                                    [&](ArchivePlayInfo& play) { peak = play.pacingQueue().peakSize(); });
    EXPECT_LE(peak, ArchivePacingQueue::kMostWaiting);
    EXPECT_GE(stats->archiveStarts, 3) << "stopped at the bound and started again, more than once";
    EXPECT_EQ(stats->archiveStops, stats->archiveStarts - 1);
    // Every second of the recording, 25 pictures each, one second after the other.
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        int expected = 9 * 3600 + 5 * 60;
        int ofSecond = 0;
        for (const ZSDK_DateTime& t : sink.dateTimes) {
            const int second = t.hour * 3600 + t.minute * 60 + t.second;
            if (second != expected) {
                ASSERT_EQ(ofSecond, 25) << "second " << expected << " is not whole";
                ASSERT_EQ(second, expected + 1) << "after second " << expected;
                expected = second;
                ofSecond = 0;
            }
            ++ofSecond;
        }
        EXPECT_EQ(expected, 9 * 3600 + 6 * 60 + 59);
        EXPECT_EQ(sink.dateTimes.size(), 3000u);
    }
    ZSDK_archiveVideoStop(id, handle, nullptr);
}

TEST_F(ArchivePlay, TheQueuePausesAFastVendorAndResumesItOnceAtTheEnd)
{
    // Ticks by hand, so that the 1500 pictures pass in no time.
    auto ticks = std::make_shared<ManualTicks::State>();
    zsdk::setArchiveTickSourceFactory([ticks] { return std::make_unique<ManualTicks>(ticks); });
    Stats stats;
    const ZSDK_LoginId id = login({}, stats);
    PacketSink sink;
    const int32_t handle = startArchive(id, sink, 60); // 1500 pictures
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(waitFor([&] { return stats->pauses == 1; }))
        << "paused above 1000 waiting; sent " << stats->archiveFramesSent << " starts " << ticks->starts;
    // Ticks until every picture is out: after the resume the vendor's thread sends the rest at its own
    // pace, which a loaded machine may give little time (a count of ticks ran out before it).
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            ticks->onTick(ArchivePacingQueue::kTickMs);
            return sink.received() >= 1500;
        },
        std::chrono::seconds(30), std::chrono::microseconds(50)));
    EXPECT_EQ(sink.received(), 1500);
    EXPECT_EQ(stats->resumes, 1);
    for (int i = 0; i < 500; ++i)
        ticks->onTick(ArchivePacingQueue::kTickMs); // the recording has ended: the queue stays empty
    EXPECT_EQ(stats->resumes, 1) << "no resume at every tick of an empty queue";
    EXPECT_EQ(stats->pauses, 1);
    ZSDK_archiveVideoStop(id, handle, nullptr);
}

} // namespace
