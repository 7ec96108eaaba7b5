// Who a device's login and account reach, through the real layer and a simulated site: a settings call
// queued before the main window replaces the device's login runs on the new login; an extra window
// whose device's password was changed in the settings plays on the new password when it connects
// again and when it comes back from the saved windows; and a window made from the local tree's entry
// of a recorder that a cloud account lists with another account keeps the local entry's account,
// whichever tree is shown. The tree, the cloud accounts, the settings, the device controller and the
// windows are wired as the application wires them.
#include "CameraErrors.h"
#include "CloudAccountsManager.h"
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
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "zsim/Device.h"
#include "zsim/services/SimCloudService.h"

#include <QCoreApplication>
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
constexpr const char* kRecorderMac = "00:12:41:5a:20:01";
constexpr const char* kClientKey = "0123456789abcdef0123456789abcdef";
const QString kCloudEmail = QStringLiteral("viewer@example.test");

// The recorder, and a cloud account that lists it with an account of its own, which the recorder
// refuses: a login with it is told so.
nlohmann::json siteDocument()
{
    nlohmann::json recorder = zsim::testing::smallDevice("nvr", 1, "recorder", kTiles);
    recorder["mac"] = kRecorderMac;
    const nlohmann::json listed = {{"mac", kRecorderMac},
                                   {"name", "Shared NVR"},
                                   {"login", "viewer"},
                                   {"password", "cloud-pw"},
                                   {"cameras", nlohmann::json::array({{{"id", 71}, {"channel", kTiles}}})}};
    const nlohmann::json account = {{"email", kCloudEmail.toStdString()},
                                    {"password", "vw"},
                                    {"role", "viewer"},
                                    {"root", {{"id", 70}, {"name", "Root"}, {"devices", {listed}}}}};
    return {{"devices", nlohmann::json::array({recorder})},
            {"cloud",
             {{"clientKeys", {kClientKey}},
              {"devices", nlohmann::json::array({{{"mac", kRecorderMac}}})},
              {"accounts", {account}}}}};
}

enum class Return
{
    Reconnected, // the window connects its view again
    Restored,    // the windows come back from the saved layout (the next start)
};

class LoginHolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // The layer's cloud client talks to the site's cloud services (a recorder by its MAC address
        // is reached through their relay).
        const nlohmann::json services = site.site().service("cloud")->stateJson();
        zsdk::cloud::CloudSettings cloudSettings;
        cloudSettings.cloudLoginBaseUrl = services.value("accountBaseUrl", std::string());
        cloudSettings.deviceManagementBaseUrl = services.value("deviceManagementBaseUrl", std::string());
        cloudSettings.firmwareInfoUrl = services.value("firmwareInfoUrl", std::string());
        zsdk::setCloudClientFactory(
            [cloudSettings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(cloudSettings); });
        ASSERT_TRUE(ZSDK_init(nullptr));
        ASSERT_TRUE(ZSDK_InitCloud("zentravo-cloud-local"));
        // The configuration's tree, as the application reads it at start, with the recorder's entry.
        tree.importConfigRoot(QJsonArray());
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
        zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
    }

    std::unique_ptr<VideoWindowsController> makeWindows()
    {
        auto made = std::make_unique<VideoWindowsController>();
        made->setConnector(controller.get());
        made->setAccountLookup(tree.accountLookup());
        return made;
    }

    zsim::Device& recorder() { return site.device("nvr"); }

    // The tree's entry of the recorder, as the window is made from it.
    virtual DeviceTree::Device device()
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

    // The window's view connected; true once its cameras are made.
    bool connectWindow(int windowID)
    {
        QSignalSpy connected(&manager(windowID), &FFmpegCameraManager::initFinished);
        windows->connectWindowView(windowID);
        return waitUntil([&] { return connected.count() == 1; }, 15000);
    }

    // The window connected again, or its windows written out and read back as text (as the
    // configuration file does) by the next start's list and connected: it plays on the account its
    // device logs in with, and no tile is told its login was refused.
    void returnAndPlay(int windowID, Return how)
    {
        if (how == Return::Restored) {
            const QJsonArray saved = QJsonDocument::fromJson(QJsonDocument(windows->save()).toJson()).array();
            windows->disconnectWindowView(windowID);
            ASSERT_TRUE(FFmpegCameraManagerWindowsList::instance().waitForAll(15000));
            windows = makeWindows();
            windows->load(saved);
            ASSERT_NE(windows->getWindowItem(windowID), nullptr);
        }
        QSignalSpy connected(&manager(windowID), &FFmpegCameraManager::initFinished);
        if (how == Return::Reconnected)
            windows->reconnectWindowView(windowID);
        else
            windows->connectWindowView(windowID);
        ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
        LockedSpy messages(&manager(windowID), &FFmpegCameraManager::message);
        EXPECT_TRUE(plays(windowID)) << "the window plays no picture";
        int refused = 0;
        for (int i = 0; i < messages.count(); ++i)
            refused += messages[i].value(1).toInt() == CameraErrors::BAD_CREDENTIALS ? 1 : 0;
        EXPECT_EQ(refused, 0) << "tiles were told the login was refused for its credentials";
    }

    // The device of the window's first channel, as its view holds it.
    const DeviceTree::Device* viewDevice(int windowID) const
    {
        const WindowItem* window = windows->getWindowItem(windowID);
        const auto* channel =
            window ? dynamic_cast<const DeviceTree::ViewChannel*>(window->view().child(0)) : nullptr;
        return channel ? &channel->device : nullptr;
    }

    zsim::testing::RunningSite site{siteDocument(), {zsim::services::makeCloudService}};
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
    ASSERT_TRUE(connectWindow(id));
    ASSERT_TRUE(plays(id)) << "the window did not play before the change";

    QSignalSpy changed(settings.get(), &SettingsController::deviceAccountChanged);
    settings->changePassword(kNewPassword);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 15000)) << "the password was not changed";
    const auto inTree =
        tree.accountOf({}, [this](const DeviceTree::Device& entry) { return entry.isSame(device()); });
    ASSERT_TRUE(inTree && inTree->password == kNewPassword) << "the tree did not take the new password";

    // The saved windows keep no old password, and the window plays on the new one.
    ASSERT_NO_FATAL_FAILURE(returnAndPlay(id, GetParam().how));
    if (GetParam().how == Return::Restored) {
        ASSERT_NE(viewDevice(id), nullptr);
        EXPECT_EQ(viewDevice(id)->password.toStdString(), kNewPassword.toStdString())
            << "the saved windows keep the old password";
    }
}

