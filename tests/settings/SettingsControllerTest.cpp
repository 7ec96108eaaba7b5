// The settings controller against a simulated site: the cloud information and QR text read off
// the GUI thread, the menu of a real device, the password change and what it updates, no password
// in the log, and the reboot and reset sequences with shortened waits.
#include "SettingsController.h"

#include "ResetAccount.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <utility>
#include <zsdk/zsdk.h>

namespace {

nlohmann::json site()
{
    auto nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 4, 2);
    nvr["mac"] = "00:12:41:aa:00:02";
    nvr["rebootSeconds"] = 0.2;
    auto cam = zsim::testing::smallDevice("cam", 1, "camera", 1, 3);
    cam["mac"] = "00:12:41:aa:00:03";
    cam["rebootSeconds"] = 0.2;
    auto few = zsim::testing::smallDevice("few", 9, "camera", 1, 4);
    few["mac"] = "00:12:41:aa:00:04";
    // Its reset brings back the factory user without a password.
    auto fresh = zsim::testing::smallDevice("fresh", 1, "camera", 1, 5);
    fresh["mac"] = "00:12:41:aa:00:05";
    fresh["rebootSeconds"] = 0.2;
    fresh["factoryCredentials"] = {{"user", "admin"}, {"password", ""}};
    // It serves one login at a time.
    auto one = zsim::testing::smallDevice("one", 1, "camera", 1, 6);
    one["mac"] = "00:12:41:aa:00:06";
    one["maxSessions"] = 1;
    return {{"devices", nlohmann::json::array({nvr, cam, few, fresh, one})}};
}

// Every Qt log line of the test, to look for secrets in.
std::mutex logMutex;
QStringList logLines;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines << message;
}

class SettingsControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        controller = std::make_unique<SettingsController>();
        controller->setWaits(100, 50);
        // The popups and requests in the order they came.
        const auto record = [this](const QString& what) { events << what; };
        QObject::connect(controller.get(), &SettingsController::showWait,
                         [record](const QString& t) { record("wait " + t); });
        QObject::connect(controller.get(), &SettingsController::showMessage,
                         [record](const QString& t) { record("message " + t); });
        QObject::connect(controller.get(), &SettingsController::closeWait, [record] { record("close"); });
        QObject::connect(controller.get(), &SettingsController::disconnectDevice,
                         [record] { record("disconnect"); });
        QObject::connect(controller.get(), &SettingsController::relogin,
                         [this, record](const DeviceTree::Device& device) {
                             reconnected << device;
                             record("relogin");
                         });
    }

    void TearDown() override
    {
        controller->stopThreads();
        controller.reset();
        logoutAll();
        ZSDK_cleanup(nullptr);
    }

    // A device serves a limited number of logins: a long table gives back those of each round.
    void logoutAll()
    {
        for (ZSDK_LoginId login : std::exchange(logins, {}))
            ZSDK_logout(login, nullptr);
    }

    DeviceTree::Device device(const std::string& id, DeviceTree::DeviceType::Enum type, int channels,
                              int udid = 1)
    {
        DeviceTree::Device d;
        d.setName(QString::fromStdString(id));
        d.udid = DeviceTree::UDID::Enum(udid);
        d.deviceType = type;
        d.connectionType = DeviceTree::ConnectionType::IP;
        d.address = QString::fromStdString(sim.host(id));
        d.mediaPort = sim.port(id);
        d.login = "admin";
        d.password = "secret";
        d.channelCount = channels;
        return d;
    }

    ZSDK_LoginId login(const DeviceTree::Device& d)
    {
        ZSDK_LoginInfo info;
        info.protocol = d.udid;
        info.connectString = (d.address + ':' + QString::number(d.mediaPort)).toStdString();
        info.user = d.login.toStdString();
        info.password = d.password.toStdString();
        ZSDK_Result result{};
        if (!ZSDK_login(&info, &result))
            return nullptr;
        logins.push_back(info.loginId);
        return info.loginId;
    }

    // Connects the device as the device controller does and waits for its reads (which wait for the
    // layer while another device's call waits for a late answer).
    void connect(const DeviceTree::Device& d, ZSDK_LoginId id)
    {
        QSignalSpy changed(controller.get(), &SettingsController::deviceChanged);
        controller->setDevice(d);
        controller->setLoginId(id);
        controller->buildSettingsTree();
        ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 20000));
    }

    zsim::testing::RunningSite sim{site()};
    std::unique_ptr<SettingsController> controller;
    std::vector<ZSDK_LoginId> logins;
    QStringList events;
    QList<DeviceTree::Device> reconnected; // the records the restarts reconnect
};

