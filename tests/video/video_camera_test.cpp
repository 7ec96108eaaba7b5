#include "ArchiveItem.h"
#include "ArchivePicture.h"
#include "CameraErrors.h"
#include "FFmpegCamera.h"
#include "FakeDevice.h"
#include "RecordingView.h"
#include "ToldMessages.h"
#include "VideoNotifier.h"
#include "WaitUntil.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

ZentravoH264Decoder::AudioOutput noAudio()
{
    return {[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }};
}

class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        device->packets = cifH264();
        camera = std::make_unique<FFmpegCamera>(device, noAudio());
        camera->setChannel(3);
        camera->setIndex(2);
        camera->setLoginId(reinterpret_cast<ZSDK_LoginId>(0x100));
    }

    void TearDown() override
    {
        camera->stopThread();
        camera->wait();
    }

    // Runs the commands on the camera thread and waits until all have run.
    void runCommands(const std::vector<Command>& commands)
    {
        camera->startThread();
        for (const Command& c : commands)
            camera->addCommand(c);
        ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }, 10000));
        camera->stopThread();
        ASSERT_TRUE(camera->wait(10000));
    }

    static std::vector<int> codes(const QSignalSpy& spy)
    {
        std::vector<int> out;
        for (const auto& args : spy)
            out.push_back(args.at(1).toInt());
        return out;
    }

    // The camera's messages as they come, from whatever thread sends them; readable while they come.
    // A camera still playing reports on until the fixture stops it, after the test's own log has
    // gone: those reports land in the entries the connection keeps.
    class MessageLog
    {
    public:
        explicit MessageLog(FFmpegCamera& camera)
        {
            QObject::connect(&camera, &FFmpegCamera::message, [entries = m_entries](int index, int code) {
                std::lock_guard<std::mutex> lock(entries->mutex);
                entries->list.emplace_back(index, code);
            });
        }
        std::vector<int> codes() const
        {
            std::lock_guard<std::mutex> lock(m_entries->mutex);
            std::vector<int> out;
            for (const auto& entry : m_entries->list)
                out.push_back(entry.second);
            return out;
        }
        int lastIndex() const
        {
            std::lock_guard<std::mutex> lock(m_entries->mutex);
            return m_entries->list.empty() ? -1 : m_entries->list.back().first;
        }

    private:
        struct Entries
        {
            std::mutex mutex;
            std::vector<std::pair<int, int>> list;
        };
        const std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
    };

    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::unique_ptr<FFmpegCamera> camera;
};

TEST_F(CameraTest, CommandsRunInOrderAndUnknownIdsAreSkipped)
{
    QSignalSpy map(camera.get(), &FFmpegCamera::playBackMapReady);
    runCommands({{Command::PlayLive, {true}},
                 {12, {}},
                 {23, {}},
                 {-1, {}},
                 {Command::GetPlaybackMap, {}},
                 {Command::InitScreenshot, {QDate(2026, 1, 2), 5}},
                 {Command::StopLive, {}}});
    const QStringList calls = device->calls();
    ASSERT_EQ(calls.size(), 3) << calls.join(" | ").toStdString();
    EXPECT_EQ(calls[0], "live play ch=3 kind=0");
    EXPECT_TRUE(calls[1].startsWith("search"));
    EXPECT_EQ(calls[2], "live stop");
    EXPECT_EQ(map.count(), 1);
}

TEST_F(CameraTest, CommandsQueuedBeforeTheStopStillRun)
{
    camera->startThread();
    for (int i = 0; i < 5; ++i)
        camera->addCommand({Command::GetPlaybackMap, {}});
    camera->addCommand({Command::InitPlayback, {QDate(2026, 1, 2), 0, 60, true}});
    camera->stopThread(); // everything queued so far still runs, in order
    ASSERT_TRUE(camera->wait(10000));
    const QStringList calls = device->calls();
    ASSERT_EQ(calls.size(), 7);
    EXPECT_EQ(calls[5], "archive play 1:0:0-23:59:59");
    EXPECT_TRUE(calls[6].startsWith("search"));
}

TEST_F(CameraTest, LiveStartShowsPicturesAndStopEndsThem)
{
    RecordingView view;
    camera->setVideoOutput(&view);
    QSignalSpy message(camera.get(), &FFmpegCamera::message);
    camera->startThread();
    camera->addCommand({Command::PlayLive, {true}});
    ASSERT_TRUE(view.waitFor(10));
    camera->addCommand({Command::StopLive, {}});
    // Once the stop has run, the decoder's last turn is over: nothing more may arrive.
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    EXPECT_EQ(device->count("live stop"), 1);
    const size_t afterStop = view.count();
    QTest::qWait(100); // an interval in which nothing may happen
    EXPECT_EQ(view.count(), afterStop);
    EXPECT_FALSE(camera->decoder().isInitialised());
    EXPECT_EQ(codes(message), (std::vector<int>{CameraErrors::CONNECTING, CameraErrors::OK}));
    EXPECT_EQ(message.front().at(0).toInt(), 2); // the camera's index
}

