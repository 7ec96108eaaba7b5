// Tiles of a recorder whose plays fail, through the real layer and a simulated site, in the main window
// (connected by the device controller, the settings working on its login) and in an extra window (from
// a view, logging in itself). Every tile plays again by itself. A channel that fails while the device
// still takes the login is mended on that channel alone: the other tiles, the login and what else uses
// it are left alone. A login the device dropped is replaced for every holder before it is logged out,
// with the device's account as it is now.
#include "CameraErrors.h"
#include "DeviceController.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "LayerSiteDevices.h"
#include "LockedSpy.h"
#include "SettingsController.h"
#include "SettingsRead.h"
#include "SiteFixture.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

constexpr int kTiles = 2;
constexpr int kSilenceLimitMs = 1000;

enum class Event
{
    DeviceAway,               // the recorder goes away for a few seconds and comes back
    PasswordChangedThenAway,  // its password changed through the settings, then away and back
    ChannelSilent,            // one channel's camera sends nothing for a while; the recorder answers
    StreamRefusedAfterReturn, // away and back, and the first stream open after the return is refused
    LiveCutAtSessionLimit,    // the live streams are cut once on a recorder that allows one session
};

enum class Window
{
    Main,  // window 0: the device controller's connection, the settings on its login
    Extra, // window 1: a view's channels, the window logging in itself
};

struct RecoveryCase
{
    const char* name;
    Event event;
    Window window;
};

void PrintTo(const RecoveryCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether the device keeps the login through the event: only the failed channel may be played again.
bool loginSurvives(Event event)
{
    return event == Event::ChannelSilent || event == Event::LiveCutAtSessionLimit;
}

nlohmann::json recorderSite(const RecoveryCase& c)
{
    auto recorder = zsim::testing::smallDevice("nvr", 1, "recorder", kTiles);
    recorder["archive"] = {{"plan", nlohmann::json::array({{{"channels", {0, 1}}}})}};
    if (c.event == Event::LiveCutAtSessionLimit)
        recorder["maxSessions"] = 1;
    return {{"devices", nlohmann::json::array({recorder})}};
}

class TileRecovery : public testing::TestWithParam<RecoveryCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        settings = std::make_unique<SettingsController>();
        controller = std::make_unique<DeviceController>();
        controller->setSettingsController(settings.get());
        controller->setChannelLimit([] { return 4; });
        controller->startWorker();
    }

    void TearDown() override
    {
        // The application's order: the controller, then every window, then the layer.
        controller->stopAll();
        controller.reset();
        settings->stopThreads();
        FFmpegCameraManagerWindowsList::instance().cleanAll();
        settings.reset();
        ZSDK_cleanup(nullptr);
    }

    zsim::Device& recorder() { return site.device("nvr"); }

    DeviceTree::Device device() { return treeDevice(site, "nvr", 1); }

    int windowId() const { return GetParam().window == Window::Main ? 0 : 1; }
    FFmpegCameraManager& manager() const
    {
        return *FFmpegCameraManagerWindowsList::instance().getManager(windowId());
    }

    void connectMainWindow()
    {
        QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
        FFmpegCameraManagerWindowsList::instance().getManager(0)->setLiveSilenceLimit(kSilenceLimitMs);
        controller->connectDevice(device(), 0);
        ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
        ASSERT_TRUE(connected[0][0].toBool());
        settings->waitForDeviceCalls();
    }

    void connectExtraWindow()
    {
        FFmpegCameraManager& extra = *FFmpegCameraManagerWindowsList::instance().getManager(1);
        extra.setLiveSilenceLimit(kSilenceLimitMs);
        QList<ConnectionInfo> sources;
        for (int channel = 0; channel < kTiles; ++channel)
            sources.append(ConnectionInfo::fromDevice(device(), channel));
        QSignalSpy finished(&extra, &FFmpegCameraManager::initFinished);
        extra.startInit(sources, {}, true);
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 15000));
    }

    TilePictures tilePictures() const { return TilePictures(manager(), kTiles); }

    static int lastState(const LockedSpy& messages, int tile, int from = 0)
    {
        int state = -1;
        for (int i = from; i < messages.count(); ++i)
            if (messages[i].value(0).toInt() == tile)
                state = messages[i].value(1).toInt();
        return state;
    }
    static bool reported(const LockedSpy& messages, int tile, int state, int from)
    {
        for (int i = from; i < messages.count(); ++i)
            if (messages[i].value(0).toInt() == tile && messages[i].value(1).toInt() == state)
                return true;
        return false;
    }
    bool allTilesSay(const LockedSpy& messages, int state, int from) const
    {
        return waitUntil(
            [&] {
                for (int tile = 0; tile < kTiles; ++tile)
                    if (!reported(messages, tile, state, from))
                        return false;
                return true;
            },
            10000);
    }

    // Away long enough that the device drops every session, then back.
    void awayAndBack(const LockedSpy& messages, int from)
    {
        recorder().setOnline(false);
        ASSERT_TRUE(allTilesSay(messages, CameraErrors::NO_CONNECTION, from))
            << "the tiles do not say No connection while the device is away";
        QTest::qWait(3000);
        if (GetParam().event == Event::StreamRefusedAfterReturn) {
            zsim::OperationFault refusal;
            refusal.vendorError = 7;
            refusal.count = 1;
            recorder().faults().setOperation("stream.open", refusal);
        }
        ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();
    }

    QTemporaryDir exportFolder;
    zsim::testing::RunningSite site{recorderSite(GetParam())};
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<DeviceController> controller;
};