TEST_F(SettingsControllerTest, QrTextOfRecorderAndCamera)
{
    const struct
    {
        const char* id;
        DeviceTree::DeviceType::Enum type;
        int channels;
        const char* qr;
    } cases[] = {{"nvr", DeviceTree::DeviceType::DVR, 4, "2;1;4;admin;secret;001241AA0002"},
                 {"cam", DeviceTree::DeviceType::IPC, 3, "1;1;1;admin;secret;001241AA0003"}};
    for (const auto& c : cases) {
        const DeviceTree::Device d = device(c.id, c.type, c.channels);
        const ZSDK_LoginId id = login(d);
        ASSERT_NE(id, nullptr) << c.id;
        connect(d, id);
        EXPECT_EQ(controller->qrCode(), QString::fromLatin1(c.qr)) << c.id;
        EXPECT_EQ(controller->cloudMacAddress(),
                  QString::fromLatin1(c.qr).section(';', -1).replace(QRegularExpression("(..)(?!$)"), "\\1:"))
            << c.id;
        EXPECT_FALSE(controller->deviceModel().isEmpty()) << c.id;
    }
}

TEST_F(SettingsControllerTest, AddressThatIsAMacIsNotAskedOfTheDevice)
{
    DeviceTree::Device d = device("nvr", DeviceTree::DeviceType::DVR, 4);
    const ZSDK_LoginId id = login(d);
    ASSERT_NE(id, nullptr);
    d.address = "0a-0b-0c-0d-0e-0f"; // the device itself would answer 00:12:41:AA:00:02
    connect(d, id);
    EXPECT_EQ(controller->cloudMacAddress(), QStringLiteral("0A:0B:0C:0D:0E:0F"));
    EXPECT_TRUE(controller->qrCode().endsWith(QStringLiteral(";0A0B0C0D0E0F")));
}

TEST_F(SettingsControllerTest, ClearForgetsCloudDataAndFirmwareStampButKeepsMenu)
{
    const DeviceTree::Device d = device("nvr", DeviceTree::DeviceType::DVR, 4);
    const ZSDK_LoginId id = login(d);
    ASSERT_NE(id, nullptr);
    connect(d, id);
    const QString model = controller->deviceModel();
    const int sections = controller->settingsManager()->model()->getSettingsSectionCount();
    ASSERT_GT(sections, 2);
    controller->clearDeviceInfo();
    EXPECT_EQ(controller->loginId(), nullptr);
    EXPECT_TRUE(controller->cloudMacAddress().isEmpty());
    EXPECT_TRUE(controller->qrCode().isEmpty());
    EXPECT_FALSE(model.isEmpty());
    EXPECT_TRUE(controller->deviceModel().isEmpty()); // a stamp belongs to its device
    EXPECT_EQ(controller->settingsManager()->model()->getSettingsSectionCount(), sections);

    // A read that answers after a newer clear is dropped.
    controller->setLoginId(id);
    controller->clearDeviceInfo();
    controller->waitForDeviceCalls();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->cloudMacAddress().isEmpty());
}

TEST_F(SettingsControllerTest, PasswordChangeUpdatesDeviceTreeAndQrWithoutLoggingIt)
{
    const DeviceTree::Device d = device("nvr", DeviceTree::DeviceType::DVR, 4);
    const ZSDK_LoginId id = login(d);
    ASSERT_NE(id, nullptr);
    logLines.clear();
    qInstallMessageHandler(captureLog);
    connect(d, id);
    QSignalSpy updated(controller.get(), &SettingsController::deviceAccountChanged);
    controller->changePassword(QStringLiteral("n3wPass"));
    ASSERT_TRUE(waitUntil([&] { return updated.count() == 1; }));
    controller->waitForDeviceCalls();
    qInstallMessageHandler(nullptr);

    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0).at(0).value<DeviceTree::Device>().password, QStringLiteral("n3wPass"));
    EXPECT_EQ(controller->device().password, QStringLiteral("n3wPass"));
    EXPECT_EQ(controller->qrCode(), QStringLiteral("2;1;4;admin;n3wPass;001241AA0002"));
    EXPECT_EQ(events.last(), "message " + qtTrId("devices.settings.config.write_config_success"));
    // The device takes the new password.
    DeviceTree::Device changed = d;
    changed.password = QStringLiteral("n3wPass");
    EXPECT_NE(login(changed), nullptr);
    std::lock_guard<std::mutex> lock(logMutex);
    EXPECT_FALSE(logLines.isEmpty());
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QLatin1String("secret"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("n3wPass"))) << line.toStdString();
    }
}