// A device that stops sending (gone away, cable pulled) ends no live play in the layer: the camera
// reports the silence as a lost connection once, and the connection back when packets return.
TEST_F(CameraTest, ASilentLivePlayIsReportedLostOnceAndBackWhenPacketsReturn)
{
    // The silence is measured by a clock the test moves: scheduling cannot make a silence.
    std::atomic<int64_t> now{1000};
    camera->setSilenceClock([&now] { return now.load(); });
    RecordingView view;
    camera->setVideoOutput(&view);
    camera->setLiveSilenceLimit(300);
    MessageLog message(*camera);
    camera->startThread();
    camera->addCommand({Command::PlayLive, {true}});
    ASSERT_TRUE(view.waitFor(10));
    // Longer than the limit with packets flowing: steps shorter than the limit, each followed by a
    // packet delivered wholly after it.
    const auto packetAfterStep = [&] {
        const int before = device->packetsDelivered;
        return waitUntil([&] { return device->packetsDelivered >= before + 2; });
    };
    for (int step = 0; step < 4; ++step) {
        now += 100;
        ASSERT_TRUE(packetAfterStep());
    }
    EXPECT_EQ(message.codes(), (std::vector<int>{CameraErrors::CONNECTING, CameraErrors::OK}));

    // Silent: once the play has stepped without a packet, none is in flight; past the limit it is lost,
    // and reported once however long the silence lasts.
    const int silentBefore = device->silentSteps;
    // Gone away: the device no longer takes the camera's login, so the camera waits for a new one.
    device->dropLogin(camera->loginId());
    device->silent = true;
    ASSERT_TRUE(waitUntil([&] { return device->silentSteps > silentBefore; }));
    now += 300;
    ASSERT_TRUE(waitUntil([&] { return message.codes().back() == CameraErrors::NO_CONNECTION; }));
    now += 700;
    QTest::qWait(300); // several of the camera's checks
    EXPECT_EQ(message.codes(),
              (std::vector<int>{CameraErrors::CONNECTING, CameraErrors::OK, CameraErrors::NO_CONNECTION}));

    device->silent = false;
    ASSERT_TRUE(waitUntil([&] { return message.codes().back() == CameraErrors::OK; }));
    EXPECT_EQ(message.lastIndex(), 2); // the camera's index

    // A stopped play is not watched.
    camera->addCommand({Command::StopLive, {}});
    ASSERT_TRUE(waitUntil([&] { return device->count("live stop") == 1; }));
    const size_t reports = message.codes().size();
    device->silent = true;
    now += 1000;
    QTest::qWait(300); // several of the camera's checks
    EXPECT_EQ(message.codes().size(), reports);
}

// A tile whose device has gone shows no picture, only "no connection": its snapshot says it has none
// to save, and saves nothing (not the picture shown before either).
TEST_F(CameraTest, ASnapshotOfATileWhoseDeviceWentSilentSaysItHasNoPicture)
{
    std::atomic<int64_t> now{1000};
    camera->setSilenceClock([&now] { return now.load(); });
    camera->setLiveSilenceLimit(300);
    camera->setWindowId(2);
    RecordingView view;
    camera->setVideoOutput(&view);
    MessageLog message(*camera);
    ToldMessages told;
    QTemporaryDir dir;
    camera->startThread();
    camera->addCommand({Command::PlayLive, {true}});
    ASSERT_TRUE(view.waitFor(10));
    EXPECT_TRUE(camera->getSnapshot(dir.filePath("playing.jpg"), true));

    const int silentBefore = device->silentSteps;
    // Gone away: the device no longer takes the camera's login, so the camera waits for a new one.
    device->dropLogin(camera->loginId());
    device->silent = true;
    ASSERT_TRUE(waitUntil([&] { return device->silentSteps > silentBefore; }));
    now += 300;
    ASSERT_TRUE(waitUntil([&] { return message.codes().back() == CameraErrors::NO_CONNECTION; }));
    EXPECT_FALSE(camera->getSnapshot(dir.filePath("gone.jpg"), true));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), "playing.jpg");
    const auto messages = told.entries();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].first, 2);
    EXPECT_EQ(messages[1].second, "common.messages.photos.make_snapshot.failed\n\n"
                                  "common.messages.photos.make_snapshot.no_picture");
}

