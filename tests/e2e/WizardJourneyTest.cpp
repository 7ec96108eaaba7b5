// Journeys through the setup wizard: opened from the main menu, the recorder-with-cameras mode, the
// search that lists the site's devices with their login status, the choice that enables Next, a
// recorder's preview, and a close that leaves an empty table for the next opening; and the first
// stages run on a fresh recorder and camera, from the firmware and their static addresses through
// password, time, disks, digital channels, recording and motion to the final page.
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "Journey.h"
#include "SiteFixture.h"
#include "SmartWizardController.h"
#include "zsim/discovery/Answers.h"
#include "zsim/discovery/DiscoveryService.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

using e2e::Journey;
using nlohmann::json;

struct SiteDevice
{
    const char* id;
    const char* kind;
    const char* mac;
    int channels;
};
const SiteDevice kDevices[] = {
    {"nvr", "recorder", "00:12:41:6b:00:01", 4},
    {"cam1", "camera", "00:12:41:6b:00:02", 1},
    {"cam2", "camera", "00:12:41:6b:00:03", 1},
};

json wizardSite()
{
    json devices = json::array();
    int host = 2;
    for (const SiteDevice& d : kDevices) {
        json device = zsim::testing::smallDevice(d.id, 1, d.kind, d.channels, host++);
        device["mac"] = d.mac;
        // Factory-fresh: the factory user with an empty password.
        device["credentials"] = {{"user", "admin"}, {"password", ""}};
        devices.push_back(device);
    }
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

QString mac(const SiteDevice& device)
{
    return QString::fromLatin1(device.mac).toUpper();
}

// The text a phone's reader (zbarimg) finds in the window's picture as it is now; empty for none.
QString decodedQrCode(QQuickWindow* window)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("window.png"));
    if (!window->grabWindow().save(picture))
        return QString();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), picture});
    if (!zbar.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

bool enabled(QQuickItem* item)
{
    return item && item->isEnabled();
}

// Delegates are looked up afresh at each use: a list view makes a row's delegate a frame after the
// row arrives, and may replace it, so neither a kept pointer nor an immediate lookup is safe.
QString stageState(const Journey& journey, const char* stage)
{
    const QQuickItem* row = journey.find(QStringLiteral("wizardStage_") + QLatin1String(stage));
    return row ? row->property("stateText").toString() : QString();
}

void openWizard(Journey& journey, const char* mode = "wizardModeRecorderWithCameras")
{
    // The start's assistant for adding devices is not in the way.
    if (journey.find(QStringLiteral("pageAdd"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("closeWizardButton")));
    }
    if (!journey.find(QStringLiteral("wizardMenuButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("wizardMenuButton")));
    ASSERT_NE(journey.waitWindow(QStringLiteral("smartWizardWindow")), nullptr);
    ASSERT_TRUE(journey.click(QLatin1String(mode)));
    ASSERT_NE(journey.item(QStringLiteral("wizardSearchPage")), nullptr);
}

class WizardJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ZENTRAVO_FACTORY_USER", "admin", 1);
        m_journey = std::make_unique<Journey>(wizardSite(), "wizard");
        ASSERT_TRUE(m_journey->start());
    }
    void TearDown() override
    {
        m_journey.reset();
        unsetenv("ZENTRAVO_FACTORY_USER");
    }
    std::unique_ptr<Journey> m_journey;
};

TEST_F(WizardJourney, FromTheMainMenuToAChosenRecorderWithCamerasAndBackToAnEmptyTable)
{
    Journey& journey = *m_journey;
    auto* controller = qobject_cast<SmartWizardController*>(journey.contextObject("smartWizardController"));
    QAbstractItemModel* rows = journey.model("proxySmartWizardDeviceModel");
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(rows, nullptr);

    openWizard(journey);
    QQuickWindow* wizard = Journey::topLevel(QStringLiteral("smartWizardWindow"));
    ASSERT_NE(wizard, nullptr);
    // Every found device shows up with its login status.
    for (const SiteDevice& device : kDevices) {
        const QString status = QStringLiteral("wizardStatus_") + mac(device);
        ASSERT_TRUE(journey.waitFor(
            [&] {
                QQuickItem* text = journey.find(status);
                return text && text->property("text").toString() == qtTrId("devices.firmware.stages.ready");
            },
            "the status of " + std::string(device.id), 30000));
    }
    ASSERT_TRUE(journey.waitFor([&] { return !controller->pending() && !controller->searching(); },
                                "the logins have ended", 30000));
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(stageState(journey, "SEARCH"), "DEVICE SELECTION");
    Journey::save(wizard, "wizard_search.png");
    // Every stage is there: no text of the page, shown or not, says otherwise.
    const QString missing = QStringLiteral("not part of this build");
    for (const QObject* item : wizard->findChildren<QObject*>()) {
        const QString text = item->property("text").toString();
        EXPECT_FALSE(text.contains(missing)) << text.toStdString();
    }

    // Cameras alone do not make a recorder-with-cameras set-up; the recorder with a camera does.
    QQuickItem* next = journey.item(QStringLiteral("wizardNext"));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(enabled(next));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + mac(kDevices[1])));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + mac(kDevices[2])));
    ASSERT_TRUE(journey.waitFor([&] { return controller->hasChecked(); }, "two cameras checked"));
    EXPECT_FALSE(enabled(next));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + mac(kDevices[0])));
    ASSERT_TRUE(journey.waitFor([&] { return enabled(next); }, "Next is enabled"));
    QQuickItem* recorderCheck = journey.item(QStringLiteral("wizardCheck_") + mac(kDevices[0]));
    ASSERT_NE(recorderCheck, nullptr);
    EXPECT_TRUE(recorderCheck->property("checked").toBool());

    // The recorder's preview plays its four channels.
    ASSERT_TRUE(journey.click(QStringLiteral("wizardPreview_") + mac(kDevices[0])));
    QQuickWindow* preview = journey.waitWindow(QStringLiteral("wizardPreviewWindow"));
    ASSERT_NE(preview, nullptr);
    PreviewRegistry& previews = controller->previews();
    ASSERT_TRUE(journey.waitFor(
        [&] {
            if (previews.cameraCount(0, 0) != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (!previews.camera(0, 0, i) ||
                    previews.camera(0, 0, i)->decoder().video().decodedPictures() < 3)
                    return false;
            return true;
        },
        "the preview plays four channels", 30000));
    Journey::save(preview, "wizard_preview.png");
    ASSERT_TRUE(journey.click(QStringLiteral("wizardPreviewClose")));
    ASSERT_TRUE(journey.waitFor([&] { return previews.count() == 0; }, "the preview stopped"));

    // Closed and opened again, the wizard starts from an empty table.
    ASSERT_TRUE(journey.click(QStringLiteral("smartWizardClose")));
    Journey::save(wizard, "wizard_close_dialog.png");
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCloseYes")));
    ASSERT_TRUE(journey.waitFor([&] { return !Journey::topLevel(QStringLiteral("smartWizardWindow")); },
                                "the wizard is closed"));
    ASSERT_TRUE(journey.waitFor([&] { return rows->rowCount() == 0 && !controller->hasChecked(); },
                                "the close cleared the table", 20000));
    // The next search finds nothing (the devices answer only after it has ended): the page starts
    // from an empty table and stays there, with Next disabled.
    auto* discovery =
        dynamic_cast<zsim::discovery::DiscoveryService*>(journey.site().site().service("discovery"));
    ASSERT_NE(discovery, nullptr);
    discovery->setAnswerDelay(zsim::discovery::kLibraryFamily, std::chrono::milliseconds(15000));
    openWizard(journey);
    EXPECT_EQ(rows->rowCount(), 0);
    // The stage list is drawn a moment after the window opens; the search lasts 15 s meanwhile.
    EXPECT_TRUE(journey.waitFor([&] { return stageState(journey, "SEARCH") == "IN PROGRESS"; },
                                "the search stage shows IN PROGRESS"));
    ASSERT_TRUE(journey.waitFor([&] { return !controller->searching() && !controller->pending(); },
                                "the empty search has ended", 30000));
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(stageState(journey, "SEARCH"), "DEVICE SELECTION");
    EXPECT_FALSE(enabled(journey.item(QStringLiteral("wizardNext"))));

    // The search button finds them again, none of them checked.
    discovery->setAnswerDelay(zsim::discovery::kLibraryFamily, std::chrono::milliseconds(0));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardSearchButton")));
    ASSERT_TRUE(journey.waitFor([&] { return rows->rowCount() == 3; }, "the devices are found again", 30000));
    for (const SiteDevice& device : kDevices) {
        QQuickItem* check = journey.item(QStringLiteral("wizardCheck_") + mac(device), 30000);
        ASSERT_NE(check, nullptr) << device.id;
        EXPECT_FALSE(check->property("checked").toBool()) << device.id;
    }
}