TEST_F(SettingsControllerTest, PasswordChangeRefusedKeepsEverything)
{
    // The family of this camera has no password change.
    const DeviceTree::Device d = device("few", DeviceTree::DeviceType::IPC, 1, 9);
    const ZSDK_LoginId id = login(d);
    ASSERT_NE(id, nullptr);
    connect(d, id);
    const QString qr = controller->qrCode();
    QSignalSpy updated(controller.get(), &SettingsController::deviceAccountChanged);
    controller->changePassword(QStringLiteral("other"));
    controller->waitForDeviceCalls();
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(controller->device().password, QStringLiteral("secret"));
    EXPECT_EQ(controller->qrCode(), qr);
    EXPECT_EQ(events.last(), "message " + qtTrId("devices.settings.config.general_error"));
}

// A password change ends with the client holding the password the device has: also when the
// device answers after the layer stopped waiting (it took the new one all the same), and also when
// another device is connected before the answer (the changed device's entry follows, by its
// identity; the device connected now keeps its own). The wait lasts until the answer.
TEST_F(SettingsControllerTest, APasswordChangeLeavesTheClientWithThePasswordTheDeviceHas)
{
    const QString success = "message " + qtTrId("devices.settings.config.write_config_success");
    const QString failure = "message " + qtTrId("devices.settings.config.general_error");
    const struct
    {
        const char* what;
        zsim::OperationFault fault; // of the device's password write
        bool deviceTakesIt;
    } writes[] = {
        {"answered", {}, true},
        // The layer waits 1 s for this family's password write.
        {"answered after the layer's limit", {1500, std::nullopt, 1}, true},
        // Late past the stand-in's wait at a logout (2 s): only the read after the write tells
        // that the write is behind.
        {"answered 5 s late", {5000, std::nullopt, 1}, true},
        {"refused 5 s late", {5000, 8, 1}, false},
        {"refused", {0, 8, 1}, false},
    };
    int round = 0;
    QString current = QStringLiteral("secret"); // the camera's password now
    for (const auto& w : writes) {
        for (const bool switched : {false, true}) {
            const std::string what = std::string(w.what) + (switched ? ", another device connected" : "");
            DeviceTree::Device cam = device("cam", DeviceTree::DeviceType::IPC, 3);
            cam.password = current;
            const ZSDK_LoginId camLogin = login(cam);
            ASSERT_NE(camLogin, nullptr) << what;
            connect(cam, camLogin);
            const QString fresh = QStringLiteral("pass-%1").arg(++round);
            sim.device("cam").faults().setOperation("users.setPassword", w.fault);
            QSignalSpy accounts(controller.get(), &SettingsController::deviceAccountChanged);
            events.clear();
            controller->changePassword(fresh);
            const DeviceTree::Device nvr = device("nvr", DeviceTree::DeviceType::DVR, 4);
            if (switched)
                connect(nvr, login(nvr));
            ASSERT_TRUE(
                waitUntil([&] { return events.contains(success) || events.contains(failure); }, 10000))
                << what;
            controller->waitForDeviceCalls();
            QCoreApplication::processEvents();
            sim.device("cam").faults().clear();

            EXPECT_EQ(events.filter("wait").size(), events.filter("close").size()) << what;
            EXPECT_EQ(events.last(), w.deviceTakesIt ? success : failure) << what;
            DeviceTree::Device after = cam;
            after.password = w.deviceTakesIt ? fresh : cam.password;
            EXPECT_NE(login(after), nullptr) << what << ": the device has the password the client keeps";
            current = after.password;
            logoutAll();
            if (!w.deviceTakesIt) {
                EXPECT_EQ(accounts.count(), 0) << what;
                if (!switched)
                    EXPECT_EQ(controller->device().password, cam.password) << what;
                continue;
            }
            ASSERT_EQ(accounts.count(), 1) << what;
            const auto entry = accounts.at(0).at(0).value<DeviceTree::Device>();
            EXPECT_TRUE(entry.isSame(cam)) << what;
            EXPECT_EQ(entry.password, fresh) << what;
            const DeviceTree::Device& connected = switched ? nvr : cam;
            EXPECT_EQ(controller->device().address, connected.address) << what;
            EXPECT_EQ(controller->device().password, switched ? nvr.password : fresh) << what;
            EXPECT_EQ(controller->qrCode().contains(fresh), !switched) << what;
        }
    }
}

