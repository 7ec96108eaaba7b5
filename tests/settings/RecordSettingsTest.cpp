// The recording page's models: the all-cameras row, the weekday views and what reaches the device,
// on small maps and against a simulated recorder with four cameras.
#include "SettingsController.h"
#include "SiteFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <zsdk/zsdk.h>

namespace {

using Roles = RecordScheduleModel::RecordScheduleRoles;

// Builds a period in the SDK's own form. Hours and minutes are narrowed to eight bits without a
// range check, so callers pass plain clock values; 24 as an end hour fits. The last two flags
// default to false, so period(8, 0, 9, 0, true) is a regular recording from 8:00 to 9:00.
ZSDK_SchedulePeriod period(int bh, int bm, int eh, int em, bool regular, bool motion = false,
                           bool alarm = false)
{
    ZSDK_SchedulePeriod p;
    p.begin.hour = static_cast<uint8_t>(bh);
    p.begin.minute = static_cast<uint8_t>(bm);
    p.end.hour = static_cast<uint8_t>(eh);
    p.end.minute = static_cast<uint8_t>(em);
    p.regular = regular;
    p.motion = motion;
    p.alarm = alarm;
    return p;
}

// Compares exactly the seven values that period() fills in. A further setting added to period()
// must be added here too, or a difference in it goes unnoticed.
bool same(const ZSDK_SchedulePeriod& a, const ZSDK_SchedulePeriod& b)
{
    return a.begin.hour == b.begin.hour && a.begin.minute == b.begin.minute && a.end.hour == b.end.hour &&
           a.end.minute == b.end.minute && a.regular == b.regular && a.motion == b.motion &&
           a.alarm == b.alarm;
}

// A camera with the same periods every day.
ZSDK_RecordSettings camera(int mode, std::vector<ZSDK_SchedulePeriod> periods)
{
    // Day keys run from 0 to 6. Key 7, which the schedule model uses for all days together, is a
    // view and gets no entry of its own here.
    ZSDK_RecordSettings s;
    s.recordMode = mode;
    for (int day = 0; day < 7; ++day)
        s.schedule[day] = periods;
    return s;
}

// Couples a camera map with the model that edits it. The model works on the address of the member
// map, so the tests can read stored edits straight from cameras. Rows follow the map, with the
// all-cameras row after the last one.
struct Models
{
    explicit Models(ZSDK_RecordSettingsMap map) : cameras(std::move(map)) { model.setCameras(&cameras); }
    RecordScheduleModel& schedule() { return *model.scheduleModel(); }
    QVariant cell(int row, int role) { return schedule().data(schedule().index(row), role); }
    bool set(int row, int role, const QVariant& value)
    {
        return schedule().setData(schedule().index(row), value, role);
    }

