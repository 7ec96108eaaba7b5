// Journeys through the recording and motion pages of the demo recorder's settings menu: a period set
// on the recording page and a region dragged over the live picture reach the simulator's state.
#include "Dialog.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "Journey.h"
#include "MainController.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QAccessible>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using nlohmann::json;

// One device of the demo site, alone, with the discovery on an ephemeral port.
json demoDevice(const std::string& id)
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    for (const json& device : demo["devices"])
        if (device["id"] == id)
            return {{"devices", json::array({device})}, {"discovery", {{"port", 0}}}};
    return {};
}

// The controls assistive technology finds without a name (visible ones of the window).
QStringList namelessControls(QAccessibleInterface* node, int& controlsSeen, int depth = 0)
{
    QStringList nameless;
    if (!node || !node->isValid() || depth > 80 || node->state().invisible)
        return nameless;
    static const QAccessible::Role controls[] = {QAccessible::Button,  QAccessible::CheckBox,
                                                 QAccessible::SpinBox, QAccessible::ComboBox,
                                                 QAccessible::Slider,  QAccessible::EditableText};
    const bool control =
        std::find(std::begin(controls), std::end(controls), node->role()) != std::end(controls);
    controlsSeen += control ? 1 : 0;
    if (control && !node->state().passwordEdit && node->text(QAccessible::Name).trimmed().isEmpty())
        nameless << QStringLiteral("role %1 at %2,%3")
                        .arg(int(node->role()))
                        .arg(node->rect().x())
                        .arg(node->rect().y());
    for (int i = 0; i < node->childCount(); ++i)
        nameless << namelessControls(node->child(i), controlsSeen, depth + 1);
    return nameless;
}

