// Archive tiles of a recorder whose plays end early, in a window through the real layer and a simulated
// site, in every family that plays archive: a play the recorder cuts, ends with its error event, or
// loses while the recorder is away says so on its tile (never OK over a frozen picture) and plays again
// from about where it stopped once the recorder answers; a play that reaches the end of what is
// recorded stays as it is.
#include "CameraErrors.h"
#include "FFmpegCameraManager.h"
#include "LayerSiteDevices.h"
#include "SiteFamilies.h"
#include "SiteFixture.h"
#include "SiteWindow.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QDate>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kSilenceLimitMs = 1000;
constexpr int kStartMinute = 10 * 60;

enum class Fault
{
    StreamCut,      // the recorder closes every stream for 1.5 s
    ErrorEvent,     // the reopened play ends with the recorder's error a few pictures in
    RecorderGone,   // the recorder is away for 20 s
    RecordingEnds,  // the play reaches the end of what is recorded
    RecorderSilent, // the recorder hangs for 15 s: reads every request, answers none, sends nothing
};

const char* nameOf(Fault fault)
{
    switch (fault) {
    case Fault::StreamCut:
        return "StreamCut";
    case Fault::ErrorEvent:
        return "ErrorEvent";
    case Fault::RecorderGone:
        return "RecorderGone";
    case Fault::RecordingEnds:
        return "RecordingEnds";
    case Fault::RecorderSilent:
        return "RecorderSilent";
    }
    return "";
}

struct BackCase
{
    Family family;
    Fault fault;
    int tiles;
};

std::string nameOf(const BackCase& c)
{
    return std::string(c.family.name) + "_" + nameOf(c.fault) + "_" + std::to_string(c.tiles) + "Tiles";
}

void PrintTo(const BackCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

// Recorded all day on every channel; for the end of the recording, one minute from the play's start.
nlohmann::json recorderSite(const BackCase& c)
{
    auto recorder = zsim::testing::smallDevice("nvr", c.family.protocol, "recorder", c.tiles);
    nlohmann::json channels = nlohmann::json::array();
    for (int channel = 0; channel < c.tiles; ++channel)
        channels.push_back(channel);
    nlohmann::json entry = {{"channels", channels}};
    if (c.fault == Fault::RecordingEnds) {
        entry["begin"] = "10:00";
        entry["end"] = "10:01";
    }
    recorder["archive"] = {{"plan", nlohmann::json::array({entry})}};
    return {{"devices", nlohmann::json::array({recorder})}};
}

int64_t msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// What the tiles said and showed, looked at every few tens of milliseconds while this thread turns its
// events: each tile's states in order, the longest it said OK over a picture that stood still, and when
// the window replaced its login. The tiles play (said OK) when the watch begins.
class TileWatch : public QObject
{
public:
    // A picture that stands still this long is frozen (pictures come every 40 to 100 ms).
    static constexpr int64_t kFrozenMs = 2500;

    TileWatch(FFmpegCameraManager& manager, int tiles)
        : m_pictures(manager, tiles), m_tiles(tiles), m_states(size_t(tiles)),
          m_lastState(size_t(tiles), int(CameraErrors::OK)), m_counts(m_pictures.now()),
          m_grewAt(size_t(tiles), Clock::now()), m_okSince(size_t(tiles)), m_frozenOkMs(size_t(tiles), 0),
          m_frozenMs(size_t(tiles), 0)
    {
        connect(
            &manager, &FFmpegCameraManager::message, this,
            [this](int tile, int state) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (tile < 0 || tile >= m_tiles)
                    return;
                m_states[size_t(tile)].push_back(state);
                m_lastState[size_t(tile)] = state;
            },
            Qt::DirectConnection);
        connect(
            &manager, &FFmpegCameraManager::loginReplaced, this,
            [this](ZSDK_LoginId, ZSDK_LoginId) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_replacedAt.push_back(Clock::now());
            },
            Qt::DirectConnection);
    }

    // Looks at the tiles until `done` holds or `until` passes; whether `done` held.
    template <typename Done> bool watchUntil(Clock::time_point until, Done&& done)
    {
        for (;;) {
            look();
            if (done())
                return true;
            if (Clock::now() >= until)
                return false;
            QTest::qWait(40);
        }
    }
    void watchFor(std::chrono::milliseconds time)
    {
        watchUntil(Clock::now() + time, [] { return false; });
    }

    std::vector<int> states(int tile) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states[size_t(tile)];
    }
    int lastState(int tile) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastState[size_t(tile)];
    }
    std::vector<Clock::time_point> replacedAt() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_replacedAt;
    }
    uint64_t pictures(int tile) const { return m_pictures.of(tile); }
    // The longest time the tile's picture stood still, and the longest it said OK meanwhile.
    int64_t frozenMs(int tile) const { return m_frozenMs[size_t(tile)]; }
    int64_t frozenOkMs(int tile) const { return m_frozenOkMs[size_t(tile)]; }
    // When the tile's picture last moved.
    Clock::time_point grewAt(int tile) const { return m_grewAt[size_t(tile)]; }