// Opening the wizard closes the LAN search panel, and turns its menu toggle off with it: after the
// wizard the toggle says the panel is closed, and one press opens it again.
TEST_F(WizardJourney, AfterTheWizardOnePressOfSearchOpensItsPanel)
{
    Journey& journey = *m_journey;
    ASSERT_TRUE(journey.closeAssistant());
    if (!journey.find(QStringLiteral("searchDeviceButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    QQuickItem* toggle = journey.item(QStringLiteral("searchDeviceButton"));
    ASSERT_NE(toggle, nullptr);
    const auto panelShown = [&] { return journey.find(QStringLiteral("editDefaultPassword")) != nullptr; };
    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    ASSERT_TRUE(journey.waitFor([&] { return panelShown() && e2e::accessibleState(toggle).checked; },
                                "the search panel is open"));

    ASSERT_TRUE(journey.click(QStringLiteral("wizardMenuButton")));
    ASSERT_NE(journey.waitWindow(QStringLiteral("smartWizardWindow")), nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("smartWizardClose")));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCloseYes")));
    ASSERT_TRUE(journey.waitFor([&] { return !Journey::topLevel(QStringLiteral("smartWizardWindow")); },
                                "the wizard is closed"));
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(e2e::accessibleState(toggle).checked) << "the toggle shows a panel that is gone";

    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    EXPECT_TRUE(journey.waitFor(panelShown, "one press opens the search panel"));
}

// The demo site's fresh hybrid recorder and its two fresh cameras, all running firmware older than the
// catalogue's, with the cloud entries that name their firmware and the catalogue's two packages.
// They restart in a second, and are factory-fresh: the factory user with an empty password.
json freshSite()
{
    QFile file(QStringLiteral(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return json();
    const json demo = json::parse(file.readAll().toStdString());
    const std::vector<std::string> ids = {"freshrecorder1", "freshcamera1", "freshcamera2"};
    json devices = json::array();
    std::vector<std::string> macs;
    std::vector<std::string> boards;
    for (const json& device : demo.at("devices")) {
        if (std::find(ids.begin(), ids.end(), device.value("id", std::string())) == ids.end())
            continue;
        json fresh = device;
        fresh["credentials"] = {{"user", "admin"}, {"password", ""}};
        fresh["factoryCredentials"] = {{"user", "admin"}, {"password", ""}};
        fresh["rebootSeconds"] = 1;
        macs.push_back(fresh.at("mac").get<std::string>());
        boards.push_back(fresh.at("search").at("board").get<std::string>());
        devices.push_back(fresh);
    }
    json cloudDevices = json::array();
    for (const json& entry : demo.at("cloud").at("devices"))
        if (std::find(macs.begin(), macs.end(), entry.value("mac", std::string())) != macs.end())
            cloudDevices.push_back(entry);
    json catalogue = json::array();
    for (const json& entry : demo.at("firmware"))
        if (std::find(boards.begin(), boards.end(), entry.at("package").value("board", std::string())) !=
            boards.end())
            catalogue.push_back(entry);
    json cloud = {{"clientKeys", demo.at("cloud").at("clientKeys")}, {"devices", cloudDevices}};
    return {{"devices", devices}, {"discovery", {{"port", 0}}}, {"cloud", cloud}, {"firmware", catalogue}};
}

class WizardStagesJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The PC network of the static addresses: a loopback /24 of its own; the restarts are short.
        const quint32 random = QRandomGenerator::global()->generate();
        m_network = QStringLiteral("127.%1.%2.").arg(200 + random % 50).arg((random >> 8) % 250);
        setenv("ZENTRAVO_DEV_LOOPBACK_NETWORK", (m_network + "1").toLatin1().constData(), 1);
        setenv("ZENTRAVO_WIZARD_REBOOT_PAUSE_MS", "1000", 1);
        setenv("ZENTRAVO_WIZARD_RECONNECT_LIMIT_MS", "60000", 1);
        setenv("ZENTRAVO_FACTORY_USER", "admin", 1);
        m_site = freshSite();
        ASSERT_EQ(m_site.value("devices", json::array()).size(), 3u);
        m_journey = std::make_unique<Journey>(m_site, "wizard-stages");
        ASSERT_TRUE(m_journey->start());
    }
    void TearDown() override
    {
        m_journey.reset();
        for (const char* name : {"ZENTRAVO_DEV_LOOPBACK_NETWORK", "ZENTRAVO_WIZARD_REBOOT_PAUSE_MS",
                                 "ZENTRAVO_WIZARD_RECONNECT_LIMIT_MS", "ZENTRAVO_FACTORY_USER"})
            unsetenv(name);
    }
    QString stageState(const char* stage) { return ::stageState(*m_journey, stage); }
    bool waitStage(const char* stage, const char* state, int timeoutMs)
    {
        return m_journey->waitFor([&] { return stageState(stage) == QLatin1String(state); },
                                  std::string(stage) + " is " + state, timeoutMs);
    }
    QString mac(int device) const
    {
        return QString::fromStdString(m_site.at("devices").at(device).at("mac").get<std::string>()).toUpper();
    }
    json m_site;
    std::unique_ptr<Journey> m_journey;
    QString m_network;
};

TEST_F(WizardStagesJourney, FreshRecorderAndTwoCamerasGoThroughEveryStageToTheRecordersDigitalChannels)
{
    Journey& journey = *m_journey;
    auto* controller = qobject_cast<SmartWizardController*>(journey.contextObject("smartWizardController"));
    ASSERT_NE(controller, nullptr);
    zsim::Device& recorder = journey.site().device("freshrecorder1");
    zsim::Device& camera = journey.site().device("freshcamera1");
    zsim::Device& camera2 = journey.site().device("freshcamera2");
    const std::string recorderFirmware = recorder.stateJson().at("firmware");
    const std::string cameraFirmware = camera.stateJson().at("firmware");
    const std::string camera2Firmware = camera2.stateJson().at("firmware");
    const QString recorderMac = mac(0);
    const QString cameraMac = mac(1);
    const QString camera2Mac = mac(2);

    openWizard(journey);
    QQuickWindow* wizard = Journey::topLevel(QStringLiteral("smartWizardWindow"));
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return !controller->pending() && !controller->searching() &&
                   journey.find(QStringLiteral("wizardCheck_") + recorderMac) &&
                   journey.find(QStringLiteral("wizardCheck_") + cameraMac) &&
                   journey.find(QStringLiteral("wizardCheck_") + camera2Mac);
        },
        "the three devices are found and logged in", 60000));

    // The row edit shows the device's settings; cancelled, it writes nothing.
    ASSERT_TRUE(journey.click(QStringLiteral("wizardEdit_") + cameraMac));
    QQuickItem* address = journey.item(QStringLiteral("editAddress"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->property("text").toString().toStdString(), camera.address());
    QQuickItem* login = journey.item(QStringLiteral("editLogin"));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->property("text").toString(), "admin");
    // The device's own settings (no second DNS server) may be saved as they are.
    EXPECT_TRUE(enabled(journey.item(QStringLiteral("editSave"))));
    Journey::save(wizard, "wizard_edit_popup.png");
    ASSERT_TRUE(journey.click(QStringLiteral("editCancel")));
    ASSERT_TRUE(
        journey.waitFor([&] { return !journey.find(QStringLiteral("editAddress")); }, "the popup closed"));

    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + recorderMac));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + cameraMac));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + camera2Mac));
    ASSERT_TRUE(journey.waitFor([&] { return enabled(journey.find(QStringLiteral("wizardNext"))); },
                                "Next is enabled"));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardNext")));

    // Firmware and reset pass on both devices; the operating-mode stage reads the recorder's modes.
    ASSERT_TRUE(waitStage("FIRMWARE UPGRADE", "IN PROGRESS", 30000));
    Journey::save(wizard, "wizard_stage_firmware.png");
    ASSERT_TRUE(waitStage("FIRMWARE UPGRADE", "DONE", 120000));
    ASSERT_TRUE(waitStage("RESET SETTINGS", "DONE", 120000));
    QQuickWindow* modeDialog = journey.waitWindow(QStringLiteral("dialogOperatingMode"), 60000);
    ASSERT_NE(modeDialog, nullptr);
    EXPECT_EQ(stageState("OPERATING MODE"), "USER WAIT");
    QQuickItem* current = nullptr;
    ASSERT_TRUE(journey.waitFor([&] { return (current = Journey::findIn(modeDialog, "modeCheck_0")); },
                                "the mode table is loaded"));
    EXPECT_TRUE(current->property("checked").toBool()) << "the recorder's current mode is checked";
    Journey::save(modeDialog, "wizard_dialog_operating_mode.png");
    // The keyboard chooses: from the current mode two rows down, then Space. Each key waits until the
    // focus has arrived where the previous one sent it (a key sent earlier reaches the wrong row).
    const auto focused = [&](const char* name) {
        const QQuickItem* box = Journey::findIn(modeDialog, QLatin1String(name));
        return box && box->hasActiveFocus();
    };
    ASSERT_TRUE(journey.waitFor([&] { return focused("modeCheck_0"); }, "the current mode has the focus"));
    journey.key(modeDialog, Qt::Key_Down);
    ASSERT_TRUE(journey.waitFor([&] { return focused("modeCheck_1"); }, "the focus is on mode 1"));
    journey.key(modeDialog, Qt::Key_Down);
    ASSERT_TRUE(journey.waitFor([&] { return focused("modeCheck_2"); }, "the focus is on mode 2"));
    journey.key(modeDialog, Qt::Key_Space);
    EXPECT_TRUE(journey.waitFor(
        [&] {
            const QQuickItem* chosen = Journey::findIn(modeDialog, "modeCheck_2");
            return chosen && chosen->property("checked").toBool();
        },
        "mode 2 is chosen"));
    EXPECT_FALSE(current->property("checked").toBool());
    ASSERT_TRUE(journey.clickIn(modeDialog, QStringLiteral("wizardDialogApply")));

    // The recorder restarts into the new mode; then the static-address dialog offers the PC's network.
    QQuickWindow* ipDialog = journey.waitWindow(QStringLiteral("dialogStaticIP"), 120000);
    ASSERT_NE(ipDialog, nullptr);
    EXPECT_EQ(stageState("OPERATING MODE"), "DONE");
    EXPECT_EQ(stageState("STATIC IP"), "USER WAIT");
    QQuickItem* gateway = journey.itemIn(ipDialog, QStringLiteral("staticIpGateway"));
    QQuickItem* first = journey.itemIn(ipDialog, QStringLiteral("staticIpFirst"));
    QQuickItem* last = journey.itemIn(ipDialog, QStringLiteral("staticIpLast"));
    QQuickItem* apply = journey.itemIn(ipDialog, QStringLiteral("wizardDialogApply"));
    ASSERT_TRUE(gateway && first && last && apply);
    EXPECT_EQ(gateway->property("text").toString(), m_network + "1");
    EXPECT_EQ(first->property("text").toString(), m_network + "2");
    EXPECT_EQ(last->property("text").toString(), m_network + "254");
    Journey::save(ipDialog, "wizard_dialog_static_ip.png");
    // A range outside the gateway's network is refused before it reaches a device.
    first->setProperty("text", "10.0.0.5");
    EXPECT_FALSE(apply->isEnabled());
    first->setProperty("text", m_network + "20");
    ASSERT_TRUE(apply->isEnabled());
    journey.click(apply);
    ASSERT_TRUE(waitStage("STATIC IP", "DONE", 120000));

    for (const char* stage : {"FIRMWARE UPGRADE", "RESET SETTINGS", "OPERATING MODE", "STATIC IP"})
        EXPECT_EQ(stageState(stage), "DONE") << stage;
    Journey::save(wizard, "wizard_stages_done.png");

    // The password both devices get: Apply waits for two equal entries the QR codes can carry.
    QQuickWindow* passwordDialog = journey.waitWindow(QStringLiteral("dialogChangePassword"), 60000);
    ASSERT_NE(passwordDialog, nullptr);
    EXPECT_EQ(stageState("CHANGE PASSWORD"), "USER WAIT");
    QQuickItem* passwordApply = journey.itemIn(passwordDialog, QStringLiteral("wizardDialogApply"));
    QQuickItem* newPassword = journey.itemIn(passwordDialog, QStringLiteral("newPasswordField"));
    QQuickItem* confirmPassword = journey.itemIn(passwordDialog, QStringLiteral("confirmPasswordField"));
    ASSERT_TRUE(passwordApply && newPassword && confirmPassword);
    // To assistive technology each field is named after its label.
    for (const auto& [field, label] :
         {std::pair{newPassword, "user.credentials.new_password_w_colon"},
          std::pair{confirmPassword, "user.credentials.confirm_new_password_w_colon"}}) {
        const QList<QQuickItem*> inputs = field->findChildren<QQuickItem*>();
        const auto input = std::find_if(inputs.cbegin(), inputs.cend(), [](const QQuickItem* item) {
            return item->inherits("QQuickTextField");
        });
        ASSERT_NE(input, inputs.cend());
        const QAccessibleInterface* description = QAccessible::queryAccessibleInterface(*input);
        ASSERT_NE(description, nullptr);
        EXPECT_TRUE(description->state().passwordEdit) << label;
        EXPECT_EQ(description->text(QAccessible::Name).toStdString(), qtTrId(label).toStdString());
    }
    EXPECT_FALSE(passwordApply->isEnabled());
    newPassword->setProperty("text", "Site;42");
    confirmPassword->setProperty("text", "Site;42");
    EXPECT_FALSE(passwordApply->isEnabled()) << "';' would break the QR text";
    newPassword->setProperty("text", "Site-42");
    confirmPassword->setProperty("text", "Site-42");
    ASSERT_TRUE(passwordApply->isEnabled());
    Journey::save(passwordDialog, "wizard_dialog_password.png");
    journey.click(passwordApply);

    // The time: NTP off, a date of its own.
    QQuickWindow* timeDialog = journey.waitWindow(QStringLiteral("dialogSetTime"), 60000);
    ASSERT_NE(timeDialog, nullptr);
    EXPECT_EQ(stageState("CHANGE PASSWORD"), "DONE");
    ASSERT_TRUE(journey.clickIn(timeDialog, QStringLiteral("ntpSwitch")));
    QQuickItem* dateField = journey.itemIn(timeDialog, QStringLiteral("dateField"));
    QQuickItem* timeField = journey.itemIn(timeDialog, QStringLiteral("timeField"));
    QQuickItem* timeApply = journey.itemIn(timeDialog, QStringLiteral("wizardDialogApply"));
    ASSERT_TRUE(dateField && timeField && timeApply);
    dateField->setProperty("text", "03.02.2025");
    timeField->setProperty("text", "14:30");
    ASSERT_TRUE(timeApply->isEnabled());
    Journey::save(timeDialog, "wizard_dialog_time.png");
    journey.click(timeApply);

    // The disks are formatted by themselves; then the recorder's digital channels: each camera is
    // offered for a digital channel of its own.
    QQuickWindow* channelDialog = journey.waitWindow(QStringLiteral("dialogEditDigitalChannels"), 120000);
    ASSERT_NE(channelDialog, nullptr);
    EXPECT_EQ(stageState("SET TIME"), "DONE");
    EXPECT_EQ(stageState("FORMAT STORAGE"), "DONE");
    EXPECT_EQ(stageState("GET DIGITAL SETTINGS"), "USER WAIT");
    QQuickItem* firstDigital = nullptr;
    ASSERT_TRUE(journey.waitFor([&] { return (firstDigital = Journey::findIn(channelDialog, "cameraBox4")); },
                                "the channel table is shown"));
    EXPECT_EQ(firstDigital->property("currentIndex").toInt(), 0);
    QQuickItem* secondDigital = journey.itemIn(channelDialog, QStringLiteral("cameraBox5"));
    ASSERT_NE(secondDigital, nullptr);
    EXPECT_EQ(secondDigital->property("currentIndex").toInt(), 1);
    const char* const channelNames[] = {"Gate", "Yard"};
    for (int d = 0; d < 2; ++d) {
        QQuickItem* name = Journey::findIn(channelDialog, QStringLiteral("channelName%1").arg(4 + d));
        ASSERT_NE(name, nullptr);
        name->setProperty("text", QLatin1String(channelNames[d]));
        QMetaObject::invokeMethod(name, "textEdited");
    }
    Journey::save(channelDialog, "wizard_dialog_channels.png");
    ASSERT_TRUE(journey.clickIn(channelDialog, QStringLiteral("wizardDialogApply")));

    // All-day recording.
    QQuickWindow* writeModeDialog = journey.waitWindow(QStringLiteral("dialogWriteMode"), 60000);
    ASSERT_NE(writeModeDialog, nullptr);
    EXPECT_EQ(stageState("GET DIGITAL SETTINGS"), "DONE");
    Journey::save(writeModeDialog, "wizard_dialog_write_mode.png");
    ASSERT_TRUE(journey.clickIn(writeModeDialog, QStringLiteral("wizardDialogApply")));

    // Motion detection runs by itself; then the final page: the recorder alone, in the tree too.
    QQuickItem* finalPage = journey.item(QStringLiteral("wizardFinalPage"), 60000);
    ASSERT_NE(finalPage, nullptr);
    QQuickItem* codes = journey.item(QStringLiteral("wizardQrList"));
    ASSERT_NE(codes, nullptr);
    ASSERT_TRUE(journey.waitFor([&] { return codes->property("count").toInt() == 1; }, "one QR code"));
    QQuickItem* code = nullptr;
    ASSERT_TRUE(journey.waitFor(
        [&] {
            code = Journey::findIn(finalPage, QStringLiteral("wizardQrCode0"));
            return code && e2e::distinctColours(wizard, code->mapRectToScene(QRectF(0, 0, 200, 200))) >= 2;
        },
        "the QR code is drawn"));
    Journey::save(wizard, "wizard_final_page.png");
    // A phone's reader finds the recorder's text: its kind, the account set up, its MAC address.
    const QString expectedCode =
        QStringLiteral("2;1;1;admin;Site-42;") + QString(recorderMac).remove(QLatin1Char(':'));
    QString decoded;
    EXPECT_TRUE(journey.waitFor([&] { return (decoded = decodedQrCode(wizard)) == expectedCode; },
                                "the code reads " + expectedCode.toStdString()))
        << decoded.toStdString();
    auto* tree = qobject_cast<DeviceTree::Manager*>(journey.contextObject("deviceTreeManager"));
    ASSERT_NE(tree, nullptr);
    std::vector<const DeviceTree::Device*> added;
    const DeviceTree::Item& root = *tree->model()->root();
    for (int r = 0; r < root.childCount(); ++r) {
        const DeviceTree::Item* item = root.child(r);
        if (item->getType() == DeviceTree::ItemType::Device)
            added.push_back(static_cast<const DeviceTree::Device*>(item));
    }
    ASSERT_EQ(added.size(), 1u) << "the recorder alone goes into the tree";
    EXPECT_EQ(added[0]->address.toStdString(), recorder.address());
    EXPECT_EQ(added[0]->password, "Site-42");
    EXPECT_EQ(added[0]->deviceType, DeviceTree::DeviceType::DVR);

    // What the devices now hold: the new password, the time, the channel, the schedules and motion.
    EXPECT_TRUE(recorder.acceptsCredentials("admin", "Site-42"));
    EXPECT_TRUE(camera.acceptsCredentials("admin", "Site-42"));
    EXPECT_TRUE(camera2.acceptsCredentials("admin", "Site-42"));
    // Both digital channels hold a camera each, named on the recorder and on the camera itself.
    const json recorderSections = recorder.stateJson().at("sections");
    std::set<std::string> linked;
    for (int d = 0; d < 2; ++d) {
        const json link = recorderSections.at("digital").at(d);
        EXPECT_TRUE(link.value("enabled", false)) << link.dump();
        EXPECT_EQ(link.value("password", std::string()), "Site-42");
        const std::string address = link.value("address", std::string());
        linked.insert(address);
        EXPECT_EQ(recorderSections.at("channels").at(4 + d).value("name", std::string()), channelNames[d]);
        zsim::Device& linkedCamera = address == camera2.address() ? camera2 : camera;
        EXPECT_EQ(linkedCamera.stateJson().at("sections").at("channels").at(0).value("name", std::string()),
                  channelNames[d])
            << address;
    }
    EXPECT_EQ(linked, (std::set<std::string>{camera.address(), camera2.address()}));
    for (const json& day : recorderSections.at("schedules").at(0).at("days"))
        EXPECT_FALSE(day.empty());
    EXPECT_TRUE(recorderSections.at("motionAreas").at(0).value("enabled", false));
    for (const char* stage : {"CHANGE PASSWORD", "SET TIME", "FORMAT STORAGE", "GET DIGITAL SETTINGS",
                              "WRITE MODE", "MOTION SET"})
        EXPECT_NE(stageState(stage), "FAILED") << stage;
    journey.click(QStringLiteral("wizardFinish"));

    // What the devices now run.
    const json recorderState = recorder.stateJson();
    const json cameraState = camera.stateJson();
    const json camera2State = camera2.stateJson();
    EXPECT_NE(recorderState.at("firmware"), recorderFirmware);
    EXPECT_NE(cameraState.at("firmware"), cameraFirmware);
    EXPECT_NE(camera2State.at("firmware"), camera2Firmware);
    EXPECT_EQ(recorderState.at("sections").at("operatingMode").value("current", -1), 2);
    std::set<std::string> addresses;
    for (const json& state : {recorderState, cameraState, camera2State}) {
        const std::string now = state.at("address");
        EXPECT_EQ(now.rfind(m_network.toStdString(), 0), 0u) << now;
        EXPECT_FALSE(state.at("sections").at("network").value("dhcp", true)) << state.at("id");
        addresses.insert(now);
    }
    EXPECT_EQ(addresses.size(), 3u) << "each device an address of its own";
}

