// The motion pages' models and their manager: the region grid's bits, the drag rectangle, the
// Monday-first schedule and its time bar, the copies the flags allow, and the reads and writes
// against a simulated recorder, one at a time in start order, with their popups on the GUI thread.
#include "SettingsController.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QThread>
#include <bitset>
#include <gtest/gtest.h>
#include <zsdk/zsdk.h>

namespace {

// Counts over the whole array, not just the grid, so a bit set by mistake beyond the grid's cells
// shows up in the total.
int bitsSet(const uint32_t (&words)[ZSDK_MOTION_REGION_WORDS])
{
    int n = 0;
    for (uint32_t w : words)
        n += static_cast<int>(std::bitset<32>(w).count());
    return n;
}

// Feeds a region to the model and takes it back through the same buffer. A change to words reaches
// the model only through setRegion, and read() overwrites words with what the model holds.
struct Grid
{
    Grid(int rows, int columns, uint32_t fill = 0)
    {
        std::fill(std::begin(words), std::end(words), fill);
        model.setRegion(rows, columns, words);
    }
    void read()
    {
        int32_t r = 0, c = 0;
        model.copyRegion(r, c, words);
    }
    uint32_t words[ZSDK_MOTION_REGION_WORDS];
    AlarmMotionRegionModel model;
};

TEST(AlarmMotionRegion, CellsMapToBitsRowByRow)
{
    const struct
    {
        // The bit is row * 22 + column, cut into words of 32. Cell (1, 10) is 32, hence word 1 bit
        // 0, where a row runs over a word's end; the last cell (17, 21) is 395 = 12 * 32 + 11.
        int row, column, word, bit;
    } table[] = {{0, 0, 0, 0}, {1, 0, 0, 22}, {1, 9, 0, 31}, {1, 10, 1, 0}, {17, 21, 12, 11}};
    for (const auto& t : table) {
        // A new, empty grid for each cell, so that exactly one bit may be set afterwards.
        Grid g(18, 22);
        ASSERT_TRUE(
            g.model.setData(g.model.index(t.row, t.column), true, AlarmMotionRegionModel::RegionRole));
        g.read();
        EXPECT_EQ(bitsSet(g.words), 1) << t.row << "," << t.column;
        EXPECT_EQ(g.words[t.word], 1u << t.bit) << t.row << "," << t.column;
        EXPECT_TRUE(
            g.model.data(g.model.index(t.row, t.column), AlarmMotionRegionModel::RegionRole).toBool());
    }
    Grid g(18, 22);
    EXPECT_EQ(g.model.rowCount(), 18);
    EXPECT_EQ(g.model.columnCount(), 22);
    // Row 18 and column 22 are the first ones outside; reading there gives an invalid value and
    // writing is refused.
    EXPECT_FALSE(g.model.data(g.model.index(18, 0), AlarmMotionRegionModel::RegionRole).isValid());
    EXPECT_FALSE(g.model.setData(g.model.index(0, 22), true, AlarmMotionRegionModel::RegionRole));
}

TEST(AlarmMotionRegion, SelectAllSetsTheGridOnly)
{
    Grid g(18, 22);
    g.words[20] = 0xF0F0F0F0u; // beyond the grid: the device's, kept
    // Handed over again because the constructor already gave the model the empty words. The spy is
    // made after this, so the reset does not count among its signals.
    g.model.setRegion(18, 22, g.words);
    QSignalSpy changed(&g.model, &QAbstractItemModel::dataChanged);
    g.model.selectAll();
    EXPECT_EQ(changed.count(), 1);
    g.read();
    // 18 * 22 = 396 cells, plus the 16 bits of word 20. The cells fill 12 words (384 bits) and the
    // low 12 bits of word 12, whose upper bits have to stay clear.
    EXPECT_EQ(bitsSet(g.words), 396 + 16);
    EXPECT_EQ(g.words[12], (1u << 12) - 1);
    EXPECT_EQ(g.words[20], 0xF0F0F0F0u);
    g.model.selectNone();
    g.read();
    EXPECT_EQ(bitsSet(g.words), 16);
}

TEST(AlarmMotionRegion, RectanglesToggleEveryCellBetweenTheirCorners)
{
    // The result is the number of cells inside both rectangle and grid: rows 2 to 4 by columns 1
    // to 3 make 9, and of 16 to 30 by 20 to 40 just rows 16 and 17 with columns 20 and 21 remain,
    // 4 cells.
    const struct
    {
        int r1, c1, r2, c2, toggled;
    } table[] = {{2, 3, 4, 1, 9},      // a drag up and to the left
                 {5, 5, 5, 5, 1},      // a click
                 {0, 0, 1, 1, 4},      // from the grid's corner
                 {16, 20, 30, 40, 4}}; // cut to the grid
    for (const auto& t : table) {
        Grid g(18, 22);
        EXPECT_EQ(g.model.toggleCells(t.r1, t.c1, t.r2, t.c2), t.toggled);
        g.read();
        EXPECT_EQ(bitsSet(g.words), t.toggled);
        // The corners are swapped as well, so the way back also shows that their order does not
        // matter.
        EXPECT_EQ(g.model.toggleCells(t.r2, t.c2, t.r1, t.c1), t.toggled); // and back
        g.read();
        EXPECT_EQ(bitsSet(g.words), 0);
    }
    // The counts above would also fit a rectangle in the wrong place; this looks at the position
    // of each cell.
    Grid g(18, 22);
    g.model.toggleCells(2, 3, 4, 1);
    for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 22; ++c)
            EXPECT_EQ(g.model.cell(r, c), r >= 2 && r <= 4 && c >= 1 && c <= 3) << r << "," << c;
}

