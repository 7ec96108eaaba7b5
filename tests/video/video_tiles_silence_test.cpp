// Tiles of a live window whose recorder breaks off, played through the real layer and a simulated
// site, in every family: a channel shown twice plays again after a cut like any other, and a recorder
// silent again right after it came back is told on every tile within the same time as the first time.
// Below them, what the login's judgment lets a waiting tile do meanwhile.
#include "ArchivePicture.h"
#include "CameraErrors.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FakeDevice.h"
#include "LayerSiteDevices.h"
#include "LoginChecks.h"
#include "SiteFamilies.h"
#include "SiteFixture.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSilenceLimitMs = 1000;

nlohmann::json recorderSite(int protocol, int channels)
{
    return {{"devices",
             nlohmann::json::array({zsim::testing::smallDevice("nvr", protocol, "recorder", channels)})}};
}

int64_t millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A window of the given channels of the site's recorder that logs in itself, every tile playing live.
class LiveWindow
{
public:
    ~LiveWindow()
    {
        manager.clean();
        manager.waitForWorker();
    }

    // Whether every tile shows pictures.
    bool open(zsim::testing::RunningSite& site, int protocol, const std::vector<int>& channels,
              int silenceLimitMs = kSilenceLimitMs)
    {
        QList<ConnectionInfo> sources;
        for (const int channel : channels)
            sources.append(ConnectionInfo::fromDevice(treeDevice(site, "nvr", protocol), channel));
        manager.setLiveSilenceLimit(silenceLimitMs);
        QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
        manager.startInit(sources, {}, true);
        if (!waitUntil([&] { return finished.count() == 1; }, 20000) ||
            manager.getChannelsCount() != int(channels.size()))
            return false;
        for (int tile = 0; tile < int(channels.size()); ++tile)
            manager.playLive(tile, false);
        return TilePictures(manager, int(channels.size())).grow({}, 3, 30000);
    }

    FFmpegCameraManager manager;
};

// What the tiles were told, and when, from whichever thread tells them.
class ToldStates : public QObject
{
public:
    explicit ToldStates(FFmpegCameraManager& manager)
    {
        connect(
            &manager, &FFmpegCameraManager::message, this,
            [this](int tile, int state) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_told.push_back({tile, state, Clock::now()});
            },
            Qt::DirectConnection);
    }

    // The first time the tile was told the state at or after `from`.
    std::optional<Clock::time_point> firstAfter(int tile, int state, Clock::time_point from) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Told& told : m_told)
            if (told.tile == tile && told.state == state && told.at >= from)
                return told.at;
        return std::nullopt;
    }

    // The last time any tile was told the state.
    std::optional<Clock::time_point> last(int state) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto told = m_told.rbegin(); told != m_told.rend(); ++told)
            if (told->state == state)
                return told->at;
        return std::nullopt;
    }

private:
    struct Told
    {
        int tile;
        int state;
        Clock::time_point at;
    };
    mutable std::mutex m_mutex;
    std::vector<Told> m_told;
};

class SiteTest
{
protected:
    void startLayer() { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void endLayer(zsim::Device& recorder)
    {
        recorder.faults().clear();
        ZSDK_cleanup(nullptr);
    }
};

// --- One channel shown twice beside another, every stream cut once ---

class ChannelTwiceCut : public testing::TestWithParam<Family>, protected SiteTest
{
protected:
    void SetUp() override { startLayer(); }
    void TearDown() override { endLayer(site.device("nvr")); }