// A factory-fresh camera alone, in cameras-only mode, through every stage: the recorder stages are
// not listed and pass by themselves; the final page's code decodes to the camera's text, the tree
// holds the camera at its static address with its new password, and a double-click on it plays it.
TEST_F(WizardStagesJourney, FreshCameraAloneGoesThroughEveryStageToTheFinalPage)
{
    Journey& journey = *m_journey;
    auto* controller = qobject_cast<SmartWizardController*>(journey.contextObject("smartWizardController"));
    ASSERT_NE(controller, nullptr);
    zsim::Device& camera = journey.site().device("freshcamera1");
    const QString cameraMac = mac(1);

    openWizard(journey, "wizardModeOnlyCameras");
    QQuickWindow* wizard = Journey::topLevel(QStringLiteral("smartWizardWindow"));
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return !controller->pending() && !controller->searching() &&
                   journey.find(QStringLiteral("wizardCheck_") + cameraMac);
        },
        "the camera is found and logged in", 30000));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + cameraMac));
    ASSERT_TRUE(journey.waitFor([&] { return enabled(journey.find(QStringLiteral("wizardNext"))); },
                                "Next is enabled"));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardNext")));

    QQuickWindow* ipDialog = journey.waitWindow(QStringLiteral("dialogStaticIP"), 120000);
    ASSERT_NE(ipDialog, nullptr);
    EXPECT_EQ(stageState("OPERATING MODE"), "") << "not listed for cameras";
    for (const char* stage : {"FIRMWARE UPGRADE", "RESET SETTINGS"})
        EXPECT_EQ(stageState(stage), "DONE") << stage;
    QQuickItem* ipApply = journey.itemIn(ipDialog, QStringLiteral("wizardDialogApply"));
    ASSERT_NE(ipApply, nullptr);
    journey.click(ipApply);

    QQuickWindow* passwordDialog = journey.waitWindow(QStringLiteral("dialogChangePassword"), 120000);
    ASSERT_NE(passwordDialog, nullptr);
    QQuickItem* cameraPassword = journey.itemIn(passwordDialog, QStringLiteral("newPasswordField"));
    QQuickItem* cameraConfirm = journey.itemIn(passwordDialog, QStringLiteral("confirmPasswordField"));
    ASSERT_TRUE(cameraPassword && cameraConfirm);
    cameraPassword->setProperty("text", "Cam-7");
    cameraConfirm->setProperty("text", "Cam-7");
    ASSERT_TRUE(journey.clickIn(passwordDialog, QStringLiteral("wizardDialogApply")));

    QQuickWindow* timeDialog = journey.waitWindow(QStringLiteral("dialogSetTime"), 60000);
    ASSERT_NE(timeDialog, nullptr);
    ASSERT_TRUE(journey.clickIn(timeDialog, QStringLiteral("wizardDialogApply")));

    // The disks, then the digital channels that a camera alone has nothing for.
    QQuickWindow* writeModeDialog = journey.waitWindow(QStringLiteral("dialogWriteMode"), 120000);
    ASSERT_NE(writeModeDialog, nullptr);
    ASSERT_TRUE(journey.clickIn(writeModeDialog, QStringLiteral("onlyMotionRecording")));
    ASSERT_TRUE(journey.clickIn(writeModeDialog, QStringLiteral("wizardDialogApply")));

    QQuickItem* finalPage = journey.item(QStringLiteral("wizardFinalPage"), 60000);
    ASSERT_NE(finalPage, nullptr);
    // The final page lists the stages again in a list of its own, whose rows come a frame later.
    for (const char* stage : {"FIRMWARE UPGRADE", "RESET SETTINGS", "STATIC IP", "CHANGE PASSWORD",
                              "SET TIME", "FORMAT STORAGE", "WRITE MODE", "MOTION SET", "ADD DEVICE"})
        EXPECT_TRUE(waitStage(stage, "DONE", 30000)) << stage;
    EXPECT_EQ(stageState("GET DIGITAL SETTINGS"), "");
    QQuickItem* code = nullptr;
    ASSERT_TRUE(journey.waitFor(
        [&] {
            code = Journey::findIn(finalPage, QStringLiteral("wizardQrCode0"));
            return code && e2e::distinctColours(wizard, code->mapRectToScene(QRectF(0, 0, 200, 200))) >= 2;
        },
        "the QR code is drawn"));
    Journey::save(wizard, "wizard_final_page_camera.png");
    const QString expectedCode =
        QStringLiteral("1;1;1;admin;Cam-7;") + QString(cameraMac).remove(QLatin1Char(':'));
    QString decoded;
    EXPECT_TRUE(journey.waitFor([&] { return (decoded = decodedQrCode(wizard)) == expectedCode; },
                                "the code reads " + expectedCode.toStdString()))
        << decoded.toStdString();

    auto* tree = qobject_cast<DeviceTree::Manager*>(journey.contextObject("deviceTreeManager"));
    ASSERT_NE(tree, nullptr);
    const DeviceTree::Item& root = *tree->model()->root();
    ASSERT_EQ(root.childCount(), 1);
    ASSERT_EQ(root.child(0)->getType(), DeviceTree::ItemType::Device);
    const auto* added = static_cast<const DeviceTree::Device*>(root.child(0));
    EXPECT_EQ(added->address.toStdString(), camera.address());
    EXPECT_EQ(added->address.left(m_network.size()), m_network) << "the static address";
    EXPECT_EQ(added->password, "Cam-7");
    EXPECT_EQ(added->deviceType, DeviceTree::DeviceType::IPC);
    EXPECT_TRUE(camera.acceptsCredentials("admin", "Cam-7"));
    const json sections = camera.stateJson().at("sections");
    EXPECT_FALSE(sections.at("network").value("dhcp", true));
    for (const json& day : sections.at("schedules").at(0).at("days"))
        for (const json& period : day)
            EXPECT_EQ(period.value("kinds", 0) & 1, 0) << "motion only: no regular recording";
    journey.click(QStringLiteral("wizardFinish"));
    ASSERT_TRUE(journey.waitFor([&] { return !Journey::topLevel(QStringLiteral("smartWizardWindow")); },
                                "the wizard is closed", 30000));

    // A double-click on the camera's row in the main window's tree plays it, logged in with the
    // new password at the static address.
    const QString rowName =
        QStringLiteral("treeRow_") + (added->getName().isEmpty() ? added->address : added->getName());
    QQuickItem* row = journey.item(rowName, 30000);
    ASSERT_NE(row, nullptr) << rowName.toStdString();
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseMove(row->window(), centre);
    QTest::mouseDClick(row->window(), Qt::LeftButton, Qt::NoModifier, centre);
    FFmpegCameraManager* cameras = FFmpegCameraManagerWindowsList::instance().getMainManager();
    ASSERT_NE(cameras, nullptr);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return cameras->getChannelsCount() >= 1 && cameras->camera(0) &&
                   cameras->camera(0)->decoder().video().decodedPictures() >= 5;
        },
        "the camera plays", 60000));
    journey.savePicture("wizard-camera-live");
}

} // namespace