// The begin hour of an entry equals its index in the list, so a test can tell from the hour which
// day it was given.
std::vector<ZSDK_SchedulePeriod> week()
{
    std::vector<ZSDK_SchedulePeriod> days(7);
    for (int d = 0; d < 7; ++d) {
        days[d].begin.hour = static_cast<uint8_t>(d); // Sunday 0, Monday 1, ...
        days[d].end.hour = 17;
        days[d].end.minute = 30;
    }
    return days;
}

TEST(AlarmMotionSchedule, RowsStartOnMonday)
{
    AlarmMotionScheduleModel model;
    model.setRows(week());
    ASSERT_EQ(model.rowCount(), 7);
    const struct
    {
        // Row r shows list entry (r + 1) % 7: row 0 is entry 1, Monday, and row 6 wraps round to
        // entry 0, Sunday.
        int row, list;
    } table[] = {{0, 1}, {1, 2}, {5, 6}, {6, 0}};
    for (const auto& t : table) {
        EXPECT_EQ(model.data(model.index(t.row), AlarmMotionScheduleModel::ScheduleNumberRole).toInt(),
                  t.list);
        EXPECT_EQ(model.data(model.index(t.row), AlarmMotionScheduleModel::BeginHourRole).toInt(), t.list);
    }
    // The mapping must hold for writing too: the last row changes the first entry of the list.
    EXPECT_TRUE(model.setData(model.index(6), 9, AlarmMotionScheduleModel::BeginHourRole));
    EXPECT_EQ(model.rows()[0].begin.hour, 9);
    EXPECT_FALSE(model.setData(model.index(7), 9, AlarmMotionScheduleModel::BeginHourRole));
}