class SettingsJourney : public testing::Test
{
protected:
    void open(const json& site, const std::string& id, int protocol, DeviceTree::DeviceType::Enum type)
    {
        m_id = id;
        m_journey = std::make_unique<Journey>(site, "settings-" + id);
        ASSERT_TRUE(m_journey->start());
        ASSERT_TRUE(m_journey->closeAssistant());
        // No window manager under the virtual display: the window takes the size it is given.
        m_journey->window()->resize(1600, 1000);
        DeviceTree::Device device;
        device.setName(QString::fromStdString(id));
        device.udid = DeviceTree::UDID::Enum(protocol);
        device.deviceType = type;
        device.connectionType = DeviceTree::ConnectionType::IP;
        device.address = QString::fromStdString(m_journey->site().host(id));
        device.mediaPort = m_journey->site().port(id);
        device.login = "admin";
        device.password = "demo1234";
        ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(device).isValid());
        ASSERT_TRUE(m_journey->click(QStringLiteral("treeRow_") + QString::fromStdString(id)));
        // The device's settings column opens from its button beside the tree.
        ASSERT_TRUE(m_journey->click(QStringLiteral("secondaryColumnButton")));
        ASSERT_TRUE(m_journey->item(QStringLiteral("settingsTree"), 15000));
    }
    void TearDown() override
    {
        if (m_journey)
            m_journey->stop();
        m_journey.reset();
    }
    // A settings page from the menu: its section opened, then its item.
    bool openPage(const char* section, PageId::Enum page)
    {
        const QString item = QStringLiteral("settingsItem_") + QString::number(page);
        if (!journey().waitFor([&] { return journey().find(item) || journey().find(sectionName(section)); },
                               "the settings menu shows the section", 20000))
            return false;
        if (!journey().find(item) && !journey().click(sectionName(section)))
            return false;
        return journey().click(item);
    }
    static QString sectionName(const char* section)
    {
        return QStringLiteral("settingsSection_") + qtTrId(section);
    }
    // A combo box of the page moved by the keys, as a keyboard user does: each step is an activation.
    void choose(const QString& box, int from, int to)
    {
        QQuickItem* item = journey().item(box);
        ASSERT_NE(item, nullptr) << box.toStdString();
        item->forceActiveFocus();
        for (int i = from; i != to; i += (to > from ? 1 : -1))
            journey().key(to > from ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(item->property("currentIndex").toInt(), to) << box.toStdString();
    }
    // Types into the text of a spin box, as a person replaces the number.
    void typeHour(const QString& box, const QString& text)
    {
        QQuickItem* spin = journey().item(box);
        ASSERT_NE(spin, nullptr) << box.toStdString();
        QQuickItem* input = Journey::findIn(spin, QStringLiteral("spinBoxText"));
        ASSERT_NE(input, nullptr);
        journey().click(input);
        journey().key(Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            journey().key(Qt::Key_0 + c.digitValue());
        ASSERT_EQ(spin->property("value").toInt(), text.toInt()) << box.toStdString();
    }
    // What the page shows is named for a screen reader, and its picture is kept.
    void look(const std::string& picture)
    {
        journey().savePicture(picture);
        int seen = 0;
        const QStringList nameless =
            namelessControls(QAccessible::queryAccessibleInterface(journey().window()), seen);
        EXPECT_TRUE(nameless.isEmpty()) << picture << ": " << nameless.join(", ").toStdString();
        EXPECT_GT(seen, 10) << picture << ": the walk reaches the page's controls";
    }
    zsim::Device& device() { return m_journey->site().device(m_id); }
    Journey& journey() { return *m_journey; }

    std::string m_id;
    std::unique_ptr<Journey> m_journey;
};

int seconds(int hour, int minute)
{
    return hour * 3600 + minute * 60;
}

// Camera 2's Monday becomes 08:00-12:30 on motion; its second period, at minutes the table does
// not offer, and the other days stay as they were.
TEST_F(SettingsJourney, RecordingPageSetsAMondayPeriodOfOneCamera)
{
    json site = demoDevice("recorder1");
    ASSERT_FALSE(site.is_null());
    // Camera 2's alarm period at a quarter past: kept exactly, not turned into half hours.
    for (json& entry : site["devices"][0]["archive"]["plan"])
        if (entry["kind"] == "alarm") {
            entry["begin"] = "18:15";
            entry["end"] = "22:45";
        }
    open(site, "recorder1", 1, DeviceTree::DeviceType::DVR);
    const json before = device().section("schedules")[1]["days"];
    ASSERT_EQ(before[1].size(), 2u) << before[1].dump();

    ASSERT_TRUE(openPage("devices.settings.storage", PageId::RecordSettings));
    ASSERT_TRUE(journey().item(QStringLiteral("pageRecordSettings")));
    ASSERT_TRUE(journey().item(QStringLiteral("recordPeriod_3")));
    choose(QStringLiteral("recordCameraBox"), 0, 1);
    choose(QStringLiteral("recordDayBox"), 7, 0);
    QQuickItem* secondBegin = journey().item(QStringLiteral("beginMinute_1"));
    ASSERT_NE(secondBegin, nullptr);
    EXPECT_EQ(secondBegin->property("displayText").toString(), QStringLiteral("15"));

    typeHour(QStringLiteral("endHour_0"), QStringLiteral("12"));
    typeHour(QStringLiteral("beginHour_0"), QStringLiteral("8"));
    choose(QStringLiteral("endMinute_0"), 0, 1);
    ASSERT_TRUE(journey().click(QStringLiteral("regularCheck_0")));
    ASSERT_TRUE(journey().click(QStringLiteral("motionCheck_0")));
    look("settings-recording-page");
    ASSERT_TRUE(journey().click(QStringLiteral("saveRecordSettings")));

    const json expected = json::array({{{"begin", seconds(8, 0)}, {"end", seconds(12, 30)}, {"kinds", 2}},
                                       {{"begin", seconds(18, 15)}, {"end", seconds(22, 45)}, {"kinds", 4}}});
    ASSERT_TRUE(journey().waitFor([&] { return device().section("schedules")[1]["days"][1] == expected; },
                                  "the simulator holds camera 2's new Monday"))
        << device().section("schedules")[1]["days"][1].dump();
    const json after = device().section("schedules")[1]["days"];
    for (int day : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(after[day], before[day]) << day;
    EXPECT_EQ(device().section("schedules")[0]["days"][1][0]["kinds"], 1) << "camera 1 is as it was";
}

// Over camera 2's live picture, none selected, then a drag from the grid's top-left edge to the
// cell of row 3, column 4: after Back and Save its region holds exactly those twelve cells, and the
// sensitivity edited on camera 1 before is saved with it.
TEST_F(SettingsJourney, RegionDraggedOverTheLivePictureIsSaved)
{
    open(demoDevice("recorder1"), "recorder1", 1, DeviceTree::DeviceType::DVR);
    ASSERT_TRUE(openPage("devices.settings.alarms", PageId::AlarmMotion));
    ASSERT_TRUE(journey().item(QStringLiteral("alarmMotionMain")));
    QQuickItem* cameraBox = journey().item(QStringLiteral("motionCameraBox"));
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return cameraBox->property("count").toInt() == 4 &&
                   cameraBox->property("currentIndex").toInt() == 0;
        },
        "the motion settings are read"));
    look("settings-motion-page");
    // Camera 1 one step more sensitive, kept when camera 2 is chosen and saved with it.
    choose(QStringLiteral("motionSensitivityBox"), 2, 3);
    choose(QStringLiteral("motionCameraBox"), 0, 1);
    ASSERT_TRUE(journey().click(QStringLiteral("openRegionEditor")));
    QQuickItem* grid = journey().item(QStringLiteral("regionGrid"));
    ASSERT_NE(grid, nullptr);
    FFmpegCameraManager* cameras = FFmpegCameraManagerWindowsList::instance().getMainManager();
    ASSERT_TRUE(journey().waitFor(
        [&] { return cameras->camera(1) && cameras->camera(1)->decoder().video().decodedPictures() > 3; },
        "camera 2 plays behind the grid", 20000));
    ASSERT_TRUE(journey().click(QStringLiteral("regionSelectNone")));

    const QPointF cell(grid->width() / 22, grid->height() / 18);
    // The first whole pixel of the grid: its top-left edge.
    const QPointF corner = grid->mapToScene(QPointF(0, 0));
    const QPoint from(int(std::ceil(corner.x())), int(std::ceil(corner.y())));
    const QPoint to = grid->mapToScene(QPointF(cell.x() * 3.5, cell.y() * 2.5)).toPoint();
    QTest::mousePress(journey().window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(journey().window(), from + (to - from) * step / 5);
    QTest::mouseRelease(journey().window(), Qt::LeftButton, Qt::NoModifier, to);
    // The editor's grid shows the dragged rectangle: rows 1-3, columns 1-4 set, the rest clear.
    QObject* region = journey().contextObject("alarmMotionRegionModel");
    ASSERT_NE(region, nullptr);
    const auto cellSet = [region](int row, int column) {
        bool set = false;
        QMetaObject::invokeMethod(region, "cell", Q_RETURN_ARG(bool, set), Q_ARG(int, row),
                                  Q_ARG(int, column));
        return set;
    };
    ASSERT_TRUE(journey().waitFor(
        [&] {
            for (int row = 0; row < 18; ++row)
                for (int column = 0; column < 22; ++column)
                    if (cellSet(row, column) != (row <= 2 && column <= 3))
                        return false;
            return true;
        },
        "the grid shows the dragged cells"));
    ASSERT_TRUE(journey().waitSettled(grid, "the grid is drawn"));
    look("settings-region-editor");
    ASSERT_TRUE(journey().click(QStringLiteral("regionBack")));
    ASSERT_TRUE(journey().click(QStringLiteral("saveMotionSettings")));

    json expected = json::array();
    for (int r = 0; r < 18; ++r)
        expected.push_back(r <= 2 ? std::string("1111") + std::string(18, '0') : std::string(22, '0'));
    ASSERT_TRUE(journey().waitFor([&] { return device().section("motionAreas")[1]["grid"] == expected; },
                                  "the simulator holds exactly the dragged cells"));
    EXPECT_EQ(device().section("motionAreas")[0]["grid"][0], std::string(22, '1'))
        << "camera 1's grid is as it was";
    EXPECT_EQ(device().section("motionAreas")[0]["level"], 4) << "camera 1's sensitivity: high";
    EXPECT_EQ(cameras->camera(1) ? 1 : 0, 1);
}