private:
    void look()
    {
        const Clock::time_point now = Clock::now();
        const std::vector<uint64_t> counts = m_pictures.now();
        for (int tile = 0; tile < m_tiles; ++tile) {
            const size_t i = size_t(tile);
            if (counts[i] != m_counts[i]) {
                m_counts[i] = counts[i];
                m_grewAt[i] = now;
                m_okSince[i].reset();
                continue;
            }
            const int64_t still = msBetween(m_grewAt[i], now);
            m_frozenMs[i] = std::max(m_frozenMs[i], still);
            // OK over a picture that stands still: counted from whichever came last.
            if (lastState(tile) != CameraErrors::OK) {
                m_okSince[i].reset();
                continue;
            }
            if (!m_okSince[i])
                m_okSince[i] = std::max(m_grewAt[i], now);
            m_frozenOkMs[i] = std::max(m_frozenOkMs[i], std::min(still, msBetween(*m_okSince[i], now)));
        }
    }

    TilePictures m_pictures;
    const int m_tiles;
    mutable std::mutex m_mutex;
    std::vector<std::vector<int>> m_states; // under m_mutex
    std::vector<int> m_lastState;           // under m_mutex
    std::vector<Clock::time_point> m_replacedAt;
    std::vector<uint64_t> m_counts;
    std::vector<Clock::time_point> m_grewAt;
    std::vector<std::optional<Clock::time_point>> m_okSince;
    std::vector<int64_t> m_frozenOkMs;
    std::vector<int64_t> m_frozenMs;
};

bool saysTrouble(int state)
{
    return state == CameraErrors::NO_PLAYBACK || state == CameraErrors::NO_CONNECTION;
}

class ArchiveWindow : public testing::TestWithParam<BackCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override
    {
        recorder().faults().clear();
        recorder().setOnline(true);
        manager.clean();
        manager.waitForWorker();
        ZSDK_cleanup(nullptr);
    }

    zsim::Device& recorder() { return site.device("nvr"); }

    // Opens the window and plays yesterday's archive from 10:00 on every tile: whether all show pictures.
    bool openPlayingArchive()
    {
        if (!openSiteWindow(manager, site, "nvr", GetParam().family.protocol, GetParam().tiles,
                            kSilenceLimitMs))
            return false;
        manager.setProperty("useCurrentMinutes", true);
        manager.setCurrentMinutes(kStartMinute);
        for (int tile = 0; tile < GetParam().tiles; ++tile)
            manager.initPlayback(tile, QDate::currentDate().addDays(-1), 0);
        return TilePictures(manager, GetParam().tiles).grow({}, 5, 20000);
    }

    zsim::testing::RunningSite site{recorderSite(GetParam())};
    FFmpegCameraManager manager;
};

class ArchiveBack : public ArchiveWindow
{};