// A silent live play on a login the device still takes is this channel's own failure: the camera
// plays it again by itself, at once, then after a pause that doubles, and never asks for a login.
TEST_F(CameraTest, ASilentLivePlayOnALoginTheDeviceTakesIsPlayedAgainAfterGrowingPauses)
{
    std::atomic<int64_t> now{1000};
    camera->setSilenceClock([&now] { return now.load(); });
    camera->setLiveSilenceLimit(300);
    QSignalSpy lost(camera.get(), &FFmpegCamera::connectionLost);
    MessageLog message(*camera);
    // A play says OK once it has started and measures its silence from then: the clock moves after that,
    // or the silence it is meant to make would start after the move.
    const auto playsWatched = [&] {
        const std::vector<int> shown = message.codes();
        return std::count(shown.begin(), shown.end(), int(CameraErrors::OK));
    };
    camera->startThread();
    camera->addCommand({Command::PlayLive, {true}});
    ASSERT_TRUE(waitUntil([&] { return device->packetsDelivered > 0 && playsWatched() == 1; }));
    const int silentBefore = device->silentSteps;
    device->silent = true;
    ASSERT_TRUE(waitUntil([&] { return device->silentSteps > silentBefore; }));
    now += 300;
    ASSERT_TRUE(waitUntil([&] { return playsWatched() == 2; })) << "not played again at once";
    EXPECT_EQ(device->count("live play"), 2);
    // Silent again: the next try waits for the first pause, by the camera's clock.
    now += 300;
    ASSERT_TRUE(waitUntil([&] { return device->count("check") == 2 && camera->isIdle(); }));
    QTest::qWait(100);
    EXPECT_EQ(device->count("live play"), 2);
    now += RetryPacing::kFirstPauseMs;
    EXPECT_TRUE(waitUntil([&] { return device->count("live play") == 3; }));
    EXPECT_EQ(lost.count(), 0);
}

struct FailedStartCase
{
    const char* name;
    bool loginDropped;
    int livePlays; // the start, then the tries up to the first pause
    int lostReports;
};

class FailedLiveStart : public CameraTest, public testing::WithParamInterface<FailedStartCase>
{};

// A refused live start shows "no connection". On a login the device still takes, the camera tries
// again by itself (at once, then after the first pause); on one it dropped, it reports the login lost
// and waits for a new one.
TEST_P(FailedLiveStart, ReportsNoConnectionAndTriesAgainOnlyOnALoginTheDeviceTakes)
{
    const FailedStartCase& c = GetParam();
    device->failLive = true;
    if (c.loginDropped)
        device->dropLogin(camera->loginId());
    QSignalSpy message(camera.get(), &FFmpegCamera::message);
    QSignalSpy lost(camera.get(), &FFmpegCamera::connectionLost);
    camera->startThread();
    camera->addCommand({Command::PlayLive, {false}});
    ASSERT_TRUE(waitUntil([&] { return device->count("live play") >= c.livePlays; }, 5000));
    if (c.loginDropped)
        QTest::qWait(int(RetryPacing::kFirstPauseMs + 400)); // past the pause of a try that must not come
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    EXPECT_EQ(device->count("live play"), c.livePlays);
    EXPECT_EQ(lost.count(), c.lostReports);
    const std::vector<int> shown = codes(message);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], CameraErrors::CONNECTING);
    EXPECT_EQ(shown[1], CameraErrors::NO_CONNECTION);
    EXPECT_EQ(shown.back(), CameraErrors::NO_CONNECTION);
}

INSTANTIATE_TEST_SUITE_P(Logins, FailedLiveStart,
                         testing::Values(FailedStartCase{"LoginTaken", false, 3, 0},
                                         FailedStartCase{"LoginDropped", true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArchiveFailureCase
{
    const char* name;
    bool loginDropped;
    int shown;        // the tile's state after the report
    int archivePlays; // the start, and the play tried again at once on a login the device takes
    int lostReports;
};

class ArchiveFailure : public CameraTest, public testing::WithParamInterface<ArchiveFailureCase>
{};

// The layer reports that an archive play cannot go on (its device refused to play on): the tile shows
// it and tries the play again as any failed play, or reports the login lost when the device dropped it.
TEST_P(ArchiveFailure, IsShownAndTriedAgainAsAFailedPlay)
{
    const ArchiveFailureCase& c = GetParam();
    device->intervals = {{0, 1440, 1}}; // the play starts OK: a later "no playback" is the report's
    std::atomic<int64_t> now{1000};
    camera->setSilenceClock([&now] { return now.load(); }); // no silence of its own meanwhile
    camera->setLiveSilenceLimit(400);
    MessageLog message(*camera);
    QSignalSpy lost(camera.get(), &FFmpegCamera::connectionLost);
    camera->startThread();
    camera->addCommand({Command::InitPlayback, {QDate(2026, 3, 4), 0, 600, true}});
    ASSERT_TRUE(waitUntil([&] { return device->count("archive play") == 1 && camera->isIdle(); }));
    if (c.loginDropped)
        device->dropLogin(camera->loginId());
    ZSDK_MediaPacket report;
    report.failure = 35;
    FFmpegCamera::streamDataCallback(device->lastArchivePlay().playHandle, &report, camera.get());
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<int> shown = message.codes();
        return std::find(shown.begin(), shown.end(), c.shown) != shown.end() &&
               device->count("archive play") == c.archivePlays && lost.count() == c.lostReports &&
               camera->isIdle();
    })) << "archive plays "
        << device->count("archive play") << ", lost " << lost.count();
}

