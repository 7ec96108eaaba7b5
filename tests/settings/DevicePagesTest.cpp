// The storage, camera-name and operating-mode pages' objects against a simulated hybrid recorder
// with two disks, and the "not offered" answer of families without these pages.
#include "SettingsController.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <zsdk/zsdk.h>

namespace {

// Tests the disk table model by itself, then drives the settings controller through a real login
// to a simulated recorder. The fixture turns the controller's signals into one ordered list of
// texts, so a test can compare the whole sequence of waits, messages and reconnection steps. The
// page tests connect, ask for a read, settle until the answers have arrived, and only then look at
// the models or write. Restarts and formatting run past a settle, so those tests wait for the
// closing signal instead.
TEST(StorageTable, SelectionAndBadEntries)
{
    StorageTableModel model;
    ZSDK_StorageList entries(3);
    entries[0] = {1, 1, 7, 0, 100.0, 50.0};
    entries[1] = {-1, 1, 9, 1, 80.0, 10.0}; // a bad entry: shown as zeros
    entries[2] = {2, 1, 8, 1, 200.0, 20.0};
    model.setEntries(entries);
    // The bad entry keeps its row, so row numbers still match positions in the list that was
    // passed in.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 0), StorageTableModel::DiskNumberRole).toInt(), 0);
    EXPECT_EQ(model.data(model.index(1, 0), StorageTableModel::TotalSizeRole).toDouble(), 0.0);
    EXPECT_EQ(model.data(model.index(2, 0), StorageTableModel::StatusRole).toString(),
              qtTrId("devices.settings.storage.status.error"));

    QSignalSpy any(&model, &StorageTableModel::anySelected);
    // The steps run in order on one model, each starting from the selection the last one left.
    // Checking row 2 while row 0 is checked moves the selection to 2, unchecking it gives -1, and
    // rows 5 and -1 lie outside the three rows, so they change nothing and emit nothing.
    const struct
    {
        int row;
        bool value;
        int selected;
        // Expected arguments of anySelected, in order: a new selection first reports false, then
        // true. The trailing underscore avoids Qt's signals macro.
        QList<bool> signals_;
    } steps[] = {{0, true, 0, {false, true}},
                 {2, true, 2, {false, true}},
                 {2, false, -1, {false, false}},
                 {5, true, -1, {}},
                 {-1, true, -1, {}}};
    for (const auto& step : steps) {
        any.clear();
        model.selectStorage(step.row, step.value);
        EXPECT_EQ(model.getSelectedStorageIndex(), step.selected) << step.row;
        QList<bool> got;
        for (const auto& args : any)
            got << args.at(0).toBool();
        EXPECT_EQ(got, step.signals_) << step.row;
    }
    // Two rows checked (through setData) count as none.
    model.selectStorage(0, true);
    // Unlike selectStorage, setData leaves row 0 checked, which is how two checked rows can come
    // about.
    model.setData(model.index(2, 0), true, StorageTableModel::CheckedRole);
    EXPECT_EQ(model.getSelectedStorageIndex(), -1);
}

nlohmann::json site()
{
    auto hvr = zsim::testing::smallDevice("hvr", 1, "recorder", 4, 2);
    // Short restart and format times let both finish well inside the tests' time limits.
    hvr["rebootSeconds"] = 0.2;
    hvr["formatSeconds"] = 0.1;
    // The disks differ in total and free space, so formatting the wrong one would show in the
    // sizes read afterwards.
    hvr["disks"] = {{{"number", 1},
                     {"partitions", {{{"logical", 0}, {"totalMB", 2048}, {"freeMB", 1024}, {"status", 0}}}}},
                    {{"number", 2},
                     {"partitions", {{{"logical", 0}, {"totalMB", 4096}, {"freeMB", 512}, {"status", 0}}}}}};
    // Two modes with mode 0 current, so a test can choose both the mode already set and a
    // different one.
    hvr["settings"] = {{"operatingMode",
                        {{"current", 0},
                         {"modes",
                          {{{"maxPlayback", 4},
                            {"channels",
                             {{{"resolution", 10}, {"analog", 4}, {"ip", 0}},
                              {{"resolution", 3}, {"analog", 0}, {"ip", 2}}}}},
                           {{"maxPlayback", 2},
                            {"channels",
                             {{{"resolution", 11}, {"analog", 2}, {"ip", 0}},
                              {{"resolution", 3}, {"analog", 0}, {"ip", 4}}}}}}}}}};
    // The 9 is the protocol number the last test logs in with; the recorder above uses 1.
    auto few = zsim::testing::smallDevice("few", 9, "camera", 1, 3);
    return {{"devices", nlohmann::json::array({hvr, few})}};
}

class DevicePagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        controller = std::make_unique<SettingsController>();
        controller->setWaits(100, 50);
        controller->storageManager()->setFormatWait(50);
        // One recorder serves all five signals, which keeps their relative order; separate spies
        // would lose it.
        const auto record = [this](const QString& what) { events << what; };
        QObject::connect(controller.get(), &SettingsController::showWait,
                         [record](const QString& t) { record("wait " + t); });
        QObject::connect(controller.get(), &SettingsController::showMessage,
                         [record](const QString& t) { record("message " + t); });
        QObject::connect(controller.get(), &SettingsController::closeWait, [record] { record("close"); });
        QObject::connect(controller.get(), &SettingsController::disconnectDevice,
                         [record] { record("disconnect"); });
        QObject::connect(controller.get(), &SettingsController::relogin, [record] { record("relogin"); });
    }

    // The controller goes first because it still holds the login; the logout follows, and the
    // library is cleaned up last. A test that never logged in has a null login and skips the
    // logout.
    void TearDown() override
    {
        controller->stopThreads();
        controller.reset();
        if (login)
            ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }

    // Logs in and hands the device to the controller. The final settle finishes whatever that
    // started, and the tests rely on it leaving no events behind, since they compare the list
    // without clearing it first.
    void connect(const std::string& id, int protocol)
    {
        ZSDK_LoginInfo info;
        info.protocol = protocol;
        info.connectString = sim.host(id) + ":" + std::to_string(sim.port(id));
        info.user = "admin";
        info.password = "secret";
        ASSERT_TRUE(ZSDK_login(&info, nullptr)) << id;
        login = info.loginId;
        DeviceTree::Device device;
        device.setName(QString::fromStdString(id));
        // The same number selects the login protocol and the device family the controller sees.
        device.udid = DeviceTree::UDID::Enum(protocol);
        device.deviceType = DeviceTree::DeviceType::DVR;
        device.address = QString::fromStdString(sim.host(id));
        controller->setDevice(device);
        controller->setLoginId(login);
        settle();
    }
    // The calls asked so far have run and their answers arrived (the waits of reads included).
    void settle()
    {
        // Calls first, events second: an answer queued by the last call is delivered only when
        // events are processed.
        controller->waitForDeviceCalls();
        QCoreApplication::processEvents();
    }
    // The read's wait, opened and closed.
    const QStringList readWait{"wait ", "close"};

    zsim::testing::RunningSite sim{site()};
    std::unique_ptr<SettingsController> controller;
    ZSDK_LoginId login = nullptr;
    QStringList events;
};