// The fault, then the recorder answers again: within 8 s every tile plays again (from the new login
// when the window had to log in again, which its login's pace may bring up to 16 s after the return),
// its picture within a few seconds of where it stopped; meanwhile a tile whose picture stood still
// said NO_PLAYBACK or NO_CONNECTION, never OK.
TEST_P(ArchiveBack, EveryTileSaysWhatEndedItsPlayAndPlaysAgainFromWhereItStopped)
{
    const BackCase& c = GetParam();
    ASSERT_TRUE(openPlayingArchive()) << "no pictures before the fault";
    const int tiles = c.tiles;
    TileWatch watch(manager, tiles);
    const Clock::time_point faultAt = Clock::now();

    switch (c.fault) {
    case Fault::StreamCut: {
        zsim::StreamFault cut;
        cut.cutAfterFrames = 0;
        recorder().faults().setStream(cut);
        watch.watchFor(1500ms);
        recorder().faults().setStream({});
        break;
    }
    case Fault::ErrorEvent: {
        zsim::OperationFault error;
        error.vendorError = 11;
        zsim::FaultStage stage;
        stage.afterFrames = 5;
        recorder().faults().setOperation("stream.open", error, stage);
        // The operator moves the timeline: every tile's play opens again and ends a few pictures in,
        // as long as the recorder sends its error.
        const std::vector<size_t> before = [&] {
            std::vector<size_t> counts;
            for (int tile = 0; tile < tiles; ++tile)
                counts.push_back(watch.states(tile).size());
            return counts;
        }();
        for (int tile = 0; tile < tiles; ++tile)
            manager.setPositionPlayback(tile, kStartMinute + 5, true);
        const bool everyTileSaidIt = watch.watchUntil(faultAt + 15s, [&] {
            for (int tile = 0; tile < tiles; ++tile) {
                const std::vector<int> states = watch.states(tile);
                if (std::none_of(states.begin() + long(std::min(before[size_t(tile)], states.size())),
                                 states.end(), saysTrouble))
                    return false;
            }
            return true;
        });
        recorder().faults().clear();
        EXPECT_TRUE(everyTileSaidIt) << "not every tile said its play ended with the recorder's error";
        break;
    }
    case Fault::RecorderGone:
        recorder().setOnline(false);
        watch.watchFor(20s);
        ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();
        break;
    case Fault::RecorderSilent:
        recorder().faults().setSilent(true);
        watch.watchFor(15s);
        recorder().faults().setSilent(false);
        break;
    case Fault::RecordingEnds:
        FAIL() << "not a fault";
    }
    const Clock::time_point back = Clock::now();
    std::vector<int> stoppedAt;
    std::vector<uint64_t> atBack;
    for (int tile = 0; tile < tiles; ++tile) {
        stoppedAt.push_back(manager.camera(tile)->lastPictureSecond());
        atBack.push_back(watch.pictures(tile));
    }

    // Plays again: the tile says OK and shows new pictures. The window may log in again up to 16 s
    // after the return (its pace: 0, 1, 3, 7, 15, 31 s after the loss), and the 8 s count from there.
    constexpr int64_t kBackWithinMs = 8000;
    constexpr int64_t kNewLoginWithinMs = 16000;
    constexpr int64_t kBackAfterHangWithinMs = 12000;
    std::vector<std::optional<Clock::time_point>> playingAt(static_cast<size_t>(tiles));
    watch.watchUntil(back + std::chrono::milliseconds(kBackWithinMs + kNewLoginWithinMs), [&] {
        bool all = true;
        for (int tile = 0; tile < tiles; ++tile) {
            if (playingAt[size_t(tile)])
                continue;
            if (watch.lastState(tile) == CameraErrors::OK &&
                watch.pictures(tile) >= atBack[size_t(tile)] + 5 &&
                msBetween(watch.grewAt(tile), Clock::now()) < 500)
                playingAt[size_t(tile)] = Clock::now();
            else
                all = false;
        }
        return all;
    });
    Clock::time_point countFrom = back;
    for (const Clock::time_point replaced : watch.replacedAt())
        countFrom = std::max(countFrom, replaced);
    if (countFrom != back)
        std::cout << "[ info ] the window logged in again " << msBetween(back, countFrom)
                  << " ms after the recorder came back\n";

    for (int tile = 0; tile < tiles; ++tile) {
        const size_t i = size_t(tile);
        SCOPED_TRACE("tile " + std::to_string(tile));
        ASSERT_TRUE(playingAt[i].has_value())
            << "not playing again " << kBackWithinMs + kNewLoginWithinMs
            << " ms after the recorder came back: pictures since " << watch.pictures(tile) - atBack[i]
            << ", state " << watch.lastState(tile) << ", picture still for "
            << msBetween(watch.grewAt(tile), Clock::now()) << " ms";
        const int64_t backAfterMs = msBetween(countFrom, *playingAt[i]);
        std::cout << "[ info ] tile " << tile << " plays again " << backAfterMs << " ms after "
                  << (countFrom == back ? "the recorder answered again" : "the new login")
                  << "; OK over a frozen picture at most " << watch.frozenOkMs(tile) << " ms\n";
        // A recorder that hung leaves its login's question waiting out the library's wait (twice)
        // before a play that stayed silent can start again.
        EXPECT_LE(backAfterMs, c.fault == Fault::RecorderSilent ? kBackAfterHangWithinMs : kBackWithinMs);
        // From about where it stopped: not from the start of its range, nor ahead of the recording
        // it was shown.
        const int shown = manager.camera(tile)->lastPictureSecond();
        const int64_t sinceBackS = msBetween(back, Clock::now()) / 1000;
        EXPECT_GE(shown, stoppedAt[i] - 3)
            << "picture at second " << shown << ", stopped at " << stoppedAt[i];
        EXPECT_LE(shown, stoppedAt[i] + sinceBackS + 3)
            << "picture at second " << shown << ", stopped at " << stoppedAt[i];
        EXPECT_LT(watch.frozenOkMs(tile), TileWatch::kFrozenMs)
            << "the tile said OK over a picture that stood still";
        if (watch.frozenMs(tile) >= TileWatch::kFrozenMs) {
            const std::vector<int> states = watch.states(tile);
            EXPECT_TRUE(std::any_of(states.begin(), states.end(), saysTrouble))
                << "the picture stood still " << watch.frozenMs(tile)
                << " ms and the tile never said NO_PLAYBACK or NO_CONNECTION";
        }
    }
}

