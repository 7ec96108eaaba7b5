// A paused archive page, played in a window through the real layer and a simulated site, in the five
// families that play recordings: the pause the layer holds is a pause (whether the family's library
// pauses or only the layer's pacing queue holds the play), its tiles stay paused without being
// restarted or shown as lost, nothing logs in again (not even beside a channel the recorder refuses),
// and Play brings every tile back at once; so at the end of what is recorded, where the library's
// playback has ended and refuses a pause. On a scripted device: a refused pause leaves the tile paused
// unless the device lost the login, and Play after a long pause is no silence. And the login's judgment
// takes a paused tile for no evidence against its login.
#include "AnsweringPort.h"
#include "ArchivePicture.h"
#include "CameraErrors.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FakeDevice.h"
#include "LayerSiteDevices.h"
#include "LockedSpy.h"
#include "LoginChecks.h"
#include "RecorderTiles.h"
#include "SiteFamilies.h"
#include "SiteFixture.h"
#include "SiteWindow.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QDate>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

constexpr int kSilenceLimitMs = 1000;

// --- A paused archive page, through the real layer ---

using PauseCase = TilesCase;

// The messages of one tile from the `from`-th on: how many said `state`.
int saidOf(const LockedSpy& messages, int tile, int state, int from = 0)
{
    int said = 0;
    for (int i = from; i < messages.count(); ++i)
        if (messages[i].value(0).toInt() == tile && messages[i].value(1).toInt() == state)
            ++said;
    return said;
}

// Whether a tile said anything but "connecting" from the `from`-th message on.
bool answeredOf(const LockedSpy& messages, int tile, int from = 0)
{
    for (int i = from; i < messages.count(); ++i)
        if (messages[i].value(0).toInt() == tile && messages[i].value(1).toInt() != CameraErrors::CONNECTING)
            return true;
    return false;
}

class PausedArchivePage : public testing::TestWithParam<PauseCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    zsim::testing::RunningSite site{recorderSite(GetParam().family.protocol, GetParam().tiles)};
};

