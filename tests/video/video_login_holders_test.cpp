// Who a device's login and account reach, through the real layer and a simulated site: a settings call
// queued before the main window replaces the device's login runs on the new login, and an extra
// window whose device's password was changed in the settings plays on the new password when it
// connects again and when it comes back from the saved windows. The tree, the settings, the device
// controller and the windows are wired as the application wires them.
#include "CameraErrors.h"
#include "DeviceController.h"
#include "DeviceTree/Manager.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "LayerSiteDevices.h"
#include "LockedSpy.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "TilePictures.h"
#include "VideoWindowsController.h"
#include "WaitUntil.h"
#include "zsim/Device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <zsdk/zsdk.h>

namespace {

constexpr int kTiles = 2;
const QString kOldPassword = QStringLiteral("secret");
const QString kNewPassword = QStringLiteral("n3w-Pass");

class LoginHolders : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        tree.model()->appendDevice(device());
        settings = std::make_unique<SettingsController>();
        controller = std::make_unique<DeviceController>();
        controller->setSettingsController(settings.get());
        controller->setChannelLimit([] { return 4; });
        controller->startWorker();
        // As the application: a changed account reaches the tree, and every window's logins and the
        // saved windows read the tree's.
        QObject::connect(settings.get(), &SettingsController::deviceAccountChanged, &tree,
                         [this](const DeviceTree::Device& changed) { tree.updateDeviceAccount(changed); });
        FFmpegCameraManagerWindowsList::instance().setAccountLookup(tree.accountLookup());
        windows = makeWindows();
    }

    void TearDown() override
    {
        controller->stopAll();
        controller.reset();
        settings->stopThreads();
        windows.reset();
        FFmpegCameraManagerWindowsList::instance().cleanAll();
        FFmpegCameraManagerWindowsList::instance().setAccountLookup({});
        settings.reset();
        ZSDK_cleanup(nullptr);
    }

    std::unique_ptr<VideoWindowsController> makeWindows()
    {
        auto made = std::make_unique<VideoWindowsController>();
        made->setConnector(controller.get());
        made->setAccountLookup(tree.accountLookup());
        return made;
    }

    zsim::Device& recorder() { return site.device("nvr"); }

    DeviceTree::Device device()
    {
        DeviceTree::Device d = treeDevice(site, "nvr", 1);
        d.channelCount = kTiles;
        d.password = kOldPassword;
        return d;
    }

    static FFmpegCameraManager& manager(int windowID)
    {
        return *FFmpegCameraManagerWindowsList::instance().getManager(windowID);
    }

    // The main window shows the device: the settings work on its login.
    void connectMainWindow()
    {
        QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
        manager(0).setLiveSilenceLimit(1000);
        controller->connectDevice(device(), 0);
        ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
        ASSERT_TRUE(connected[0][0].toBool());
        settings->waitForDeviceCalls();
    }

    // Every tile of the window plays and shows pictures.
    static bool plays(int windowID)
    {
        for (int tile = 0; tile < kTiles; ++tile)
            manager(windowID).playLive(tile, false);
        return TilePictures(manager(windowID), kTiles).grow({}, 5, 15000);
    }

    zsim::testing::RunningSite site{nlohmann::json{
        {"devices", nlohmann::json::array({zsim::testing::smallDevice("nvr", 1, "recorder", kTiles)})}}};
    DeviceTree::Manager tree{nullptr};
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<DeviceController> controller;
    std::unique_ptr<VideoWindowsController> windows;
};

// What a settings read answered, and on which login it ran.
struct Read
{
    bool ok = false;
    ZSDK_LoginId login = nullptr;
};