class RecordingEnd : public ArchiveWindow
{};

// Played to the end of what is recorded, the tiles stand at its last picture: no play starts again,
// and no tile says it lost the recorder.
TEST_P(RecordingEnd, APlayAtTheEndOfTheRecordingStaysAsItIs)
{
    const BackCase& c = GetParam();
    ASSERT_TRUE(openPlayingArchive()) << "no pictures";
    const int tiles = c.tiles;
    TileWatch watch(manager, tiles);
    // A minute of recording from 10:00: every picture stands still at its end.
    const bool ended = watch.watchUntil(Clock::now() + 90s, [&] {
        for (int tile = 0; tile < tiles; ++tile)
            if (msBetween(watch.grewAt(tile), Clock::now()) < 3000)
                return false;
        return true;
    });
    ASSERT_TRUE(ended) << "the tiles did not reach the end of the recording";
    const int opened = recorder().requestsOf("stream.open");
    // Several silence limits, and the login's question, pass.
    watch.watchFor(std::chrono::milliseconds(8 * kSilenceLimitMs));

    EXPECT_EQ(recorder().requestsOf("stream.open"), opened)
        << "plays opened again at the end of the recording";
    EXPECT_TRUE(watch.replacedAt().empty()) << "the window logged in again";
    for (int tile = 0; tile < tiles; ++tile) {
        SCOPED_TRACE("tile " + std::to_string(tile));
        EXPECT_GE(manager.camera(tile)->lastPictureSecond(), kStartMinute * 60 + 55)
            << "stood still before the end of the recording";
        const std::vector<int> states = watch.states(tile);
        EXPECT_EQ(std::count(states.begin(), states.end(), int(CameraErrors::CONNECTING)), 0)
            << "the play was started again";
        EXPECT_EQ(std::count(states.begin(), states.end(), int(CameraErrors::NO_CONNECTION)), 0)
            << "the tile said it lost the recorder";
    }
}

std::vector<BackCase> backCases()
{
    std::vector<BackCase> cases;
    for (const Family& family : kArchiveFamilies)
        for (const Fault fault : {Fault::StreamCut, Fault::ErrorEvent, Fault::RecorderGone})
            for (const int tiles : {1, 4})
                cases.push_back({family, fault, tiles});
    for (const Family& family : kArchiveFamilies)
        cases.push_back({family, Fault::RecorderSilent, 4});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveBack, testing::ValuesIn(backCases()),
                         [](const auto& info) { return nameOf(info.param); });

std::vector<BackCase> endCases()
{
    std::vector<BackCase> cases;
    for (const Family& family : kArchiveFamilies)
        cases.push_back({family, Fault::RecordingEnds, 4});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, RecordingEnd, testing::ValuesIn(endCases()),
                         [](const auto& info) { return nameOf(info.param); });

} // namespace