// A write that stays unanswered, and a read after it that does not answer either (its limit is
// shortened here): nothing tells whether the device will take the new password. The new password is
// tried again for the check time, in a few logins only (each refused one counts towards the device
// locking the account); the operator hears "saved" once it opens the device, and that the change is
// not confirmed when it never did, with no plain error while the device may still take it.
TEST_F(SettingsControllerTest, AnUnansweredWriteIsCheckedWithTheNewPasswordForAWhile)
{
    ASSERT_TRUE(ZSDK_setTimeout(ZSDK_TIMEOUT_DEVICE_REQUEST, 1000, nullptr));
    const QString success = "message " + qtTrId("devices.settings.config.write_config_success");
    const QString unconfirmed = "message " + qtTrId("devices.settings.users.password_unconfirmed");
    const struct
    {
        const char* what;
        int lateMs;  // the device's answer to the write (and its taking the new password)
        int checkMs; // how long the client tries the new password
        bool confirmed;
    } cases[] = {
        {"taken within the check time", 4000, 8000, true},
        {"taken after the check time", 6000, 1500, false},
    };
    QString current = QStringLiteral("secret");
    int round = 0;
    for (const auto& c : cases) {
        controller->setPasswordCheck(c.checkMs);
        DeviceTree::Device cam = device("cam", DeviceTree::DeviceType::IPC, 3);
        cam.password = current;
        ASSERT_TRUE(waitUntil([&] { return login(cam) != nullptr; }, 10000)) << c.what;
        connect(cam, logins.back());
        sim.device("cam").faults().setOperation("users.setPassword", {c.lateMs, std::nullopt, 1});
        QSignalSpy accounts(controller.get(), &SettingsController::deviceAccountChanged);
        events.clear();
        const QString fresh = QStringLiteral("later-%1").arg(++round);
        controller->changePassword(fresh);
        ASSERT_TRUE(waitUntil([&] { return !events.filter("message").isEmpty(); }, 20000)) << c.what;
        controller->waitForDeviceCalls();
        QCoreApplication::processEvents();
        EXPECT_EQ(events.filter("message"), QStringList{c.confirmed ? success : unconfirmed}) << c.what;
        const int tries = sim.device("cam").loginsWith(fresh.toStdString());
        EXPECT_GE(tries, 1) << c.what;
        EXPECT_LE(tries, 3) << c.what << ": logins with the new password";
        EXPECT_EQ(events.filter("wait").size(), events.filter("close").size()) << c.what;
        EXPECT_EQ(accounts.count(), c.confirmed ? 1 : 0) << c.what;
        EXPECT_EQ(controller->device().password, c.confirmed ? fresh : current) << c.what;
        // The device took it in the end either way.
        DeviceTree::Device changed = cam;
        changed.password = fresh;
        EXPECT_TRUE(waitUntil([&] { return login(changed) != nullptr; }, 10000)) << c.what;
        sim.device("cam").faults().clear();
        current = fresh;
    }
}