INSTANTIATE_TEST_SUITE_P(Returns, ExtraWindowAccount,
                         testing::Values(AccountCase{"Reconnected", Return::Reconnected},
                                         AccountCase{"Restored", Return::Restored}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EntryCase
{
    const char* name;
    bool cloudShown; // the cloud account's tree is shown when the window returns; else the local tree
    Return how;
};

void PrintTo(const EntryCase& c, std::ostream* out)
{
    *out << c.name;
}

class LocalEntry : public LoginHolders
{
protected:
    // The local tree's entry of the recorder, added by its MAC address (the cloud account's entry of
    // it is the same device), with the operator's own account.
    DeviceTree::Device device() override
    {
        DeviceTree::Device d = LoginHolders::device();
        d.connectionType = DeviceTree::ConnectionType::MAC;
        d.address = QString::fromLatin1(kRecorderMac);
        d.mediaPort = 0;
        return d;
    }

    // The cloud account's tree, listing the recorder with the cloud's account, shown.
    void showCloudTree(CloudAccountsManager& cloud)
    {
        cloud.setClientKey(QString::fromLatin1(kClientKey));
        cloud.model()->addNewAccount(kCloudEmail, QStringLiteral("vw"));
        ASSERT_TRUE(cloud.initCloudDeviceTree(0));
        // The tree comes once the service answered, off this thread.
        ASSERT_TRUE(cloud.waitForWork(60000));
        QCoreApplication::processEvents();
        const auto* listed = dynamic_cast<const DeviceTree::Device*>(tree.modelRoot().child(0));
        ASSERT_TRUE(listed && listed->isSame(device()) && listed->login == "viewer")
            << "the cloud tree does not list the recorder with its own account";
    }
};

class LocalEntryAccount : public LocalEntry, public testing::WithParamInterface<EntryCase>
{};

// A window made from the local entry keeps the local entry's account when it connects again or comes
// back from the saved windows, also while the cloud tree that lists the recorder with its own account
// is shown; the saved windows keep the local account.
TEST_P(LocalEntryAccount, LogsInWithTheAccountOfTheEntryItWasMadeFrom)
{
    const int id = windows->generateWindowID();
    windows->createWindowItem(id, QRect(50, 50, 640, 480));
    ASSERT_TRUE(windows->putTreeItem(id, tree.model(), tree.model()->index(0, 0), true));
    ASSERT_TRUE(connectWindow(id));
    ASSERT_TRUE(plays(id)) << "the window did not play on the local entry's account";

    CloudAccountsManager cloud(nullptr, &tree);
    ASSERT_NO_FATAL_FAILURE(showCloudTree(cloud));
    if (!GetParam().cloudShown)
        tree.getConfigRoot();

    ASSERT_NO_FATAL_FAILURE(returnAndPlay(id, GetParam().how));
    // The window's first channel as the saved windows store it now.
    const QJsonObject stored =
        windows->save().at(0)["View"]["children"].toArray().at(0)["ViewChannelExt"]["device"].toObject();
    EXPECT_EQ(stored["login"].toString().toStdString(), "admin") << "the saved windows hold another account";
    EXPECT_EQ(stored["password"].toString().toStdString(), kOldPassword.toStdString())
        << "the saved windows hold another account";
}

INSTANTIATE_TEST_SUITE_P(Trees, LocalEntryAccount,
                         testing::Values(EntryCase{"LocalShownReconnected", false, Return::Reconnected},
                                         EntryCase{"LocalShownRestored", false, Return::Restored},
                                         EntryCase{"CloudShownReconnected", true, Return::Reconnected},
                                         EntryCase{"CloudShownRestored", true, Return::Restored}),
                         [](const auto& info) { return std::string(info.param.name); });

class CloudEntryAfterPasswordChange : public LocalEntry, public testing::WithParamInterface<bool>
{};

// The local entry's password is changed in the settings (the main window shows the local entry),
// while the cloud tree is shown or kept aside: the cloud account's entry of the same recorder, and a
// window made from it, keep the cloud's account.
TEST_P(CloudEntryAfterPasswordChange, KeepsTheCloudsAccount)
{
    ASSERT_NO_FATAL_FAILURE(connectMainWindow());
    CloudAccountsManager cloud(nullptr, &tree);
    ASSERT_NO_FATAL_FAILURE(showCloudTree(cloud));
    const int id = windows->generateWindowID();
    windows->createWindowItem(id, QRect(50, 50, 640, 480));
    ASSERT_TRUE(windows->putTreeItem(id, tree.model(), tree.model()->index(0, 0), true));
    const bool cloudShown = GetParam();
    if (!cloudShown)
        tree.getConfigRoot();

    QSignalSpy changed(settings.get(), &SettingsController::deviceAccountChanged);
    settings->changePassword(kNewPassword);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 15000)) << "the password was not changed";
    const auto isRecorder = [this](const DeviceTree::Device& entry) { return entry.isSame(device()); };
    const auto local = tree.accountOf({}, isRecorder);
    ASSERT_TRUE(local && local->password == kNewPassword) << "the local entry did not take the new password";
    const auto listed = tree.accountOf(kCloudEmail, isRecorder);
    ASSERT_TRUE(listed.has_value()) << "the cloud tree no longer lists the recorder";
    EXPECT_EQ(listed->login.toStdString(), "viewer") << "the cloud's entry took the local account";
    EXPECT_EQ(listed->password.toStdString(), "cloud-pw") << "the cloud's entry took the local account";
    const QJsonObject stored =
        windows->save().at(0)["View"]["children"].toArray().at(0)["ViewChannelExt"]["device"].toObject();
    EXPECT_EQ(stored["login"].toString().toStdString(), "viewer")
        << "the cloud entry's window took the local account";
    EXPECT_EQ(stored["password"].toString().toStdString(), "cloud-pw")
        << "the cloud entry's window took the local account";
}

INSTANTIATE_TEST_SUITE_P(Trees, CloudEntryAfterPasswordChange, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "CloudShown" : "LocalShown");
});

} // namespace