TEST_P(TileRecovery, EveryTilePlaysAgainAndEveryHolderKeepsALiveLogin)
{
    const RecoveryCase& c = GetParam();
    // The settings change the password of the main window's device; the extra window follows it too.
    if (c.window == Window::Main || c.event == Event::PasswordChangedThenAway)
        connectMainWindow();
    if (c.window == Window::Extra)
        connectExtraWindow();
    ASSERT_EQ(manager().getChannelsCount(), kTiles);
    const int windows = c.window == Window::Extra && c.event == Event::PasswordChangedThenAway ? 2 : 1;
    LockedSpy messages(&manager(), &FFmpegCameraManager::message);
    for (int tile = 0; tile < kTiles; ++tile) {
        manager().playLive(tile, false);
        // The main window shows the device too: it follows the device as well.
        if (windows == 2)
            FFmpegCameraManagerWindowsList::instance().getManager(0)->playLive(tile, false);
    }
    ASSERT_TRUE(tilePictures().grow({}, 5, 15000)) << "no pictures before the event";
    const ZSDK_LoginId before = manager().getLoginID(0);
    const int eventStart = messages.count();

    switch (c.event) {
    case Event::DeviceAway:
    case Event::StreamRefusedAfterReturn:
        awayAndBack(messages, eventStart);
        break;
    case Event::PasswordChangedThenAway: {
        QSignalSpy changed(settings.get(), &SettingsController::deviceAccountChanged);
        settings->changePassword(QStringLiteral("n3w-Pass"));
        ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 15000)) << "the password was not changed";
        awayAndBack(messages, eventStart);
        break;
    }
    case Event::ChannelSilent: {
        ASSERT_TRUE(ExportWatch::start(before, exportFolder.path(), 6)) << "the export did not start";
        zsim::StreamFault silent;
        silent.silentChannels = {1};
        recorder().faults().setStream(silent);
        ASSERT_TRUE(waitUntil([&] { return reported(messages, 1, CameraErrors::NO_CONNECTION, eventStart); }))
            << "the silent tile does not say so";
        // Long enough for the silent channel to be looked after more than once.
        QTest::qWait(3 * kSilenceLimitMs);
        recorder().faults().setStream({});
        break;
    }
    case Event::LiveCutAtSessionLimit: {
        zsim::StreamFault cut;
        cut.cutAfterFrames = 0;
        recorder().faults().setStream(cut);
        ASSERT_TRUE(allTilesSay(messages, CameraErrors::NO_CONNECTION, eventStart))
            << "the cut went unnoticed";
        recorder().faults().setStream({});
        break;
    }
    }

    const std::vector<uint64_t> afterEvent = tilePictures().now();
    EXPECT_TRUE(tilePictures().grow(afterEvent, 5, 15000))
        << "tile pictures since the event: " << tilePictures().of(0) - afterEvent[0] << ", "
        << tilePictures().of(1) - afterEvent[1];
    for (int tile = 0; tile < kTiles; ++tile)
        EXPECT_EQ(lastState(messages, tile), CameraErrors::OK) << "tile " << tile;

    // One login serves the window's tiles, and every holder uses that one.
    const ZSDK_LoginId login = manager().getLoginID(0);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(manager().getLoginID(1), login);
    if (loginSurvives(c.event))
        EXPECT_EQ(login, before) << "the device kept the login, yet the window logged in again";
    if (c.event == Event::ChannelSilent)
        EXPECT_FALSE(reported(messages, 0, CameraErrors::CONNECTING, eventStart))
            << "the tile of the channel that kept playing was started again";
    if (c.window == Window::Main) {
        EXPECT_EQ(controller->currentLogin(), login) << "the device worker's login is another one";
        EXPECT_EQ(settings->loginId(), login) << "the settings' login is another one";
        EXPECT_TRUE(settingsReadWorks(*settings)) << "a settings read after the event failed";
    }
    if (c.event == Event::ChannelSilent) {
        // The export on the login the device kept runs on.
        EXPECT_TRUE(ExportWatch::movesOnOrEndedWhole())
            << "the export on the kept login was cut; " << ExportWatch::describe();
    }
    // Each window holds one session of the device: none left over, none of a holder logged out.
    EXPECT_TRUE(waitUntil([&] { return recorder().stateJson()["sessions"] == windows; }))
        << recorder().stateJson()["sessions"].dump();
}

INSTANTIATE_TEST_SUITE_P(
    Events, TileRecovery,
    testing::Values(
        RecoveryCase{"DeviceAwayMain", Event::DeviceAway, Window::Main},
        RecoveryCase{"DeviceAwayExtra", Event::DeviceAway, Window::Extra},
        RecoveryCase{"PasswordChangedThenAwayMain", Event::PasswordChangedThenAway, Window::Main},
        RecoveryCase{"PasswordChangedThenAwayExtra", Event::PasswordChangedThenAway, Window::Extra},
        RecoveryCase{"ChannelSilentMain", Event::ChannelSilent, Window::Main},
        RecoveryCase{"ChannelSilentExtra", Event::ChannelSilent, Window::Extra},
        RecoveryCase{"StreamRefusedAfterReturnMain", Event::StreamRefusedAfterReturn, Window::Main},
        RecoveryCase{"StreamRefusedAfterReturnExtra", Event::StreamRefusedAfterReturn, Window::Extra},
        RecoveryCase{"LiveCutAtSessionLimitMain", Event::LiveCutAtSessionLimit, Window::Main},
        RecoveryCase{"LiveCutAtSessionLimitExtra", Event::LiveCutAtSessionLimit, Window::Extra}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
