#include "PacingFakes.h"
#include "Poll.h"
#include "backend/BaseSdkInterface.h"
#include "core/Utils.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace zsdk::test;

namespace {

class PacingQueueTest : public ::testing::Test
{
protected:
    PacingQueueTest() : queue(owner, mutex, std::make_unique<ManualTicks>(ticks)) {}

    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            queue.tick();
    }
    size_t released() { return owner.released.size(); }

    std::shared_ptr<ManualTicks::State> ticks = std::make_shared<ManualTicks::State>();
    RecordingOwner owner;
    std::recursive_mutex mutex;
    ArchivePacingQueue queue;
};

TEST_F(PacingQueueTest, FirstPushStartsTheTicksAndLaterPushesDoNotRestartThem)
{
    EXPECT_EQ(ticks->starts, 0);
    queue.push(videoFrame(true));
    EXPECT_EQ(ticks->starts, 1);
    EXPECT_TRUE(ticks->running);
    queue.push(videoFrame());
    queue.push(videoFrame());
    EXPECT_EQ(ticks->starts, 1);
}

TEST_F(PacingQueueTest, PacketsAreStampedAtTheFrameIntervalAndReleasedWhenTheClockReachesThem)
{
    // 25 fps: stamps 0, 40, 80, 120; released at ticks 1, 2, 4, 6 (clock 20, 40, 80, 120).
    for (int i = 0; i < 4; ++i)
        queue.push(videoFrame(i == 0));
    const struct
    {
        int tick;
        size_t releasedAfter;
    } steps[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}};
    for (const auto& step : steps) {
        tick();
        EXPECT_EQ(released(), step.releasedAfter) << "after tick " << step.tick;
        EXPECT_EQ(queue.clock(), static_cast<uint64_t>(step.tick) * 20);
    }
    ASSERT_EQ(released(), 4u);
    EXPECT_EQ(owner.released[0].playTimestamp, 0u);
    EXPECT_EQ(owner.released[3].playTimestamp, 120u);
    EXPECT_EQ(queue.nextPlayTimestamp(), 160u);
}

TEST_F(PacingQueueTest, AudioCarriesTheCurrentTimestampWithoutAdvancingIt)
{
    queue.push(videoFrame(true));
    queue.push(audioFrame());
    queue.push(videoFrame());
    tick(2);
    ASSERT_EQ(released(), 3u);
    EXPECT_EQ(owner.released[1].playTimestamp, 40u);
    EXPECT_TRUE(owner.released[1].audio);
    EXPECT_EQ(owner.released[2].playTimestamp, 40u);
}