    // Must stay declared before model: it is then filled before the constructor body hands out its
    // address, and it outlives the model on destruction.
    ZSDK_RecordSettingsMap cameras;
    RecordSettingsModel model;
};

TEST(RecordSettingsModel, OneCameraGivesItsRowAndTheAllCamerasRow)
{
    Models m({{0, camera(2, {period(8, 0, 12, 30, true)})}});
    ASSERT_EQ(m.model.rowCount(), 2);
    EXPECT_EQ(m.model.data(m.model.index(0), RecordSettingsModel::ChannelNumberRole).toInt(), 1);
    EXPECT_EQ(m.model.data(m.model.index(1), RecordSettingsModel::ChannelNumberRole).toString(),
              qtTrId("devices.settings.video_settings.digital_channels.all_cameras"));
    EXPECT_EQ(m.model.data(m.model.index(1), RecordSettingsModel::RecordModeRole).toInt(), 2);
    m.model.setRecordSchedule(1);
    m.schedule().setScheduleDay(0);
    EXPECT_EQ(m.cell(0, Roles::EndMinuteRole).toInt(), 30);
    EXPECT_TRUE(m.cell(0, Roles::RegularCheckRole).toBool());
}

// With modes 2 and 1 the combined row shows 1, the lower one. Writing 2 to that row goes to both
// cameras.
TEST(RecordSettingsModel, AllCamerasRowShowsTheLowestModeAndSetsEveryCamera)
{
    Models m({{0, camera(2, {})}, {1, camera(1, {})}});
    const QModelIndex all = m.model.index(2);
    EXPECT_EQ(m.model.data(all, RecordSettingsModel::RecordModeRole).toInt(), 1);
    QSignalSpy changed(&m.model, &RecordSettingsModel::recordModeChanged);
    EXPECT_TRUE(m.model.setData(all, 2, RecordSettingsModel::RecordModeRole));
    // Camera 0 already had mode 2 and is still counted, so the signal reports a write to a camera
    // and not a difference in its mode.
    EXPECT_EQ(changed.count(), 2); // once per camera
    m.model.initAllRecordItem();
    EXPECT_EQ(m.cameras[0].recordMode, 2);
    EXPECT_EQ(m.cameras[1].recordMode, 2);
    EXPECT_EQ(m.model.data(all, RecordSettingsModel::RecordModeRole).toInt(), 2);
}

// A flag on the combined row means that the cameras share it. Here camera 0 has motion and camera
// 1 does not, so the box has to stay clear for the seven single days and for box 7, all days.
TEST(RecordSettingsModel, AFlagOfOneCameraIsNotShownForAllCamerasOnAnyDay)
{
    Models m(
        {{0, camera(2, {period(8, 0, 9, 0, false, true)})}, {1, camera(2, {period(8, 0, 9, 0, false)})}});
    m.model.setRecordSchedule(2);
    for (uint box = 0; box <= 7; ++box) {
        m.schedule().setScheduleDay(box);
        EXPECT_FALSE(m.cell(0, Roles::MotionCheckRole).toBool()) << box;
    }
}

// The boxes start on Monday while the day keys start on Sunday: boxes 0 to 5 become keys 1 to 6,
// box 6 becomes key 0, and box 7 is key 7 for all days.
TEST(RecordScheduleModel, WeekdayBoxesMapToDayKeys)
{
    ZSDK_RecordSettings s;
    // Each day begins at the hour equal to its key, so the first cell tells which day is really on
    // screen.
    for (int day = 0; day < 7; ++day)
        s.schedule[day] = {period(day, 0, day + 1, 0, true)};
    Models m({{0, s}});
    m.model.setRecordSchedule(0);
    const struct
    {
        uint box;
        int key;
        int beginHour;
    } table[] = {{6, 0, 0}, {0, 1, 1}, {1, 2, 2}, {5, 6, 6}, {7, 7, 0}};
    for (const auto& row : table) {
        m.schedule().setScheduleDay(row.box);
        EXPECT_EQ(m.schedule().dayKey(), row.key) << row.box;
        EXPECT_EQ(m.cell(0, Roles::BeginHourRole).toInt(), row.beginHour) << row.box;
        // One period is stored per day, yet four rows are shown; the remaining three are fillers.
        EXPECT_EQ(m.schedule().rowCount(), 4) << row.box;
    }
}

TEST(RecordScheduleModel, AllDaysEditReachesEveryDayAndAMereSwitchChangesNothing)
{
    Models m({{0, camera(2, {period(8, 0, 9, 0, true), period(10, 0, 11, 0, true)})}});
    // Makes one day differ from the others. If merely looking at all days stored the combined
    // view, this day would be overwritten and the comparison below would catch it.
    m.cameras[0].schedule[3] = {period(13, 15, 14, 45, true)};
    const ZSDK_RecordSettingsMap before = m.cameras;
    m.model.setRecordSchedule(0);
    m.schedule().setScheduleDay(7);
    m.schedule().setScheduleDay(0); // no edit
    m.schedule().setScheduleDay(6);
    for (int day = 0; day < 7; ++day) {
        // The sizes have to match before the loop below may index both lists.
        ASSERT_EQ(m.cameras[0].schedule[day].size(), before.at(0).schedule.at(day).size()) << day;
        for (std::size_t i = 0; i < before.at(0).schedule.at(day).size(); ++i)
            EXPECT_TRUE(same(m.cameras[0].schedule[day][i], before.at(0).schedule.at(day)[i])) << day;
    }

    m.schedule().setScheduleDay(7);
    EXPECT_TRUE(m.set(0, Roles::MotionCheckRole, true));
    // Leaving the all-days view is what writes the edit into the seven days, so the switch has to
    // come before the check.
    m.schedule().setScheduleDay(0);
    for (int day = 0; day < 7; ++day)
        EXPECT_TRUE(m.cameras[0].schedule[day][0].motion) << day;
    EXPECT_TRUE(m.cell(0, Roles::MotionCheckRole).toBool());
}

// setData answers false and sends no signal when the value is already there or the row does not
// exist. Row 9 lies beyond the four rows shown.
TEST(RecordScheduleModel, SettingTheCurrentValueChangesNothing)
{
    Models m({{0, camera(2, {period(8, 0, 9, 0, true)})}});
    m.model.setRecordSchedule(0);
    m.schedule().setScheduleDay(0);
    QSignalSpy begin(&m.schedule(), &RecordScheduleModel::beginHourChanged);
    QSignalSpy data(&m.schedule(), &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(m.set(0, Roles::BeginHourRole, 8));
    EXPECT_FALSE(m.set(0, Roles::RegularCheckRole, true));
    EXPECT_FALSE(m.set(9, Roles::BeginHourRole, 7));
    EXPECT_EQ(begin.count() + data.count(), 0);
    EXPECT_TRUE(m.set(0, Roles::BeginHourRole, 7));
    EXPECT_EQ(begin.count(), 1);
}

// 24:00 is the latest end there is. Choosing hour 24 turns 9:30 into 24:00, and minute 30 is then
// refused until the hour is lowered again.
TEST(RecordScheduleModel, EndOfDayKeepsMinuteZero)
{
    Models m({{0, camera(2, {period(8, 0, 9, 30, true)})}});
    m.model.setRecordSchedule(0);
    m.schedule().setScheduleDay(0);
    EXPECT_TRUE(m.set(0, Roles::EndHourRole, 24));
    EXPECT_EQ(m.cell(0, Roles::EndMinuteRole).toInt(), 0);
    EXPECT_FALSE(m.set(0, Roles::EndMinuteRole, 30));
    EXPECT_EQ(m.cell(0, Roles::EndMinuteRole).toInt(), 0);
    EXPECT_TRUE(m.set(0, Roles::EndHourRole, 23));
    EXPECT_TRUE(m.set(0, Roles::EndMinuteRole, 30));
}

TEST(RecordScheduleModel, AnotherCameraStartsItsOwnCombination)
{
    Models m(
        {{0, camera(2, {period(8, 0, 9, 0, true)})}, {1, camera(2, {period(20, 0, 22, 0, false, true)})}});
    m.model.setRecordSchedule(0);
    m.schedule().setScheduleDay(7);
    // The all-days combination of the first camera is on screen at this point. It has to be built
    // anew for the second camera, otherwise 8:00 would show instead of 20:00.
    m.model.setRecordSchedule(1);
    m.schedule().setScheduleDay(7);
    EXPECT_EQ(m.cell(0, Roles::BeginHourRole).toInt(), 20);
    EXPECT_TRUE(m.cell(0, Roles::MotionCheckRole).toBool());
    EXPECT_FALSE(m.cell(0, Roles::RegularCheckRole).toBool());
    // An all-days edit of camera 2 stores camera 2's combination, nothing of camera 1.
    EXPECT_TRUE(m.set(0, Roles::AlarmCheckRole, true));
    // The switch stores the pending alarm edit. The loop then expects it on all seven days of
    // camera 2, with motion kept, while camera 1 is as it was.
    m.schedule().setScheduleDay(0);
    for (int day = 0; day < 7; ++day) {
        EXPECT_TRUE(same(m.cameras[1].schedule[day][0], period(20, 0, 22, 0, false, true, true))) << day;
        EXPECT_TRUE(same(m.cameras[0].schedule[day][0], period(8, 0, 9, 0, true))) << day;
    }
}

// The three cameras start with a regular period, none at all and an alarm period. The edit must
// replace the first two kinds of difference alike and create a period where there was none.
TEST(RecordScheduleModel, EditsOnTheAllCamerasRowReachEveryCamera)
{
    Models m({{0, camera(2, {period(1, 0, 2, 0, true)})},
              {1, camera(2, {})},
              {2, camera(2, {period(3, 0, 4, 0, false, false, true)})}});
    m.model.setRecordSchedule(3);
    m.schedule().setScheduleDay(0); // Monday
    EXPECT_TRUE(m.set(0, Roles::BeginHourRole, 6));
    EXPECT_TRUE(m.set(0, Roles::EndHourRole, 7));
    EXPECT_TRUE(m.set(0, Roles::MotionCheckRole, true));
    m.schedule().setScheduleDay(1); // stored on the switch
    for (int c = 0; c < 3; ++c) {
        ASSERT_FALSE(m.cameras[c].schedule[1].empty()) << c;
        // Neither regular nor alarm was shared by the three cameras, so both were clear on the
        // combined row. Storing that row therefore removes regular from camera 0 and alarm from
        // camera 2, leaving motion alone.
        EXPECT_TRUE(same(m.cameras[c].schedule[1][0], period(6, 0, 7, 0, false, true))) << c;
        // Only the edited day changed.
        EXPECT_EQ(m.cameras[c].schedule[2].size(), c == 1 ? 0u : 1u) << c;
    }
}

// Choosing another camera has to store the day on screen under the old camera first. Done the
// other way round, the end hour 11 would be lost or land on the second camera, which must keep 9.
TEST(RecordScheduleModel, ChoosingAnotherCameraKeepsTheDayOnScreen)
{
    Models m({{0, camera(2, {period(8, 0, 9, 0, true)})}, {1, camera(2, {period(8, 0, 9, 0, true)})}});
    m.model.setRecordSchedule(0);
    m.schedule().setScheduleDay(0);
    EXPECT_TRUE(m.set(0, Roles::EndHourRole, 11));
    m.model.setRecordSchedule(1); // no day switch before
    EXPECT_EQ(m.cameras[0].schedule[1][0].end.hour, 11);
    EXPECT_EQ(m.cameras[1].schedule[1][0].end.hour, 9);
}

// Each case starts with two stored periods, so rows 2 and 3 are fillers. Giving row 3 a kind
// yields three stored periods, with the untouched filler in row 2 left out. Row 1 stays stored
// even after losing its only kind, since it was there before.
TEST(RecordScheduleModel, FillerPeriodsAreStoredOnlyWithARecordingKind)
{
    const struct
    {
        int row;
        int role;
        QVariant value;
        std::size_t stored;
    } table[] = {{-1, Roles::BeginHourRole, 5, 2},        // shown as four, stored as the two it had
                 {3, Roles::BeginHourRole, 5, 2},         // a filler with a time and no kind
                 {3, Roles::RegularCheckRole, true, 3},   // a filler with a kind
                 {1, Roles::RegularCheckRole, false, 2}}; // an own period keeps its place
    for (const auto& row : table) {
        // A new set of models per case keeps one edit from influencing the next.
        Models m({{0, camera(2, {period(1, 0, 2, 0, true), period(3, 0, 4, 0, true)})}});
        m.model.setRecordSchedule(0);
        m.schedule().setScheduleDay(0);
        ASSERT_EQ(m.schedule().rowCount(), 4);
        if (row.row >= 0) {
            EXPECT_TRUE(m.set(row.row, row.role, row.value));
        }
        // Changing the day triggers the storing, also in the case without an edit.
        m.schedule().setScheduleDay(1);
        EXPECT_EQ(m.cameras[0].schedule[1].size(), row.stored) << row.row << " " << row.role;
    }
}

// Against a simulated recorder.
class RecordSettingsDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_LoginInfo info;
        info.protocol = 1;
        info.connectString = sim.host("hvr") + ":" + std::to_string(sim.port("hvr"));
        info.user = "admin";
        info.password = "secret";
        ASSERT_TRUE(ZSDK_login(&info, nullptr));
        // The login call fills in the id, so it can be read only after the call succeeded.
        login = info.loginId;
        device.setLogin(login);
        QObject::connect(&device, &ConnectedDevice::showMessage, [this](const QString& t) { messages << t; });
    }
    void TearDown() override
    {
        // Outstanding calls still use the login and must finish before it is closed and the SDK is
        // shut down.
        device.waitForCalls();
        ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }
    // The calls asked so far have run and their answers arrived.
    void settle()
    {
        // The wait comes first: events processed earlier would not include answers from calls
        // still running. Tests need this after getSettings or setSettings before they look at the
        // result.
        device.waitForCalls();
        QCoreApplication::processEvents();
    }
    // Reads what the simulated recorder itself holds, so a write is proved independently of the
    // models. Index 1 is Monday, the day behind box 0.
    nlohmann::json monday(int channel) { return sim.device("hvr").section("schedules")[channel]["days"][1]; }

