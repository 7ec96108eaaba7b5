// Journeys through the device settings of the demo recorder: the cloud information with its pairing
// code, the password change followed by a restart, and the firmware upgrade from the firmware
// service.
#include "DeviceTree/Items.h"
#include "DeviceTree/SearchModel.h"
#include "Journey.h"
#include "MainController.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using nlohmann::json;

// The demo site's recorder with the cloud services and the firmware catalogue, on free ports and
// with short restarts, and the demo camera.
json demoRecorderSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (json device : demo["devices"])
        if (device["id"] == "recorder1") {
            device["rebootSeconds"] = 0.5;
            device["upgradeSeconds"] = 0.5;
            devices.insert(devices.begin(), device);
        } else if (device["id"] == "camera1") {
            devices.push_back(device); // for the operator to open while the recorder restarts
        }
    json cloud = demo["cloud"];
    cloud.erase("ports");
    cloud.erase("accounts");
    json cloudDevices = json::array();
    for (const json& device : cloud["devices"])
        if (device["mac"] == devices[0]["mac"])
            cloudDevices.push_back(device);
    cloud["devices"] = cloudDevices;
    return {
        {"devices", devices}, {"discovery", {{"port", 0}}}, {"cloud", cloud}, {"firmware", demo["firmware"]}};
}

// Shows the settings menu of the device just connected to window 0, down to `firstItem`. The live
// video opens first, beside the folded settings column: its gear is pressed once, when it stands still
// and can be pressed, and the menu it unfolds is waited for (a press that went nowhere fails here).
bool unfoldMenu(Journey& journey, const QString& firstItem, int timeoutMs)
{
    QQuickItem* column = journey.item(QStringLiteral("secondaryColumn"), timeoutMs);
    if (!column || !journey.waitFor(
                       [&] {
                           return journey.find(firstItem) ||
                                  column->property("state").toString() == QLatin1String("Collapsed");
                       },
                       "the device's menu or its folded column shows", timeoutMs))
        return false;
    if (!journey.find(firstItem)) {
        QQuickItem* gear = journey.item(QStringLiteral("secondaryColumnButton"));
        if (!journey.waitSettled(gear, "the settings gear stands still") ||
            !journey.waitFor([&] { return e2e::shownEnabled(gear); }, "the settings gear can be pressed"))
            return false;
        journey.click(gear);
    }
    return journey.item(firstItem, timeoutMs) != nullptr;
}