TEST_F(DevicePagesTest, FormatsTheCheckedDiskOnly)
{
    connect("hvr", 1);
    StorageManager& storage = *controller->storageManager();
    EXPECT_FALSE(storage.formatStorage()); // nothing checked: no thread
    controller->getStorageInfo();
    settle();
    StorageTableModel& model = *storage.model();
    ASSERT_EQ(model.rowCount(), 2);
    // Sizes are shown in units of 1024 MB: 512 / 1024 = 0.5.
    EXPECT_DOUBLE_EQ(model.data(model.index(1, 0), StorageTableModel::FreeSizeRole).toDouble(), 0.5);
    model.selectStorage(1, true);
    EXPECT_FALSE(storage.selectedStorageName().isEmpty());
    QSignalSpy formatted(&storage, &StorageManager::storageFormated);
    ASSERT_TRUE(storage.formatStorage());
    ASSERT_TRUE(waitUntil([&] { return formatted.count() == 1; }, 10000));
    // The refused format at the start must leave no trace here: only the read's pair and the
    // format's pair are expected.
    EXPECT_EQ(events,
              readWait + (QStringList{"wait " + qtTrId("devices.settings.storage.formatting"), "close"}));
    controller->getStorageInfo();
    settle();
    // Disk 1 keeps 1024 / 1024 = 1.0 free, while disk 2 rises from 0.5 to 4096 / 1024 = 4.0, its
    // full size.
    EXPECT_DOUBLE_EQ(model.data(model.index(0, 0), StorageTableModel::FreeSizeRole).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(model.data(model.index(1, 0), StorageTableModel::FreeSizeRole).toDouble(), 4.0);
}

TEST_F(DevicePagesTest, CameraNamesWriteTheWholeList)
{
    connect("hvr", 1);
    controller->getChannelsNameInfo();
    settle();
    ChannelsNameModel& names = *controller->videoSettingsManager()->model();
    ASSERT_EQ(names.rowCount(), 4);
    // With four channels the valid rows are 0 to 3, so -1 and 4 are the nearest values outside.
    EXPECT_FALSE(names.setChannelName(-1, "x"));
    EXPECT_FALSE(names.setChannelName(4, "x"));
    EXPECT_TRUE(names.setChannelName(1, QStringLiteral("Gate")));
    const QString first = names.getChannelName(0);
    controller->setChannelsNameInfo();
    settle();
    // This edit is never written. The second read has to replace it with "Gate", which proves the
    // name came back from the device and not from the model.
    names.setChannelName(1, QStringLiteral("changed here only"));
    controller->getChannelsNameInfo();
    settle();
    EXPECT_EQ(names.getChannelName(1), QStringLiteral("Gate"));
    EXPECT_EQ(names.getChannelName(0), first);
    // The waits of the read, the write and the second read; a written list is no news.
    EXPECT_EQ(events, readWait + readWait + readWait) << events.join(", ").toStdString();
}

TEST_F(DevicePagesTest, OperatingModeRestartsOnlyWhenTheDeviceSaysSo)
{
    connect("hvr", 1);
    controller->getOperatingModeSettings();
    settle();
    ASSERT_TRUE(controller->operatingModeSettingsManager()->loaded());
    // Drops the read's wait, so the list from here on holds only what the writes cause.
    events.clear();
    HVRModeModel& table = *controller->operatingModeSettingsManager()->model();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.getCurrecnMode(), 0);
    // Each analog or digital format takes one column of the table.
    EXPECT_EQ(table.getDigitalFormatCount() + table.getAnalogFormatCount(),
              static_cast<uint>(table.getColumnCount()));

    // The current mode again: nothing written, no restart. (The wait below is the write's.)
    controller->setOperatingModeSettings();
    QTest::qWait(150); // an interval in which no restart may begin
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();

    // Another mode: the device asks for a restart, which runs once, with the reconnection.
    table.setData(table.index(1, 0), true, OperatingModeModel::CheckedRole);
    controller->setOperatingModeSettings();
    // The relogin is the last step of the sequence, so once it is seen the earlier ones are in the
    // list.
    ASSERT_TRUE(waitUntil([&] { return events.contains("relogin"); }, 10000))
        << events.join(", ").toStdString();
    QTest::qWait(200); // an interval in which nothing may follow the reconnection
    EXPECT_EQ(events, readWait + (QStringList{"message " + qtTrId("devices.settings.config.reboot_required"),
                                              "wait " + qtTrId("devices.firmware.stages.rebooting"), "close",
                                              "disconnect", "relogin"}));
    // Asks the simulated device itself, so a change made only in the table would not pass.
    EXPECT_EQ(sim.device("hvr").section("operatingMode").value("current", -1), 1);
}

TEST_F(DevicePagesTest, FamilyWithoutThePagesSaysSo)
{
    connect("few", 9);
    // Both reads are asked before settling, so they share one wait; a settle between them would
    // give two.
    controller->getStorageInfo();
    controller->getChannelsNameInfo();
    settle();
    EXPECT_FALSE(controller->storageManager()->offered());
    EXPECT_FALSE(controller->videoSettingsManager()->offered());
    // One wait over both reads, and no error popup.
    EXPECT_EQ(events, readWait) << events.join(", ").toStdString();
}

} // namespace