// Another popup's wait closing (here: one the main window closes for its own reasons) leaves the
// motion page on the camera chosen, with its unsaved edit, which the save then writes.
TEST_F(SettingsJourney, AnUnrelatedWaitClosingKeepsTheUnsavedMotionEdits)
{
    open(demoDevice("recorder1"), "recorder1", 1, DeviceTree::DeviceType::DVR);
    ASSERT_TRUE(openPage("devices.settings.alarms", PageId::AlarmMotion));
    QQuickItem* cameraBox = journey().item(QStringLiteral("motionCameraBox"));
    ASSERT_NE(cameraBox, nullptr);
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return cameraBox->property("count").toInt() == 4 &&
                   cameraBox->property("currentIndex").toInt() == 0;
        },
        "the motion settings are read"));
    // The page slides in while the settings arrive: the keys go to a box that stands still.
    ASSERT_TRUE(journey().waitSettled(cameraBox, "the motion page stands still"));
    choose(QStringLiteral("motionCameraBox"), 0, 1);
    QQuickItem* sensitivity = journey().item(QStringLiteral("motionSensitivityBox"));
    ASSERT_NE(sensitivity, nullptr);
    const int before = sensitivity->property("currentIndex").toInt();
    const int edited = before == 0 ? 1 : 0;
    choose(QStringLiteral("motionSensitivityBox"), before, edited);
    const int levelBefore = device().section("motionAreas")[1]["level"];

    emit MainController::instance()->closeWait();
    QCoreApplication::processEvents();
    EXPECT_EQ(cameraBox->property("currentIndex").toInt(), 1);
    EXPECT_EQ(sensitivity->property("currentIndex").toInt(), edited);

    ASSERT_TRUE(journey().click(QStringLiteral("saveMotionSettings")));
    auto* settings = qobject_cast<SettingsController*>(journey().contextObject("settingsController"));
    ASSERT_NE(settings, nullptr);
    settings->waitForDeviceCalls();
    ASSERT_TRUE(journey().waitFor([&] { return device().section("motionAreas")[1]["level"] != levelBefore; },
                                  "camera 2's edited sensitivity reaches the device"));
}

