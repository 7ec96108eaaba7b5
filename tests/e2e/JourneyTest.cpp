// Journeys of an operator through the main window against a simulated site.
#include "Journey.h"

#include "DeviceTree/Items.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QModelIndex>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using e2e::shownEnabled;
using nlohmann::json;

// Two cameras and a recorder with their own MAC addresses, and the discovery service that the
// LAN search asks.
json threeDeviceSite()
{
    json recorder = zsim::testing::smallDevice("nvr", 1, "recorder", 2, 2);
    recorder["mac"] = "00:12:41:00:20:01";
    json camera1 = zsim::testing::smallDevice("cam1", 1, "camera", 1, 3);
    camera1["mac"] = "00:12:41:00:20:02";
    json camera2 = zsim::testing::smallDevice("cam2", 1, "camera", 1, 4);
    camera2["mac"] = "00:12:41:00:20:03";
    return {{"devices", json::array({recorder, camera1, camera2})}, {"discovery", {{"port", 0}}}};
}

// One device of every family the LAN search finds, each with its own MAC address.
json everyFamilySite()
{
    json devices = json::array();
    int host = 2;
    for (const int protocol : {1, 3, 4, 6, 7, 9}) {
        json device = zsim::testing::smallDevice("p" + std::to_string(protocol), protocol,
                                                 host % 2 ? "camera" : "recorder", 2, host);
        device["mac"] = "00:12:41:00:30:0" + std::to_string(host);
        devices.push_back(device);
        ++host;
    }
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

// The demo site's recorder and camera (the ordinary devices share one login) and a factory-fresh
// camera (the factory account), as the README's first steps meet them.
json demoFirstStepsSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (const json& device : demo["devices"])
        if (device["id"] == "recorder1" || device["id"] == "camera1" || device["id"] == "freshcamera1")
            devices.push_back(device);
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

DeviceTree::Item itemAt(QAbstractItemModel* model, const QModelIndex& index)
{
    DeviceTree::Item item;
    QMetaObject::invokeMethod(model, "item", Q_RETURN_ARG(DeviceTree::Item, item), Q_ARG(QModelIndex, index));
    return item;
}

DeviceTree::Device deviceAt(QAbstractItemModel* model, const QModelIndex& index)
{
    DeviceTree::Device device;
    QMetaObject::invokeMethod(model, "itemAsDevice", Q_RETURN_ARG(DeviceTree::Device, device),
                              Q_ARG(QModelIndex, index));
    return device;
}

// Every item below the parent, depth first.
QList<QModelIndex> allRows(QAbstractItemModel* model, const QModelIndex& parent = {})
{
    QList<QModelIndex> rows;
    for (int r = 0; model && r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        rows << index << allRows(model, index);
    }
    return rows;
}

QStringList deviceAddresses(QAbstractItemModel* model)
{
    QStringList addresses;
    for (const QModelIndex& index : allRows(model)) {
        const DeviceTree::Device device = deviceAt(model, index);
        if (device.isValid())
            addresses << device.address;
    }
    addresses.sort();
    return addresses;
}

QStringList viewNames(QAbstractItemModel* model)
{
    QStringList names;
    for (const QModelIndex& index : allRows(model)) {
        const DeviceTree::Item item = itemAt(model, index);
        if (item.getType() == DeviceTree::ItemType::View)
            names << item.getName();
    }
    return names;
}

// Interactive controls without a name, as "role objectName" lines; `named` gets the others' names.
void collectNameless(QAccessibleInterface* node, QStringList& nameless, QStringList& named, int depth = 0)
{
    if (!node || !node->isValid() || depth > 80 || node->state().invisible)
        return;
    switch (node->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
        // Qt tells nothing of a password field, its name included, so that no secret leaks to
        // assistive technology; such a field is marked as one instead.
        if (node->role() == QAccessible::EditableText && node->state().passwordEdit) {
            named << QStringLiteral("(password field)");
        } else if (node->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject* object = node->object();
            const QAccessibleInterface* container = node->parent();
            nameless << QStringLiteral("role %1 %2 at %3,%4 in \"%5\"")
                            .arg(int(node->role()))
                            .arg(object ? object->metaObject()->className() : "")
                            .arg(node->rect().x())
                            .arg(node->rect().y())
                            .arg(container ? container->text(QAccessible::Name) : QString());
        } else {
            named << node->text(QAccessible::Name);
        }
        break;
    default:
        break;
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectNameless(node->child(i), nameless, named, depth + 1);
}

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
    return node ? node->text(QAccessible::Name) : QString();
}

class Journeys : public testing::Test
{
protected:
    // The add assistant opens by itself on a first start; otherwise the "add" button opens it.
    bool openAddAssistant(Journey& journey)
    {
        if (!journey.find(QStringLiteral("pageAdd")) && !journey.click(QStringLiteral("addButton")))
            return false;
        return journey.item(QStringLiteral("pageAdd")) != nullptr;
    }
};

TEST_F(Journeys, MainWindowNamesEveryControlForAssistiveTechnology)
{
    Journey journey(threeDeviceSite(), "names");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(openAddAssistant(journey));

    QStringList nameless;
    QStringList named;
    collectNameless(QAccessible::queryAccessibleInterface(journey.window()), nameless, named);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
    // The walk reaches the window's controls and the assistant's over them.
    for (const char* expected :
         {"Close", "Maximize", "Minimize", "Add", "Menu", "Filter", "Add device", "Create view"})
        EXPECT_TRUE(named.contains(QString::fromLatin1(expected)))
            << expected << " in " << named.join(", ").toStdString();

    // The root publishes the context objects of every subsystem in the build.
    for (const char* name :
         {"mainController", "mainConfig", "deviceTreeManager", "deviceTreeModel", "deviceTreeFolderModel",
          "deviceTreeViewModel", "deviceTreeSearchModel", "deviceTreeWizardSearchModel",
          "ffmpegCameraManagerWindowsList", "appLanguageModel"})
        EXPECT_NE(journey.contextObject(name), nullptr) << name;

    EXPECT_EQ(accessibleName(journey.item(QStringLiteral("closeButton"))), QStringLiteral("Close"));
    EXPECT_EQ(accessibleName(journey.item(QStringLiteral("maximizeButton"))), QStringLiteral("Maximize"));
    EXPECT_EQ(accessibleName(journey.item(QStringLiteral("minimizeButton"))), QStringLiteral("Minimize"));
    EXPECT_EQ(accessibleName(journey.item(QStringLiteral("popupCloseButton"))), QStringLiteral("Close"));
    EXPECT_EQ(accessibleName(journey.item(QStringLiteral("addDeviceChoice"))), QStringLiteral("Add device"));
}

TEST_F(Journeys, SearchAddThreeDevicesAndAViewThenFindThemAfterARestart)
{
    Journey journey(threeDeviceSite(), "search-add-restart");
    QStringList expected = {QString::fromStdString(journey.site().host("cam1")),
                            QString::fromStdString(journey.site().host("cam2")),
                            QString::fromStdString(journey.site().host("nvr"))};
    expected.sort();
    ASSERT_TRUE(journey.start());
    QAbstractItemModel* tree = journey.model("deviceTreeViewModel");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(deviceAddresses(tree).isEmpty());

    // The site's password as the default account of the search panel: the assistant's search tries
    // it too, and the devices keep it as their login.
    ASSERT_TRUE(journey.closeAssistant());
    if (!journey.find(QStringLiteral("searchDeviceButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    // The panel slides in: the typing waits until the field stands in place, and goes once.
    for (const auto& [field, text] :
         {std::pair{"editDefaultLogin", "admin"}, {"editDefaultPassword", "secret"}}) {
        QQuickItem* edit = journey.item(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(journey.typeInto(QString::fromLatin1(field), QString::fromLatin1(text)));
        ASSERT_TRUE(
            journey.waitFor([&] { return edit->property("text").toString() == QString::fromLatin1(text); },
                            std::string("the search panel's ") + field + " is typed"));
    }

    // The LAN search of the add assistant.
    ASSERT_TRUE(openAddAssistant(journey));
    ASSERT_TRUE(journey.click(QStringLiteral("addDeviceChoice")));
    ASSERT_TRUE(journey.click(QStringLiteral("searchInLanChoice")));
    QAbstractItemModel* found = journey.model("deviceTreeWizardSearchModel");
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch2"), 30000)) << "the search ends on the list";
    ASSERT_TRUE(
        journey.waitFor([&] { return deviceAddresses(found) == expected; }, "the three devices are found"));

    ASSERT_TRUE(journey.click(QStringLiteral("selectAllCheck")));
    ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("nextButton"))); },
                                "all devices are checked"));
    ASSERT_TRUE(journey.click(QStringLiteral("nextButton")));
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch3"), 30000));
    ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("doneButton"))); },
                                "the checked devices are listed"));
    // The logins are tested in the background; the devices keep the pair that answered.
    ASSERT_TRUE(journey.waitFor(
        [&] {
            const QList<QModelIndex> rows = allRows(found);
            return std::all_of(rows.begin(), rows.end(), [&](const QModelIndex& index) {
                const DeviceTree::Device device = deviceAt(found, index);
                return !device.isValid() || device.password == QStringLiteral("secret");
            });
        },
        "the found devices' logins are tested", 30000));
    ASSERT_TRUE(journey.click(QStringLiteral("doneButton")));
    ASSERT_TRUE(journey.waitFor([&] { return deviceAddresses(tree) == expected; },
                                "the tree holds the three devices"));
    ASSERT_TRUE(
        journey.waitFor([&] { return !journey.find(QStringLiteral("wizardAdd")); }, "the assistant closes"));

    // A view of the two cameras.
    ASSERT_TRUE(openAddAssistant(journey));
    ASSERT_TRUE(journey.click(QStringLiteral("createViewChoice")));
    for (const char* camera : {"cam1", "cam2"}) {
        const QString row = QStringLiteral("treeRow_") + QString::fromStdString(journey.site().host(camera));
        QQuickItem* cameraRow = nullptr;
        ASSERT_TRUE(journey.waitFor(
            [&] {
                QQuickItem* builder = journey.find(QStringLiteral("viewBuilderTree"));
                return builder && (cameraRow = Journey::findIn(builder, row)) != nullptr;
            },
            "the view builder lists " + row.toStdString()));
        journey.click(cameraRow);
    }
    QQuickItem* count = journey.item(QStringLiteral("selectedCount"));
    ASSERT_TRUE(
        journey.waitFor([&] { return count->property("text").toString().endsWith(QStringLiteral(" 2/64")); },
                        "two cameras are chosen"));
    // The layout shows the chosen cameras live.
    QQuickItem* preview = journey.item(QStringLiteral("viewPreview"));
    ASSERT_NE(preview, nullptr);
    FFmpegCameraManager* previews = FFmpegCameraManagerWindowsList::instance().getMainManager();
    ASSERT_TRUE(journey.waitFor(
        [&] {
            if (previews->getChannelsCount() != 2)
                return false;
            for (int i = 0; i < 2; ++i)
                if (!previews->camera(i) || previews->camera(i)->decoder().video().decodedPictures() < 5)
                    return false;
            return true;
        },
        "both preview cells decode pictures", 30000));
    for (int i = 0; i < 2; ++i) {
        QQuickItem* cell = nullptr;
        ASSERT_TRUE(journey.waitFor(
            [&] {
                return (cell = Journey::findIn(preview, QStringLiteral("splitterCell%1").arg(i))) != nullptr;
            },
            "preview cell " + std::to_string(i) + " is laid out"));
        const QRectF area(cell->mapToScene(QPointF(0, 0)), QSizeF(cell->width(), cell->height()));
        EXPECT_TRUE(journey.waitFor([&] { return e2e::distinctColours(journey.window(), area) > 20; },
                                    "preview cell " + std::to_string(i) + " draws a picture"));
    }
    journey.savePicture("view-builder-previews");
    ASSERT_TRUE(journey.click(QStringLiteral("nextButton")));
    ASSERT_TRUE(journey.typeInto(QStringLiteral("nameField"), QStringLiteral("Lobby")));
    ASSERT_TRUE(journey.click(QStringLiteral("applyButton")));
    ASSERT_TRUE(journey.waitFor([&] { return viewNames(tree) == QStringList{QStringLiteral("Lobby")}; },
                                "the view is in the tree"));
    journey.stop();

    // The next start reads them back from config.dat.
    ASSERT_TRUE(journey.start());
    tree = journey.model("deviceTreeViewModel");
    ASSERT_TRUE(journey.waitFor([&] { return deviceAddresses(tree) == expected; }, "the devices are back"));
    EXPECT_EQ(viewNames(tree), QStringList{QStringLiteral("Lobby")});
    // Close the assistant if it opens at start, then look at the tree panel.
    ASSERT_TRUE(journey.closeAssistant());
    QQuickItem* panel = journey.item(QStringLiteral("deviceTree"));
    ASSERT_NE(panel, nullptr);
    for (const QString& address : expected)
        EXPECT_NE(Journey::findIn(panel, QStringLiteral("treeRow_") + address), nullptr)
            << address.toStdString();
    EXPECT_NE(Journey::findIn(panel, QStringLiteral("treeRow_Lobby")), nullptr);
    const QRectF area(panel->mapToScene(QPointF(0, 0)), QSizeF(panel->width(), panel->height()));
    EXPECT_GT(e2e::distinctColours(journey.window(), area), 20) << "the tree panel draws its rows";
    journey.savePicture("after-restart");
}