class SettingsJourney : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(journey.start());
        ASSERT_TRUE(journey.closeAssistant());
        // The popups and waits of the main window, as they come.
        MainController* main = MainController::instance();
        const auto record = [this](const QString& what) { popups << what; };
        connections << QObject::connect(main, &MainController::showWait,
                                        [record](const QString& t) { record("wait " + t); })
                    << QObject::connect(main, &MainController::showUncanceledWait,
                                        [record](const QString& t) { record("wait " + t); })
                    << QObject::connect(main, &MainController::setWaitMessage,
                                        [record](const QString& t) { record("text " + t); })
                    << QObject::connect(main, &MainController::closeWait, [record] { record("close"); })
                    << QObject::connect(main, &MainController::showMessage,
                                        [record](const QString& t) { record("message " + t); });
        settings = main->settingsController();
        settings->setWaits(3000, 500);

        recorder.setName(QStringLiteral("Shop recorder"));
        recorder.udid = DeviceTree::UDID::Enum(1);
        recorder.deviceType = DeviceTree::DeviceType::DVR;
        recorder.connectionType = DeviceTree::ConnectionType::IP;
        recorder.address = QString::fromStdString(journey.site().host("recorder1"));
        recorder.mediaPort = journey.site().port("recorder1");
        recorder.login = QStringLiteral("admin");
        recorder.password = QStringLiteral("demo1234");
        recorder.channelCount = 4;
        ASSERT_TRUE(main->deviceTreeManager()->model()->appendDevice(recorder).isValid());
    }

    void TearDown() override
    {
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
        journey.stop();
    }

    // A click on the tree row connects the recorder to window 0; its menu follows.
    bool connectRecorder()
    {
        if (!journey.click(QStringLiteral("treeRow_") + recorder.getName()) ||
            !journey.waitFor([this] { return settings->loginId() != nullptr; }, "window 0 is connected",
                             20000))
            return false;
        return unfoldMenu(journey, QStringLiteral("settingsItem_3"), 10000);
    }

    // Opens a settings page from the menu, opening its section first when it is closed.
    bool openPage(int pageId, const QString& section, const QString& pageName)
    {
        const QString item = QStringLiteral("settingsItem_%1").arg(pageId);
        if (!journey.find(item) && !journey.click(QStringLiteral("settingsSection_") + section))
            return false;
        return journey.click(item) && journey.item(pageName) != nullptr;
    }

    // Answers the popup shown now with that choice, once its button stands still (a popup that has
    // just opened is still moving in).
    bool answer(int choice)
    {
        const QString button = QStringLiteral("choice_%1").arg(choice);
        return journey.waitSettled(journey.item(button), "the popup's button stands still") &&
               journey.click(button);
    }

    // Users, Change password: the current and the new password typed (Apply is the caller's).
    bool typePasswords(const QString& current, const QString& fresh)
    {
        return openPage(7, qtTrId("devices.settings.users"), QStringLiteral("pageChangePassword")) &&
               journey.typeInto(QStringLiteral("currentPassword"), current) &&
               journey.typeInto(QStringLiteral("newPassword"), fresh) &&
               journey.typeInto(QStringLiteral("confirmPassword"), fresh);
    }
    // Whether the device took the new password; `polled` runs at every look until then.
    bool passwordTaken(const std::function<void(bool answered)>& polled = {})
    {
        return journey.waitFor(
            [&] {
                const bool answered =
                    popups.contains("message " + qtTrId("devices.settings.config.write_config_success"));
                if (polled)
                    polled(answered);
                return answered;
            },
            "the device took the new password");
    }

    // Service, Restart, Yes: window 0 lets go of the device, then connects it again.
    bool restartAndReconnect()
    {
        if (!openPage(6, qtTrId("devices.settings.maintenance"), QStringLiteral("pageService")) ||
            // The page slides in while a message just answered fades out: the button stands still first.
            !journey.waitSettled(journey.item(QStringLiteral("rebootDevice")),
                                 "the restart button stands still"))
            return false;
        // (The moment without a login may be shorter than a poll: it is noted as it happens.)
        bool letGo = false;
        const auto watch = QObject::connect(settings, &SettingsController::cloudInfoChanged,
                                            [&] { letGo = letGo || settings->loginId() == nullptr; });
        const bool restarted = journey.click(QStringLiteral("rebootDevice")) && answer(3) &&
                               journey.waitFor([&] { return letGo || settings->loginId() == nullptr; },
                                               "window 0 lets go of the device");
        QObject::disconnect(watch);
        popups.clear();
        return restarted && journey.waitFor([&] { return settings->loginId() != nullptr; },
                                            "window 0 reconnects after the restart", 30000);
    }

    Journey journey{demoRecorderSite(), "settings"};
    SettingsController* settings = nullptr;
    DeviceTree::Device recorder;
    QStringList popups;
    QList<QMetaObject::Connection> connections;
};

// The recorder restarts; the operator opens the camera meanwhile. The camera stays connected in the
// main window: the recorder's restart lets the window be once something else came to it.
TEST_F(SettingsJourney, ACameraOpenedWhileTheRecorderRestartsStaysConnected)
{
    DeviceTree::Device camera = recorder;
    camera.setName(QStringLiteral("Gate camera"));
    camera.deviceType = DeviceTree::DeviceType::IPC;
    camera.address = QString::fromStdString(journey.site().host("camera1"));
    camera.mediaPort = journey.site().port("camera1");
    camera.channelCount = 1;
    ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(camera).isValid());
    settings->setWaits(60000, 500); // the restart time outlasts the camera's connection by far
    int reconnections = 0;
    connections << QObject::connect(MainController::instance(), &MainController::relogin,
                                    [&reconnections] { ++reconnections; });

    ASSERT_TRUE(connectRecorder());
    ASSERT_TRUE(openPage(6, qtTrId("devices.settings.maintenance"), QStringLiteral("pageService")));
    ASSERT_TRUE(
        journey.waitSettled(journey.item(QStringLiteral("rebootDevice")), "the restart button stands still"));
    ASSERT_TRUE(journey.click(QStringLiteral("rebootDevice")));
    ASSERT_TRUE(answer(3));
    ASSERT_TRUE(journey.waitFor([&] { return !settings->findChildren<DeviceRestart*>().isEmpty(); },
                                "the restart runs"));
    ASSERT_TRUE(
        journey.waitFor([&] { return settings->loginId() == nullptr; }, "window 0 lets go of the recorder"));

    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_") + camera.getName()));
    ASSERT_TRUE(journey.waitFor(
        [&] { return settings->loginId() != nullptr && settings->device().address == camera.address; },
        "window 0 shows the camera", 20000));
    const ZSDK_LoginId cameraLogin = settings->loginId();
    // The restart ends with the camera's arrival, long before its restart time.
    ASSERT_TRUE(journey.waitFor([&] { return settings->findChildren<DeviceRestart*>().isEmpty(); },
                                "the restart lets the window be"));
    EXPECT_EQ(reconnections, 0);
    EXPECT_EQ(settings->loginId(), cameraLogin);
    EXPECT_EQ(settings->device().address, camera.address);
    journey.savePicture("settings-camera-opened-during-a-restart");
}