TEST(AlarmMotionSchedule, TheTimeBarStoresExactMinutes)
{
    // Every half hour drawn at its position comes back as itself, whatever the bar's width.
    for (qreal width : {500.0, 700.0, 1013.0, 1440.0})
        for (int minute = 0; minute <= 1440; minute += 30)
            EXPECT_EQ(AlarmMotionScheduleModel::minuteAt(minute * width / 1440, width), minute) << width;
    AlarmMotionScheduleModel model;
    model.setRows(week());
    // At a width of 720 one unit is two minutes: 240 is 480 (08:00) and 525 is 1050 (17:30). The
    // second case drags from right to left, and the last two run past an end of the bar and are
    // cut to 0 and 1440.
    const struct
    {
        qreal x1, x2;
        int begin, end;
    } table[] = {{240, 525, 480, 1050}, {525, 240, 480, 1050}, {-5, 720, 0, 1440}, {0, 900, 0, 1440}};
    for (const auto& t : table) {
        ASSERT_TRUE(model.setPeriodFromPositions(0, t.x1, t.x2, 720));
        EXPECT_EQ(model.beginMinutes(0), t.begin);
        EXPECT_EQ(model.endMinutes(0), t.end);
    }
    // Row 0 is entry 1. The last case above left it ending at midnight, which is stored as 24:00;
    // as 0:00 the end would lie before the begin.
    EXPECT_EQ(model.rows()[1].end.hour, 24);
    EXPECT_EQ(model.rows()[1].end.minute, 0);
    ASSERT_TRUE(model.clearPeriod(0));
    EXPECT_EQ(model.beginMinutes(0) + model.endMinutes(0), 0);
}

// Two cameras: the first with every flag, the second without schedule and PTZ.
std::vector<ZSDK_VideoMotionSettings> twoCameras()
{
    std::vector<ZSDK_VideoMotionSettings> list(2);
    list[0].motionDetection = 1;
    list[0].regionEnabled = 1;
    list[0].regionRows = 18;
    list[0].regionColumns = 22;
    // 7 sets the three lowest bits, the cells (0, 0) to (0, 2).
    list[0].region[0] = 7;
    list[0].alarmSchedule = 1;
    list[0].schedule = week();
    list[0].ptzSettings = 1;
    list[0].ptzActions = {{1, 5}, {0, 0}};
    list[0].recordChannels[1] = 1;
    // The second camera is a full copy before its flags go off, so it still holds a schedule and
    // PTZ actions. That lets a test see whether a write that the flags forbid touched them.
    list[1] = list[0];
    list[1].alarmSchedule = 0;
    list[1].ptzSettings = 0;
    list[1].region[0] = 0;
    return list;
}

TEST(AlarmMotionSettings, FlagsGateTheCopies)
{
    auto list = twoCameras();
    AlarmMotionSettingsModel model;
    // The two calls belong together: the first lets go of the old list, the second takes the new
    // one. The model keeps working on the caller's list, so the checks below read the results from
    // it directly.
    model.beginListChange();
    model.endListChange(&list);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), AlarmMotionSettingsModel::ActivePTZSettingsRole).toInt(), 0);
    EXPECT_EQ(model.data(model.index(1), AlarmMotionSettingsModel::AlarmScheduleRole).toInt(), 0);

    // The get calls fill the editor models from a camera and the set calls write them back; edits
    // in between do not reach the list.
    model.getAlarmMotionPTZ(0);
    model.getAlarmMotionSchedule(0);
    ASSERT_EQ(model.ptzModel()->rowCount(), 2);
    model.ptzModel()->setData(model.ptzModel()->index(1), 3, AlarmMotionActivePtzModel::PTZTypeRole);
    model.scheduleModel()->setData(model.scheduleModel()->index(0), 8,
                                   AlarmMotionScheduleModel::BeginHourRole);
    // Camera 2 has neither: its lists stay, and the models keep camera 1's.
    model.setAlarmMotionPTZ(1);
    model.setAlarmMotionSchedule(1);
    EXPECT_EQ(list[1].ptzActions[1].type, 0);
    EXPECT_EQ(list[1].schedule[1].begin.hour, 1);
    // Reading a camera without the flag is skipped as well, so the editor still holds the 3
    // entered for the first camera.
    model.getAlarmMotionPTZ(1);
    EXPECT_EQ(
        model.ptzModel()->data(model.ptzModel()->index(1), AlarmMotionActivePtzModel::PTZTypeRole).toInt(),
        3);
    model.setAlarmMotionPTZ(0);
    model.setAlarmMotionSchedule(0);
    EXPECT_EQ(list[0].ptzActions[1].type, 3);
    // Row 0 of the schedule model is Monday, so the hour entered there lands in entry 1.
    EXPECT_EQ(list[0].schedule[1].begin.hour, 8);

    // The region follows the region flag; an index outside the list does nothing.
    model.getAlarmMotionRegion(0);
    // Clears the lowest bit of the first camera's 7, which leaves 6. Stored under the second
    // camera, whose own word was 0, it shows that the region came from the editor.
    model.regionModel()->toggleCells(0, 0, 0, 0);
    model.setAlarmMotionRegion(1);
    EXPECT_EQ(list[1].region[0], 6u);
    model.setAlarmMotionRegion(5);
    model.getAlarmMotionRecord(0);
    ASSERT_EQ(model.recordModel()->rowCount(), 2);
    EXPECT_TRUE(model.recordModel()
                    ->data(model.recordModel()->index(1), AlarmRecordModel::RecordEnebledRole)
                    .toBool());
    // The record model has no set call: it writes straight into the camera's entry, which is why
    // it must be detached before the list goes away.
    model.recordModel()->setData(model.recordModel()->index(0), true, AlarmRecordModel::RecordEnebledRole);
    EXPECT_EQ(list[0].recordChannels[0], 1);
}