// The edit button of a checked device, pressed at once after "Next" while the devices' tests
// still run, opens that device's network page and the client stays open. Rounds alternate between
// devices that answer their login at once and late (so the answers come while the page opens or is
// shown), and vary the rest on the button and the time between press and release.
// ZENTRAVO_JOURNEY_ROUNDS sets the number of rounds for a longer run.
TEST_F(Journeys, EditRightAfterNextOpensTheDevicesNetworkPage)
{
    const json site = everyFamilySite();
    Journey journey(site, "search-edit-at-once");
    ASSERT_TRUE(journey.start());
    QAbstractItemModel* found = journey.model("deviceTreeWizardSearchModel");
    ASSERT_NE(found, nullptr);
    const int deviceCount = int(site["devices"].size());
    const int rounds = qEnvironmentVariableIsSet("ZENTRAVO_JOURNEY_ROUNDS")
                           ? qEnvironmentVariableIntValue("ZENTRAVO_JOURNEY_ROUNDS")
                           : 4;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (const auto& device : site["devices"]) {
            zsim::OperationFault login;
            login.delayMs = round % 2 ? 300 + (round * 131) % 900 : 0;
            journey.site().device(device["id"].get<std::string>()).faults().setOperation("login", login);
        }
        ASSERT_TRUE(openAddAssistant(journey));
        ASSERT_TRUE(journey.click(QStringLiteral("addDeviceChoice")));
        ASSERT_TRUE(journey.click(QStringLiteral("searchInLanChoice")));
        ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch2"), 30000))
            << "the search ends on the list";
        ASSERT_TRUE(journey.waitFor([&] { return deviceAddresses(found).size() == deviceCount; },
                                    "every device is found"));
        ASSERT_TRUE(journey.click(QStringLiteral("selectAllCheck")));
        ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("nextButton"))); },
                                    "all devices are checked"));
        ASSERT_TRUE(journey.click(QStringLiteral("nextButton")));

        // The cursor goes onto a row of the checked list; its edit button is pressed the moment
        // it shows.
        const std::string host =
            journey.site().host(site["devices"][round % deviceCount]["id"].get<std::string>());
        const QString address = QString::fromStdString(host);
        QPointer<QQuickItem> edit;
        int hoverX = 10;
        ASSERT_TRUE(journey.waitFor(
            [&] {
                QQuickItem* list = journey.find(QStringLiteral("checkedTree"));
                QQuickItem* row =
                    list ? Journey::findIn(list, QStringLiteral("treeRow_") + address) : nullptr;
                if (!row)
                    return false;
                // A move to where the cursor already is brings no event: the point alternates.
                hoverX = hoverX == 10 ? 14 : 10;
                QTest::mouseMove(journey.window(),
                                 row->mapToScene(QPointF(hoverX, row->height() / 2)).toPoint());
                edit = Journey::findIn(row, QStringLiteral("editButton"));
                return edit != nullptr;
            },
            "the edit button of " + host + " shows", 30000));
        // Each round presses at another moment of the late answers' arrival, as hands would.
        QTest::qWait((round * 97) % 1300);
        ASSERT_TRUE(edit) << "the edit button stays while the answers land";
        // A person's press and release are apart, with events handled between them.
        const QPoint centre = edit->mapToScene(QPointF(edit->width() / 2, edit->height() / 2)).toPoint();
        QTest::mouseMove(journey.window(), centre);
        QTest::mousePress(journey.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait((round * 53) % 200); // the hand's own time between press and release
        QTest::mouseRelease(journey.window(), Qt::LeftButton, Qt::NoModifier, centre);

        QQuickItem* ipField = journey.item(QStringLiteral("ipAddressField"));
        ASSERT_NE(ipField, nullptr) << "the network page opens";
        EXPECT_EQ(ipField->property("text").toString(), address);
        EXPECT_FALSE(journey.exitRequested()) << "the client asked to end";
        ASSERT_TRUE(journey.window() && journey.window()->isVisible());

        // Back to the list, where the late answers land, and the assistant closes.
        ASSERT_TRUE(journey.click(QStringLiteral("prevButton")));
        ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch3")));
        ASSERT_TRUE(journey.click(QStringLiteral("popupCloseButton")));
        ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("wizardAdd")); },
                                    "the assistant closes"));
        EXPECT_FALSE(journey.exitRequested()) << "the client asked to end";
    }
}