namespace {

// Whether the tile plays: says OK and shows pictures that keep coming, 5 more than `since`.
bool playsAgain(const TileWatch& watch, int tile, uint64_t since)
{
    return watch.lastState(tile) == CameraErrors::OK && watch.pictures(tile) >= since + 5 &&
           msBetween(watch.grewAt(tile), Clock::now()) < 500;
}

class CutsInARow : public ArchiveWindow
{};

// A recorder whose link drops every few seconds: each cut of the streams is followed by pictures
// within 8 s of the recorder answering again, in every round, as a live tile is; a play that ran
// for seconds before its cut proved its channel works, so the next cut is tried again at once.
TEST_P(CutsInARow, EveryCutIsFollowedByPicturesSoon)
{
    const BackCase& c = GetParam();
    ASSERT_TRUE(openPlayingArchive()) << "no pictures before the first cut";
    TileWatch watch(manager, c.tiles);
    const int openedBefore = recorder().requestsOf("stream.open");
    constexpr int kRounds = 6;
    constexpr int64_t kBackWithinMs = 8000;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        zsim::StreamFault cut;
        cut.cutAfterFrames = 0;
        recorder().faults().setStream(cut);
        watch.watchFor(1500ms);
        recorder().faults().setStream({});
        const Clock::time_point back = Clock::now();
        std::vector<uint64_t> atBack;
        for (int tile = 0; tile < c.tiles; ++tile)
            atBack.push_back(watch.pictures(tile));
        std::vector<std::optional<Clock::time_point>> playingAt(size_t(c.tiles));
        watch.watchUntil(back + 20s, [&] {
            bool all = true;
            for (int tile = 0; tile < c.tiles; ++tile) {
                if (!playingAt[size_t(tile)] && playsAgain(watch, tile, atBack[size_t(tile)]))
                    playingAt[size_t(tile)] = Clock::now();
                all = all && playingAt[size_t(tile)].has_value();
            }
            return all;
        });
        for (int tile = 0; tile < c.tiles; ++tile) {
            ASSERT_TRUE(playingAt[size_t(tile)].has_value())
                << "tile " << tile << " not playing 20 s after the recorder answered again";
            const int64_t backAfterMs = msBetween(back, *playingAt[size_t(tile)]);
            std::cout << "[ info ] round " << round << " tile " << tile << " plays again " << backAfterMs
                      << " ms after the cut ended\n";
            EXPECT_LE(backAfterMs, kBackWithinMs) << "tile " << tile;
        }
        // The play runs a while before the next cut.
        watch.watchFor(4s);
    }
    EXPECT_TRUE(watch.replacedAt().empty()) << "the window logged in again";
    // Tries during a cut still wait longer each time: a few per tile and round, no storm.
    const int opened = recorder().requestsOf("stream.open") - openedBefore;
    std::cout << "[ info ] " << opened << " plays opened in " << kRounds << " rounds\n";
    EXPECT_LE(opened, kRounds * c.tiles * 4);
}

class SlowAnswersAtTheEnd : public ArchiveWindow
{};

// A recorder that answers every search only after 1.5 s: a tile standing at the end of what is
// recorded cannot tell that end from a hang by its question's answer, and may say so and start its
// play again once; a start that brings the picture no further stands there: no play opened again
// and again, and the tile ends on OK.
TEST_P(SlowAnswersAtTheEnd, ATileAtTheEndIsNotStartedAgainAndAgain)
{
    const BackCase& c = GetParam();
    ASSERT_TRUE(openPlayingArchive()) << "no pictures";
    zsim::OperationFault slow;
    slow.delayMs = 1500;
    recorder().faults().setOperation("archive.search", slow);
    TileWatch watch(manager, c.tiles);
    ASSERT_TRUE(watch.watchUntil(Clock::now() + 90s, [&] {
        for (int tile = 0; tile < c.tiles; ++tile)
            if (manager.camera(tile)->lastPictureSecond() < kStartMinute * 60 + 59)
                return false;
        return true;
    })) << "the tiles did not reach the end of the recording";
    const int opened = recorder().requestsOf("stream.open");
    watch.watchFor(20s);
    const int openedAtTheEnd = recorder().requestsOf("stream.open") - opened;
    std::cout << "[ info ] " << openedAtTheEnd << " plays opened in 20 s at the end\n";
    EXPECT_LE(openedAtTheEnd, 2 * c.tiles) << "plays opened again and again at the end";
    EXPECT_TRUE(watch.replacedAt().empty()) << "the window logged in again";
    for (int tile = 0; tile < c.tiles; ++tile)
        EXPECT_EQ(watch.lastState(tile), CameraErrors::OK) << "tile " << tile;
}

std::vector<BackCase> casesOf(Fault fault, int tiles)
{
    std::vector<BackCase> cases;
    for (const Family& family : kArchiveFamilies)
        cases.push_back({family, fault, tiles});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, CutsInARow, testing::ValuesIn(casesOf(Fault::StreamCut, 1)),
                         [](const auto& info) { return nameOf(info.param); });
INSTANTIATE_TEST_SUITE_P(Families, SlowAnswersAtTheEnd, testing::ValuesIn(casesOf(Fault::RecordingEnds, 1)),
                         [](const auto& info) { return nameOf(info.param); });

} // namespace