// The recorder opened from the search panel's found list: a new password, then a restart. The
// restart brings it back with the new password, and the found row keeps that password too.
TEST_F(SettingsJourney, ARecorderOpenedFromTheFoundListComesBackWithItsNewPasswordAfterARestart)
{
    if (!journey.find(QStringLiteral("searchDeviceButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    for (const auto& [field, text] :
         {std::pair{"editDefaultLogin", "admin"}, {"editDefaultPassword", "demo1234"}}) {
        QQuickItem* edit = journey.item(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(journey.waitSettled(edit, "the search panel stands still"));
        ASSERT_TRUE(journey.typeInto(QString::fromLatin1(field), QString::fromLatin1(text)));
        ASSERT_TRUE(
            journey.waitFor([&] { return edit->property("text").toString() == QString::fromLatin1(text); },
                            std::string("the search panel's ") + field + " is typed"));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("searchButton")));
    DeviceTree::SearchModel* found = MainController::instance()->deviceTreeManager()->searchModel();
    const auto foundRecorder = [&] {
        for (int row = 0; row < found->rowCount(); ++row) {
            const DeviceTree::Device device = found->itemAsDevice(found->index(row, 0));
            if (device.address == recorder.address)
                return device;
        }
        return DeviceTree::Device();
    };
    ASSERT_TRUE(journey.waitFor([&] { return foundRecorder().password == QStringLiteral("demo1234"); },
                                "the search finds the recorder", 30000));
    ASSERT_TRUE(journey.waitFor([&] { return e2e::shownEnabled(journey.find(QStringLiteral("searchTree"))); },
                                "the search ends", 30000));
    const DeviceTree::Device row = foundRecorder();
    const QString rowName =
        QStringLiteral("treeRow_") + (row.getName().isEmpty() ? row.address : row.getName());
    // The search's status line unfolds above the list as the search starts, and a short search ends
    // before it has: the list and the Search button above it still move down. A click aimed at the row
    // before it stands still lands where the button has come by the time it is pressed.
    ASSERT_TRUE(journey.waitSettled(journey.item(rowName), "the found recorder's row stands still"));
    // The connection folds the search panel away; the menu opens once it is gone.
    ASSERT_TRUE(journey.click(rowName));
    ASSERT_TRUE(journey.waitFor([&] { return settings->loginId() != nullptr && !journey.find("searchTree"); },
                                "window 0 is connected and the search panel folded", 20000));
    ASSERT_TRUE(unfoldMenu(journey, QStringLiteral("settingsItem_3"), 10000));
    ASSERT_EQ(settings->device().address, recorder.address);

    ASSERT_TRUE(typePasswords(QStringLiteral("demo1234"), QStringLiteral("Found-1357")));
    ASSERT_TRUE(journey.click(QStringLiteral("applyPassword")));
    ASSERT_TRUE(passwordTaken());
    ASSERT_TRUE(answer(1));
    EXPECT_EQ(foundRecorder().password, QStringLiteral("Found-1357"))
        << "the found row keeps the old password";

    ASSERT_TRUE(restartAndReconnect());
    EXPECT_EQ(settings->device().address, recorder.address);
    EXPECT_EQ(settings->device().password, QStringLiteral("Found-1357"));
    journey.savePicture("settings-found-recorder-reconnected");
}

// What a phone reads from the pairing code on the screen.
QString decodeQr(QQuickWindow* window, QQuickItem* code)
{
    const QRectF area = code->mapRectToScene(code->boundingRect()).adjusted(-16, -16, 16, 16);
    const qreal ratio = window->devicePixelRatio();
    const QImage picture =
        window->grabWindow().copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    picture.save(file);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The main window's wait layer, shown or not.
QQuickItem* waitLayer(QQuickItem* item)
{
    if (item->objectName() == QLatin1String("wait"))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = waitLayer(child))
            return found;
    return nullptr;
}

TEST_F(SettingsJourney, CloudInformationThenANewPasswordThenARestartReconnectsWithIt)
{
    ASSERT_TRUE(connectRecorder());
    // The cloud information opens first; its pairing code shows on request and reads back.
    ASSERT_TRUE(openPage(3, QString(), QStringLiteral("pageCloudInformation")));
    ASSERT_TRUE(journey.waitFor([&] { return !settings->qrCode().isEmpty(); }, "the pairing code is known"));
    // The page slides in: a click before it stands still misses the button.
    QQuickItem* show = journey.item(QStringLiteral("showQrCode"));
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(journey.waitSettled(show, "the show-code button stands still"));
    journey.click(show);
    QQuickItem* code = journey.item(QStringLiteral("qrCode"));
    ASSERT_NE(code, nullptr);
    QString read;
    ASSERT_TRUE(journey.waitFor([&] { return (read = decodeQr(journey.window(), code)) != QString(); },
                                "the pairing code is readable"));
    EXPECT_EQ(read, QStringLiteral("2;1;4;admin;demo1234;0012415A0001"));
    journey.savePicture("settings-cloud-information");

    // A new password: the device takes it, the tree item keeps it.
    ASSERT_TRUE(typePasswords(QStringLiteral("demo1234"), QStringLiteral("Shop-2468")));
    // The recorder answers late: the wait stays over the window until the answer.
    journey.site().device("recorder1").faults().setOperation("users.setPassword", {800, std::nullopt, 1});
    QQuickItem* wait = waitLayer(journey.window()->contentItem());
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("applyPassword")));
    bool waitedThrough = true;
    ASSERT_TRUE(passwordTaken(
        [&](bool answered) { waitedThrough = waitedThrough && (answered || wait->isVisible()); }));
    EXPECT_TRUE(waitedThrough) << "the wait closed before the device answered";
    ASSERT_TRUE(answer(1));
    EXPECT_EQ(settings->device().password, QStringLiteral("Shop-2468"));

    // The restart from the service page, confirmed: window 0 lets go, then connects again.
    ASSERT_TRUE(restartAndReconnect());
    // Only the new password opens the device now.
    const json state = journey.site().device("recorder1").stateJson();
    EXPECT_EQ(state.dump().find("demo1234"), std::string::npos) << state.dump();
    EXPECT_EQ(settings->device().password, QStringLiteral("Shop-2468"));
    ASSERT_TRUE(journey.waitFor([&] { return !settings->qrCode().isEmpty(); }, "the new pairing code"));
    EXPECT_EQ(settings->qrCode(), QStringLiteral("2;1;4;admin;Shop-2468;0012415A0001"));
    journey.savePicture("settings-reconnected");
}