// The README's "First steps on the demo site", step by step: the demo password typed into the search
// panel, the assistant's LAN search with "Select all", "Next" and "Done" (every device's login
// answers: the ordinary ones the typed one, the fresh one the factory account), a click on the
// recorder, and its four cameras play.
TEST_F(Journeys, TheReadmesFirstStepsReachLiveVideoOfTheDemoRecorder)
{
    const json site = demoFirstStepsSite();
    ASSERT_EQ(site["devices"].size(), 3u);
    const std::string password = site["devices"][0]["credentials"]["password"];
    Journey journey(site, "first-steps");
    ASSERT_TRUE(journey.start());
    QAbstractItemModel* tree = journey.model("deviceTreeViewModel");
    QAbstractItemModel* found = journey.model("deviceTreeWizardSearchModel");
    ASSERT_TRUE(tree && found);

    // 1. The assistant closes; Menu, Search; the demo password in the panel.
    if (journey.find(QStringLiteral("pageAdd"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("closeWizardButton")));
    }
    if (!journey.find(QStringLiteral("searchDeviceButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    QQuickItem* passwordField = journey.item(QStringLiteral("editDefaultPassword"));
    ASSERT_NE(passwordField, nullptr);
    ASSERT_TRUE(journey.typeInto(QStringLiteral("editDefaultPassword"), QString::fromStdString(password)));
    ASSERT_TRUE(journey.waitFor(
        [&] { return passwordField->property("text").toString() == QString::fromStdString(password); },
        "the demo password is typed into the search panel"));

    // 2. Add, Add device, Search in LAN; Select all, Next; every login answers; Done.
    ASSERT_TRUE(openAddAssistant(journey));
    ASSERT_TRUE(journey.click(QStringLiteral("addDeviceChoice")));
    ASSERT_TRUE(journey.click(QStringLiteral("searchInLanChoice")));
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch2"), 30000));
    ASSERT_TRUE(
        journey.waitFor([&] { return deviceAddresses(found).size() == 3; }, "the three devices are found"));
    // The page slides in: a click before it stands still is lost; Next follows the checks.
    QQuickItem* selectAll = journey.item(QStringLiteral("selectAllCheck"));
    ASSERT_NE(selectAll, nullptr);
    ASSERT_TRUE(journey.waitSettled(selectAll, "the select-all box stands still"));
    journey.click(selectAll);
    QQuickItem* next = journey.item(QStringLiteral("nextButton"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(next); }, "Next is enabled by the checks"));
    journey.click(next);
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch3"), 30000));
    ASSERT_TRUE(journey.waitFor(
        [&] {
            const QList<QModelIndex> rows = allRows(found);
            return rows.size() == 3 && std::all_of(rows.begin(), rows.end(), [&](const QModelIndex& index) {
                       return deviceAt(found, index).loginValid;
                   });
        },
        "every device's login answers (green marks)", 30000));
    ASSERT_TRUE(journey.waitFor([&] { return shownEnabled(journey.find(QStringLiteral("doneButton"))); },
                                "Done can be pressed"));
    ASSERT_TRUE(journey.click(QStringLiteral("doneButton")));
    ASSERT_TRUE(
        journey.waitFor([&] { return deviceAddresses(tree).size() == 3; }, "the tree holds the devices"));
    journey.savePicture("first-steps-tree");

    // 3. A click on the recorder: the video page plays its four cameras.
    ASSERT_TRUE(
        journey.click(QStringLiteral("treeRow_") + QString::fromStdString(journey.site().host("recorder1"))));
    FFmpegCameraManager* cameras = FFmpegCameraManagerWindowsList::instance().getMainManager();
    ASSERT_TRUE(journey.waitFor(
        [&] {
            if (cameras->getChannelsCount() != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (!cameras->camera(i) || cameras->camera(i)->decoder().video().decodedPictures() < 5)
                    return false;
            return true;
        },
        "the recorder's four cameras play", 30000));
    journey.savePicture("first-steps-live");
    journey.stop();
}

// The LAN search's list as assistive technology sees and drives it: a check box named after each row,
// "Next" disabled until a row is checked, "Select all" and a row's check box toggled through their
// accessible actions (what a screen reader runs) doing what a click does.
TEST_F(Journeys, TheSearchListAnswersAssistiveTechnology)
{
    Journey journey(threeDeviceSite(), "search-accessible");
    ASSERT_TRUE(journey.start());
    QAbstractItemModel* found = journey.model("deviceTreeWizardSearchModel");
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(openAddAssistant(journey));
    ASSERT_TRUE(journey.click(QStringLiteral("addDeviceChoice")));
    ASSERT_TRUE(journey.click(QStringLiteral("searchInLanChoice")));
    ASSERT_TRUE(journey.item(QStringLiteral("pageDeviceSearch2"), 30000));
    ASSERT_TRUE(
        journey.waitFor([&] { return deviceAddresses(found).size() == 3; }, "the three devices are found"));

    // The row check boxes, found as assistive technology finds them: by role and name.
    auto rowCheckBox = [&](const QString& host) -> QAccessibleInterface* {
        for (QAccessibleInterface* node :
             e2e::accessibleNodes(QAccessible::queryAccessibleInterface(journey.window())))
            if (node->role() == QAccessible::CheckBox && node->text(QAccessible::Name) == host)
                return node;
        return nullptr;
    };
    auto checkedInModel = [&](const QString& host) {
        for (const QModelIndex& index : allRows(found))
            if (deviceAt(found, index).address == host)
                return itemAt(found, index).isChecked();
        return false;
    };
    const QString hosts[] = {QString::fromStdString(journey.site().host("nvr")),
                             QString::fromStdString(journey.site().host("cam1")),
                             QString::fromStdString(journey.site().host("cam2"))};
    for (const QString& host : hosts) {
        QAccessibleInterface* box = nullptr;
        ASSERT_TRUE(journey.waitFor([&] { return (box = rowCheckBox(host)) != nullptr; },
                                    "a check box named " + host.toStdString()));
        EXPECT_FALSE(box->state().checked) << host.toStdString();
    }
    QQuickItem* next = journey.item(QStringLiteral("nextButton"));
    ASSERT_NE(next, nullptr);
    ASSERT_FALSE(next->isEnabled());
    EXPECT_TRUE(e2e::accessibleState(next).disabled) << "drawn disabled, reported disabled";

    ASSERT_TRUE(e2e::accessibleAction(journey.item(QStringLiteral("selectAllCheck")),
                                      QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(
        journey.waitFor([&] { return std::all_of(std::begin(hosts), std::end(hosts), checkedInModel); },
                        "every row is checked"));
    for (const QString& host : hosts)
        EXPECT_TRUE(journey.waitFor(
            [&] {
                QAccessibleInterface* box = rowCheckBox(host);
                return box && box->state().checked;
            },
            "the check box of " + host.toStdString() + " is marked"));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(e2e::accessibleState(next).disabled);

    // One row's check box toggled off: that row alone, and "Select all" follows.
    QAccessibleInterface* camera = rowCheckBox(hosts[1]);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->actionInterface());
    camera->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(journey.waitFor([&] { return !checkedInModel(hosts[1]); }, "the camera's row is unchecked"));
    EXPECT_TRUE(checkedInModel(hosts[0]));
    EXPECT_TRUE(checkedInModel(hosts[2]));
    QQuickItem* selectAll = journey.item(QStringLiteral("selectAllCheck"));
    ASSERT_NE(selectAll, nullptr);
    EXPECT_FALSE(selectAll->property("checked").toBool());
    journey.savePicture("search-list-accessible");
}

TEST_F(Journeys, AddADeviceByAddressAndOpenItsProperties)
{
    Journey journey(threeDeviceSite(), "manual");
    const QString address = QString::fromStdString(journey.site().host("nvr")) + QStringLiteral(":8000");
    ASSERT_TRUE(journey.start());
    QAbstractItemModel* tree = journey.model("deviceTreeViewModel");
    ASSERT_NE(tree, nullptr);

    ASSERT_TRUE(openAddAssistant(journey));
    ASSERT_TRUE(journey.click(QStringLiteral("addDeviceChoice")));
    ASSERT_TRUE(journey.click(QStringLiteral("addManuallyChoice")));
    ASSERT_TRUE(journey.typeInto(QStringLiteral("addressField"), address));
    ASSERT_TRUE(journey.click(QStringLiteral("manualAddButton")));
    ASSERT_TRUE(journey.waitFor([&] { return deviceAddresses(tree).size() == 1; }, "the device is added"));
    const DeviceTree::Device added = deviceAt(tree, tree->index(0, 0));
    EXPECT_EQ(added.address, QString::fromStdString(journey.site().host("nvr")));
    EXPECT_EQ(added.mediaPort, 8000);
    EXPECT_EQ(added.connectionType, DeviceTree::ConnectionType::IP);

    // Hovering the row shows its edit button; it opens the device's properties.
    QQuickItem* row =
        journey.item(QStringLiteral("treeRow_") + QString::fromStdString(journey.site().host("nvr")));
    ASSERT_NE(row, nullptr);
    QTest::mouseMove(journey.window(), row->mapToScene(QPointF(10, row->height() / 2)).toPoint());
    QQuickItem* edit = journey.item(QStringLiteral("editButton"));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(journey.waitFor([&] { return edit->opacity() >= 1.0; }, "the edit button has faded in"));
    journey.click(edit);
    QQuickItem* connection = journey.item(QStringLiteral("connectionField"));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->property("text").toString(), address);
    QStringList nameless;
    QStringList named;
    collectNameless(QAccessible::queryAccessibleInterface(journey.window()), nameless, named);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("Device name:"))) << named.join(", ").toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("(password field)"))) << named.join(", ").toStdString();

    // What is typed into the password field reaches no one through the accessibility interface:
    // not as a name, a value or a description, nor through a text interface.
    const QString secret = QStringLiteral("Sesame-4711");
    ASSERT_TRUE(journey.typeInto(QStringLiteral("passwordField"), secret));
    QQuickItem* passwordField = journey.item(QStringLiteral("passwordField"));
    ASSERT_NE(passwordField, nullptr);
    ASSERT_EQ(passwordField->property("text").toString(), secret);
    int passwordFields = 0;
    for (QAccessibleInterface* node :
         e2e::accessibleNodes(QAccessible::queryAccessibleInterface(journey.window()))) {
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            EXPECT_FALSE(node->text(kind).contains(secret))
                << "text kind " << kind << " of role " << node->role();
        if (QAccessibleTextInterface* text = node->textInterface()) {
            EXPECT_FALSE(text->text(0, text->characterCount()).contains(secret)) << "role " << node->role();
        }
        passwordFields += node->state().passwordEdit ? 1 : 0;
    }
    EXPECT_EQ(passwordFields, 1);
    journey.savePicture("device-properties");
}