TEST(AlarmMotionSettings, ModelsLetGoOfTheOldListBeforeItIsFreed)
{
    // Held by pointer so that the test itself decides when the old list is freed.
    auto list = std::make_unique<std::vector<ZSDK_VideoMotionSettings>>(twoCameras());
    AlarmMotionSettingsModel model;
    model.beginListChange();
    model.endListChange(list.get());
    model.getAlarmMotionRecord(0);
    ASSERT_EQ(model.recordModel()->rowCount(), 2);
    // Stays at -1 if the reset signal does not come, which the check for 0 then catches too.
    int rowsSeenAtReset = -1;
    // Looks at the record model at the moment the reset is announced; a count taken after
    // beginListChange could not tell which of the two came first.
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset,
                     [&] { rowsSeenAtReset = model.recordModel()->rowCount(); });
    model.beginListChange();
    EXPECT_EQ(rowsSeenAtReset, 0) << "the record model is detached first";
    EXPECT_EQ(model.rowCount(), 0);
    list.reset(); // freed while no model refers to it
    auto next = twoCameras();
    // One camera fewer, so the new row count of 1 cannot be mistaken for the old list's 2.
    next.pop_back();
    model.endListChange(&next);
    EXPECT_EQ(model.rowCount(), 1);
    // The new list does not attach the record model by itself; that takes another
    // getAlarmMotionRecord.
    EXPECT_EQ(model.recordModel()->rowCount(), 0);
}

TEST(AlarmMotionSchedule, OpeningAndClosingTheEditorChangesNothing)
{
    auto list = twoCameras();
    list[0].schedule[1].begin.minute = 15; // 01:15, not on any pixel of a coarse bar
    // A copy by value, since setAlarmMotionSchedule writes into the list itself.
    const auto before = list[0].schedule;
    AlarmMotionSettingsModel model;
    model.beginListChange();
    model.endListChange(&list);
    model.getAlarmMotionSchedule(0);
    model.setAlarmMotionSchedule(0);
    for (std::size_t d = 0; d < 7; ++d) {
        EXPECT_EQ(list[0].schedule[d].begin.hour, before[d].begin.hour) << d;
        EXPECT_EQ(list[0].schedule[d].begin.minute, before[d].begin.minute) << d;
        EXPECT_EQ(list[0].schedule[d].end.hour, before[d].end.hour) << d;
        EXPECT_EQ(list[0].schedule[d].end.minute, before[d].end.minute) << d;
    }
}