// A camera that serves one login, held by the main window: the change falls back to the window's
// login. When another client holds it and the window's login has gone, the operator hears that the
// device allows no further login.
TEST_F(SettingsControllerTest, APasswordChangeAtTheLoginLimit)
{
    const QString success = "message " + qtTrId("devices.settings.config.write_config_success");
    const QString noLogin = "message " + qtTrId("devices.settings.users.no_further_login");
    DeviceTree::Device one = device("one", DeviceTree::DeviceType::IPC, 1);
    const ZSDK_LoginId window = login(one);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(login(one), nullptr) << "the camera serves one login";
    connect(one, window);
    QSignalSpy accounts(controller.get(), &SettingsController::deviceAccountChanged);
    events.clear();
    controller->changePassword(QStringLiteral("one-2"));
    ASSERT_TRUE(waitUntil([&] { return !events.filter("message").isEmpty(); }, 10000));
    EXPECT_EQ(events.filter("message"), QStringList{success});
    EXPECT_EQ(accounts.count(), 1);
    EXPECT_EQ(controller->device().password, QStringLiteral("one-2"));

    // The window's login goes; another client takes the only session.
    ZSDK_logout(window, nullptr);
    logins.erase(std::find(logins.begin(), logins.end(), window));
    one.password = QStringLiteral("one-2");
    ASSERT_NE(login(one), nullptr);
    events.clear();
    controller->changePassword(QStringLiteral("one-3"));
    ASSERT_TRUE(waitUntil([&] { return !events.filter("message").isEmpty(); }, 10000));
    EXPECT_EQ(events.filter("message"), QStringList{noLogin});
    EXPECT_EQ(accounts.count(), 1);
    EXPECT_EQ(controller->device().password, QStringLiteral("one-2"));
}

TEST_F(SettingsControllerTest, RebootAndResetSequences)
{
    const QString rebooting = "wait " + qtTrId("devices.firmware.stages.rebooting");
    const QString resetting = "wait " + qtTrId("devices.firmware.stages.resetting");
    const QString failed = "message " + qtTrId("devices.settings.config.general_error");
    const struct
    {
        const char* id;
        int udid;
        bool reset;
        QStringList sequence;
    } cases[] = {
        // The restart's wait ends as the window lets go of the device, before its disconnection.
        {"nvr", 1, false, {rebooting, "close", "disconnect", "relogin"}},
        {"nvr", 1, true, {resetting, "close", rebooting, "close", "disconnect", "relogin"}},
        {"few", 9, false, {rebooting, failed, "close"}},
        {"few", 9, true, {resetting, failed, "close"}},
    };
    for (const auto& c : cases) {
        const DeviceTree::Device d = device(c.id, DeviceTree::DeviceType::DVR, 4, c.udid);
        ASSERT_TRUE(waitUntil([&] { return login(d) != nullptr; }, 10000)) << c.id; // back from a reboot
        connect(d, logins.back());
        events.clear();
        if (c.reset)
            emit controller->resetDevice();
        else
            emit controller->rebootDevice();
        const QString last = c.sequence.last();
        ASSERT_TRUE(waitUntil([&] { return events.size() >= c.sequence.size(); }, 10000))
            << c.id << c.reset << events.join(", ").toStdString();
        QTest::qWait(150); // longer than both waits: nothing follows the last step
        EXPECT_EQ(events, c.sequence) << c.id << c.reset;
        if (c.reset && c.udid == 1) {
            // The device had its own password ("secret"); the reset brought back its factory
            // account (no password), which opens it now, and the own password no longer does.
            DeviceTree::Device factory = d;
            factory.password.clear();
            EXPECT_TRUE(waitUntil([&] { return login(factory) != nullptr; }, 10000)) << "the factory account";
            EXPECT_EQ(login(d), nullptr) << "the device's own password still opens it";
        }
    }
}

// After a factory reset the old password is gone: the reconnection and the tree entry take the
// factory account the device came back with.
TEST_F(SettingsControllerTest, AResetDeviceIsReconnectedWithItsFactoryAccount)
{
    controller->setFactoryAccount(QStringLiteral("admin"), QStringLiteral("qoput"));
    const DeviceTree::Device d = device("fresh", DeviceTree::DeviceType::IPC, 1);
    const ZSDK_LoginId id = login(d);
    ASSERT_NE(id, nullptr);
    connect(d, id);
    QObject::connect(controller.get(), &SettingsController::deviceAccountChanged,
                     [this](const DeviceTree::Device& updated) {
                         events << "tree " + updated.login + "/" + updated.password;
                     });
    events.clear();
    emit controller->resetDevice();
    ASSERT_TRUE(waitUntil([&] { return events.contains("relogin"); }, 10000))
        << events.join(", ").toStdString();
    // The tree entry follows before the reconnection starts.
    const int tree = events.indexOf("tree admin/");
    ASSERT_GE(tree, 0) << events.join(", ").toStdString();
    EXPECT_LT(tree, events.indexOf("relogin"));
    ASSERT_EQ(reconnected.size(), 1);
    EXPECT_EQ(reconnected.front().login + "/" + reconnected.front().password, QStringLiteral("admin/"));
    EXPECT_EQ(controller->device().password, QString());
    EXPECT_TRUE(controller->qrCode().contains(QStringLiteral(";admin;;")))
        << controller->qrCode().toStdString();
    EXPECT_TRUE(waitUntil([&] { return login(controller->device()) != nullptr; }, 10000)); // back up
}