INSTANTIATE_TEST_SUITE_P(
    Logins, ArchiveFailure,
    testing::Values(ArchiveFailureCase{"LoginTaken", false, CameraErrors::NO_PLAYBACK, 2, 0},
                    ArchiveFailureCase{"LoginDropped", true, CameraErrors::NO_CONNECTION, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, PlayStreamOnAStoppedCameraOnlyKeepsTheQuality)
{
    camera->playStream(true);
    EXPECT_EQ(device->count("live play"), 0);
    runCommands({{Command::PauseLive, {false}}});
    EXPECT_EQ(device->calls().value(0), "live play ch=3 kind=0");
}

struct InitCase
{
    const char* name;
    std::vector<ZSDK_ArchiveInterval> intervals;
    bool failSearch;
    int givenMinute;
    int expectedMinute;
    int expectedMessage;
};

class InitPlayback : public CameraTest, public testing::WithParamInterface<InitCase>
{};

TEST_P(InitPlayback, StartsNearTheEndOfTheDaysRecording)
{
    const InitCase& c = GetParam();
    device->intervals = c.intervals;
    device->failSearch = c.failSearch;
    QSignalSpy message(camera.get(), &FFmpegCamera::message);
    QSignalSpy minutes(camera.get(), &FFmpegCamera::positionReported);
    runCommands({{Command::InitPlayback, {QDate(2026, 3, 4), 0, c.givenMinute, false}}});
    const ZSDK_ArchivePlayInfo play = device->lastArchivePlay();
    EXPECT_EQ(play.begin.hour * 60 + play.begin.minute, c.expectedMinute) << c.name;
    EXPECT_EQ(play.begin.day, 4);
    EXPECT_EQ(play.end.hour, 23);
    EXPECT_EQ(play.end.second, 59);
    EXPECT_EQ(play.recordType, 0);
    EXPECT_EQ(codes(message).back(), c.expectedMessage) << c.name;
    ASSERT_EQ(minutes.count(), 1);
    EXPECT_EQ(minutes.front().at(1).toInt(), c.expectedMinute);
    EXPECT_TRUE(camera->isLatestPlay(minutes.front().at(0).value<quint64>()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitPlayback,
    testing::Values(InitCase{"ends at 600", {{100, 200, 1}, {500, 600, 1}}, false, 30, 595, CameraErrors::OK},
                    InitCase{"ends at 3", {{0, 3, 1}}, false, 30, 0, CameraErrors::OK},
                    InitCase{"nothing recorded", {}, false, 30, 30, CameraErrors::NO_PLAYBACK},
                    InitCase{"search fails", {}, true, 42, 42, CameraErrors::NO_PLAYBACK}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(CameraTest, ForcedInitPlaybackKeepsTheGivenMinute)
{
    device->intervals = {{500, 600, 1}};
    runCommands({{Command::InitPlayback, {QDate(2026, 3, 4), 0, 77, true}}});
    const ZSDK_ArchivePlayInfo play = device->lastArchivePlay();
    EXPECT_EQ(play.begin.hour * 60 + play.begin.minute, 77);
    EXPECT_EQ(device->count("search"), 1); // only the check of the started play
}

TEST_F(CameraTest, PositionChangeOnAnotherCameraAsksForOneMinute)
{
    runCommands({{Command::InitPlayback, {QDate(2026, 3, 4), 0, 0, true}}});
    camera = std::make_unique<FFmpegCamera>(device, noAudio());
    runCommands({{Command::InitPlayback, {QDate(2026, 3, 4), 0, 0, true}},
                 {Command::SetPositionPlayback, {1439, false, 17}}});
    const ZSDK_ArchivePlayInfo play = device->lastArchivePlay();
    EXPECT_EQ(play.begin.hour, 23);
    EXPECT_EQ(play.begin.minute, 59);
    EXPECT_EQ(play.begin.second, 17);
    EXPECT_EQ(play.end.hour, 24); // the layer carries it into the next day
    EXPECT_EQ(play.end.minute, 0);
    EXPECT_EQ(play.end.second, 17);
}

TEST_F(CameraTest, NonForcedPositionChangeLeavesTheCurrentCameraAlone)
{
    camera->setCurrent(true);
    runCommands({{Command::SetPositionPlayback, {100, false, 0}}});
    EXPECT_TRUE(device->calls().isEmpty());
}

// A position change reopens the archive play. A minute's sync leaves a paused tile paused (the tiles
// of a page stay in one state until Play); a position the operator chose plays.
struct ReopenCase
{
    const char* name;
    bool current;
    bool pausedBefore;
    bool forced;
    bool pausedAfter;
};

class PositionChange : public CameraTest, public testing::WithParamInterface<ReopenCase>
{};

TEST_P(PositionChange, KeepsThePauseOnlyForASync)
{
    const ReopenCase& c = GetParam();
    camera->setCurrent(c.current);
    std::vector<Command> commands{{Command::InitPlayback, {QDate(2026, 3, 4), 0, 600, true}}};
    if (c.pausedBefore)
        commands.push_back({Command::PausePlayback, {}});
    commands.push_back({Command::SetPositionPlayback, {700, c.forced, 20}});
    runCommands(commands);
    const QStringList calls = device->calls();
    ASSERT_EQ(calls.filter(QRegularExpression("^archive play")).size(), 2) << calls.join(" | ").toStdString();
    const int reopened = calls.lastIndexOf(QRegularExpression("archive play .*"));
    EXPECT_EQ(calls.mid(reopened).contains("control 1"), c.pausedAfter) << calls.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionChange,
    testing::Values(ReopenCase{"a sync of a paused tile", false, true, false, true},
                    ReopenCase{"a sync of a playing tile", false, false, false, false},
                    ReopenCase{"a chosen position on a paused tile", false, true, true, false},
                    ReopenCase{"a chosen position on the paused current camera", true, true, true, false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(CameraTest, PauseAndContinueSendOnlyWhatChangesTheState)
{
    runCommands({{Command::PausePlayback, {}}, // no archive play: nothing
                 {Command::InitPlayback, {QDate(2026, 3, 4), 0, 0, true}},
                 {Command::ContinuePlayback, {}},
                 {Command::PausePlayback, {}},
                 {Command::PausePlayback, {}},
                 {Command::FastUpPlayback, {}},
                 {Command::ContinuePlayback, {}},
                 {Command::SlowDownPlayback, {}}});
    QStringList controls;
    for (const QString& c : device->calls())
        if (c.startsWith("control"))
            controls << c;
    EXPECT_EQ(controls, (QStringList{"control 1", "control 4", "control 2", "control 3"}));
}

TEST_F(CameraTest, PlaybackMapListsTheDaysIntervals)
{
    device->intervals = {{10, 20, 1}, {30, 40, 2}};
    QSignalSpy map(camera.get(), &FFmpegCamera::playBackMapReady);
    runCommands({{Command::GetPlaybackMap, {}}});
    ASSERT_EQ(map.count(), 1);
    const QVariantList list = map.front().at(0).toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].value<ArchiveItem>().beginMinute, 30);
    EXPECT_EQ(list[1].value<ArchiveItem>().recordType, 2);
}

TEST_F(CameraTest, PacketsReportTheMinuteFromTheThreshold)
{
    camera->setCurrent(true);
    // The signal comes from the delivery thread: received queued, on this thread.
    std::vector<int> minutes;
    QObject receiver;
    QObject::connect(
        camera.get(), &FFmpegCamera::positionReported, &receiver,
        [&](quint64, int minute, int) { minutes.push_back(minute); }, Qt::QueuedConnection);
    camera->setMinuteThreshold(11, 0); // packets are of minute 10
    camera->startThread();
    camera->addCommand({Command::PlayLive, {true}});
    // Packets of minute 10 have been delivered, and what they sent has been received.
    ASSERT_TRUE(waitUntil([&] { return device->packetsDelivered >= 10; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(minutes.empty());
    camera->setMinuteThreshold(-1, 0);
    ASSERT_TRUE(waitUntil([&] { return !minutes.empty(); }));
    EXPECT_EQ(minutes.front(), 10);
    camera->addCommand({Command::StopLive, {}});
}

TEST_F(CameraTest, ASeekDropsTheTimesOfThePlayBeforeIt)
{
    camera->setCurrent(true);
    // What the camera's manager keeps: the reports of the play asked for last, judged when they
    // reach the GUI thread.
    std::vector<int> minutes;
    QObject receiver;
    QObject::connect(
        camera.get(), &FFmpegCamera::positionReported, &receiver,
        [&](quint64 play, int minute, int) {
            if (camera->isLatestPlay(play))
                minutes.push_back(minute);
        },
        Qt::QueuedConnection);
    runCommands({{Command::InitPlayback, {QDate(2026, 3, 4), 0, 23 * 60 + 54, true}}});
    ASSERT_TRUE(waitUntil([&] { return !minutes.empty(); }));
    const auto deliver = [&](int minute, int second) {
        ZSDK_MediaPacket packet = archivePicture(minute, second);
        FFmpegCamera::streamDataCallback(1, &packet, camera.get());
    };
    // The first play goes on: one time is posted before the operator picks noon, one arrives
    // after the pick and before the camera's thread gets to the seek.
    deliver(23 * 60 + 55, 10);
    camera->addCommand({Command::SetPositionPlayback, {12 * 60, true, 0}});
    deliver(23 * 60 + 55, 11);
    QCoreApplication::processEvents();
    EXPECT_EQ(minutes, std::vector<int>{23 * 60 + 54});
    // The seek runs; the new play's times come through.
    runCommands({});
    deliver(12 * 60, 5);
    ASSERT_TRUE(waitUntil([&] { return minutes.size() == 2; }));
    EXPECT_EQ(minutes.back(), 12 * 60);
}

TEST_F(CameraTest, TheCurrentCameraReportsEachSecondOfItsPicturesOnce)
{
    device->packetsPerSecond = 5;
    device->packetIntervalMs = 20; // a second of the packets' clock takes 100 ms
    camera->setMinuteThreshold(-1, 0);
    std::vector<int> seconds;
    QObject receiver;
    QObject::connect(
        camera.get(), &FFmpegCamera::positionReported, &receiver,
        [&](quint64, int minute, int second) { seconds.push_back(minute * 60 + second); },
        Qt::QueuedConnection);
    camera->startThread();
    camera->addCommand({Command::PlayLive, {true}});
    // More than a second of the packets' clock delivered, and what it sent received.
    ASSERT_TRUE(waitUntil([&] { return device->packetsDelivered >= 2 * device->packetsPerSecond; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(seconds.empty()); // not the current camera
    camera->setCurrent(true);
    ASSERT_TRUE(waitUntil([&] { return seconds.size() >= 4; }));
    camera->addCommand({Command::StopLive, {}});
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(seconds[i], seconds[i - 1] + 1) << i;
    EXPECT_EQ(seconds.front() / 60, 10);
}

// --- Export ----------------------------------------------------------------------------------------

class ExportTest : public CameraTest
{
protected:
    struct Popup
    {
        QString kind;
        int window;
        QString text;
        bool cancellable = false;
    };

    void SetUp() override
    {
        CameraTest::SetUp();
        VideoNotifier& n = VideoNotifier::instance();
        connections << QObject::connect(&n, &VideoNotifier::showWait, &receiver,
                                        [this](int w, const QString& t, int ctx, const QString&, bool c) {
                                            popups.push_back({"wait", w, t, c});
                                            EXPECT_EQ(ctx, VideoNotifier::ContextDownloading);
                                        });
        connections << QObject::connect(&n, &VideoNotifier::setWaitMessage, &receiver,
                                        [this](int w, const QString& t) {
                                            popups.push_back({"progress", w, t});
                                        });
        connections << QObject::connect(&n, &VideoNotifier::resumeArchivePlayback, &receiver, [this](int w) {
            popups.push_back({"resume", w, {}});
        });
        connections << QObject::connect(&n, &VideoNotifier::closeWait, &receiver, [this](int w) {
            popups.push_back({"close", w, {}});
        });
        connections << QObject::connect(&n, &VideoNotifier::showMessage, &receiver,
                                        [this](int w, const QString& t, int) {
                                            popups.push_back({"message", w, t});
                                        });
    }

    void TearDown() override
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        CameraTest::TearDown();
    }

    void exportAndWait()
    {
        runCommands({{Command::InitPlayback, {QDate(2026, 5, 6), 0, 0, true}},
                     {Command::ExportArchive, {QString("10:00"), QString("10:05")}}});
        ASSERT_TRUE(waitUntil([&] { return !popups.empty() && popups.back().kind == "message"; }));
    }

    QStringList kinds() const
    {
        QStringList out;
        for (const auto& p : popups)
            out << p.kind;
        return out;
    }

    std::vector<Popup> popups;
    QList<QMetaObject::Connection> connections;
    // Receives the popups on this thread; goes before `popups`, taking its pending calls with it.
    QObject receiver;
};

TEST_F(ExportTest, StagesReachTheWaitPopupAndTheEndSaysFinished)
{
    exportAndWait();
    const ZSDK_ArchiveExportInfo request = device->lastExport();
    EXPECT_EQ(request.begin.hour, 10);
    EXPECT_EQ(request.end.minute, 5);
    EXPECT_EQ(request.end.second, 59);
    EXPECT_EQ(request.begin.day, 6);
    ASSERT_NE(request.result, nullptr);
    // 0, 40, 40, 100 while downloading: the repeated 40 shows once; converting 0 is shown although
    // the previous report was also 0 percent at another stage, in a wait without a cancel.
    EXPECT_EQ(kinds(), (QStringList{"wait", "progress", "progress", "progress", "wait", "progress", "resume",
                                    "close", "message"}));
    EXPECT_EQ(popups[0].text, "gui.elements.playback.download_stages.downloading 0%");
    EXPECT_TRUE(popups[0].cancellable);
    EXPECT_EQ(popups[4].text, "gui.elements.playback.download_stages.converting 0%");
    EXPECT_FALSE(popups[4].cancellable) << "the layer's own thread converts: no stop reaches it";
    EXPECT_EQ(popups.back().text, "gui.elements.playback.download_stages.finished");
}

TEST_F(ExportTest, AFailedExportIsShownAsAFailure)
{
    device->exportFailVendorCode = 77;
    exportAndWait();
    EXPECT_EQ(popups.back().text, "gui.elements.playback.download_stages.fault: 77");
}

TEST_F(ExportTest, AFailureWithoutADeviceErrorShowsTheLayersCode)
{
    device->exportFailCode = 40;
    exportAndWait();
    EXPECT_EQ(popups.back().text, "gui.elements.playback.download_stages.fault: 40");
}

// A failure the operator can mend (a full disk, a folder that cannot be written, a folder whose path
// is too long for the device's library) names its cause, whether the layer found it before the
// download or during it.
struct ExportCauseCase
{
    const char* name;
    bool atStart;
    int code;
    const char* text;
};

class ExportCause : public ExportTest, public ::testing::WithParamInterface<ExportCauseCase>
{};

TEST_P(ExportCause, TheMessageNamesTheCause)
{
    const ExportCauseCase& c = GetParam();
    device->failExportStart = c.atStart;
    device->exportStartFailCode = c.code;
    device->exportFailCode = c.atStart ? 0 : c.code;
    exportAndWait();
    EXPECT_EQ(popups.back().text.toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ExportCause,
    ::testing::Values(
        ExportCauseCase{
            "FullFolderAtTheStart", true, ZSDK_ERR_EXPORT_NO_ROOM,
            "gui.elements.playback.export_archive_error: gui.elements.playback.export_errors.no_room"},
        ExportCauseCase{"ReadOnlyFolderAtTheStart", true, ZSDK_ERR_EXPORT_FOLDER,
                        "gui.elements.playback.export_archive_error: "
                        "gui.elements.playback.export_errors.folder_not_writable"},
        ExportCauseCase{"PathTooLongAtTheStart", true, ZSDK_ERR_EXPORT_PATH_TOO_LONG,
                        "gui.elements.playback.export_archive_error: "
                        "gui.elements.playback.export_errors.path_too_long"},
        ExportCauseCase{"OtherRefusalAtTheStart", true, ZSDK_ERR_EXPORT,
                        "gui.elements.playback.export_archive_error"},
        ExportCauseCase{
            "NoRoomDuringTheDownload", false, ZSDK_ERR_EXPORT_NO_ROOM,
            "gui.elements.playback.download_stages.fault: gui.elements.playback.export_errors.no_room"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportTest, TheSnapshotsFolderIsMadeForTheFile)
{
    QTemporaryDir top;
    const QString folder = top.filePath("not/yet");
    camera->setSavedPath(folder);
    exportAndWait();
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(QString::fromStdString(device->lastExport().targetFolder), folder);
}

TEST_F(ExportTest, AnExportFromAnExtraWindowReportsToThatWindow)
{
    camera->setWindowId(2);
    exportAndWait();
    for (const auto& p : popups)
        EXPECT_EQ(p.window, 2) << p.kind.toStdString();
}

TEST_F(ExportTest, AFailedStartShowsTheExportError)
{
    device->failExportStart = true;
    runCommands({{Command::ExportArchive, {QString("10:00"), QString("10:05")}}});
    // The page held for the export is given back as an export's end gives it, and the wait shown when
    // the export was asked closes first; the refusal's message stands alone.
    ASSERT_TRUE(waitUntil([&] { return popups.size() == 3; }));
    EXPECT_EQ(kinds().join(' ').toStdString(), "resume close message");
    EXPECT_EQ(popups[2].text, "gui.elements.playback.export_archive_error");
    camera->stopExport(); // no handle: nothing is asked of the layer
    EXPECT_EQ(device->count("export stop"), 0);
}

// A stopped export reports nothing more: its record is freed and its wait popup closed, so the next
// export may start. Only one export runs at a time in the whole program.
TEST_F(ExportTest, OneExportAtATimeAndACancelledOneIsFreed)
{
    device->exportRunsUntilStopped = true;
    runCommands({{Command::InitPlayback, {QDate(2026, 5, 6), 0, 0, true}},
                 {Command::ExportArchive, {QString("10:00"), QString("10:05")}}});
    ASSERT_TRUE(waitUntil([&] { return FFmpegCamera::exportRunning(); }));

    auto other = std::make_unique<FFmpegCamera>(device, noAudio());
    other->startThread();
    other->addCommand({Command::ExportArchive, {QString("11:00"), QString("11:05")}});
    // The first export's progress may arrive in between: any popup of the refusal counts.
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(popups.begin(), popups.end(), [](const Popup& p) {
            return p.kind == "message" && p.text == "gui.elements.playback.export_archive_error: "
                                                    "gui.elements.playback.export_errors.already_running";
        });
    }));
    EXPECT_EQ(device->count("export 11"), 0); // refused before the layer was asked

    camera->stopExport();
    EXPECT_EQ(device->count("export stop"), 1);
    EXPECT_FALSE(FFmpegCamera::exportRunning());
    EXPECT_TRUE(waitUntil([&] { return !popups.empty() && popups.back().kind == "close"; }));

    const std::size_t before = popups.size();
    other->addCommand({Command::ExportArchive, {QString("11:00"), QString("11:05")}});
    EXPECT_TRUE(waitUntil([&] { return device->count("export 11") == 1; }));
    // Stopped from its wait popup, as a user does: the start has returned by then.
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(popups.begin() + before, popups.end(),
                           [](const Popup& p) { return p.kind == "wait"; });
    }));
    other->stopExport();
    EXPECT_EQ(device->count("export stop"), 2) << "the second export was stopped too";
    other->stopThread();
    other->wait();
}

// Asked for again while its window's export runs (the dialog holds the page again), the window keeps
// that export's wait with its progress and cancel, and is told why no second one starts. The page stays
// held for the running export, whose end gives it back as it was before the first ask: playing.
TEST_F(ExportTest, AnAskWhileTheWindowsExportRunsLeavesThatExportsWaitAndPageAlone)
{
    device->exportRunsUntilStopped = true;
    const auto stopped = qScopeGuard([&] { camera->stopExport(); }); // the next test's exports may start
    camera->setWindowId(4);
    camera->startThread();
    camera->addCommand({Command::InitPlayback, {QDate(2026, 5, 6), 0, 10 * 60, true}});
    camera->addCommand({Command::HoldArchive, {}});
    camera->askExport("10:00", "10:05");
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(popups.begin(), popups.end(),
                           [](const Popup& p) { return p.kind == "wait" && p.cancellable; });
    })) << "the running export's wait, with its cancel";
    const size_t before = popups.size();
    // The popups since `before` but the running export's progress, which may come at any time.
    const auto since = [&](size_t from) {
        std::vector<Popup> out;
        std::copy_if(popups.begin() + std::ptrdiff_t(from), popups.end(), std::back_inserter(out),
                     [](const Popup& p) { return p.kind != "progress"; });
        return out;
    };

    camera->addCommand({Command::HoldArchive, {}});
    camera->askExport("11:00", "11:05");
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle() && !since(before).empty(); }));
    QCoreApplication::processEvents();
    const std::vector<Popup> after = since(before);
    QStringList kinds;
    for (const Popup& p : after)
        kinds << p.kind;
    EXPECT_EQ(kinds.join(' ').toStdString(), "message") << "the running export's wait was replaced or closed";
    EXPECT_EQ(after.back().window, 4);
    EXPECT_EQ(
        after.back().text.toStdString(),
        "gui.elements.playback.export_archive_error: gui.elements.playback.export_errors.already_running");
    EXPECT_EQ(device->count("export 11"), 0);
    EXPECT_TRUE(FFmpegCamera::exportRunning());

    const size_t beforeStop = popups.size();
    camera->stopExport();
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<Popup> end = since(beforeStop);
        return !end.empty() && end.back().kind == "close";
    }));
    ASSERT_EQ(std::count_if(popups.begin(), popups.end(), [](const Popup& p) { return p.kind == "resume"; }),
              1)
        << "the page is given back once, at the running export's end";
    camera->addCommand({Command::ResumeArchive, {10 * 60, 30}}); // the page's answer to that
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    const std::vector<FakeDevice::ArchivePlay> plays = device->archivePlays();
    ASSERT_FALSE(plays.empty());
    EXPECT_TRUE(plays.back().open);
    EXPECT_FALSE(plays.back().paused) << "the second hold took the paused page for the one before the export";
}