// The search panel of the main window: search, add one found device with its row's button, and
// drag another from the found list into a folder of the tree.
TEST_F(Journeys, SearchPanelAddsAndDragsFoundDevicesIntoTheTree)
{
    Journey journey(threeDeviceSite(), "search-panel");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    QAbstractItemModel* tree = journey.model("deviceTreeViewModel");
    QAbstractItemModel* found = journey.model("deviceTreeSearchModel");
    QMetaObject::invokeMethod(journey.model("deviceTreeModel"), "insertFolder", Q_ARG(QString, "/Yard"));

    // The menu may start collapsed; its title opens it.
    if (!journey.find(QStringLiteral("searchDeviceButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("searchDeviceButton")));
    QQuickItem* login = journey.item(QStringLiteral("editDefaultLogin"));
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(journey.typeInto(QStringLiteral("editDefaultPassword"), QStringLiteral("secret")));
    ASSERT_TRUE(journey.click(QStringLiteral("searchButton")));
    ASSERT_TRUE(journey.waitFor([&] { return deviceAddresses(found).size() == 3; },
                                "the panel lists three devices", 30000));
    QQuickItem* status = journey.item(QStringLiteral("labelSearchStatus"));
    ASSERT_TRUE(journey.waitFor(
        [&] { return status->property("text").toString() == QStringLiteral("Devices found: 3"); },
        "the status line counts the devices", 30000));
    // The controls stay disabled until the whole search has ended.
    QQuickItem* searchButton = journey.item(QStringLiteral("searchButton"));
    ASSERT_TRUE(journey.waitFor([&] { return searchButton->isEnabled(); }, "the search ends", 30000));
    // Found devices get the panel's login.
    EXPECT_EQ(deviceAt(found, found->index(0, 0)).password, QStringLiteral("secret"));

    // The add button of a found row moves it to the top of the tree.
    const QString recorder = QString::fromStdString(journey.site().host("nvr"));
    QQuickItem* searchTree = journey.item(QStringLiteral("searchTree"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(journey.waitFor(
        [&] { return (row = Journey::findIn(searchTree, QStringLiteral("treeRow_") + recorder)); },
        "the recorder's row"));
    // The keyboard makes the first row (the recorder, the lowest address) current: the empty
    // area below the rows gives the list the focus, Down and Up end on the first row. Each key and
    // click is given once, when what it acts on is there: one that is swallowed fails the journey.
    const QPointF below = searchTree->mapToScene(QPointF(searchTree->width() / 2, searchTree->height() - 10));
    QTest::mouseClick(journey.window(), Qt::LeftButton, Qt::NoModifier, below.toPoint());
    ASSERT_TRUE(journey.waitFor(
        [&] {
            for (QQuickItem* item = journey.window()->activeFocusItem(); item; item = item->parentItem())
                if (item == searchTree)
                    return true;
            return false;
        },
        "the found devices' list has the focus"));
    journey.key(Qt::Key_Down);
    journey.key(Qt::Key_Up);
    QQuickItem* add = nullptr;
    ASSERT_TRUE(journey.waitFor(
        [&] {
            add = nullptr;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->objectName() == QLatin1String("addDeviceButton") && item->isVisible())
                    add = item;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(searchTree);
            return add != nullptr;
        },
        "the row's add button shows"));
    // The button's row lays out after the button shows: the click waits until the button stays where
    // it is (the move itself happens within the click).
    ASSERT_TRUE(journey.waitSettled(add, "the add button stands still"));
    journey.click(add);
    ASSERT_TRUE(
        journey.waitFor([&] { return deviceAddresses(tree) == QStringList{recorder}; }, "the tree holds it"));
    EXPECT_EQ(deviceAddresses(found).size(), 2);

    // A found camera dragged onto the folder goes into it.
    const QString camera = QString::fromStdString(journey.site().host("cam1"));
    // Both lists lay their rows out again after the recorder moved from one to the other: the drag
    // starts once neither row has moved for a few polls (each poll finds the rows anew, as a list may
    // make its rows again), so it goes from and to where they show.
    QQuickItem* cameraRow = nullptr;
    QQuickItem* folderRow = nullptr;
    QPointF lastFrom(-1, -1), lastTo(-1, -1);
    int still = 0;
    ASSERT_TRUE(journey.waitFor(
        [&] {
            cameraRow = Journey::findIn(searchTree, QStringLiteral("treeRow_") + camera);
            folderRow = journey.item(QStringLiteral("treeRow_Yard"));
            if (!cameraRow || !folderRow)
                return false;
            const QPointF fromNow = cameraRow->mapToScene(QPointF(30, cameraRow->height() / 2));
            const QPointF toNow = folderRow->mapToScene(QPointF(40, folderRow->height() / 2));
            still = fromNow == lastFrom && toNow == lastTo ? still + 1 : 0;
            lastFrom = fromNow;
            lastTo = toNow;
            return still >= 5;
        },
        "the rows stay where they are"));
    const QPoint from = cameraRow->mapToScene(QPointF(30, cameraRow->height() / 2)).toPoint();
    const QPoint to = folderRow->mapToScene(QPointF(40, folderRow->height() / 2)).toPoint();
    QTest::mousePress(journey.window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(journey.window(), from + (to - from) * step / 10);
    QTest::mouseRelease(journey.window(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            QModelIndex inFolder;
            QMetaObject::invokeMethod(tree, "indexByPath", Q_RETURN_ARG(QModelIndex, inFolder),
                                      Q_ARG(QString, QStringLiteral("/Yard")));
            return inFolder.isValid() && tree->rowCount(inFolder) == 1;
        },
        "the camera is in the folder"));
    EXPECT_EQ(deviceAddresses(found).size(), 1);
    journey.savePicture("after-drag");
}

} // namespace