// The device's motion block after its grid, as the protocol-6 camera keeps it: each day's first
// period 08:00-17:30, PTZ actions offered and on, camera 1's action preset 5.
json motionTail()
{
    std::vector<std::uint8_t> tail(1692, 0);
    auto put = [&](std::size_t offset, std::int32_t value) {
        for (int b = 0; b < 4; ++b)
            tail[offset + b] = static_cast<std::uint8_t>(value >> (8 * b));
    };
    for (std::size_t day = 0; day < 7; ++day) {
        const std::size_t period = day * 6 * 28;
        put(period, 1);
        put(period + 4, 8);
        put(period + 16, 17);
        put(period + 20, 30);
    }
    put(1176, 4);
    put(1180, 4);
    put(1304, 1);
    put(1308, 5);
    return tail;
}

// A camera with a schedule and PTZ actions: opening the schedule editor and the PTZ actions and going
// back changes nothing the device keeps, after a save too.
TEST_F(SettingsJourney, ScheduleEditorOpenedAndClosedChangesNothing)
{
    json site = demoDevice("camera6");
    ASSERT_FALSE(site.is_null());
    site["devices"][0]["settings"]["motion"]["cameras"] = json::array({{{"blockTail", motionTail()}}});
    open(site, "camera6", 6, DeviceTree::DeviceType::IPC);
    const json before = device().section("motionAreas")[0];
    ASSERT_EQ(before["blockTail"], motionTail());
    ASSERT_TRUE(openPage("devices.settings.alarms", PageId::AlarmMotion));
    QQuickItem* cameraBox = journey().item(QStringLiteral("motionCameraBox"));
    ASSERT_NE(cameraBox, nullptr);
    ASSERT_TRUE(journey().waitFor([&] { return cameraBox->property("currentIndex").toInt() == 0; },
                                  "the motion settings are read"));
    look("settings-motion-page-camera");
    ASSERT_TRUE(journey().click(QStringLiteral("openScheduleEditor")));
    ASSERT_TRUE(journey().item(QStringLiteral("timeBarRow_6")));
    look("settings-motion-schedule");
    ASSERT_TRUE(journey().click(QStringLiteral("scheduleBack")));
    ASSERT_TRUE(journey().click(QStringLiteral("openPtzActions")));
    ASSERT_TRUE(journey().item(QStringLiteral("ptzType_0")));
    look("settings-motion-ptz");
    ASSERT_TRUE(journey().click(QStringLiteral("ptzBack")));
    ASSERT_TRUE(journey().click(QStringLiteral("saveMotionSettings")));
    // The write has run once the connected device's calls have.
    auto* settings = qobject_cast<SettingsController*>(journey().contextObject("settingsController"));
    ASSERT_NE(settings, nullptr);
    settings->waitForDeviceCalls();
    EXPECT_EQ(device().section("motionAreas")[0], before);
}

} // namespace

namespace {

// The protocol-7 demo recorder offers both pages with its four cameras.
TEST_F(SettingsJourney, Protocol7RecorderShowsItsFourCameras)
{
    open(demoDevice("recorder7"), "recorder7", 7, DeviceTree::DeviceType::DVR);
    ASSERT_TRUE(openPage("devices.settings.storage", PageId::RecordSettings));
    QQuickItem* recordCameras = journey().item(QStringLiteral("recordCameraBox"));
    ASSERT_NE(recordCameras, nullptr);
    ASSERT_TRUE(journey().waitFor([&] { return recordCameras->property("count").toInt() == 5; },
                                  "four cameras and all cameras"));
    ASSERT_TRUE(journey().item(QStringLiteral("recordPeriod_3")));
    look("settings-recording-page-protocol7");
    ASSERT_TRUE(openPage("devices.settings.alarms", PageId::AlarmMotion));
    QQuickItem* motionCameras = journey().item(QStringLiteral("motionCameraBox"));
    ASSERT_NE(motionCameras, nullptr);
    ASSERT_TRUE(journey().waitFor(
        [&] {
            return motionCameras->property("count").toInt() == 4 &&
                   motionCameras->property("currentIndex").toInt() == 0;
        },
        "the motion settings are read"));
    look("settings-motion-page-protocol7");
}

} // namespace
