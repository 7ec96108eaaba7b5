// The tiles of a login that still works, played in a window through the real layer and a simulated
// site: after every stream of the recorder broke off once, all its tiles play again at once, on the
// same login, in every family, while a channel that stays silent is tried on a pace of its own; and a
// P2P archive window whose recorder forgot the session (its library tells nothing of why a start
// fails) logs in again exactly once, while one whose recorder refuses everything is not logged in
// again and again.
#include "CameraErrors.h"
#include "FFmpegCameraManager.h"
#include "LayerSiteDevices.h"
#include "LockedSpy.h"
#include "RecorderTiles.h"
#include "SiteFamilies.h"
#include "SiteFixture.h"
#include "SiteWindow.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

constexpr int kSilenceLimitMs = 1000;

// A window of the recorder's first `tiles` channels that logs in itself.
class RecorderWindow
{
public:
    RecorderWindow(zsim::testing::RunningSite& site, int protocol) : m_site(site), m_protocol(protocol) {}
    ~RecorderWindow()
    {
        manager.clean();
        manager.waitForWorker();
    }

    bool open(int tiles)
    {
        return openSiteWindow(manager, m_site, "nvr", m_protocol, tiles, kSilenceLimitMs);
    }

    // Opens the window and plays each tile it shows live: how many play, 0 when they did not. The
    // `refused` tiles after them show channels beyond the recorder's, which it refuses.
    int openPlayingLive(int tiles, int refused = 0)
    {
        if (!open(tiles + refused))
            return 0;
        const int shown = manager.getChannelsCount();
        for (int tile = 0; tile < shown; ++tile)
            manager.playLive(tile, false);
        return TilePictures(manager, shown - refused).grow({}, 3, 30000) ? shown - refused : 0;
    }

    FFmpegCameraManager manager;

private:
    zsim::testing::RunningSite& m_site;
    const int m_protocol;
};

// --- Every stream broke off once ---

using CutCase = TilesCase;

// When one tile's plays were started (its "connecting" reports), from whichever thread reports them.
class TileTries : public QObject
{
public:
    using Clock = std::chrono::steady_clock;

    TileTries(FFmpegCameraManager& manager, int tile)
    {
        connect(
            &manager, &FFmpegCameraManager::message, this,
            [this, tile](int index, int state) {
                if (index != tile || state != CameraErrors::CONNECTING)
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_times.push_back(Clock::now());
            },
            Qt::DirectConnection);
    }

    // The pauses between the tries in milliseconds, and the one since the last try.
    std::vector<int64_t> pauses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int64_t> pauses;
        for (size_t i = 1; i <= m_times.size(); ++i)
            pauses.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 (i < m_times.size() ? m_times[i] : Clock::now()) - m_times[i - 1])
                                 .count());
        return pauses;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
};

std::string describe(const std::vector<int64_t>& pauses)
{
    std::string text = "pauses between the tries (ms):";
    for (const int64_t pause : pauses)
        text += " " + std::to_string(pause);
    return text;
}

class StreamsCutOnce : public testing::TestWithParam<CutCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override
    {
        site.device("nvr").faults().clear();
        ZSDK_cleanup(nullptr);
    }

    zsim::testing::RunningSite site{recorderSite(GetParam().family.protocol, GetParam().tiles)};
};