// Against a simulated recorder with four cameras, as a page of the connected device.
class AlarmMotionDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        // The order fixes the indexes the tests use: logins[0] belongs to "hvr", logins[1] to
        // "other".
        for (const char* id : {"hvr", "other"}) {
            ZSDK_LoginInfo info;
            info.protocol = 1;
            info.connectString = sim.host(id) + ":" + std::to_string(sim.port(id));
            info.user = "admin";
            info.password = "secret";
            ASSERT_TRUE(ZSDK_login(&info, nullptr)) << id;
            logins.push_back(info.loginId);
        }
        // Direct: the page's popups must come on this (GUI) thread by themselves.
        const auto record = [this](const QString& event) {
            // With a direct connection the slot runs on the thread that emits, so the current
            // thread is the sender's.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offThread << event;
            events << event;
        };
        QObject::connect(
            &device, &ConnectedDevice::showWait, &device, [record] { record("wait"); }, Qt::DirectConnection);
        QObject::connect(
            &device, &ConnectedDevice::closeWait, &device, [record] { record("close"); },
            Qt::DirectConnection);
        QObject::connect(
            &device, &ConnectedDevice::showMessage, &device,
            [record](const QString& t) {
                // Known texts are shortened to tags, so that the order of events can be compared
                // as a list; another text is kept as it is and makes such a comparison fail
                // visibly.
                record(t == qtTrId("devices.settings.config.write_config_success") ? "written"
                       : t == qtTrId("devices.settings.config.write_config_error") ? "write error"
                       : t == qtTrId("devices.settings.config.read_config_error")  ? "read error"
                                                                                   : t);
            },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        // Calls still running use the logins and record events in this object, so they have to end
        // before the checks, the logouts and the cleanup.
        device.waitForCalls();
        EXPECT_TRUE(offThread.isEmpty()) << offThread.join(", ").toStdString();
        for (ZSDK_LoginId login : logins)
            ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }
    // The number counts the closes since the test began, not since the last call, so a test passes
    // 1, 2, 3 as it goes on. The wait handles the queued results on this thread.
    bool settled(int closes)
    {
        return waitUntil([&] { return events.count("close") == closes; }, 10000);
    }
    // Reads the simulated device's own state, past the client, so a check against it proves what
    // really arrived there.
    nlohmann::json area(const std::string& id, int channel)
    {
        return sim.device(id).section("motionAreas")[channel];
    }
    AlarmMotionSettingsModel& model() { return *manager.model(); }

    // Declared first and so destroyed last: the site outlasts the device and the manager that talk
    // to it. The manager refers to the device and therefore follows it.
    zsim::testing::RunningSite sim{
        {{"devices", nlohmann::json::array({zsim::testing::smallDevice("hvr", 1, "recorder", 4, 2),
                                            zsim::testing::smallDevice("other", 1, "recorder", 4, 3)})}}};
    std::vector<ZSDK_LoginId> logins;
    ConnectedDevice device;
    AlarmSettingsManager manager{device};
    QStringList events;
    QStringList offThread; // popups that came from another thread
};