    zsim::testing::RunningSite site{recorderSite(GetParam().protocol, 2)};
};

// The window shows channel 0 twice (a device added to a window that showed it already) and channel 1.
// The recorder closes every stream for 1.5 s, twice: each time every tile plays again.
TEST_P(ChannelTwiceCut, EveryTilePlaysAgain)
{
    zsim::Device& recorder = site.device("nvr");
    LiveWindow window;
    ASSERT_TRUE(window.open(site, GetParam().protocol, {0, 0, 1})) << "no pictures before the cut";
    const TilePictures pictures(window.manager, 3);
    constexpr int kBackWithinMs = 8000;
    for (int round = 1; round <= 2; ++round) {
        zsim::StreamFault cut;
        cut.cutAfterFrames = 0;
        recorder.faults().setStream(cut);
        // Every tile notices its silence before the streams open again.
        QTest::qWait(kSilenceLimitMs + 500);
        recorder.faults().setStream({});
        const std::vector<uint64_t> shown = pictures.now();
        const Clock::time_point back = Clock::now();
        const bool played = pictures.grow(shown, 3, kBackWithinMs);
        RecordProperty("cut" + std::to_string(round) + "BackAfterMs",
                       int(millisecondsBetween(back, Clock::now())));
        ASSERT_TRUE(played) << "cut " << round << ": not every tile played again within " << kBackWithinMs
                            << " ms; pictures of tiles 0, 0, 1: " << pictures.of(0) - shown[0] << ", "
                            << pictures.of(1) - shown[1] << ", " << pictures.of(2) - shown[2];
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ChannelTwiceCut, testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A slow channel shown twice, one of its tiles stopped ---

class SlowChannelTwice : public testing::TestWithParam<Family>, protected SiteTest
{
protected:
    void SetUp() override { startLayer(); }
    void TearDown() override { endLayer(site.device("nvr")); }

    static nlohmann::json slowSite(int protocol)
    {
        nlohmann::json document = recorderSite(protocol, 2);
        // One picture a second, each a key frame, and no sound: nothing arrives between two pictures.
        for (const char* stream : {"main", "sub"}) {
            document["devices"][0]["channels"][1][stream]["fps"] = 1;
            document["devices"][0]["channels"][1][stream]["gop"] = 1;
        }
        return document;
    }

    zsim::testing::RunningSite site{slowSite(GetParam().protocol)};
};

// A channel that sends a picture a second is shown twice; the operator stops one of its tiles between
// two pictures, and starts it again, three times. The other tile plays on all along and is never told
// that it lost its connection: the recorder works.
TEST_P(SlowChannelTwice, StoppingOneTileLeavesTheOtherPlaying)
{
    // The window's own limit: a second between two pictures is no silence.
    constexpr int kLimitMs = 5000;
    LiveWindow window;
    ASSERT_TRUE(window.open(site, GetParam().protocol, {1, 1}, kLimitMs)) << "no pictures before the stop";
    FFmpegCameraManager& manager = window.manager;
    const ToldStates told(manager);
    const TilePictures pictures(manager, 2);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "stop " << round);
        const uint64_t before = pictures.of(0);
        ASSERT_TRUE(waitUntil([&] { return pictures.of(0) > before; }, 3000)) << "tile 0 stopped playing";
        // Between two pictures, well after the last one.
        QTest::qWait(700);
        const Clock::time_point stopped = Clock::now();
        manager.stopLive(1);
        const uint64_t shown = pictures.of(0);
        // Three pictures take three seconds at this pace; the limit would take five.
        const bool played = waitUntil([&] { return pictures.of(0) >= shown + 3; }, 4500);
        RecordProperty("stop" + std::to_string(round) + "PicturesIn4500Ms", int(pictures.of(0) - shown));
        EXPECT_TRUE(played) << "tile 0 showed " << pictures.of(0) - shown
                            << " pictures in the 4.5 s after tile 1 stopped";
        EXPECT_FALSE(told.firstAfter(0, CameraErrors::NO_CONNECTION, stopped).has_value())
            << "tile 0 was told NO_CONNECTION while its channel played";
        manager.playLive(1, false);
        const uint64_t again = pictures.of(1);
        ASSERT_TRUE(waitUntil([&] { return pictures.of(1) >= again + 2; }, 8000))
            << "tile 1 did not play again";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SlowChannelTwice, testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A recorder silent again right after it came back ---

struct InARowCase
{
    Family family;
    int tiles;
};

std::string nameOf(const InARowCase& c)
{
    return std::string(c.family.name) + "_" + std::to_string(c.tiles) + "Tiles";
}

void PrintTo(const InARowCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

class SilentInARow : public testing::TestWithParam<InARowCase>, protected SiteTest
{
protected:
    void SetUp() override { startLayer(); }
    void TearDown() override { endLayer(site.device("nvr")); }

    zsim::testing::RunningSite site{recorderSite(GetParam().family.protocol, GetParam().tiles)};
};

// When each tile's picture count last grew, sampled while this thread turns its events.
class LastPictures
{
public:
    LastPictures(const TilePictures& pictures, int tiles)
        : m_pictures(pictures), m_counts(pictures.now()), m_at(size_t(tiles), Clock::now())
    {}

    // Samples until then.
    void watchUntil(Clock::time_point then)
    {
        while (Clock::now() < then) {
            sample();
            QTest::qWait(10);
        }
        sample();
    }
    // Samples until the condition holds or the limit passes; whether it held.
    template <typename Condition> bool watchUntil(Condition condition, Clock::time_point limit)
    {
        for (;;) {
            sample();
            if (condition())
                return true;
            if (Clock::now() >= limit)
                return false;
            QTest::qWait(10);
        }
    }

    Clock::time_point of(int tile) const { return m_at[size_t(tile)]; }

private:
    void sample()
    {
        const std::vector<uint64_t> counts = m_pictures.now();
        const Clock::time_point now = Clock::now();
        for (size_t tile = 0; tile < counts.size(); ++tile)
            if (counts[tile] != m_counts[tile]) {
                m_counts[tile] = counts[tile];
                m_at[tile] = now;
            }
    }

    const TilePictures& m_pictures;
    std::vector<uint64_t> m_counts;
    std::vector<Clock::time_point> m_at;
};

// The recorder answers nothing for longer than the tiles' silence limit and the libraries' waits, is
// back until its tiles play again, and is silent again at once, three times. The first silence's
// question about the login still waits out a second request when the second silence begins: the tiles
// waiting for its judgment still say in time that they show nothing new.
TEST_P(SilentInARow, EveryTileSaysSoWithinTheLimitEveryTime)
{
    const InARowCase& c = GetParam();
    zsim::Device& recorder = site.device("nvr");
    LiveWindow window;
    std::vector<int> channels;
    for (int channel = 0; channel < c.tiles; ++channel)
        channels.push_back(channel);
    ASSERT_TRUE(window.open(site, c.family.protocol, channels)) << "no pictures before the silence";
    FFmpegCameraManager& manager = window.manager;
    const ToldStates told(manager);
    const TilePictures pictures(manager, c.tiles);
    LastPictures lastPictures(pictures, c.tiles);

    // Longer than the libraries' waits (10 s) and the limit: the question's first request runs out
    // inside it, and its second one is left unanswered too.
    constexpr auto kSilence = std::chrono::seconds(12);
    constexpr int64_t kToldWithinMs = kSilenceLimitMs + 1000;
    // Back means: every tile played again, and no tile began a play for this long.
    constexpr auto kSettled = std::chrono::milliseconds(500);
    constexpr auto kBackWithin = std::chrono::seconds(60);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "silence " << round);
        recorder.faults().setSilent(true);
        const Clock::time_point silent = Clock::now();
        lastPictures.watchUntil(silent + kSilence);
        int64_t slowestMs = -1;
        for (int tile = 0; tile < c.tiles; ++tile) {
            const Clock::time_point last = lastPictures.of(tile);
            const std::optional<Clock::time_point> noConnection =
                told.firstAfter(tile, CameraErrors::NO_CONNECTION, last);
            ASSERT_TRUE(noConnection.has_value())
                << "tile " << tile << " showed its last picture " << millisecondsBetween(silent, last)
                << " ms into the silence and never said so";
            slowestMs = std::max(slowestMs, millisecondsBetween(last, *noConnection));
            EXPECT_LE(millisecondsBetween(last, *noConnection), kToldWithinMs)
                << "tile " << tile << " said NO_CONNECTION late (last picture "
                << millisecondsBetween(silent, last) << " ms into the silence)";
        }
        RecordProperty("silence" + std::to_string(round) + "SlowestToldMs", int(slowestMs));
        recorder.faults().setSilent(false);
        const Clock::time_point back = Clock::now();
        const std::vector<uint64_t> shown = pictures.now();
        const bool played = lastPictures.watchUntil(
            [&] {
                for (int tile = 0; tile < c.tiles; ++tile)
                    if (pictures.of(tile) < shown[size_t(tile)] + 2)
                        return false;
                const std::optional<Clock::time_point> started = told.last(CameraErrors::CONNECTING);
                return !started || Clock::now() - *started >= kSettled;
            },
            back + kBackWithin);
        ASSERT_TRUE(played) << "the tiles did not play again within "
                            << std::chrono::duration_cast<std::chrono::seconds>(kBackWithin).count()
                            << " s of the recorder's return";
    }
}

std::vector<InARowCase> inARowCases()
{
    std::vector<InARowCase> cases;
    for (const Family& family : kFamilies)
        for (const int tiles : {4, 16})
            cases.push_back({family, tiles});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, SilentInARow, testing::ValuesIn(inARowCases()),
                         [](const auto& info) { return nameOf(info.param); });

// --- The login's judgment and a tile waiting for it ---

// A device whose question waits until the test lets it answer (cannot tell).
class HeldQuestion : public FakeDevice
{
public:
    LoginAnswer loginAnswers(ZSDK_LoginId, int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++asked;
        askedOn = std::this_thread::get_id();
        m_released.wait(lock, [this] { return m_open; });
        return LoginAnswer::CannotTell;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }
    std::atomic<int> asked{0};
    std::thread::id askedOn;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

// Counts the calls of a tile's meanwhile and the threads they came on.
struct Meanwhile
{
    std::atomic<int> calls{0};
    std::atomic<bool> otherThread{false};
    std::thread::id owner;

    std::function<void()> callback()
    {
        return [this] {
            if (std::this_thread::get_id() != owner)
                otherThread = true;
            ++calls;
        };
    }
};

// Both the tile that asks the device and one that waits for that question look after their own
// picture meanwhile, on their own threads, and still get the one answer: the device is asked once.
TEST(LoginJudgmentMeanwhile, TheAskingAndTheWaitingTileLookAfterTheirPictures)
{
    const auto port = std::make_shared<HeldQuestion>();
    LoginChecks checks(port, LoginChecks::MillisecondClock(FFmpegCamera::steadyMilliseconds));
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    Meanwhile asking, waiting;
    std::atomic<LoginChecks::Verdict> askingVerdict{LoginChecks::Verdict::Lost};
    std::atomic<LoginChecks::Verdict> waitingVerdict{LoginChecks::Verdict::Lost};
    std::thread askingTile([&] {
        asking.owner = std::this_thread::get_id();
        askingVerdict =
            checks.judge(login, 0, DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None,
                         FFmpegCamera::steadyMilliseconds(), asking.callback());
    });
    ASSERT_TRUE(waitUntil([&] { return port->asked == 1; }, 5000));
    std::thread waitingTile([&] {
        waiting.owner = std::this_thread::get_id();
        waitingVerdict =
            checks.judge(login, 1, DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None,
                         FFmpegCamera::steadyMilliseconds(), waiting.callback());
    });
    const bool looked = waitUntil([&] { return asking.calls >= 3 && waiting.calls >= 3; }, 5000);
    port->release();
    askingTile.join();
    waitingTile.join();
    EXPECT_TRUE(looked) << "meanwhile calls while the question ran: asking tile " << asking.calls
                        << ", waiting tile " << waiting.calls;
    EXPECT_FALSE(asking.otherThread) << "the asking tile's meanwhile ran on another thread";
    EXPECT_FALSE(waiting.otherThread) << "the waiting tile's meanwhile ran on another thread";
    EXPECT_NE(port->askedOn, asking.owner) << "the question held the asking tile's thread";
    EXPECT_EQ(port->asked, 1) << "questions asked of the device";
    EXPECT_EQ(askingVerdict.load(), LoginChecks::Verdict::Undecided);
    EXPECT_EQ(waitingVerdict.load(), LoginChecks::Verdict::Undecided);
    const int after = asking.calls + waiting.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * LoginChecks::kMeanwhileMs));
    EXPECT_EQ(asking.calls + waiting.calls, after) << "meanwhile called after the judgment";
}

// A camera whose live picture comes back while its login's question runs and stops again says so
// within the silence limit, though the question still runs; after it, that silence is judged on its
// own and its play starts again.
TEST(LoginJudgmentMeanwhile, ACameraSaysItsSilenceAgainWhileTheQuestionRuns)
{
    const auto port = std::make_shared<HeldQuestion>();
    port->packets = cifH264();
    FFmpegCamera camera(port);
    std::atomic<int> noConnection{0};
    QObject::connect(
        &camera, &FFmpegCamera::message, &camera,
        [&](int, int state) {
            if (state == CameraErrors::NO_CONNECTION)
                ++noConnection;
        },
        Qt::DirectConnection);
    constexpr int kLimitMs = 300;
    camera.setLiveSilenceLimit(kLimitMs);
    camera.setLoginId(reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x100)));
    camera.startThread();
    camera.addCommand(Command{Command::PlayLive, {false}});
    const auto deliveredMore = [&](int more) {
        const int delivered = port->packetsDelivered;
        return waitUntil([&] { return port->packetsDelivered >= delivered + more; }, 5000);
    };
    ASSERT_TRUE(deliveredMore(10));

    port->silent = true;
    ASSERT_TRUE(waitUntil([&] { return port->asked == 1; }, 5000)) << "the silence was not judged";
    EXPECT_EQ(noConnection.load(), 1);
    port->silent = false; // back while the question runs
    ASSERT_TRUE(deliveredMore(10));
    port->silent = true;
    const Clock::time_point silentAgain = Clock::now();
    const bool toldAgain = waitUntil([&] { return noConnection >= 2; }, 5000);
    const int64_t toldAfterMs = millisecondsBetween(silentAgain, Clock::now());
    const int starts = port->count("live play");
    const int asked = port->asked;
    port->release();
    const bool judgedAgain = waitUntil([&] { return port->asked >= 2; }, 5000);
    const bool startedAgain = waitUntil([&] { return port->count("live play") >= 2; }, 5000);
    port->silent = false;
    camera.stopThread();
    camera.waitForThreadEnd();
    EXPECT_TRUE(toldAgain) << "the second silence was not told while the question ran";
    EXPECT_LE(toldAfterMs, kLimitMs + 1000);
    EXPECT_EQ(asked, 1) << "the second silence asked again while the first question ran";
    EXPECT_EQ(starts, 1) << "the play was started again while the question ran";
    // The first question's answer is not the second silence's, which began after the pictures came back.
    EXPECT_TRUE(judgedAgain) << "the second silence was not asked about after the first question";
    EXPECT_TRUE(startedAgain) << "the play silent at the question's end was not started again";
}

} // namespace