// Every tile's start works again: the tiles of a device that answers come back without pauses between
// them, not one at a time on a pace that doubles per tile. A tile of a channel the recorder refuses,
// tried for a while before the cut, is tried on a pace of its own: the refusals hold none of the cut
// tiles.
TEST_P(StreamsCutOnce, EveryTilePlaysAgainAtOnceOnTheSameLogin)
{
    using namespace std::chrono;
    const CutCase& c = GetParam();
    zsim::Device& recorder = site.device("nvr");
    RecorderWindow window(site, c.family.protocol);
    FFmpegCameraManager& manager = window.manager;
    TileTries refusedTries(manager, c.tiles); // the refused channel's tile follows the recorder's
    const auto opened = steady_clock::now();
    const int tiles = window.openPlayingLive(c.tiles, c.refusedChannel ? 1 : 0);
    ASSERT_GT(tiles, 0) << "no pictures before the cut";
    // Long enough for paces that grow with the refusals to reach their longest pauses.
    constexpr auto kRefusedBeforeCut = seconds(35);
    if (c.refusedChannel) // the tiles' messages come through this thread's events
        QTest::qWait(
            int(duration_cast<milliseconds>(opened + kRefusedBeforeCut - steady_clock::now()).count()));
    const ZSDK_LoginId before = manager.getLoginID(0);
    const int loginsBefore = recorder.loginsWith("secret");
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    zsim::StreamFault cut;
    cut.cutAfterFrames = 0;
    recorder.faults().setStream(cut);
    // Every tile notices its silence before the streams open again.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSilenceLimitMs + 500));
    recorder.faults().setStream({});

    // Starts take a few milliseconds each here: on a pace that doubles per tile, 4 tiles take 13 s
    // and 16 tiles minutes.
    constexpr int kBackWithinMs = 8000;
    const TilePictures pictures(manager, tiles);
    EXPECT_TRUE(pictures.grow(pictures.now(), 3, kBackWithinMs))
        << "not every tile played again within " << kBackWithinMs << " ms";
    EXPECT_EQ(replaced.count(), 0) << "the login of a device that answers was replaced";
    EXPECT_EQ(manager.getLoginID(tiles - 1), before);
    EXPECT_EQ(recorder.loginsWith("secret"), loginsBefore) << "logins made";
    if (!c.refusedChannel)
        return;
    // Tried at once after its first refusal, then after 1, 2, 4, 8, 16 s: about 7 tries so far. Retried
    // at every turn of the others, it would be tried about every second.
    const std::vector<int64_t> pauses = refusedTries.pauses();
    EXPECT_GE(pauses.size(), 5u) << "the refused channel was not tried again; " << describe(pauses);
    EXPECT_LE(pauses.size(), 9u) << "the refused channel was tried too often; " << describe(pauses);
    if (pauses.size() >= 2) {
        EXPECT_GE(pauses[pauses.size() - 2], 8000)
            << "the refused channel's pace did not grow; " << describe(pauses);
    }
}

std::vector<CutCase> cutCases()
{
    std::vector<CutCase> cases;
    for (const bool refusedChannel : {false, true})
        for (const Family& family : kFamilies)
            for (int tiles : {4, 16})
                cases.push_back({family, tiles, refusedChannel});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, StreamsCutOnce, testing::ValuesIn(cutCases()),
                         [](const auto& info) { return nameOf(info.param); });

// --- A channel that stays silent while the others break off again and again ---

class SilentBesideCuts : public StreamsCutOnce
{};

int triesOf(const LockedSpy& messages, int tile, int from)
{
    int tries = 0;
    for (int i = from; i < messages.count(); ++i)
        if (messages[i].value(0).toInt() == tile && messages[i].value(1).toInt() == CameraErrors::CONNECTING)
            ++tries;
    return tries;
}

// The other tiles' tries work and bring pictures, the silent channel's start works and brings none: it
// is tried at once, then after 1, 2, 4, 8 s (and a silence limit each), whatever the other tiles do.
TEST_P(SilentBesideCuts, TheSilentChannelKeepsItsOwnGrowingPace)
{
    const CutCase& c = GetParam();
    zsim::Device& recorder = site.device("nvr");
    RecorderWindow window(site, c.family.protocol);
    const int tiles = window.openPlayingLive(c.tiles);
    ASSERT_GE(tiles, 2) << "no pictures of a recorder's channels before the faults";
    FFmpegCameraManager& manager = window.manager;
    LockedSpy messages(&manager, &FFmpegCameraManager::message);
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    zsim::StreamFault fault;
    fault.cutAfterFrames = 20; // 2 s of the sub stream
    fault.silentChannels = {tiles - 1};
    recorder.faults().setStream(fault);
    constexpr int kWatchMs = 20000;
    QTest::qWait(kWatchMs); // the tiles' messages come through this thread's events
    const int silentTries = triesOf(messages, tiles - 1, 0);
    const int cutTries = triesOf(messages, 0, 0);
    recorder.faults().setStream({});

    // Retried at every other tile's turn, it would be tried about every second.
    EXPECT_LE(silentTries, 6) << "tries of the silent channel in " << kWatchMs << " ms";
    EXPECT_GE(silentTries, 2) << "the silent channel was not tried again";
    EXPECT_GE(cutTries, 3) << "a tile whose stream breaks off every 2 s was not tried again";
    EXPECT_EQ(replaced.count(), 0) << "the login of a device that answers was replaced";
}

