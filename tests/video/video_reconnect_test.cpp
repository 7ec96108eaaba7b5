// A recorder that goes away for a few seconds and comes back, played through the real layer and the
// simulated site: its tiles show pictures again by themselves, and Play works at once after its
// return; live and archive, in a window made by the device worker's connection (which hands its own
// login over) and in one made from a view (which logs in itself).
#include "CameraErrors.h"
#include "FFmpegCameraManager.h"
#include "LockedSpy.h"
#include "SiteFixture.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QDate>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

constexpr int kTiles = 2;

enum class Mode
{
    Live,
    Archive
};

enum class Window
{
    Main,  // cameras made by the device worker's connection, with its login
    Extra, // cameras made from a view, the manager logging in
};

enum class Recovery
{
    ByItself, // the watch notices the silence
    Play,     // the operator presses Play right after the return
};

struct ReconnectCase
{
    const char* name;
    Mode mode;
    Window window;
    Recovery recovery;
};

void PrintTo(const ReconnectCase& c, std::ostream* out)
{
    *out << c.name;
}

nlohmann::json recorderSite()
{
    auto recorder = zsim::testing::smallDevice("nvr", 1, "recorder", kTiles);
    // Recorded all day on every channel.
    recorder["archive"] = {{"plan", nlohmann::json::array({{{"channels", {0, 1}}}})}};
    return {{"devices", nlohmann::json::array({recorder})}};
}

ZentravoH264Decoder::AudioOutput noAudio()
{
    return {[] { return std::unique_ptr<AudioSink>(); }, [] { return false; }};
}

class Reconnect : public testing::TestWithParam<ReconnectCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        // The watch path waits for a short silence; the operator's path must not lean on the watch.
        manager.setLiveSilenceLimit(GetParam().recovery == Recovery::ByItself ? 1000 : 600000);
    }
    void TearDown() override
    {
        manager.clean();
        manager.waitForWorker();
        ZSDK_cleanup(nullptr);
    }

    zsim::Device& recorder() { return site.device("nvr"); }

    QList<ConnectionInfo> sources()
    {
        QList<ConnectionInfo> list;
        for (int channel = 0; channel < kTiles; ++channel) {
            ConnectionInfo source;
            source.address = QString::fromStdString(recorder().address());
            source.mediaPort = recorder().port();
            source.connectionType = 1;
            source.udid = 1;
            source.channel = channel;
            source.login = "admin";
            source.password = "secret";
            list.append(source);
        }
        return list;
    }

    void makeCameras()
    {
        if (GetParam().window == Window::Main) {
            ZSDK_LoginInfo info = sources().front().loginRecord();
            ZSDK_Result result;
            ASSERT_TRUE(ZSDK_login(&info, &result)) << result.code;
            LoginMap known;
            known.insert(sources().front(), info.loginId);
            manager.createCameras(sources(), known, true);
        } else {
            manager.setWindowId(1);
            bool finished = false;
            QObject::connect(&manager, &FFmpegCameraManager::initFinished, [&finished] { finished = true; });
            manager.startInit(sources(), {}, true);
            ASSERT_TRUE(waitUntil([&] { return finished; }, 15000));
        }
        ASSERT_EQ(manager.getChannelsCount(), kTiles);
    }

    void play()
    {
        for (int tile = 0; tile < kTiles; ++tile) {
            if (GetParam().mode == Mode::Live)
                manager.playLive(tile, false);
            else
                manager.initPlayback(tile, QDate::currentDate().addDays(-1), 0);
        }
    }

    // The operator's Play: live starts again, a paused archive goes on.
    void pressPlay()
    {
        for (int tile = 0; tile < kTiles; ++tile) {
            if (GetParam().mode == Mode::Live)
                manager.playLive(tile, false);
            else
                manager.continuePlayback(tile);
        }
    }

    TilePictures tilePictures() const { return TilePictures(manager, kTiles); }

    // The last state each tile reported.
    int lastState(const LockedSpy& messages, int tile) const
    {
        int state = -1;
        for (int i = 0; i < messages.count(); ++i)
            if (messages[i].value(0).toInt() == tile)
                state = messages[i].value(1).toInt();
        return state;
    }

    zsim::testing::RunningSite site{recorderSite()};
    FFmpegCameraManager manager{DevicePort::library(), noAudio()};
};

TEST_P(Reconnect, TilesShowPicturesAgainAfterTheDeviceCameBack)
{
    const ReconnectCase& c = GetParam();
    makeCameras();
    LockedSpy messages(&manager, &FFmpegCameraManager::message);
    manager.setProperty("useCurrentMinutes", true);
    manager.setCurrentMinutes(10 * 60);
    play();
    ASSERT_TRUE(tilePictures().grow({}, 5, 15000)) << "no pictures before the outage";
    if (c.mode == Mode::Archive && c.recovery == Recovery::Play) {
        // As the archive page leaves its tiles until Play.
        for (int tile = 0; tile < kTiles; ++tile)
            manager.pausePlayback(tile);
    }

    recorder().setOnline(false);
    if (c.recovery == Recovery::ByItself) {
        // The tiles say they lost the device while it is away.
        ASSERT_TRUE(waitUntil(
            [&] {
                for (int tile = 0; tile < kTiles; ++tile)
                    if (lastState(messages, tile) != CameraErrors::NO_CONNECTION)
                        return false;
                return true;
            },
            10000))
            << "the tiles do not say No connection while the device is away";
    }
    // Away for a few seconds (the outage is the point of the test), so that it drops every login.
    QTest::qWait(3000);
    ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();
    const std::vector<uint64_t> atReturn = tilePictures().now();

    if (c.recovery == Recovery::Play)
        pressPlay();
    // By itself: the first new login comes at once, the next after growing pauses (1 s, 2 s, ...)
    // while the device is away. Play: one login.
    const int bound = c.recovery == Recovery::Play ? 5000 : 10000;
    EXPECT_TRUE(tilePictures().grow(atReturn, 5, bound))
        << "tile pictures since the return: " << tilePictures().of(0) - atReturn[0] << ", "
        << tilePictures().of(1) - atReturn[1];
    for (int tile = 0; tile < kTiles; ++tile)
        EXPECT_EQ(lastState(messages, tile), CameraErrors::OK) << "tile " << tile;
    // One login serves both tiles again; the dropped one is gone from the layer.
    EXPECT_EQ(manager.getLoginID(0), manager.getLoginID(1));
    EXPECT_TRUE(waitUntil([&] { return recorder().stateJson()["sessions"] == 1; }))
        << recorder().stateJson()["sessions"].dump();
}

INSTANTIATE_TEST_SUITE_P(
    DeviceAway, Reconnect,
    testing::Values(ReconnectCase{"LiveMainByItself", Mode::Live, Window::Main, Recovery::ByItself},
                    ReconnectCase{"LiveExtraByItself", Mode::Live, Window::Extra, Recovery::ByItself},
                    ReconnectCase{"ArchiveMainByItself", Mode::Archive, Window::Main, Recovery::ByItself},
                    ReconnectCase{"ArchiveExtraByItself", Mode::Archive, Window::Extra, Recovery::ByItself},
                    ReconnectCase{"LiveMainPlay", Mode::Live, Window::Main, Recovery::Play},
                    ReconnectCase{"LiveExtraPlay", Mode::Live, Window::Extra, Recovery::Play},
                    ReconnectCase{"ArchiveMainPlay", Mode::Archive, Window::Main, Recovery::Play},
                    ReconnectCase{"ArchiveExtraPlay", Mode::Archive, Window::Extra, Recovery::Play}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
