// A journey to the digital channels of the demo's protocol-7 recorder: found by the LAN search,
// connected, "Digital channels" opened from its settings menu; a free channel is filled with a
// camera the recorder finds on its network, applied, and read back from the recorder.
#include "Journey.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QQuickItem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using e2e::shownEnabled;
using nlohmann::json;

// The demo's protocol-7 recorder (two analog and two digital channels) and two cameras.
json demoRecorderSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (const json& device : demo["devices"])
        if (device["id"] == "recorder7" || device["id"] == "camera1" || device["id"] == "camera6")
            devices.push_back(device);
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// The names of the window's controls as assistive technology finds them, "" for a control without
// one (a password field tells nothing of itself, its name included, and is left out).
QStringList controlNames(QQuickWindow* window)
{
    QStringList names;
    for (QAccessibleInterface* node : e2e::accessibleNodes(QAccessible::queryAccessibleInterface(window))) {
        switch (node->role()) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::ComboBox:
            if (!node->state().passwordEdit)
                names << node->text(QAccessible::Name).trimmed();
            break;
        default:
            break;
        }
    }
    return names;
}

TEST(DigitalChannelsJourney, AFoundCameraFillsAFreeChannelOfTheDemoRecorder)
{
    const json site = demoRecorderSite();
    ASSERT_EQ(site["devices"].size(), 3u);
    const QString password = QString::fromStdString(site["devices"][0]["credentials"]["password"]);
    Journey journey(site, "digital-channels");
    // The recorder's first digital channel records camera1 where the site put it.
    const std::string camera1 = journey.site().host("camera1");
    const int camera1Port = journey.site().port("camera1");
    journey.site().device("recorder7").updateSection("digital", [&](json& links) {
        links.at(0)["address"] = camera1;
        links.at(0)["port"] = camera1Port;
    });
    const QString camera6 = QString::fromStdString(journey.site().host("camera6"));
    ASSERT_TRUE(journey.start());
    QAbstractItemModel* tree = journey.model("deviceTreeViewModel");
    QAbstractItemModel* found = journey.model("deviceTreeWizardSearchModel");
    QAbstractItemModel* channels = journey.model("modelChannelList");
    ASSERT_TRUE(tree && found && channels);

    // The demo login in the search panel; LAN search, Select all, Next, Done.
    if (journey.find(QStringLiteral("pageAdd"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("closeWizardButton")));
    }
    if (!journey.find(QStringLiteral("searchDeviceButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    QQuickItem* passwordField = journey.item(QStringLiteral("editDefaultPassword"));
    ASSERT_NE(passwordField, nullptr);
    ASSERT_TRUE(journey.typeInto(QStringLiteral("editDefaultPassword"), password));
    ASSERT_TRUE(journey.waitFor([&] { return text(passwordField) == password; },
                                "the demo password is typed into the search panel"));
    if (!journey.find(QStringLiteral("pageAdd"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("addButton")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("addDeviceChoice")));
    ASSERT_TRUE(journey.click(QStringLiteral("searchInLanChoice")));
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch2"), 30000));
    ASSERT_TRUE(journey.waitFor([&] { return found->rowCount() >= 3; }, "the three devices are found"));
    // The page slides in: a click before it stands still is lost; Next follows the checks.
    QQuickItem* selectAll = journey.item(QStringLiteral("selectAllCheck"));
    ASSERT_TRUE(journey.waitSettled(selectAll, "the select-all box stands still"));
    journey.click(selectAll);
    QQuickItem* next = journey.item(QStringLiteral("nextButton"));
    ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(next); }, "Next is enabled by the checks"));
    ASSERT_TRUE(journey.waitSettled(next, "Next stands still"));
    journey.click(next);
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch3"), 30000));
    ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("doneButton"))); },
                                "Done can be pressed", 30000));
    ASSERT_TRUE(journey.click(QStringLiteral("doneButton")));

    // Connected: its settings menu offers the digital channels under the video settings.
    const QString recorderRow =
        QStringLiteral("treeRow_") + QString::fromStdString(journey.site().host("recorder7"));
    ASSERT_TRUE(journey.item(recorderRow, 10000));
    ASSERT_TRUE(journey.click(recorderRow));
    const QString section = QStringLiteral("settingsSection_") + qtTrId("devices.settings.video_settings");
    // Once connected, the live video shows beside the folded settings column: its gear unfolds it,
    // pressed once.
    QQuickItem* column = journey.item(QStringLiteral("secondaryColumn"));
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return journey.find(section) ||
                   column->property("state").toString() == QLatin1String("Collapsed");
        },
        "the recorder is connected", 30000));
    if (!journey.find(section)) {
        QQuickItem* gear = journey.item(QStringLiteral("secondaryColumnButton"));
        ASSERT_TRUE(journey.waitSettled(gear, "the settings gear stands still"));
        ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(gear); }, "the settings gear can be pressed"));
        journey.click(gear);
    }
    QQuickItem* sectionRow = journey.item(section, 30000);
    ASSERT_NE(sectionRow, nullptr) << "the recorder's settings menu is shown";
    if (!journey.find(QStringLiteral("settingsItem_15"))) {
        ASSERT_TRUE(journey.waitSettled(sectionRow, "the video settings section stands still"));
        journey.click(sectionRow);
    }
    ASSERT_TRUE(journey.item(QStringLiteral("settingsItem_15"))) << "the video settings section opens";
    ASSERT_TRUE(journey.click(QStringLiteral("settingsItem_15")));

    // The list: digital channels 3 and 4 after the two analog ones, the first linked to camera1.
    ASSERT_TRUE(journey.item(QStringLiteral("pageDigitalChannel")));
    ASSERT_TRUE(
        journey.waitFor([&] { return channels->rowCount() == 2; }, "the recorder's channels are read"));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("wait")); }, "the wait ends"));
    EXPECT_EQ(channels->data(channels->index(0, 0), Qt::UserRole + 1).toString(), "3");
    EXPECT_EQ(channels->data(channels->index(0, 0), Qt::UserRole + 4).toString(),
              QString::fromStdString(camera1));
    QQuickItem* edit = journey.item(QStringLiteral("editDigitalChannel"));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());
    const QStringList listControls = controlNames(journey.window());
    EXPECT_FALSE(listControls.contains(QString())) << listControls.join(", ").toStdString();
    EXPECT_TRUE(
        listControls.contains(qtTrId("devices.settings.video_settings.digital_channels.camera") + " 4"))
        << listControls.join(", ").toStdString();
    journey.savePicture("list");

    // The free channel: Edit, Search, the camera chosen from the recorder's list, Apply.
    ASSERT_TRUE(journey.click(QStringLiteral("digitalChannelCheck_1")));
    ASSERT_TRUE(
        journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("editDigitalChannel"))); },
                        "a chosen row can be edited"));
    ASSERT_TRUE(journey.click(QStringLiteral("editDigitalChannel")));
    ASSERT_TRUE(journey.item(QStringLiteral("pageEditDigitChannel")));
    QQuickItem* portBox = journey.item(QStringLiteral("channelPortBox"));
    ASSERT_NE(portBox, nullptr);
    EXPECT_EQ(portBox->property("value").toInt(), 34567);
    QQuickItem* apply = journey.item(QStringLiteral("applyDigitalChannel"));
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    ASSERT_TRUE(journey.click(QStringLiteral("searchCameras")));
    QAbstractItemModel* cameras = journey.model("digitSearchDeviceList");
    ASSERT_NE(cameras, nullptr);
    ASSERT_TRUE(
        journey.waitFor([&] { return cameras->rowCount() >= 2; }, "the recorder finds the cameras", 15000));
    int row = -1;
    for (int r = 0; r < cameras->rowCount(); ++r)
        if (cameras->data(cameras->index(r, 0), Qt::UserRole + 4).toString() == camera6)
            row = r;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("wait")); }, "the search ends"));
    // Chosen as a screen reader chooses it: the check box's own toggle action.
    QQuickItem* check = journey.item(QStringLiteral("foundCameraCheck_") + QString::number(row));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(e2e::accessibleAction(check, QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(journey.waitFor([&] { return check->property("checked").toBool(); }, "the camera is chosen"));
    EXPECT_EQ(text(journey.find(QStringLiteral("channelAddressField"))), camera6);
    EXPECT_EQ(text(journey.find(QStringLiteral("channelPasswordField"))), password);
    const QStringList editControls = controlNames(journey.window());
    EXPECT_FALSE(editControls.contains(QString())) << editControls.join(", ").toStdString();
    EXPECT_TRUE(editControls.contains(qtTrId("connection.method.port")))
        << editControls.join(", ").toStdString();
    journey.savePicture("edit");
    ASSERT_TRUE(
        journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("applyDigitalChannel"))); },
                        "Apply can be pressed"));
    ASSERT_TRUE(journey.click(QStringLiteral("applyDigitalChannel")));

    // Back on the list, which shows what the recorder holds now.
    ASSERT_TRUE(journey.item(QStringLiteral("pageDigitalChannel")));
    ASSERT_TRUE(journey.waitFor(
        [&] { return channels->data(channels->index(1, 0), Qt::UserRole + 4).toString() == camera6; },
        "the filled channel is read back"));
    const json link = journey.site().device("recorder7").section("digital").at(1);
    EXPECT_TRUE(link.value("enabled", false)) << link;
    EXPECT_EQ(link.value("address", ""), camera6.toStdString());
    EXPECT_EQ(link.value("port", 0), journey.site().port("camera6"));
    journey.savePicture("applied");
    journey.stop();
}

} // namespace