TEST_F(SettingsJourney, FirmwareUpgradeFromTheServiceEndsWithTheNewFirmware)
{
    zsim::Device& device = journey.site().device("recorder1");
    const std::string before = device.firmware();
    ASSERT_TRUE(connectRecorder());
    ASSERT_TRUE(openPage(4, qtTrId("devices.settings.maintenance"), QStringLiteral("pageMaintenance")));
    popups.clear();
    ASSERT_TRUE(journey.click(QStringLiteral("startUpgradeNow")));
    ASSERT_TRUE(journey.waitFor(
        [&] { return popups.contains("message " + qtTrId("devices.firmware.stages.complete")); },
        "the upgrade is complete", 60000))
        << popups.join("\n").toStdString();
    // The stages in their order: download, upload, upgrade, restart.
    const auto at = [&](const QString& prefix) {
        for (int i = 0; i < popups.size(); ++i)
            if (popups.at(i).startsWith(prefix))
                return i;
        return -1;
    };
    const int download = at("wait " + qtTrId("devices.firmware.stages.downloading") + " 0%");
    const int upload = at("text " + qtTrId("devices.firmware.stages.uploading"));
    const int upgrade = at("text " + qtTrId("devices.firmware.stages.upgrading"));
    const int restart = at("text " + qtTrId("devices.firmware.stages.rebooting"));
    EXPECT_EQ(download, 0) << popups.join("\n").toStdString();
    EXPECT_LT(download, upload);
    EXPECT_LT(upload, upgrade);
    EXPECT_LT(upgrade, restart);
    journey.savePicture("settings-firmware-complete");
    ASSERT_TRUE(answer(1));
    ASSERT_TRUE(
        journey.waitFor([&] { return settings->loginId() == nullptr; }, "window 0 lets go of the device"));
    // The device's state dump shows the new firmware.
    const json state = device.stateJson();
    ASSERT_TRUE(state.contains("firmware")) << state.dump();
    EXPECT_NE(state["firmware"].get<std::string>(), before);
    EXPECT_EQ(state["firmware"].get<std::string>(), device.firmware());
}

