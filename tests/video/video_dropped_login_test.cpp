// A recorder that ends every connection of its clients and takes new ones at once, played in a window
// through the real layer and the simulated site, in the families whose library reports a dropped
// connection (P2P, VideoNet): the window logs in again exactly once, and every tile plays again on
// the new login.
#include "FFmpegCameraManager.h"
#include "LayerSiteDevices.h"
#include "SiteFixture.h"
#include "SiteWindow.h"
#include "TilePictures.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QDate>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <zsdk/zsdk.h>

namespace {

constexpr int kTiles = 2;
constexpr int kSilenceLimitMs = 1000;

enum class Mode
{
    Live,
    Archive,
};

struct DropCase
{
    const char* name;
    int protocol;
    Mode mode;
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

nlohmann::json recorderSite(int protocol)
{
    auto recorder = zsim::testing::smallDevice("nvr", protocol, "recorder", kTiles);
    // Recorded all day on every channel.
    recorder["archive"] = {{"plan", nlohmann::json::array({{{"channels", {0, 1}}}})}};
    return {{"devices", nlohmann::json::array({recorder})}};
}

class DroppedLogin : public testing::TestWithParam<DropCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override
    {
        manager.clean();
        manager.waitForWorker();
        ZSDK_cleanup(nullptr);
    }

    zsim::Device& recorder() { return site.device("nvr"); }
    int sessions() { return recorder().stateJson()["sessions"].get<int>(); }

    // A window of the recorder's tiles that logs in itself, playing.
    void playWindow()
    {
        ASSERT_TRUE(
            openSiteWindow(manager, site, "nvr", GetParam().protocol, kTiles, kSilenceLimitMs, 15000));
        manager.setProperty("useCurrentMinutes", true);
        manager.setCurrentMinutes(10 * 60);
        for (int tile = 0; tile < kTiles; ++tile) {
            if (GetParam().mode == Mode::Live)
                manager.playLive(tile, false);
            else
                manager.initPlayback(tile, QDate::currentDate().addDays(-1), 0);
        }
        ASSERT_TRUE(TilePictures(manager, kTiles).grow({}, 5, 15000)) << "no pictures before the drop";
    }

    zsim::testing::RunningSite site{recorderSite(GetParam().protocol)};
    FFmpegCameraManager manager;
};

TEST_P(DroppedLogin, TheWindowLogsInAgainOnceAndEveryTilePlaysAgain)
{
    playWindow();
    const ZSDK_LoginId before = manager.getLoginID(0);
    ASSERT_NE(before, nullptr);
    const int sessionsBefore = sessions();
    QSignalSpy replaced(&manager, &FFmpegCameraManager::loginReplaced);

    // Every connection ends, the sessions with them; the device takes new logins at once.
    recorder().setOnline(false);
    ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();

    ASSERT_TRUE(waitUntil([&] { return replaced.count() >= 1; }, 30000))
        << "the window never logged in again";
    const ZSDK_LoginId login = manager.getLoginID(0);
    EXPECT_EQ(replaced[0][0].value<ZSDK_LoginId>(), before);
    EXPECT_EQ(replaced[0][1].value<ZSDK_LoginId>(), login);
    EXPECT_NE(login, before);
    EXPECT_EQ(manager.getLoginID(kTiles - 1), login);
    const TilePictures pictures(manager, kTiles);
    EXPECT_TRUE(pictures.grow(pictures.now(), 5, 20000)) << "the tiles do not play again";
    // Twice as long again: a second new login would have come meanwhile.
    EXPECT_TRUE(pictures.grow(pictures.now(), 10, 20000)) << "the tiles stopped again";
    EXPECT_EQ(replaced.count(), 1) << "new logins after one drop";
    EXPECT_TRUE(waitUntil([&] { return sessions() == sessionsBefore; }, 15000))
        << "sessions: " << sessions() << ", before the drop " << sessionsBefore;
}

INSTANTIATE_TEST_SUITE_P(Families, DroppedLogin,
                         testing::Values(DropCase{"P2pArchive", 3, Mode::Archive},
                                         DropCase{"P2pLive", 3, Mode::Live},
                                         DropCase{"VideoNetLive", 4, Mode::Live}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