// The main window lets go of a restarted device at once, as the window does on disconnectDevice.
// Whatever the operator does while the device restarts decides whether it comes back: another
// device or a view in the window stays as it is, while an empty window, or the same device pressed
// again (its connection failed, or it came back early), still gets the device back, with the
// restart's own record of it and the account the device has now.
TEST_F(SettingsControllerTest, ARestartReconnectsTheRestartedDeviceUntilAnotherDeviceOrAViewComes)
{
    QObject::connect(controller.get(), &SettingsController::disconnectDevice, controller.get(),
                     [this] { controller->clearDeviceInfo(); });
    controller->setWaits(1500, 1500);
    controller->setFactoryAccount(QStringLiteral("admin"), QStringLiteral("qoput"));
    enum class Meanwhile
    {
        Nothing,
        AnEmptyWindow, // another device pressed whose connection failed
        TheSameFailed, // a press empties the window, the failed connection empties it again
        TheSameAgain,  // connected again before the restart time ended
        AnotherDevice,
        AView // the window lets go of the device and takes a saved view
    };
    const struct
    {
        bool reset;
        Meanwhile meanwhile;
        const char* name;
    } cases[] = {{false, Meanwhile::Nothing, "restart, nothing"},
                 {false, Meanwhile::AnEmptyWindow, "restart, an empty window"},
                 {false, Meanwhile::TheSameFailed, "restart, the same device fails to connect"},
                 {false, Meanwhile::TheSameAgain, "restart, the same device connected again"},
                 {false, Meanwhile::AnotherDevice, "restart, another device"},
                 {false, Meanwhile::AView, "restart, a view"},
                 {true, Meanwhile::Nothing, "reset, nothing"},
                 {true, Meanwhile::AnEmptyWindow, "reset, an empty window"},
                 {true, Meanwhile::AnotherDevice, "reset, another device"}};
    DeviceTree::Device restarted = device("nvr", DeviceTree::DeviceType::DVR, 4);
    const DeviceTree::Device other = device("cam", DeviceTree::DeviceType::IPC, 1);
    const QString rebooting = "wait " + qtTrId("devices.firmware.stages.rebooting");
    const QString resetting = "wait " + qtTrId("devices.firmware.stages.resetting");
    QList<DeviceTree::Device> accounts;
    QObject::connect(controller.get(), &SettingsController::deviceAccountChanged,
                     [&](const DeviceTree::Device& changed) { accounts << changed; });
    for (const auto& c : cases) {
        const std::string name = c.name;
        accounts.clear();
        reconnected.clear();
        const int restarts = sim.device("nvr").stateJson()["restarts"].get<int>();
        ASSERT_TRUE(waitUntil([&] { return login(restarted) != nullptr; }, 10000)) << name;
        connect(restarted, logins.back());
        events.clear();
        if (c.reset)
            emit controller->resetDevice();
        else
            emit controller->rebootDevice();
        if (c.reset)
            restarted.password.clear(); // the account the reset brings back
        // The operator acts while the device restarts (or settles after its reset).
        const QString during = c.reset ? resetting : "disconnect";
        ASSERT_TRUE(waitUntil([&] { return events.contains(during); }, 10000)) << name;
        const int acted = events.size();
        ZSDK_LoginId otherLogin = nullptr;
        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::AnEmptyWindow:
            controller->clearDeviceInfo();
            break;
        case Meanwhile::TheSameFailed:
            controller->clearDeviceInfo();
            controller->clearDeviceInfo();
            break;
        case Meanwhile::TheSameAgain:
            ASSERT_TRUE(waitUntil([&] { return login(restarted) != nullptr; }, 10000)) << name;
            connect(restarted, logins.back());
            break;
        case Meanwhile::AnotherDevice:
            otherLogin = login(other);
            ASSERT_NE(otherLogin, nullptr) << name;
            connect(other, otherLogin);
            break;
        case Meanwhile::AView:
            controller->clearDeviceInfo();
            controller->viewConnected();
            break;
        }
        const bool comesBack = c.meanwhile != Meanwhile::AnotherDevice && c.meanwhile != Meanwhile::AView;
        if (comesBack) {
            ASSERT_TRUE(waitUntil([&] { return events.contains("relogin"); }, 10000))
                << name << ": " << events.join(", ").toStdString();
            EXPECT_EQ(events.count("disconnect"), 1) << name;
            EXPECT_EQ(events.count("close"), events.count(rebooting) + events.count(resetting)) << name;
            ASSERT_EQ(reconnected.size(), 1) << name;
            EXPECT_TRUE(reconnected.front().isSame(restarted)) << name;
            EXPECT_EQ(reconnected.front().password, restarted.password) << name;
            continue;
        }
        // The restarted device is back (the reset's own restart included) and its waits are closed.
        ASSERT_TRUE(waitUntil(
            [&] {
                return sim.device("nvr").stateJson()["restarts"].get<int>() > restarts &&
                       events.count("close") == events.count(rebooting) + events.count(resetting);
            },
            10000))
            << name << ": " << events.join(", ").toStdString();
        controller->waitForDeviceCalls();
        QTest::qWait(1600); // past the restart time: no reconnection comes late
        const QStringList after = events.mid(acted);
        EXPECT_FALSE(after.contains("disconnect")) << name << ": " << after.join(", ").toStdString();
        EXPECT_FALSE(after.contains("relogin")) << name << ": " << after.join(", ").toStdString();
        EXPECT_EQ(controller->loginId(), otherLogin) << name;
        // The reset device's entries take the factory account it came back with, whatever the
        // window shows now; the device shown now keeps its own.
        if (c.reset) {
            ASSERT_EQ(accounts.size(), 1) << name;
            EXPECT_TRUE(accounts.front().isSame(restarted)) << name;
            EXPECT_EQ(accounts.front().password, QString()) << name;
            if (otherLogin)
                EXPECT_EQ(controller->device().password, other.password) << name;
        } else {
            EXPECT_TRUE(accounts.isEmpty()) << name;
        }
    }
}