TEST_F(PacingQueueTest, ReleasedPacketsCarryCopiesOfTheBytes)
{
    ZSDK_MediaPacket p = videoFrame(true);
    std::vector<uint8_t> bytes{1, 2, 3, 4};
    p.data = bytes.data();
    p.size = 4;
    queue.push(p);
    bytes.assign(4, 0); // the caller's buffer is reused after the push
    tick();
    ASSERT_EQ(released(), 1u);
    EXPECT_EQ(owner.released[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(PacingQueueTest, PausedQueueNeitherReleasesNorAdvancesNorAsksForResume)
{
    queue.push(videoFrame(true));
    queue.pause();
    tick(5);
    EXPECT_EQ(released(), 0u);
    EXPECT_EQ(queue.clock(), 0u);
    queue.resume();
    tick();
    EXPECT_EQ(released(), 1u);
    queue.pause();
    tick(5); // empty and paused
    EXPECT_EQ(owner.resumes, 0);
}

TEST_F(PacingQueueTest, EmptyQueueThatNeverReceivedDataDoesNothing)
{
    tick(10);
    EXPECT_EQ(owner.resumes, 0);
    EXPECT_EQ(queue.clock(), 0u);
}

TEST_F(PacingQueueTest, PausesTheVendorOnceAboveTheLimitAndResumesItOnceAtTheLowMark)
{
    for (uint32_t i = 0; i < ArchivePacingQueue::kPauseAbove; ++i)
        queue.push(videoFrame(i % 25 == 0));
    EXPECT_EQ(owner.pauses, 0) << "the 1000th packet does not pause";
    queue.push(videoFrame());
    EXPECT_EQ(owner.pauses, 1) << "the 1001st does";
    for (int i = 0; i < 20; ++i)
        queue.push(videoFrame());
    EXPECT_EQ(owner.pauses, 1) << "one pause, not one per packet";
    EXPECT_TRUE(queue.vendorPausedByQueue());

    while (queue.size() > ArchivePacingQueue::kResumeAtOrBelow + 1)
        tick();
    EXPECT_EQ(owner.resumes, 0) << "still more than the low mark waiting";
    while (queue.size() > ArchivePacingQueue::kResumeAtOrBelow)
        tick();
    EXPECT_EQ(owner.resumes, 1);
    while (queue.size() > 0)
        tick();
    tick(50); // the end of a recording: the queue stays empty
    EXPECT_EQ(owner.resumes, 1);
}

TEST_F(PacingQueueTest, EmptyQueueDoesNotResumeAVendorItNeverPaused)
{
    queue.push(videoFrame(true));
    tick(3);
    EXPECT_EQ(released(), 1u);
    tick(50);
    EXPECT_EQ(owner.resumes, 0);
}

// A vendor without pause that delivers as fast as it can: past its bound the queue stops it at a
// whole second and restarts it from there once drained, keeping every second exactly once.
struct HoldCase
{
    const char* name;
    bool audio;        // an audio packet beside each picture
    int32_t level;     // the speed level
    int vendorEarlyMs; // the restarted vendor begins this long before the asked second (whole seconds)
};

class PacingQueueHoldTest : public PacingQueueTest, public ::testing::WithParamInterface<HoldCase>
{
protected:
    static constexpr int64_t kFirstSecond = 1700000000;
    static constexpr int kFps = 25;

    // Picture `index` of the recording (25 a second from kFirstSecond), and its audio after it.
    void pushRecording(int index, bool audio)
    {
        ZSDK_MediaPacket picture = videoFrame(index % kFps == 0);
        picture.dateTime = zsdk::timeToNetTime(kFirstSecond + index / kFps);
        queue.push(picture);
        if (audio) {
            ZSDK_MediaPacket sound = audioFrame();
            sound.dateTime = picture.dateTime;
            queue.push(sound);
        }
    }
    int indexOf(const ZSDK_DateTime& dateTime)
    {
        return static_cast<int>(zsdk::netTimeToTime(dateTime) - kFirstSecond) * kFps;
    }
};

TEST_P(PacingQueueHoldTest, StopsAtAWholeSecondAndRestartsThereWithoutGapOrRepeat)
{
    const HoldCase& c = GetParam();
    owner.vendorCanPause = false;
    for (int i = 0; i < std::abs(c.level); ++i)
        ASSERT_EQ(queue.changeSpeed(c.level > 0 ? 1 : -1), ArchivePacingQueue::SpeedChange::Changed);
    constexpr int kRecordedSeconds = 200;
    int next = 0; // the vendor's next picture
    int cycles = 0;
    while (next < kRecordedSeconds * kFps) {
        // The vendor delivers until the queue asks it to stop, and a few pictures more that were on
        // their way.
        const int stopsBefore = owner.stops;
        while (owner.stops == stopsBefore && next < kRecordedSeconds * kFps)
            pushRecording(next++, c.audio);
        if (owner.stops == stopsBefore)
            break; // the recording ended first
        ++cycles;
        for (int i = 0; i < 10; ++i)
            pushRecording(next + i, c.audio);
        ASSERT_LE(queue.size(), ArchivePacingQueue::kMostWaiting);
        EXPECT_TRUE(queue.wantsVendorStopped());
        const ZSDK_DateTime resumeAt = queue.resumeTime();
        EXPECT_EQ(indexOf(resumeAt), next - 1) << "the stop falls on the first picture of a second";
        // Drained to the low mark, the queue asks for the restart, once.
        const int restartsBefore = owner.restarts;
        while (queue.size() > ArchivePacingQueue::kResumeAtOrBelow)
            tick();
        tick(5);
        EXPECT_EQ(owner.restarts, restartsBefore + 1);
        ASSERT_TRUE(queue.beginRestart());
        EXPECT_FALSE(queue.beginRestart()) << "one restart per stop";
        next = indexOf(resumeAt) - c.vendorEarlyMs * kFps / 1000;
    }
    EXPECT_GE(cycles, 2);
    while (queue.size() > 0)
        tick();
    EXPECT_LE(queue.peakSize(), ArchivePacingQueue::kMostWaiting);

    // Every picture of the recording came out once and in order: the date-times count 25 of each
    // second, one second after the other.
    int64_t second = kFirstSecond;
    int ofSecond = 0;
    int pictures = 0;
    for (const ReleasedPacket& packet : owner.released) {
        if (packet.audio)
            continue;
        const int64_t at = zsdk::netTimeToTime(packet.dateTime);
        if (at != second) {
            ASSERT_EQ(ofSecond, kFps) << "second " << second - kFirstSecond << " is not whole";
            ASSERT_EQ(at, second + 1) << "after second " << second - kFirstSecond;
            second = at;
            ofSecond = 0;
        }
        ++ofSecond;
        ++pictures;
    }
    EXPECT_EQ(pictures, kRecordedSeconds * kFps);
}

INSTANTIATE_TEST_SUITE_P(Vendors, PacingQueueHoldTest,
                         ::testing::Values(HoldCase{"video", false, 0, 0}, HoldCase{"withAudio", true, 0, 0},
                                           HoldCase{"fastWithAudio", true, 2, 0},
                                           HoldCase{"slowStartsEarly", false, -2, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacingQueueTest, ARestartOfPlaybackControlCancelsTheQueuesOwn)
{
    owner.vendorCanPause = false;
    for (int i = 0; owner.stops == 0 && i < 5000; ++i) {
        ZSDK_MediaPacket picture = videoFrame(i % 25 == 0);
        picture.dateTime = zsdk::timeToNetTime(1700000000 + i / 25);
        queue.push(picture);
    }
    ASSERT_EQ(owner.stops, 1);
    queue.discardWaiting(); // playback control restarts the vendor from the last released picture
    EXPECT_FALSE(queue.wantsVendorStopped()) << "the new playback is not stopped";
    while (owner.restarts == 0 && queue.size() > 0)
        tick();
    tick(50);
    EXPECT_EQ(owner.restarts, 0);
    EXPECT_FALSE(queue.beginRestart());
}

TEST_F(PacingQueueTest, RetimeDropsLeadingAudioAndRestampsAtTheNewSpeed)
{
    // A, A, V25, A, V25 moved to level 1: 20, 20, 40; the retime answers 40 and the clock restarts.
    queue.push(audioFrame());
    queue.push(audioFrame());
    queue.push(videoFrame(true));
    queue.push(audioFrame());
    queue.push(videoFrame());
    tick(2); // releases all: stamps 0, 0, 0, 40, 40
    owner.released.clear();
    ASSERT_EQ(queue.changeSpeed(+1), ArchivePacingQueue::SpeedChange::Changed);
    EXPECT_EQ(queue.clock(), 0u);
    EXPECT_EQ(queue.nextPlayTimestamp(), 0u) << "everything was released; nothing to retime";

    RecordingOwner owner2;
    std::recursive_mutex mutex2;
    ArchivePacingQueue q(owner2, mutex2,
                         std::make_unique<ManualTicks>(std::make_shared<ManualTicks::State>()));
    q.push(audioFrame());
    q.push(audioFrame());
    q.push(videoFrame(true));
    q.push(audioFrame());
    q.push(videoFrame());
    ASSERT_EQ(q.changeSpeed(+1), ArchivePacingQueue::SpeedChange::Changed);
    EXPECT_EQ(q.size(), 3u);
    EXPECT_EQ(q.nextPlayTimestamp(), 40u);
    EXPECT_EQ(q.clock(), 0u);
    q.tick(); // clock 20
    ASSERT_EQ(owner2.released.size(), 2u);
    EXPECT_EQ(owner2.released[0].playTimestamp, 20u);
    EXPECT_FALSE(owner2.released[0].audio);
    EXPECT_EQ(owner2.released[1].playTimestamp, 20u);
    EXPECT_TRUE(owner2.released[1].audio);
    q.tick(); // clock 40
    ASSERT_EQ(owner2.released.size(), 3u);
    EXPECT_EQ(owner2.released[2].playTimestamp, 40u);
    EXPECT_EQ(owner2.released[2].frameRate, 50);
}

TEST_F(PacingQueueTest, SuccessiveSpeedStepsScaleFromTheVendorRate)
{
    queue.push(videoFrame(true));
    queue.push(videoFrame());
    ASSERT_EQ(queue.changeSpeed(+1), ArchivePacingQueue::SpeedChange::Changed);
    ASSERT_EQ(queue.changeSpeed(+1), ArchivePacingQueue::SpeedChange::Changed);
    // Level 2 is three times 25 fps (75 fps, 13 ms), not three times the level-1 rate.
    EXPECT_EQ(queue.nextPlayTimestamp(), 26u);
    tick();
    ASSERT_EQ(released(), 1u);
    EXPECT_EQ(owner.released[0].frameRate, 75);
}

// The tick that the queue asks for next: every packet is released on a tick whose clock is its play
// time, at rates whose frame interval is no multiple of the 20 ms period, and no tick waits longer.
struct DueTickCase
{
    int32_t level;
    uint64_t frameIntervalMs;
};

class PacingQueueDueTickTest : public PacingQueueTest, public ::testing::WithParamInterface<DueTickCase>
{};

TEST_P(PacingQueueDueTickTest, ReleasesEachPacketOnTheTickOfItsPlayTime)
{
    const DueTickCase c = GetParam();
    for (int32_t i = 0; i != c.level; i += c.level > 0 ? 1 : -1)
        ASSERT_EQ(queue.changeSpeed(c.level), ArchivePacingQueue::SpeedChange::Changed);
    constexpr size_t kFrames = 12;
    for (size_t i = 0; i < kFrames; ++i)
        queue.push(videoFrame(i == 0));
    uint64_t step = 0; // as the timer does, the first tick comes at once
    for (int ticks = 0; released() < kFrames && ticks < 1000; ++ticks) {
        const size_t before = released();
        const uint64_t next = queue.tick(step);
        for (size_t r = before; r < released(); ++r)
            EXPECT_EQ(owner.released[r].playTimestamp, queue.clock()) << "packet " << r;
        ASSERT_GE(next, 1u);
        ASSERT_LE(next, ArchivePacingQueue::kTickMs);
        step = next;
    }
    ASSERT_EQ(released(), kFrames);
    EXPECT_EQ(owner.released.back().playTimestamp, (kFrames - 1) * c.frameIntervalMs);
    EXPECT_EQ(queue.tick(step), ArchivePacingQueue::kTickMs) << "an empty queue ticks at the period";
}

INSTANTIATE_TEST_SUITE_P(Speeds, PacingQueueDueTickTest,
                         ::testing::Values(DueTickCase{-3, 166}, DueTickCase{-1, 76}, DueTickCase{0, 40},
                                           DueTickCase{3, 10}, DueTickCase{4, 8}));

TEST_F(PacingQueueTest, SpeedLevelsStopAtTheLimitsAndNotWhilePaused)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(queue.changeSpeed(-1), ArchivePacingQueue::SpeedChange::Changed);
    EXPECT_EQ(queue.changeSpeed(-1), ArchivePacingQueue::SpeedChange::AtLimit);
    EXPECT_EQ(queue.speedLevel(), -4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(queue.changeSpeed(+1), ArchivePacingQueue::SpeedChange::Changed);
    EXPECT_EQ(queue.changeSpeed(+1), ArchivePacingQueue::SpeedChange::AtLimit);
    EXPECT_EQ(queue.speedLevel(), 4);
    queue.pause();
    EXPECT_EQ(queue.changeSpeed(-1), ArchivePacingQueue::SpeedChange::Paused);
    EXPECT_EQ(queue.speedLevel(), 4);
}

TEST_F(PacingQueueTest, MissingFrameRateUsesTheLastKnownOneAnd25AtFirst)
{
    queue.push(videoFrame(true, 0));   // 25 assumed: next at 40
    queue.push(videoFrame(false, 10)); // 100 ms
    queue.push(videoFrame(false, 0));  // last known 10: 100 ms
    EXPECT_EQ(queue.nextPlayTimestamp(), 240u);
}

TEST_F(PacingQueueTest, SlowestLevelWithALowRateStillAdvancesTime)
{
    for (int i = 0; i < 4; ++i)
        queue.changeSpeed(-1);
    queue.push(videoFrame(true, 1)); // 1 fps at 1/5 speed rounds to 0 fps: taken as 1
    queue.push(videoFrame(false, 2));
    EXPECT_EQ(queue.nextPlayTimestamp(), 2000u);
}

TEST_F(PacingQueueTest, DiscardingBeforeARestartContinuesFromTheClock)
{
    for (int i = 0; i < 10; ++i)
        queue.push(videoFrame(i == 0));
    tick(4); // clock 80
    queue.discardWaiting();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.nextPlayTimestamp(), 80u);
    queue.push(videoFrame(true));
    const size_t before = released();
    tick();
    EXPECT_EQ(released(), before + 1) << "the restarted stream is due at once";
}

TEST(PacingQueueLifetime, DestroyingAQueueWithWaitingPacketsDeliversNone)
{
    RecordingOwner owner;
    std::recursive_mutex mutex;
    auto ticks = std::make_shared<ManualTicks::State>();
    {
        ArchivePacingQueue queue(owner, mutex, std::make_unique<ManualTicks>(ticks));
        for (int i = 0; i < 50; ++i)
            queue.push(videoFrame(i == 0));
    }
    EXPECT_FALSE(ticks->running);
    EXPECT_TRUE(owner.released.empty());
}

TEST(PacingQueueLifetime, RealTimerReleasesAtAbout25FramesPerSecondAndStopsWithTheQueue)
{
    RecordingOwner owner;
    std::recursive_mutex mutex;
    const auto started = std::chrono::steady_clock::now();
    auto queue = std::make_unique<ArchivePacingQueue>(owner, mutex);
    for (int i = 0; i < 25; ++i)
        queue->push(videoFrame(i == 0));
    const auto releasedCount = [&] {
        std::lock_guard<std::mutex> lock(owner.mutex);
        return owner.released.size();
    };
    testsupport::waitFor([&] { return releasedCount() >= 13; }, std::chrono::seconds(10),
                         std::chrono::milliseconds(5));
    queue.reset();
    // A busy machine may wake this thread late: the ceiling follows the time the queue really ran.
    const auto ranMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    size_t afterStop = 0;
    {
        std::lock_guard<std::mutex> lock(owner.mutex);
        afterStop = owner.released.size();
    }
    // About half a second at 40 ms per frame, however long that took on a loaded machine, and never
    // more than one frame per 40 ms it ran (the first one at once, one more for the jitter).
    EXPECT_GE(afterStop, 13u);
    EXPECT_LE(afterStop, static_cast<size_t>(ranMs / 40 + 2)) << "ran " << ranMs << " ms";
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> lock(owner.mutex);
    EXPECT_EQ(owner.released.size(), afterStop) << "no packet after the queue is gone";
}

struct SpeedFactorCase
{
    uint32_t rate;
    int32_t level;
    uint32_t scaled;
};

class PlaybackSpeedFactorTest : public ::testing::TestWithParam<SpeedFactorCase>
{};

TEST_P(PlaybackSpeedFactorTest, ScalesTheRate)
{
    EXPECT_EQ(BaseSdkInterface::playbackSpeedFactor(GetParam().rate, GetParam().level), GetParam().scaled);
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaybackSpeedFactorTest,
                         ::testing::Values(SpeedFactorCase{25, -4, 5}, SpeedFactorCase{25, -3, 6},
                                           SpeedFactorCase{25, -2, 8}, SpeedFactorCase{25, -1, 13},
                                           SpeedFactorCase{25, 0, 25}, SpeedFactorCase{25, 1, 50},
                                           SpeedFactorCase{25, 2, 75}, SpeedFactorCase{25, 3, 100},
                                           SpeedFactorCase{25, 4, 125}, SpeedFactorCase{1, -4, 1},
                                           SpeedFactorCase{2, -4, 1}, SpeedFactorCase{0, -4, 0}));

TEST(FrameInterval, TruncatesAndNeverDividesByZero)
{
    EXPECT_EQ(BaseSdkInterface::frameIntervalMs(25), 40);
    EXPECT_EQ(BaseSdkInterface::frameIntervalMs(30), 33);
    EXPECT_EQ(BaseSdkInterface::frameIntervalMs(6), 166);
    EXPECT_EQ(BaseSdkInterface::frameIntervalMs(0), 40);
}

} // namespace