// Paused for a minute, every working tile stays as it is: not started again, never "connecting" nor
// "no connection", the window's login kept and no login made at the recorder but the refused tile's own
// connections (a P2P archive play opens one); Play brings every tile back within a second.
TEST_P(PausedArchivePage, StaysPausedWithoutRestartsAndPlaysAtOnceOnPlay)
{
    const PauseCase& c = GetParam();
    zsim::Device& recorder = site.device("nvr");
    FFmpegCameraManager manager;
    const auto closeWindow = qScopeGuard([&] {
        manager.clean();
        manager.waitForWorker();
    });
    const int shown = c.tiles + (c.refusedChannel ? 1 : 0);
    ASSERT_TRUE(openSiteWindow(manager, site, "nvr", c.family.protocol, shown, kSilenceLimitMs));
    LockedSpy messages(&manager, &FFmpegCameraManager::message);
    manager.setProperty("useCurrentMinutes", true);
    manager.setCurrentMinutes(10 * 60);
    const QDate day = QDate::currentDate().addDays(-1);
    for (int tile = 0; tile < shown; ++tile)
        manager.initPlayback(tile, day, 0);
    const TilePictures pictures(manager, c.tiles);
    ASSERT_TRUE(pictures.grow({}, 5, 20000)) << "no pictures before the pause";
    const int refused = c.tiles; // the refused channel's tile follows the recorded ones
    if (c.refusedChannel) {
        // Its first try ended: the connection that try opened is not the pause's.
        ASSERT_TRUE(waitUntil([&] { return answeredOf(messages, refused); }, 20000))
            << "the refused channel's tile said nothing";
        EXPECT_EQ(saidOf(messages, refused, CameraErrors::OK), 0) << "the refused channel played";
    }

    for (int tile = 0; tile < shown; ++tile)
        manager.pausePlayback(tile);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int tile = 0; tile < shown; ++tile)
                if (!manager.camera(tile)->isIdle())
                    return false;
            return true;
        },
        10000));
    const ZSDK_LoginId login = manager.getLoginID(0);
    const int loginsBefore = recorder.loginsWith("secret");
    const int opensBefore = recorder.requestsOf("stream.open");
    const int from = messages.count();
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);
    // What a paused tile shows still arrives for a moment (the decoder's queue): counted after it.
    QTest::qWait(2000);
    const std::vector<uint64_t> paused = pictures.now();
    constexpr int kPausedMs = 60000;
    QTest::qWait(kPausedMs - 2000); // the tiles' messages come through this thread's events
    const std::vector<uint64_t> stillPaused = pictures.now();
    const int refusedTries = c.refusedChannel ? saidOf(messages, refused, CameraErrors::CONNECTING, from) : 0;
    std::printf(
        "paused %d ms: %d logins, %d stream opens, %d tries of the refused channel, %d logins replaced\n",
        kPausedMs, recorder.loginsWith("secret") - loginsBefore,
        recorder.requestsOf("stream.open") - opensBefore, refusedTries, int(replaced.count()));

    for (int tile = 0; tile < c.tiles; ++tile) {
        EXPECT_EQ(saidOf(messages, tile, CameraErrors::CONNECTING, from), 0)
            << "tile " << tile << " was started again while paused";
        EXPECT_EQ(saidOf(messages, tile, CameraErrors::NO_CONNECTION, from), 0)
            << "tile " << tile << " said \"no connection\" while paused";
        EXPECT_EQ(stillPaused[size_t(tile)], paused[size_t(tile)]) << "tile " << tile << " played on";
    }
    EXPECT_EQ(replaced.count(), 0) << "the window's login was replaced while paused";
    EXPECT_EQ(manager.getLoginID(c.tiles - 1), login);
    // A P2P archive play of the refused channel opens a connection of its own at each try; no other
    // login may be made.
    EXPECT_LE(recorder.loginsWith("secret") - loginsBefore, refusedTries) << "logins made while paused";
    EXPECT_LE(recorder.requestsOf("stream.open") - opensBefore, refusedTries)
        << "streams opened while paused";

    const std::vector<uint64_t> beforePlay = pictures.now();
    for (int tile = 0; tile < shown; ++tile)
        manager.continuePlayback(tile);
    constexpr int kBackWithinMs = 1000;
    EXPECT_TRUE(pictures.grow(beforePlay, 3, kBackWithinMs))
        << "not every tile played again within " << kBackWithinMs << " ms of Play";
    for (int tile = 0; tile < c.tiles; ++tile)
        EXPECT_EQ(saidOf(messages, tile, CameraErrors::NO_CONNECTION, from), 0)
            << "tile " << tile << " said \"no connection\" after Play";
}

std::vector<PauseCase> pauseCases()
{
    std::vector<PauseCase> cases;
    for (const Family& family : kArchiveFamilies)
        for (const bool refusedChannel : {false, true})
            // An IPCSDK_Net device plays its recordings by file and plays the extra channel's too:
            // it has no refused channel to stand beside the page.
            if (!refusedChannel || family.protocol != 9)
                cases.push_back({family, 4, refusedChannel});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, PausedArchivePage, testing::ValuesIn(pauseCases()),
                         [](const auto& info) { return nameOf(info.param); });

// --- Paused at the end of what is recorded ---

class PausedAtTheRecordingsEnd : public testing::TestWithParam<Family>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    // One minute recorded.
    static nlohmann::json shortRecording(int protocol)
    {
        nlohmann::json site = recorderSite(protocol, kTiles);
        site["devices"][0]["archive"]["plan"][0]["begin"] = "10:00";
        site["devices"][0]["archive"]["plan"][0]["end"] = "10:01";
        return site;
    }

    static constexpr int kTiles = 2;
    zsim::testing::RunningSite site{shortRecording(GetParam().protocol)};
};