// A password changed before the restart is the one the restart reconnects with; so is one changed
// while the device restarts (the device came back early and was opened again meanwhile).
TEST_F(SettingsControllerTest, ARestartReconnectsWithThePasswordTheDeviceHasNow)
{
    QObject::connect(controller.get(), &SettingsController::disconnectDevice, controller.get(),
                     [this] { controller->clearDeviceInfo(); });
    const QString success = "message " + qtTrId("devices.settings.config.write_config_success");
    DeviceTree::Device cam = device("cam", DeviceTree::DeviceType::IPC, 3);
    const auto changePassword = [&](const QString& fresh) {
        events.clear();
        controller->changePassword(fresh);
        return waitUntil([&] { return events.contains(success); }, 10000);
    };
    const struct
    {
        const char* what;
        bool whileRestarting;
    } cases[] = {{"changed before the restart", false}, {"changed while the device restarts", true}};
    const auto restarts = [this] { return sim.device("cam").stateJson()["restarts"].get<int>(); };
    int round = 0;
    for (const auto& c : cases) {
        controller->setWaits(c.whileRestarting ? 3000 : 100, 50);
        ASSERT_TRUE(waitUntil([&] { return login(cam) != nullptr; }, 10000)) << c.what;
        connect(cam, logins.back());
        reconnected.clear();
        const QString fresh = QStringLiteral("again-%1").arg(++round);
        if (!c.whileRestarting)
            ASSERT_TRUE(changePassword(fresh)) << c.what;
        const int before = restarts();
        events.clear();
        emit controller->rebootDevice();
        if (c.whileRestarting) {
            ASSERT_TRUE(waitUntil([&] { return events.contains("disconnect"); }, 10000)) << c.what;
            // The device answers the restart before it goes away: a login meanwhile would open it
            // as it was, not as it came back.
            ASSERT_TRUE(waitUntil([&] { return restarts() > before; }, 10000)) << c.what;
            ASSERT_TRUE(waitUntil([&] { return login(cam) != nullptr; }, 10000)) << c.what;
            connect(cam, logins.back());
            ASSERT_TRUE(changePassword(fresh)) << c.what;
            ASSERT_FALSE(events.contains("relogin")) << c.what;
        }
        ASSERT_TRUE(waitUntil([&] { return events.contains("relogin"); }, 10000))
            << c.what << ": " << events.join(", ").toStdString();
        ASSERT_EQ(reconnected.size(), 1) << c.what;
        EXPECT_EQ(reconnected.front().password, fresh) << c.what;
        cam.password = fresh;
        // The next round opens the device as it came back from this restart.
        ASSERT_TRUE(waitUntil([&] { return restarts() > before; }, 10000)) << c.what;
    }
}

