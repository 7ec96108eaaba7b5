// The person database of the demo site's face-recognising camera, as an operator keeps it: from the
// camera's settings menu to the VIP list's last page, sorted by name, a person added with a photo,
// another edited (after an edit with a changed card number was refused, keeping its form), two
// deleted after the confirmation; the camera's state shows each change.
#include "DeviceTree/Items.h"
#include "Journey.h"
#include "MainController.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using nlohmann::json;

json faceCameraSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (const json& device : demo["devices"])
        if (device["id"] == "facecam1")
            devices.push_back(device);
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

// The camera's VIP list as its state shows it.
json vipList(Journey& journey)
{
    return journey.site().device("facecam1").section("persons")["lists"]["3"];
}

json findPerson(const json& list, const std::string& id)
{
    for (const json& person : list)
        if (person["PersonId"] == id)
            return person;
    return nullptr;
}

QString cellText(QAbstractItemModel* model, int row, int column)
{
    return model->data(model->index(row, column)).toString();
}

TEST(PersonDatabaseJourney, VipListPagesSortAddEditAndDeleteReachTheCamera)
{
    const json site = faceCameraSite();
    ASSERT_EQ(site["devices"].size(), 1u);
    Journey journey(site, "person-database");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());

    // 1. The camera in the tree, connected to the main window; its menu offers the person database.
    DeviceTree::Device camera;
    camera.setName(QStringLiteral("facecam1"));
    camera.udid = DeviceTree::UDID::Enum(4);
    camera.deviceType = DeviceTree::DeviceType::IPC;
    camera.connectionType = DeviceTree::ConnectionType::IP;
    camera.address = QString::fromStdString(journey.site().host("facecam1"));
    camera.mediaPort = journey.site().port("facecam1");
    camera.login = QString::fromStdString(site["devices"][0]["credentials"]["user"]);
    camera.password = QString::fromStdString(site["devices"][0]["credentials"]["password"]);
    camera.channelCount = 1;
    ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(camera).isValid());
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_facecam1")));
    const QString usersSection = QStringLiteral("settingsSection_") + qtTrId("devices.settings.users");
    // The settings column opens from its gear.
    if (!journey.find(usersSection)) {
        ASSERT_TRUE(journey.click(QStringLiteral("secondaryColumnButton")));
    }
    ASSERT_TRUE(journey.item(usersSection, 30000)) << "the camera's menu has a users section";
    if (!journey.find(QStringLiteral("settingsItem_8"))) {
        ASSERT_TRUE(journey.click(usersSection));
    }
    ASSERT_TRUE(journey.click(QStringLiteral("settingsItem_8")));
    ASSERT_TRUE(journey.item(QStringLiteral("pageDatabaseUser")));
    QAbstractItemModel* table = journey.model("userDatabase");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(journey.waitFor(
        [&] { return journey.find(QStringLiteral("personDataArea")) && table->rowCount() == 3; },
        "the white list's three persons are shown", 20000));

    // 2. The VIP list (45 persons): three page buttons; page 3 holds the last five.
    QQuickItem* selector = journey.item(QStringLiteral("personListSelector"));
    ASSERT_NE(selector, nullptr);
    selector->forceActiveFocus();
    journey.key(Qt::Key_Down);
    ASSERT_TRUE(journey.waitFor([&] { return table->rowCount() == 20; }, "page 1 of the VIP list", 20000));
    // The page buttons are laid out on the frame after they are made.
    ASSERT_TRUE(journey.waitFor(
        [&] {
            QQuickItem* third = journey.find(QStringLiteral("personPage_3"));
            return third && third->x() > 0;
        },
        "three page buttons in a row"));
    ASSERT_TRUE(journey.click(QStringLiteral("personPage_3")));
    EXPECT_FALSE(journey.find(QStringLiteral("personPage_4")));
    ASSERT_TRUE(journey.waitFor([&] { return table->rowCount() == 5; }, "page 3 of the VIP list", 20000));

    // 3. Sorted by name, descending (the second click on the name's heading).
    ASSERT_TRUE(journey.click(QStringLiteral("personHeading_4")));
    ASSERT_TRUE(journey.click(QStringLiteral("personHeading_4")));
    ASSERT_TRUE(journey.waitFor(
        [&] {
            for (int row = 1; row < table->rowCount(); ++row)
                if (cellText(table, row - 1, 4) < cellText(table, row, 4))
                    return false;
            return cellText(table, 0, 4) > cellText(table, table->rowCount() - 1, 4);
        },
        "names run downwards"));

    // A row's check box is named after the person the row shows now.
    ASSERT_TRUE(journey.waitFor(
        [&] {
            QQuickItem* box = journey.find(QStringLiteral("personSelect_0"));
            QAccessibleInterface* node = box ? QAccessible::queryAccessibleInterface(box) : nullptr;
            return node && node->text(QAccessible::Name) ==
                               qtTrId("devices.settings.std.select_row").arg(cellText(table, 0, 4));
        },
        "the first check box names the first person after the sort"));

    // 4. A new VIP with a photo of 1200 x 800: the camera stores it as 960 x 640.
    QTemporaryDir dir;
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(QColor(200, 140, 60));
    const QString photo = dir.filePath(QStringLiteral("new face.jpg"));
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    ASSERT_TRUE(journey.click(QStringLiteral("personAdd")));
    QQuickItem* addForm = journey.item(QStringLiteral("personAddForm"));
    ASSERT_NE(addForm, nullptr);
    ASSERT_TRUE(journey.typeInto(QStringLiteral("addPersonAccn"), QStringLiteral("9001")));
    ASSERT_TRUE(journey.typeInto(QStringLiteral("addPersonName"), QStringLiteral("Journey Person")));
    // The file dialog's answer (a native dialog cannot be driven from here).
    QMetaObject::invokeMethod(addForm, "choosePhoto", Q_ARG(QVariant, QUrl::fromLocalFile(photo)));
    EXPECT_EQ(addForm->property("photoIsFile").toBool(), true);
    QQuickItem* list = journey.item(QStringLiteral("addPersonList"));
    ASSERT_NE(list, nullptr);
    list->setProperty("currentIndex", 1);
    ASSERT_TRUE(journey.waitFor(
        [&] {
            QQuickItem* shown = journey.find(QStringLiteral("addPersonPhoto"));
            return shown && shown->property("status").toInt() == 1 &&
                   shown->property("paintedWidth").toReal() > 0;
        },
        "the chosen photo is shown in the form"));
    journey.savePicture("person-database-add-form");
    // Every control of the page, the form included, has a name for assistive technology.
    QStringList nameless;
    for (QAccessibleInterface* node :
         e2e::accessibleNodes(QAccessible::queryAccessibleInterface(journey.window()))) {
        const QAccessible::Role role = node->role();
        const bool control = role == QAccessible::Button || role == QAccessible::CheckBox ||
                             role == QAccessible::EditableText || role == QAccessible::ComboBox;
        if (control && node->text(QAccessible::Name).trimmed().isEmpty() && node->object())
            nameless << node->object()->objectName() + QStringLiteral(" ") +
                            node->object()->metaObject()->className();
    }
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(", ").toStdString();
    ASSERT_TRUE(journey.click(QStringLiteral("addPersonSave")));
    // The camera is asked off the GUI thread: its list changes a moment later.
    ASSERT_TRUE(journey.waitFor([&] { return findPerson(vipList(journey), "9001").is_object(); },
                                "the camera holds the new person"));
    const json added = findPerson(vipList(journey), "9001");
    ASSERT_TRUE(added.is_object()) << "the camera holds the new person";
    EXPECT_EQ(added["PersonName"], "Journey Person");
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(added["PersonPhoto"]))));
    EXPECT_EQ(stored.size(), QSize(960, 640));
    ASSERT_TRUE(journey.waitFor(
        [&] { return journey.find(QStringLiteral("personDataArea")) && table->rowCount() == 20; },
        "the VIP list is shown again from page 1", 20000));

    // 5. Another person edited: a double click opens the edit form on that row alone.
    const std::string editedId = cellText(table, 2, 1).toStdString();
    const std::string photoBefore = findPerson(vipList(journey), editedId)["PersonPhoto"];
    // Another row selected first: the double click on row 3 leaves that row alone selected.
    ASSERT_TRUE(journey.click(QStringLiteral("personSelect_0")));
    QQuickItem* idCell = journey.item(QStringLiteral("personCell_2_1"));
    ASSERT_NE(idCell, nullptr);
    QTest::mouseDClick(journey.window(), Qt::LeftButton, Qt::NoModifier,
                       idCell->mapToScene(QPointF(idCell->width() / 2, idCell->height() / 2)).toPoint());
    ASSERT_TRUE(journey.waitFor(
        [&] {
            int selected = 0;
            for (int row = 0; row < table->rowCount(); ++row)
                selected += table->data(table->index(row, 0)).toBool() ? 1 : 0;
            return selected == 1 && table->data(table->index(2, 0)).toBool();
        },
        "the double-clicked row alone is selected"));
    ASSERT_TRUE(journey.item(QStringLiteral("personEditForm")));
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return journey.find(QStringLiteral("editPersonAccn"))
                       ->property("text")
                       .toString()
                       .toStdString() == editedId;
        },
        "the edit form holds the row's person"));
    // A changed card number is refused: nothing is sent, and the edit panel keeps its form for the
    // operator to correct.
    ASSERT_TRUE(journey.typeInto(QStringLiteral("editPersonAccn"), QStringLiteral("77777")));
    ASSERT_TRUE(journey.typeInto(QStringLiteral("editPersonName"), QStringLiteral("Renamed VIP")));
    bool refused = false;
    const auto refusal =
        QObject::connect(MainController::instance(), &MainController::showMessage, [&](const QString& text) {
            refused = refused || text == qtTrId("devices.settings.std.card_number_changed");
        });
    ASSERT_TRUE(journey.click(QStringLiteral("editPersonSave")));
    ASSERT_TRUE(journey.waitFor([&] { return refused; }, "the changed card number is refused"));
    QObject::disconnect(refusal);
    ASSERT_TRUE(
        journey.waitSettled(journey.item(QStringLiteral("choice_1")), "the message's button stands still"));
    ASSERT_TRUE(journey.click(QStringLiteral("choice_1")));
    EXPECT_NE(journey.find(QStringLiteral("personEditForm")), nullptr) << "the edit panel stays open";
    QQuickItem* accn = journey.find(QStringLiteral("editPersonAccn"));
    QQuickItem* name = journey.find(QStringLiteral("editPersonName"));
    ASSERT_TRUE(accn && name);
    EXPECT_EQ(accn->property("text").toString(), QStringLiteral("77777"));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Renamed VIP"));
    EXPECT_TRUE(findPerson(vipList(journey), "77777").is_null());
    EXPECT_NE(findPerson(vipList(journey), editedId)["PersonName"], "Renamed VIP");
    // The card number put back, the same form is sent.
    ASSERT_TRUE(journey.typeInto(QStringLiteral("editPersonAccn"), QString::fromStdString(editedId)));
    journey.savePicture("person-database-edit-form");
    ASSERT_TRUE(journey.click(QStringLiteral("editPersonSave")));
    ASSERT_TRUE(
        journey.waitFor([&] { return findPerson(vipList(journey), editedId)["PersonName"] == "Renamed VIP"; },
                        "the camera holds the edited person"));
    const json edited = findPerson(vipList(journey), editedId);
    EXPECT_EQ(edited["PersonName"], "Renamed VIP");
    EXPECT_EQ(edited["PersonPhoto"], photoBefore) << "an edit without a new photo keeps the stored one";
    ASSERT_TRUE(journey.waitFor(
        [&] { return journey.find(QStringLiteral("personDataArea")) && table->rowCount() == 20; },
        "the VIP list is shown again", 20000));

    // 6. Two persons deleted after the confirmation; "No" first changes nothing.
    const std::string first = cellText(table, 0, 1).toStdString();
    const std::string second = cellText(table, 1, 1).toStdString();
    ASSERT_TRUE(journey.click(QStringLiteral("personSelect_0")));
    ASSERT_TRUE(journey.click(QStringLiteral("personSelect_1")));
    const size_t before = vipList(journey).size();
    ASSERT_TRUE(journey.click(QStringLiteral("personDelete")));
    ASSERT_TRUE(journey.click(QStringLiteral("choice_4"))); // No
    EXPECT_EQ(vipList(journey).size(), before);
    ASSERT_TRUE(journey.click(QStringLiteral("personDelete")));
    ASSERT_TRUE(journey.click(QStringLiteral("choice_3"))); // Yes
    ASSERT_TRUE(journey.waitFor([&] { return vipList(journey).size() == before - 2; },
                                "the camera no longer holds the two persons"));
    EXPECT_TRUE(findPerson(vipList(journey), first).is_null());
    EXPECT_TRUE(findPerson(vipList(journey), second).is_null());
    ASSERT_TRUE(journey.waitFor(
        [&] { return journey.find(QStringLiteral("personDataArea")) && table->rowCount() == 20; },
        "the VIP list is shown again after the delete", 20000));
    journey.stop();
}

} // namespace