// The recorder sent the whole recording and ended its playbacks (a pause of the library's playback
// is refused then); the tiles stand at its end. A pause there pauses what the layer holds: no tile is
// started again or shown as lost, then or after Play.
TEST_P(PausedAtTheRecordingsEnd, StaysAsItIs)
{
    zsim::Device& recorder = site.device("nvr");
    FFmpegCameraManager manager;
    const auto closeWindow = qScopeGuard([&] {
        manager.clean();
        manager.waitForWorker();
    });
    ASSERT_TRUE(openSiteWindow(manager, site, "nvr", GetParam().protocol, kTiles, kSilenceLimitMs));
    LockedSpy messages(&manager, &FFmpegCameraManager::message);
    manager.setProperty("useCurrentMinutes", true);
    manager.setCurrentMinutes(10 * 60);
    manager.setPlaybackPace(4); // the minute in 12 s
    for (int tile = 0; tile < kTiles; ++tile)
        manager.initPlayback(tile, QDate::currentDate().addDays(-1), 0);
    const TilePictures pictures(manager, kTiles);
    ASSERT_TRUE(pictures.grow({}, 5, 20000)) << "no pictures before the end";
    ASSERT_TRUE(waitUntil([&] { return recorder.activeStreams() == 0; }, 40000))
        << "the recorder did not end its playbacks";
    const int opensBefore = recorder.requestsOf("stream.open");
    const int from = messages.count();
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    for (int tile = 0; tile < kTiles; ++tile)
        manager.pausePlayback(tile);
    QTest::qWait(5000);
    for (int tile = 0; tile < kTiles; ++tile)
        manager.continuePlayback(tile);
    QTest::qWait(3000);
    for (int tile = 0; tile < kTiles; ++tile) {
        EXPECT_EQ(saidOf(messages, tile, CameraErrors::CONNECTING, from), 0)
            << "tile " << tile << " was started again";
        EXPECT_EQ(saidOf(messages, tile, CameraErrors::NO_CONNECTION, from), 0)
            << "tile " << tile << " said \"no connection\"";
    }
    EXPECT_EQ(recorder.requestsOf("stream.open"), opensBefore) << "streams opened";
    EXPECT_EQ(replaced.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, PausedAtTheRecordingsEnd, testing::ValuesIn(kArchiveFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// --- One tile's pause, on a scripted device ---

ZentravoH264Decoder::AudioOutput noAudio()
{
    return {[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }};
}

class TilePause : public testing::Test
{
protected:
    void SetUp() override
    {
        device->packets = cifH264();
        device->intervals = {{0, 1440, 1}};
        camera = std::make_unique<FFmpegCamera>(device, noAudio());
        camera->setLoginId(reinterpret_cast<ZSDK_LoginId>(0x100));
        camera->setSilenceClock([this] { return now.load(); });
        camera->setLiveSilenceLimit(400);
    }
    void TearDown() override
    {
        camera->stopThread();
        camera->waitForThreadEnd();
    }

    // Starts the camera's archive play and waits until it runs.
    void startPlay()
    {
        camera->startThread();
        camera->addCommand({Command::InitPlayback, {QDate(2026, 3, 4), 0, 600, true}});
        ASSERT_TRUE(waitUntil([&] { return device->count("archive play") == 1 && camera->isIdle(); }));
    }

    std::atomic<int64_t> now{1000};
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::unique_ptr<FFmpegCamera> camera;
};

struct RefusedPauseCase
{
    const char* name;
    int code;          // the refusal's
    bool loginDropped; // the device no longer takes the login
    bool lost;         // the tile reports its login lost (and shows "no connection")
};

void PrintTo(const RefusedPauseCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedPause : public TilePause, public testing::WithParamInterface<RefusedPauseCase>
{};

// The layer holds a play before it asks the library to pause it: a refusal (no pause in the library,
// or its playback ended already) leaves the tile paused without starting it again, unless the device
// lost the login. Play then goes on from the play that is open.
TEST_P(RefusedPause, LeavesTheTilePausedUnlessTheLoginIsLost)
{
    const RefusedPauseCase& c = GetParam();
    startPlay();
    LockedSpy messages(camera.get(), &FFmpegCamera::message);
    QSignalSpy lost(camera.get(), &FFmpegCamera::connectionLost);
    device->pauseFailCode = c.code;
    if (c.loginDropped)
        device->dropLogin(camera->loginId());
    camera->addCommand({Command::PausePlayback, {}});
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    // Looks after its play meanwhile (a silence or a replay due would show now).
    QTest::qWait(300);
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    int noConnection = 0;
    for (int i = 0; i < messages.count(); ++i)
        noConnection += messages[i].value(1).toInt() == CameraErrors::NO_CONNECTION;
    EXPECT_EQ(lost.count(), c.lost ? 1 : 0);
    EXPECT_EQ(noConnection, c.lost ? 1 : 0);
    if (c.lost)
        return;
    EXPECT_EQ(device->count("archive play"), 1) << "the paused play was started again";
    camera->addCommand({Command::ContinuePlayback, {}});
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    EXPECT_EQ(device->count("control 2"), 1) << "Play did not resume the open play";
    EXPECT_EQ(device->count("archive play"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedPause,
    testing::Values(RefusedPauseCase{"NotOffered", ZSDK_ERR_NOT_SUPPORTED, false, false},
                    RefusedPauseCase{"PlaybackEndedAlready", ZSDK_ERR_ARCHIVE_CONTROL, false, false},
                    RefusedPauseCase{"PlaybackEndedOnALostLogin", ZSDK_ERR_ARCHIVE_CONTROL, true, true},
                    RefusedPauseCase{"NotLoggedIn", ZSDK_ERR_NOT_LOGGED_IN, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Paused far longer than the silence limit (a play delivers nothing while paused): Play starts the
// silence over, instead of asking the device about the login at once.
TEST_F(TilePause, PlayAfterALongPauseIsNoSilence)
{
    startPlay();
    camera->addCommand({Command::PausePlayback, {}});
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    now += 60000;
    camera->addCommand({Command::ContinuePlayback, {}});
    ASSERT_TRUE(waitUntil([&] { return camera->isIdle(); }));
    QTest::qWait(300); // a few of the camera's looks after its play
    EXPECT_EQ(device->count("check"), 0) << "the device was asked about the login at Play";
}

// --- The login's judgment beside paused tiles ---

// One step of a login's story, 100 ms after the one before.
struct Step
{
    enum Kind
    {
        Paused,          // a tile's play was paused
        Resumed,         // and plays again
        NumberlessStart, // a tile's play start failed without the library's number
        UnansweredStart, // a tile's play start went unanswered
    } kind;
    int tile = 0;
};

struct PausedJudgmentCase
{
    const char* name;
    DevicePort::LoginAnswer question;
    std::vector<Step> steps;
    LoginChecks::Verdict last; // the verdict of the last trouble
};

void PrintTo(const PausedJudgmentCase& c, std::ostream* out)
{
    *out << c.name;
}

class PausedJudgment : public testing::TestWithParam<PausedJudgmentCase>
{};

// On a login where a start worked and whose question cannot tell, two starts in a row that fail
// without a number mean it is gone, unless a tile of it is paused: then the login delivers nothing
// because of the pause, and a channel the device refuses looks the same. A start left unanswered, or
// the device's "not logged in", still counts.
TEST_P(PausedJudgment, APausedTileIsNoEvidenceAgainstItsLogin)
{
    const PausedJudgmentCase& c = GetParam();
    int64_t now = 1000;
    LoginChecks checks(std::make_shared<AnsweringPort>(c.question), [&now] { return now; });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    const auto tile = [](int index) { return reinterpret_cast<const void*>(uintptr_t(0x100 + index)); };
    checks.startWorked(login);
    std::optional<LoginChecks::Verdict> verdict;
    for (const Step& step : c.steps) {
        now += 100;
        switch (step.kind) {
        case Step::Paused:
        case Step::Resumed:
            checks.setPausedPlay(login, tile(step.tile), step.kind == Step::Paused);
            break;
        case Step::NumberlessStart:
            verdict = checks.judge(login, step.tile, DevicePort::LoginAnswer::CannotTell,
                                   DevicePort::StartFailure::WithoutNumber, now - 50);
            break;
        case Step::UnansweredStart:
            verdict = checks.judge(login, step.tile, DevicePort::LoginAnswer::NoAnswer,
                                   DevicePort::StartFailure::Unanswered, now - 50);
            break;
        }
    }
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(*verdict, c.last);
}

using A = DevicePort::LoginAnswer;
using V = LoginChecks::Verdict;
INSTANTIATE_TEST_SUITE_P(
    Stories, PausedJudgment,
    testing::Values(
        PausedJudgmentCase{"ARefusedChannelBesidePausedTiles",
                           A::CannotTell,
                           {{Step::Paused, 0},
                            {Step::Paused, 1},
                            {Step::NumberlessStart, 4},
                            {Step::NumberlessStart, 4},
                            {Step::NumberlessStart, 4}},
                           V::Undecided},
        PausedJudgmentCase{"OneTileStillPausedAfterTheOtherPlaysAgain",
                           A::CannotTell,
                           {{Step::Paused, 0},
                            {Step::Paused, 1},
                            {Step::Resumed, 0},
                            {Step::NumberlessStart, 4},
                            {Step::NumberlessStart, 4}},
                           V::Undecided},
        // Once every tile plays again, what they deliver (or not) decides again.
        PausedJudgmentCase{"AfterPlayTheNumberlessStartsCountAgain",
                           A::CannotTell,
                           {{Step::Paused, 0},
                            {Step::NumberlessStart, 4},
                            {Step::Resumed, 0},
                            {Step::NumberlessStart, 4},
                            {Step::NumberlessStart, 4}},
                           V::Lost},
        // An error while paused that does say something of the login.
        PausedJudgmentCase{"StartsLeftUnansweredWhilePaused",
                           A::CannotTell,
                           {{Step::Paused, 0}, {Step::UnansweredStart, 4}, {Step::UnansweredStart, 1}},
                           V::Lost},
        PausedJudgmentCase{
            "NotLoggedInWhilePaused", A::Lost, {{Step::Paused, 0}, {Step::NumberlessStart, 4}}, V::Lost}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused channel beside a paused page keeps its own pace: its tries leave the login's turns
// free, as beside tiles that play.
TEST(PausedJudgment, ARefusedChannelBesidePausedTilesDoesNotPaceTheLogin)
{
    int64_t now = 1000;
    LoginChecks checks(std::make_shared<AnsweringPort>(DevicePort::LoginAnswer::CannotTell),
                       [&now] { return now; });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    checks.startWorked(login);
    checks.setPausedPlay(login, &now, true);
    // The first trouble asks the question, which cannot tell: the login's first pause.
    ASSERT_EQ(checks.takeTurn(login), 0);
    now += 20;
    ASSERT_NE(checks.judge(login, 4, DevicePort::LoginAnswer::CannotTell,
                           DevicePort::StartFailure::WithoutNumber, now - 20),
              LoginChecks::Verdict::Lost);
    checks.turnEnded(login, false, DevicePort::StartFailure::WithoutNumber);
    now += RetryPacing::pause(1);
    for (int tries = 0; tries < 4; ++tries) {
        ASSERT_EQ(checks.takeTurn(login), 0) << "try " << tries;
        now += 20;
        ASSERT_NE(checks.judge(login, 4, DevicePort::LoginAnswer::CannotTell,
                               DevicePort::StartFailure::WithoutNumber, now - 20),
                  LoginChecks::Verdict::Lost)
            << "try " << tries;
        checks.turnEnded(login, false, DevicePort::StartFailure::WithoutNumber);
        EXPECT_EQ(checks.takeTurn(login), 20) << "right after try " << tries;
        now += 20;
    }
}

} // namespace