// The layer refuses a stop once its own thread converts the download, and writes the result at the
// end: the record stays for that end (freed at the stop, the end wrote freed memory), the wait goes on
// without a cancel, and the end is shown as it was.
TEST_F(ExportTest, AStopRefusedDuringTheConversionLeavesTheExportToItsEnd)
{
    device->exportHeldInConversion = true;
    runCommands({{Command::InitPlayback, {QDate(2026, 5, 6), 0, 0, true}},
                 {Command::ExportArchive, {QString("10:00"), QString("10:05")}}});
    ASSERT_TRUE(waitUntil([&] { return device->exportConverting.load(); }));
    camera->stopExport();
    EXPECT_EQ(device->count("export stop"), 1);
    EXPECT_TRUE(FFmpegCamera::exportRunning()) << "the layer still holds the result record";
    ASSERT_TRUE(waitUntil([&] { return !popups.empty() && popups.back().kind == "wait"; }));
    EXPECT_FALSE(popups.back().cancellable);

    device->releaseConversion = true;
    ASSERT_TRUE(waitUntil([&] { return popups.back().kind == "message"; }));
    EXPECT_EQ(popups.back().text, "gui.elements.playback.download_stages.finished");
    EXPECT_FALSE(FFmpegCamera::exportRunning());
}

} // namespace