TEST_F(AlarmMotionDeviceTest, SaveThenReadReturnsWhatWasWritten)
{
    device.setLogin(logins[0]);
    manager.getSettings();
    ASSERT_TRUE(settled(1));
    ASSERT_EQ(model().rowCount(), 4);
    model().getAlarmMotionRecord(1);
    EXPECT_EQ(model().recordModel()->rowCount(), 4);
    ASSERT_TRUE(model().setData(model().index(1), 5, AlarmMotionSettingsModel::SensitivityRole));
    model().getAlarmMotionRegion(1);
    model().regionModel()->selectNone();
    model().regionModel()->toggleCells(2, 3, 4, 1);
    // Without this the cells would stay in the editor model, and the write would send the region
    // as it was read.
    model().setAlarmMotionRegion(1);
    // Started back to back: the read runs after the write, under one wait.
    ASSERT_TRUE(manager.setSettings());
    manager.getSettings();
    ASSERT_TRUE(settled(2));
    // The first pair is the initial read. The write and the second read share one wait: "written"
    // comes while it is open, and it closes once, after the read.
    EXPECT_EQ(events, (QStringList{"wait", "close", "wait", "written", "close"}));
    EXPECT_EQ(model().data(model().index(1), AlarmMotionSettingsModel::SensitivityRole).toInt(), 5);
    // The record model let go of the old list.
    EXPECT_EQ(model().recordModel()->rowCount(), 0);
    const nlohmann::json written = area("hvr", 1);
    // The device counts the level one higher than the model: 5 is written as 6.
    EXPECT_EQ(written["level"], 6);
    for (int r = 0; r < 18; ++r) {
        // The expected row is text with one character per column; columns 1 to 3 of rows 2 to 4
        // are set, the toggled rectangle.
        std::string row(22, '0');
        if (r >= 2 && r <= 4)
            row.replace(1, 3, "111");
        EXPECT_EQ(written["grid"][r], row) << r;
    }
    model().getAlarmMotionRegion(1);
    // The count covers the cells in the rectangle whatever their state, so 396 shows the size of
    // the grid that was read, not its content.
    EXPECT_EQ(model().regionModel()->toggleCells(0, 0, 17, 21), 396); // a grid of 22 x 18 read back
    // The first camera was not edited, and its level must not have moved with the second's.
    EXPECT_EQ(area("hvr", 0)["level"], 3);
}

TEST_F(AlarmMotionDeviceTest, FailedReadAfterADeviceChangeWritesNothing)
{
    device.setLogin(logins[0]);
    manager.getSettings();
    ASSERT_TRUE(settled(1));
    // An edit that is not saved: it must reach neither this device nor the next one.
    model().setData(model().index(0), 0, AlarmMotionSettingsModel::SensitivityRole);
    const nlohmann::json before = sim.device("other").section("motionAreas");
    const nlohmann::json hvrBefore = sim.device("hvr").section("motionAreas");
    // The other device's read fails: nothing of the first device stays to be saved.
    ZSDK_logout(logins[1], nullptr);
    device.setLogin(logins[1]);
    EXPECT_FALSE(manager.hasSettings()); // gone with the device change already
    manager.getSettings();
    ASSERT_TRUE(settled(2));
    EXPECT_FALSE(manager.hasSettings());
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(manager.setSettings());
    // mid(2) skips the wait and close of the first read. The refused save opens no wait and
    // reports its error at once, after that of the failed read.
    EXPECT_EQ(events.mid(2), (QStringList{"wait", "close", "read error", "write error"}));
    // A failed read of the same device leaves nothing to save either: the page shows no values
    // the device did not just give.
    device.setLogin(logins[0]);
    manager.getSettings();
    ASSERT_TRUE(settled(3));
    ASSERT_TRUE(manager.hasSettings());
    model().setData(model().index(0), 0, AlarmMotionSettingsModel::SensitivityRole);
    // The device object keeps the login id, which no longer works, so the next read fails without
    // a change of device.
    ZSDK_logout(logins[0], nullptr);
    manager.getSettings();
    ASSERT_TRUE(settled(4));
    EXPECT_FALSE(manager.hasSettings());
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(manager.setSettings());
    // A write started by mistake gets time to arrive, and its queued results to be delivered,
    // before the devices are compared with their earlier state.
    device.waitForCalls();
    QCoreApplication::processEvents();
    EXPECT_EQ(sim.device("other").section("motionAreas"), before);
    EXPECT_EQ(sim.device("hvr").section("motionAreas"), hvrBefore);
    // Both logins were ended above, so TearDown must not log them out again.
    logins.clear();
}

} // namespace