    zsim::testing::RunningSite sim{
        {{"devices", nlohmann::json::array({zsim::testing::smallDevice("hvr", 1, "recorder", 4, 2)})}}};
    ZSDK_LoginId login = nullptr;
    ConnectedDevice device;
    // Takes a reference to device and so has to be declared after it, to be destroyed first.
    RecordSettingsManager manager{device};
    QStringList messages;
};

TEST_F(RecordSettingsDeviceTest, AllCamerasEditIsWrittenToEveryCamera)
{
    manager.getSettings();
    settle();
    ASSERT_TRUE(manager.loaded());
    RecordSettingsModel& model = *manager.model();
    ASSERT_EQ(model.rowCount(), 5);
    model.setRecordSchedule(4);
    RecordScheduleModel& schedule = *model.scheduleModel();
    schedule.setScheduleDay(0);
    const QModelIndex first = schedule.index(0);
    ASSERT_TRUE(schedule.setData(first, 8, Roles::BeginHourRole));
    // The result is not checked here, because setData answers false when the cell already shows
    // the wanted value, and that depends on what the recorder delivered.
    schedule.setData(first, 0, Roles::BeginMinuteRole);
    schedule.setData(first, 12, Roles::EndHourRole);
    schedule.setData(first, 30, Roles::EndMinuteRole);
    schedule.setData(first, false, Roles::RegularCheckRole);
    schedule.setData(first, false, Roles::AlarmCheckRole);
    ASSERT_TRUE(schedule.setData(first, true, Roles::MotionCheckRole));
    ASSERT_TRUE(manager.setSettings()); // stores the day on screen first
    settle();
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_success"));
    for (int c = 0; c < 4; ++c) {
        const nlohmann::json periods = monday(c);
        ASSERT_EQ(periods.size(), 1u) << periods.dump();
        // The recorder keeps times as seconds since midnight: 8:00 is 28800 and 12:30 is 45000.
        EXPECT_EQ(periods[0]["begin"], 8 * 3600);
        EXPECT_EQ(periods[0]["end"], 12 * 3600 + 30 * 60);
        EXPECT_EQ(periods[0]["kinds"], 2); // motion
    }
}

TEST_F(RecordSettingsDeviceTest, FailedReadEmptiesThePageAndAWriteWithoutReadFails)
{
    // Nothing has been read yet, so the write is refused at once and the message is there without
    // settle().
    EXPECT_FALSE(manager.setSettings());
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_error"));
    manager.getSettings();
    settle();
    ASSERT_TRUE(manager.loaded());
    EXPECT_EQ(manager.model()->rowCount(), 5);
    zsim::OperationFault refused;
    refused.vendorError = 7;
    refused.count = 1;
    // Set after a good read, so that the next read fails while settings are already loaded.
    sim.device("hvr").faults().setOperation("recording.get", refused);
    manager.getSettings();
    settle();
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.read_config_error"));
    EXPECT_FALSE(manager.loaded());
    // The earlier settings are dropped as well, which keeps the following write from sending
    // outdated values to the recorder.
    EXPECT_EQ(manager.cameras(), nullptr);
    EXPECT_FALSE(manager.setSettings());
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_error"));
}

} // namespace