// The hybrid recorder (every settings page) and the camera of few features, from the demo site.
json everyPageSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (const json& device : demo["devices"])
        if (device["id"] == "freshrecorder1" || device["id"] == "ptzcam1")
            devices.push_back(device);
    json cloud = demo["cloud"];
    cloud.erase("ports");
    cloud.erase("accounts");
    json cloudDevices = json::array();
    for (const json& entry : cloud["devices"])
        for (const json& device : devices)
            if (entry["mac"] == device["mac"])
                cloudDevices.push_back(entry);
    cloud["devices"] = cloudDevices;
    return {
        {"devices", devices}, {"discovery", {{"port", 0}}}, {"cloud", cloud}, {"firmware", demo["firmware"]}};
}

DeviceTree::Device treeDevice(Journey& journey, const char* id, int udid, DeviceTree::DeviceType::Enum type,
                              int channels, const char* password)
{
    DeviceTree::Device device;
    device.setName(QString::fromLatin1(id));
    device.udid = DeviceTree::UDID::Enum(udid);
    device.deviceType = type;
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = QString::fromStdString(journey.site().host(id));
    device.mediaPort = journey.site().port(id);
    device.login = QStringLiteral("admin");
    device.password = QString::fromLatin1(password);
    device.channelCount = channels;
    return device;
}