TEST_F(LoginHolders, ASettingsReadQueuedBeforeALoginReplacementRunsOnTheNewLogin)
{
    connectMainWindow();
    LockedSpy messages(&manager(0), &FFmpegCameraManager::message);
    ASSERT_TRUE(plays(0)) << "no pictures before the device went away";
    const ZSDK_LoginId before = settings->loginId();
    ASSERT_NE(before, nullptr);

    // An earlier slow call holds the settings' queue: the read behind it runs only after the window
    // has replaced the login.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    settings->connectedDevice()->call<bool>(
        [released](ZSDK_LoginId) {
            return released.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        },
        [](const bool&) {});
    std::optional<Read> answer;
    settings->connectedDevice()->call<Read>(
        [](ZSDK_LoginId login) {
            ZSDK_DeviceIpInfo info;
            ZSDK_Result result;
            return Read{ZSDK_getDeviceIpInfo(login, &info, &result) && result.code == ZSDK_OK, login};
        },
        [&answer](const Read& read) { answer = read; });

    // The device goes away (it drops every session) and comes back: the window logs in again, and
    // the settings move to the new login.
    const int wentAway = messages.count();
    recorder().setOnline(false);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = wentAway; i < messages.count(); ++i)
                if (messages[i].value(1).toInt() == CameraErrors::NO_CONNECTION)
                    return true;
            return false;
        },
        10000))
        << "the window did not notice the device going away";
    ASSERT_TRUE(recorder().setOnline(true)) << recorder().listenError();
    ASSERT_TRUE(waitUntil([&] { return settings->loginId() && settings->loginId() != before; }, 20000))
        << "the window did not replace the login";

    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000)) << "the read never answered";
    EXPECT_EQ(answer->login, settings->loginId()) << "the read ran on the login it was queued with";
    EXPECT_TRUE(answer->ok) << "the read queued before the replacement failed";
}

enum class Return
{
    Reconnected, // the window connects its view again
    Restored,    // the windows come back from the saved layout (the next start)
};

struct AccountCase
{
    const char* name;
    Return how;
};

void PrintTo(const AccountCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtraWindowAccount : public LoginHolders, public testing::WithParamInterface<AccountCase>
{};

// The password of a device shown in an extra window is changed in the settings (of the main window,
// connected to that device); the window's view was made with the old one.
TEST_P(ExtraWindowAccount, PlaysOnThePasswordChangedInTheSettings)
{
    connectMainWindow();
    const int id = windows->generateWindowID();
    windows->createWindowItem(id, QRect(50, 50, 640, 480));
    windows->setViewItem(id, device());
    {
        QSignalSpy connected(&manager(id), &FFmpegCameraManager::initFinished);
        windows->connectWindowView(id);
        ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    }
    ASSERT_TRUE(plays(id)) << "the window did not play before the change";

    QSignalSpy changed(settings.get(), &SettingsController::deviceAccountChanged);
    settings->changePassword(kNewPassword);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 15000)) << "the password was not changed";
    const auto inTree =
        tree.accountOf([this](const DeviceTree::Device& entry) { return entry.isSame(device()); });
    ASSERT_TRUE(inTree && inTree->password == kNewPassword) << "the tree did not take the new password";

    if (GetParam().how == Return::Restored) {
        // Written out and read back as text, as the configuration file does, by the next start's list.
        const QJsonArray saved = QJsonDocument::fromJson(QJsonDocument(windows->save()).toJson()).array();
        windows->disconnectWindowView(id);
        ASSERT_TRUE(FFmpegCameraManagerWindowsList::instance().waitForAll(15000));
        windows = makeWindows();
        windows->load(saved);
        ASSERT_NE(windows->getWindowItem(id), nullptr);
        const auto* channel =
            dynamic_cast<const DeviceTree::ViewChannel*>(windows->getWindowItem(id)->view().child(0));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->device.password.toStdString(), kNewPassword.toStdString())
            << "the saved windows keep the old password";
    }
    QSignalSpy connected(&manager(id), &FFmpegCameraManager::initFinished);
    if (GetParam().how == Return::Reconnected)
        windows->reconnectWindowView(id);
    else
        windows->connectWindowView(id);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    LockedSpy messages(&manager(id), &FFmpegCameraManager::message);
    EXPECT_TRUE(plays(id)) << "the window plays no picture on the new password";
    int refused = 0;
    for (int i = 0; i < messages.count(); ++i)
        refused += messages[i].value(1).toInt() == CameraErrors::BAD_CREDENTIALS ? 1 : 0;
    EXPECT_EQ(refused, 0) << "tiles were told the login was refused for its credentials";
}

INSTANTIATE_TEST_SUITE_P(Returns, ExtraWindowAccount,
                         testing::Values(AccountCase{"Reconnected", Return::Reconnected},
                                         AccountCase{"Restored", Return::Restored}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