TEST(ResetAccount, TheFirstAcceptedFactoryAccountOrTheFactoryPassword)
{
    const QList<DeviceAccount> accounts = factoryAccounts(QStringLiteral("admin"), QStringLiteral("qoput"));
    ASSERT_EQ(accounts.size(), 2);
    const struct
    {
        QString accepted; // the password the device takes; "-" none
        QString chosen;
    } cases[] = {{"", ""}, {"qoput", "qoput"}, {"-", "qoput"}};
    for (const auto& c : cases) {
        const auto account = accountAfterReset(
            accounts, [&](const DeviceAccount& a) { return a.user == "admin" && a.password == c.accepted; });
        ASSERT_TRUE(account.has_value());
        EXPECT_EQ(account->password, c.chosen) << c.accepted.toStdString();
    }
    EXPECT_FALSE(accountAfterReset(factoryAccounts(QString(), QStringLiteral("x")), [](const DeviceAccount&) {
                     return true;
                 }).has_value());
}

TEST_F(SettingsControllerTest, StopEndsWaitingThreadsAtOnce)
{
    const DeviceTree::Device d = device("nvr", DeviceTree::DeviceType::DVR, 4);
    const ZSDK_LoginId id = login(d);
    ASSERT_NE(id, nullptr);
    connect(d, id);
    controller->setWaits(600000, 600000);
    emit controller->rebootDevice();
    ASSERT_TRUE(waitUntil([&] { return events.contains("disconnect"); }, 10000));
    QElapsedTimer timer;
    timer.start();
    controller->stopThreads();
    EXPECT_LT(timer.elapsed(), 5000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(events.contains("relogin"));
}

// The close while a password check runs: the camera held its answer to the write past the layer's
// limits (and refuses it in the end), so the check would try the new password for its whole time.
TEST_F(SettingsControllerTest, StopEndsARunningPasswordCheckAtOnce)
{
    ASSERT_TRUE(ZSDK_setTimeout(ZSDK_TIMEOUT_DEVICE_REQUEST, 1000, nullptr));
    const DeviceTree::Device cam = device("cam", DeviceTree::DeviceType::IPC, 3);
    const ZSDK_LoginId id = login(cam);
    ASSERT_NE(id, nullptr);
    connect(cam, id);
    sim.device("cam").faults().setOperation("users.setPassword", {5000, 8, 1});
    controller->changePassword(QStringLiteral("held-1"));
    ASSERT_TRUE(waitUntil([&] { return sim.device("cam").loginsWith("held-1") > 0; }, 15000))
        << "the check has begun";
    QElapsedTimer timer;
    timer.start();
    controller->stopThreads();
    EXPECT_LT(timer.elapsed(), 2000);
}

} // namespace

namespace {

TEST_F(SettingsControllerTest, FirmwareUpgradeWithoutADeviceOnlySaysItFailed)
{
    const QString failed = "message " + qtTrId("devices.firmware.errors.upgrade_failed");
    QSignalSpy waits(controller.get(), &SettingsController::showFirmwareWait);
    EXPECT_FALSE(controller->autoUpdateFirmware());
    EXPECT_FALSE(controller->manualUpdateFirmware(QStringLiteral("file:///tmp/x.pbi")));
    EXPECT_FALSE(controller->manualUpdateFirmware(QString()));
    EXPECT_EQ(events, (QStringList{failed, failed, failed}));
    EXPECT_EQ(waits.count(), 0);
    EXPECT_FALSE(controller->firmwareUpgrade()->running());
}

} // namespace