// Every page of the menu opens from the menu of a connected device and is pictured (at the
// window's first size, 1024x768), with the restart and format confirmations; then the menu of a
// camera that offers little.
TEST(SettingsPages, EveryPageOpensFromTheMenuAndIsPictured)
{
    Journey journey(everyPageSite(), "settings-pages");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    MainController* main = MainController::instance();
    SettingsController* settings = main->settingsController();
    DeviceTree::Model* tree = main->deviceTreeManager()->model();
    const DeviceTree::Device hybrid =
        treeDevice(journey, "freshrecorder1", 1, DeviceTree::DeviceType::DVR, 6, "qoput");
    const DeviceTree::Device camera =
        treeDevice(journey, "ptzcam1", 9, DeviceTree::DeviceType::IPC, 1, "demo1234");
    ASSERT_TRUE(tree->appendDevice(hybrid).isValid());
    ASSERT_TRUE(tree->appendDevice(camera).isValid());
    bool waiting = false;
    QObject::connect(main, &MainController::showUncanceledWait, [&] { waiting = true; });
    QObject::connect(main, &MainController::closeWait, [&] { waiting = false; });
    bool reading = false; // a page's read behind the wait
    QObject::connect(settings, &SettingsController::showWait, [&] { reading = true; });
    QObject::connect(settings, &SettingsController::closeWait, [&] { reading = false; });

    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_freshrecorder1")));
    ASSERT_TRUE(
        journey.waitFor([&] { return settings->loginId() != nullptr; }, "window 0 is connected", 20000));
    ASSERT_TRUE(unfoldMenu(journey, QStringLiteral("settingsItem_3"), 10000));

    const struct
    {
        int pageId;
        const char* section; // text id of the section holding it
        const char* page;    // objectName of the page
    } pages[] = {
        {3, "devices.settings.general_settings", "pageCloudInformation"},
        {12, "devices.settings.general_settings", "pageTimeSettings"},
        {18, "devices.settings.general_settings", "pageOperatingModeSettings"},
        {13, "devices.settings.storage", "pageStorageManagement"},
        {7, "devices.settings.users", "pageChangePassword"},
        {5, "devices.settings.networking.network_settings", "pageNetworkSettings"},
        {11, "devices.settings.networking.network_settings", "pageWifiSettings"},
        {14, "devices.settings.video_settings", "pageVideoOverlay"},
        {6, "devices.settings.maintenance", "pageService"},
        {4, "devices.settings.maintenance", "pageMaintenance"},
    };
    const char* openSection = pages[0].section; // the first section is open at the start
    for (const auto& p : pages) {
        const QString item = QStringLiteral("settingsItem_%1").arg(p.pageId);
        // One section open at a time, so that the menu fits the window.
        if (qstrcmp(openSection, p.section) != 0) {
            ASSERT_TRUE(journey.click(QStringLiteral("settingsSection_") + qtTrId(openSection))) << p.page;
            // The rows below move up once the folded section's items are gone.
            ASSERT_TRUE(journey.waitFor(
                [&] { return !journey.find(QStringLiteral("settingsItem_%1").arg((&p - 1)->pageId)); },
                "the section is folded"));
            QQuickItem* next = journey.item(QStringLiteral("settingsSection_") + qtTrId(p.section));
            ASSERT_NE(next, nullptr) << p.page;
            ASSERT_TRUE(journey.waitSettled(next, "the next section's row has slid up")) << p.page;
            journey.click(next);
            openSection = p.section;
        }
        if (p.pageId == 5) {
            // The device answers late: the page shows the wait, no values and nothing to save.
            zsim::OperationFault late;
            late.delayMs = 4000; // long enough for the wait layer to fade in
            late.count = 1;
            journey.site().device("freshrecorder1").faults().setOperation("settings.get", late);
        }
        ASSERT_TRUE(journey.click(item)) << p.page;
        ASSERT_NE(journey.item(QString::fromLatin1(p.page)), nullptr) << p.page;
        if (p.pageId == 5) {
            ASSERT_TRUE(journey.waitFor([&] { return reading; }, "the wait shows while the page reads"));
            QQuickItem* save = journey.item(QStringLiteral("saveNetwork"));
            ASSERT_NE(save, nullptr);
            EXPECT_FALSE(save->isEnabled());
            EXPECT_EQ(journey.item(QStringLiteral("ipAddressField"))->property("text").toString(), QString());
            ASSERT_TRUE(journey.waitFor(
                [&] {
                    QQuickItem* layer = journey.find(QStringLiteral("wait"));
                    return layer && layer->isVisible() && layer->opacity() >= 0.2;
                },
                "the wait layer has faded in"));
            journey.savePicture("page-pageNetworkSettings-reading");
            ASSERT_TRUE(journey.waitFor([&] { return !reading; }, "the page's read is over", 15000));
            EXPECT_TRUE(save->isEnabled());
        }
        ASSERT_TRUE(journey.waitFor([&] { return !waiting; }, "the page's read is over", 15000)) << p.page;
        // Tables fit the page at this size: no column beyond the window's edge.
        for (const char* table : {"storageTable", "operatingModes", "cameraNames"})
            if (QQuickItem* shown = journey.find(QString::fromLatin1(table))) {
                EXPECT_LE(shown->mapRectToScene(shown->boundingRect()).right(), journey.window()->width())
                    << table;
            }
        if (p.pageId == 12 || p.pageId == 11) {
            // A switch the operator toggled follows the device again at the next read.
            const QString name = p.pageId == 12 ? QStringLiteral("ntpSwitch") : QStringLiteral("wifiSwitch");
            QQuickItem* toggle = journey.item(name);
            ASSERT_NE(toggle, nullptr);
            const bool read = toggle->property("checked").toBool();
            ASSERT_TRUE(journey.click(name));
            ASSERT_NE(toggle->property("checked").toBool(), read);
            QMetaObject::invokeMethod(journey.find(QString::fromLatin1(p.page)), "init",
                                      Q_ARG(QVariant, QVariant()));
            // The page's values hold again once the read is over (its switches and fields take no
            // input before: the steps below would act on a page that is still reading).
            ASSERT_TRUE(
                journey.waitFor([&] { return !waiting && toggle->property("checked").toBool() == read; },
                                "the switch shows the device's value again"))
                << p.page;
        }
        if (p.pageId == 12) {
            // With NTP off the date is the operator's: a day that does not exist keeps Save off, for
            // the mouse, the keys and assistive technology alike.
            QQuickItem* ntp = journey.item(QStringLiteral("ntpSwitch"));
            ASSERT_NE(ntp, nullptr);
            if (ntp->property("checked").toBool())
                ASSERT_TRUE(journey.click(QStringLiteral("ntpSwitch")));
            QQuickItem* save = journey.item(QStringLiteral("saveTime"));
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(journey.typeInto(QStringLiteral("dateField"), QStringLiteral("31.02.2024")));
            EXPECT_FALSE(save->isEnabled());
            EXPECT_TRUE(e2e::accessibleState(save).disabled);
            journey.savePicture("page-pageTimeSettings-impossible-date");
            ASSERT_TRUE(journey.typeInto(QStringLiteral("dateField"), QStringLiteral("29.02.2024")));
            EXPECT_TRUE(save->isEnabled());
        }
        if (p.pageId == 11) {
            // With fixed addresses, an address that is not four numbers of 0 to 255 keeps Save off.
            for (const char* toggle : {"wifiSwitch", "wifiDhcpSwitch"}) {
                QQuickItem* item = journey.item(QString::fromLatin1(toggle));
                ASSERT_NE(item, nullptr);
                if (item->property("checked").toBool() != (qstrcmp(toggle, "wifiSwitch") == 0))
                    ASSERT_TRUE(journey.click(item->objectName()));
            }
            QQuickItem* save = journey.item(QStringLiteral("saveWifi"));
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(journey.typeInto(QStringLiteral("wifiAddressField"), QStringLiteral("10.0.0.300")));
            EXPECT_FALSE(save->isEnabled());
            EXPECT_TRUE(e2e::accessibleState(save).disabled);
            journey.savePicture("page-pageWifiSettings-refused-address");
            ASSERT_TRUE(journey.typeInto(QStringLiteral("wifiAddressField"), QStringLiteral("10.0.0.30")));
            EXPECT_TRUE(save->isEnabled());
        }
        if (p.pageId == 11) { // the scan fills the list of networks
            ASSERT_TRUE(journey.click(QStringLiteral("wifiSearch")));
        }
        if (p.pageId == 3) {
            ASSERT_TRUE(journey.click(QStringLiteral("showQrCode")));
        }
        QQuickItem* shownPage = journey.item(QString::fromLatin1(p.page));
        ASSERT_NE(shownPage, nullptr) << p.page;
        ASSERT_TRUE(journey.waitSettled(shownPage, "the page stands still")) << p.page;
        journey.savePicture(std::string("page-") + p.page);
        if (p.pageId == 6) {
            ASSERT_TRUE(journey.click(QStringLiteral("rebootDevice")));
            ASSERT_NE(journey.item(QStringLiteral("choice_4")), nullptr);
            journey.savePicture("page-pageService-reboot-confirmation");
            ASSERT_TRUE(journey.click(QStringLiteral("choice_4")));
            ASSERT_TRUE(journey.click(QStringLiteral("resetDevice")));
            ASSERT_NE(journey.item(QStringLiteral("choice_4")), nullptr);
            journey.savePicture("page-pageService-reset-confirmation");
            ASSERT_TRUE(journey.click(QStringLiteral("choice_4")));
        }
        if (p.pageId == 13) {
            ASSERT_TRUE(journey.click(QStringLiteral("storageCheck_1")));
            ASSERT_TRUE(journey.click(QStringLiteral("formatStorage")));
            ASSERT_NE(journey.item(QStringLiteral("choice_2")), nullptr);
            journey.savePicture("page-pageStorageManagement-format-confirmation");
            ASSERT_TRUE(journey.click(QStringLiteral("choice_2")));
        }
    }

    // The camera of few features: its menu replaces the recorder's.
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_ptzcam1")));
    ASSERT_TRUE(journey.waitFor(
        [&] { return settings->device().address == camera.address && settings->loginId() != nullptr; },
        "window 0 is connected to the camera", 20000));
    // The live video opens first again, beside the folded column.
    ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("settingsItem_13")); },
                                "the recorder's menu is gone"));
    ASSERT_TRUE(unfoldMenu(journey, QStringLiteral("settingsItem_3"), 15000))
        << "the camera's menu is unfolded";
    EXPECT_EQ(journey.find(QStringLiteral("settingsItem_13")), nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("settingsItem_3")));
    QQuickItem* cloudPage = journey.item(QStringLiteral("pageCloudInformation"));
    ASSERT_NE(cloudPage, nullptr);
    ASSERT_TRUE(journey.waitSettled(cloudPage, "the camera's page stands still"));
    journey.savePicture("menu-of-a-camera-with-few-features");
    journey.stop();
}

} // namespace