std::vector<CutCase> silentCases()
{
    std::vector<CutCase> cases;
    for (const Family& family : kFamilies)
        if (family.protocol != 9) // a camera shows one tile
            cases.push_back({family, 16});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, SilentBesideCuts, testing::ValuesIn(silentCases()),
                         [](const auto& info) { return nameOf(info.param); });

// --- A recorder silent for a while, twice ---

// The requests a recorder was asked about a login: a day search, or the network settings.
int questionsAsked(const zsim::Device& device)
{
    return device.requestsOf("archive.search") + device.requestsOf("settings.get");
}

int64_t millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Waits until then, turning this thread's events: the tiles' messages come through them.
void waitAbout(std::chrono::steady_clock::time_point then)
{
    const int64_t ms = millisecondsSince(then);
    if (ms < 0)
        QTest::qWait(int(-ms));
}

struct SilenceRound
{
    int questions = 0;        // requests about the login the recorder was asked in the round
    int64_t backAfterMs = -1; // from its return until every tile played again; -1: not within the wait
};

class SilentTwice : public StreamsCutOnce
{};

// The recorder answers nothing for 8 s (less than the libraries' waits) and is back: its tiles' streams
// go on by themselves, the window asks about the login and starts nothing again. Silent again 2 s
// later, it is judged like the first time: the pictures of the first return ended that doubt.
TEST_P(SilentTwice, TheSecondSilenceIsJudgedLikeTheFirst)
{
    using namespace std::chrono;
    const CutCase& c = GetParam();
    zsim::Device& recorder = site.device("nvr");
    RecorderWindow window(site, c.family.protocol);
    const int tiles = window.openPlayingLive(c.tiles);
    ASSERT_GT(tiles, 0) << "no pictures before the silence";
    FFmpegCameraManager& manager = window.manager;
    const ZSDK_LoginId before = manager.getLoginID(0);
    LockedSpy messages(&manager, &FFmpegCameraManager::message);
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);
    const TilePictures pictures(manager, tiles);

    constexpr auto kSilence = seconds(8);
    constexpr auto kBetween = seconds(2);
    constexpr int kBackWithinMs = 1000;
    SilenceRound rounds[2];
    for (SilenceRound& round : rounds) {
        const int questionsBefore = questionsAsked(recorder);
        recorder.faults().setSilent(true);
        const steady_clock::time_point silent = steady_clock::now();
        waitAbout(silent + kSilence);
        const std::vector<uint64_t> shown = pictures.now();
        recorder.faults().setSilent(false);
        const steady_clock::time_point back = steady_clock::now();
        if (pictures.grow(shown, 2, kBackWithinMs))
            round.backAfterMs = millisecondsSince(back);
        waitAbout(back + kBetween);
        round.questions = questionsAsked(recorder) - questionsBefore;
    }

    for (int i = 0; i < 2; ++i)
        EXPECT_GE(rounds[i].backAfterMs, 0)
            << "silence " << i + 1 << ": not every tile played again within " << kBackWithinMs << " ms";
    EXPECT_GE(rounds[0].questions, 1) << "the login was not asked about";
    EXPECT_EQ(rounds[1].questions, rounds[0].questions) << "questions of the second silence";
    for (int tile = 0; tile < tiles; ++tile)
        EXPECT_EQ(triesOf(messages, tile, 0), 0) << "tile " << tile << " was started again";
    EXPECT_EQ(replaced.count(), 0) << "the login of a device that came back was replaced";
    EXPECT_EQ(manager.getLoginID(tiles - 1), before);
}

std::vector<CutCase> silentTwiceCases()
{
    std::vector<CutCase> cases;
    for (const Family& family : kFamilies)
        for (int tiles : {1, 4, 16})
            cases.push_back({family, tiles});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, SilentTwice, testing::ValuesIn(silentTwiceCases()),
                         [](const auto& info) { return nameOf(info.param); });

// --- A P2P archive window whose session the recorder forgot ---

constexpr int kP2pProtocol = 3;
constexpr int kArchiveTiles = 2;

class ForgottenP2pSession : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override
    {
        site.device("nvr").faults().clear();
        ZSDK_cleanup(nullptr);
    }

    zsim::testing::RunningSite site{recorderSite(kP2pProtocol, kArchiveTiles)};
};

// The recorder keeps its connections but no longer knows the session; the operator moves the
// timeline: every archive start fails without a number, and nothing arrives on the login. Two such
// starts in a row mean the login is gone: the window logs in once again and its tiles play on.
TEST_F(ForgottenP2pSession, AnArchiveWindowLogsInAgainOnce)
{
    zsim::Device& recorder = site.device("nvr");
    RecorderWindow window(site, kP2pProtocol);
    ASSERT_TRUE(window.open(kArchiveTiles));
    FFmpegCameraManager& manager = window.manager;
    manager.setProperty("useCurrentMinutes", true);
    manager.setCurrentMinutes(10 * 60);
    for (int tile = 0; tile < kArchiveTiles; ++tile)
        manager.initPlayback(tile, QDate::currentDate().addDays(-1), 0);
    ASSERT_TRUE(TilePictures(manager, kArchiveTiles).grow({}, 5, 20000)) << "no pictures before the fault";
    const ZSDK_LoginId before = manager.getLoginID(0);
    // The play of each tile beyond the first has a connection of its own.
    const int sessionsBefore = recorder.stateJson()["sessions"].get<int>();
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    recorder.forgetSessions();
    // The operator moves the timeline: each tile starts its play again.
    for (int tile = 0; tile < kArchiveTiles; ++tile)
        manager.setPositionPlayback(tile, 10 * 60 + 30, true);

    ASSERT_TRUE(waitUntil([&] { return replaced.count() >= 1; }, 60000))
        << "the window never logged in again";
    const ZSDK_LoginId login = manager.getLoginID(0);
    EXPECT_NE(login, before);
    EXPECT_EQ(manager.getLoginID(kArchiveTiles - 1), login);
    const TilePictures pictures(manager, kArchiveTiles);
    EXPECT_TRUE(pictures.grow(pictures.now(), 5, 20000)) << "the tiles do not play again";
    EXPECT_TRUE(pictures.grow(pictures.now(), 10, 20000)) << "the tiles stopped again";
    EXPECT_EQ(replaced.count(), 1) << "new logins after one forgotten session";
    EXPECT_EQ(recorder.stateJson()["sessions"].get<int>(), sessionsBefore) << "sessions of the new login";
}

// The recorder refuses every search and every archive start (its disk is gone) and the library tells
// nothing of why: one new login may be tried, but one that is refused the same way from its start is
// not replaced again (a new login cannot mend a refusal, and each is a session on the recorder).
TEST_F(ForgottenP2pSession, ARecorderThatRefusesEverythingIsNotLoggedInAgainAndAgain)
{
    zsim::Device& recorder = site.device("nvr");
    RecorderWindow window(site, kP2pProtocol);
    ASSERT_TRUE(window.open(1));
    FFmpegCameraManager& manager = window.manager;
    manager.setProperty("useCurrentMinutes", true);
    manager.setCurrentMinutes(10 * 60);
    manager.initPlayback(0, QDate::currentDate().addDays(-1), 0);
    ASSERT_TRUE(TilePictures(manager, 1).grow({}, 5, 20000)) << "no pictures before the fault";
    LockedSpy messages(&manager, &FFmpegCameraManager::message);
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    zsim::OperationFault refused;
    refused.vendorError = 1;
    recorder.faults().setOperation("stream.open", refused);
    recorder.faults().setOperation("archive.search", refused);
    manager.setPositionPlayback(0, 10 * 60 + 30, true);
    constexpr int kWatchMs = 45000;
    QTest::qWait(kWatchMs); // the tiles' messages come through this thread's events
    const int tries = triesOf(messages, 0, 0);
    recorder.faults().clear();

    EXPECT_LE(replaced.count(), 1) << "new logins in " << kWatchMs << " ms";
    EXPECT_GE(tries, 3) << "the tile was not tried again";
}

} // namespace
