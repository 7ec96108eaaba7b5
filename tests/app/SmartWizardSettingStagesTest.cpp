// The wizard's setting stages against a simulated site: password, time, storage, digital channels,
// recording and motion. Rows are put into the wizard's table as a search would leave them; each
// stage runs from the controller's invokable until no checked row is busy, and the devices' state
// shows what was written.
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "DeviceTree/TreeProxies.h"
#include "FFmpegCamera.h"
#include "ProxySmartWizardDeviceModel.h"
#include "RecordingView.h"
#include "SiteFixture.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardDigitChannelModel.h"
#include "SmartWizardSettingPort.h"
#include "SmartWizardTreeStage.h"
#include "SwShowDeviceQrCode.h"
#include "WaitUntil.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;
using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

// The layer's port, counting the calls of each kind and the logins left open.
class CountingPort : public SmartWizardSettingPort
{
public:
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override
    {
        const bool ok = m_library->login(info, result);
        count(result->code == ZSDK_OK ? "login" : "loginFailed", result->code == ZSDK_OK ? 1 : 0);
        return ok;
    }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        count("logout", -1);
        return m_library->logout(id, result);
    }
    bool getSupported(ZSDK_LoginId id, int32_t feature) override
    {
        return m_library->getSupported(id, feature);
    }
    bool getDeviceInfo(ZSDK_LoginId id, ZSDK_DeviceInfo* info, ZSDK_Result* result) override
    {
        return m_library->getDeviceInfo(id, info, result);
    }
    bool changePassword(const ZSDK_LoginInfo* login, const std::string& password,
                        ZSDK_Result* result) override
    {
        count("changePassword");
        return m_library->changePassword(login, password, result);
    }
    bool setTime(ZSDK_LoginId id, const ZSDK_TimeSettings* settings, ZSDK_Result* result) override
    {
        count("setTime");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastTime = *settings;
        return m_library->setTime(id, settings, result);
    }
    bool getStorageInfo(ZSDK_LoginId id, ZSDK_StorageList* storage, ZSDK_Result* result) override
    {
        return m_library->getStorageInfo(id, storage, result);
    }
    bool formatStorage(ZSDK_LoginId id, const ZSDK_StorageList* storage, uint16_t position,
                       ZSDK_Result* result) override
    {
        count("formatStorage");
        return m_library->formatStorage(id, storage, position, result);
    }
    bool getDigitalChannels(ZSDK_LoginId id, ZSDK_DigitalChannelList* list, ZSDK_Result* result) override
    {
        count("getDigitalChannels");
        return m_library->getDigitalChannels(id, list, result);
    }
    bool setDigitalChannels(ZSDK_LoginId id, const ZSDK_DigitalChannelList* list,
                            ZSDK_Result* result) override
    {
        count("setDigitalChannels");
        return m_library->setDigitalChannels(id, list, result);
    }
    bool getChannelNames(ZSDK_LoginId id, std::vector<std::string>* names, ZSDK_Result* result) override
    {
        return m_library->getChannelNames(id, names, result);
    }
    bool setChannelNames(ZSDK_LoginId id, const std::vector<std::string>* names, ZSDK_Result* result) override
    {
        count("setChannelNames");
        return m_library->setChannelNames(id, names, result);
    }
    bool setRecordSettings(ZSDK_LoginId id, const ZSDK_RecordSettingsMap* settings,
                           ZSDK_Result* result) override
    {
        count("setRecordSettings");
        return m_library->setRecordSettings(id, settings, result);
    }
    bool setMotionSettings(ZSDK_LoginId id, const std::vector<ZSDK_VideoMotionSettings>* settings,
                           ZSDK_Result* result) override
    {
        count("setMotionSettings");
        return m_library->setMotionSettings(id, settings, result);
    }

    int calls(const std::string& kind) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_calls.find(kind);
        return found == m_calls.end() ? 0 : found->second;
    }
    int openLogins() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }
    ZSDK_TimeSettings lastTime() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastTime;
    }

private:
    void count(const std::string& kind, int open = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls[kind];
        m_open += open;
    }
    const std::shared_ptr<SmartWizardSettingPort> m_library = SmartWizardSettingPort::library();
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_calls;
    int m_open = 0;
    ZSDK_TimeSettings m_lastTime;
};

json disk(int number, int totalMB, int freeMB)
{
    return {{"number", number},
            {"partitions",
             json::array({{{"logical", 0}, {"totalMB", totalMB}, {"freeMB", freeMB}, {"status", 0}}})}};
}

// A device of the site: credentials admin / "secret" unless given.
json device(const std::string& id, int protocol, const std::string& kind, int host, int channels = 1)
{
    json d = zsim::testing::smallDevice(id, protocol, kind, channels, host);
    d["mac"] = "00:12:41:88:00:" + std::to_string(10 + host);
    return d;
}

class SmartWizardSettingStagesTest : public ::testing::Test
{
protected:
    void start(json devices)
    {
        m_site = std::make_unique<zsim::testing::RunningSite>(json{{"devices", std::move(devices)}});
        ASSERT_TRUE(ZSDK_init(nullptr));
        m_model = std::make_shared<SmartWizardDeviceModel>();
        m_proxy = std::make_shared<ProxySmartWizardDeviceModel>();
        m_proxy->setSourceModel(m_model.get());
        SmartWizardController::Options options;
        options.factoryUser = QStringLiteral("admin");
        options.pool = &m_pool;
        options.settingPort = m_port;
        m_controller = std::make_unique<SmartWizardController>(m_model, m_proxy, options);
        SmartWizardDigitChannelModel::Options channelOptions;
        channelOptions.port = m_port;
        channelOptions.loginAttempts = 2;
        m_channels = std::make_unique<SmartWizardDigitChannelModel>(channelOptions);
        m_controller->setDigitChannelModel(m_channels.get());
    }
    void TearDown() override
    {
        if (m_controller) {
            EXPECT_TRUE(m_controller->waitForTasks(20000));
        }
        m_channels.reset();
        m_controller.reset();
        m_proxy.reset();
        m_model.reset();
        ZSDK_cleanup(nullptr);
        m_site.reset();
    }

    // The device's row as the search would leave it: checked, logged in with its credentials.
    void addRow(const std::string& id, int deviceType, const QString& password = QStringLiteral("secret"),
                bool checked = true)
    {
        const zsim::Device& d = m_site->device(id);
        SmartWizardDeviceModelItem row;
        row.ip = QString::fromStdString(d.address());
        row.port = d.port();
        row.mac = QString::fromStdString(d.config().mac);
        row.protocol = d.config().protocol;
        row.deviceType = deviceType;
        row.login = QStringLiteral("admin");
        row.password = password;
        row.status = Status::NO_ERRORS;
        row.checked = checked;
        m_model->addItem(row);
    }
    int rowIndex(const std::string& id)
    {
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->item(i).ip.toStdString() == m_site->host(id))
                return i;
        return -1;
    }
    SmartWizardDeviceModelItem row(const std::string& id)
    {
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->item(i).ip.toStdString() == m_site->host(id))
                return m_model->item(i);
        ADD_FAILURE() << "no row for " << id;
        return {};
    }
    // Waits until every checked row has settled (each stage first sets its working status).
    bool settle(int timeoutMs = 20000)
    {
        const bool settled =
            waitUntil([&] { return m_controller->waitForTasks(0) && !m_model->isPending(); }, timeoutMs);
        QCoreApplication::processEvents();
        return settled && !m_model->isPending();
    }
    json sections(const std::string& id) { return m_site->device(id).stateJson()["sections"]; }

    std::unique_ptr<zsim::testing::RunningSite> m_site;
    std::shared_ptr<CountingPort> m_port = std::make_shared<CountingPort>();
    QThreadPool m_pool;
    std::shared_ptr<SmartWizardDeviceModel> m_model;
    std::shared_ptr<ProxySmartWizardDeviceModel> m_proxy;
    std::unique_ptr<SmartWizardController> m_controller;
    std::unique_ptr<SmartWizardDigitChannelModel> m_channels;
};

// The new password is the row's and the device's; a refusal keeps the old one; a device whose
// family cannot change passwords passes as "not supported" and keeps its own, which its QR code
// carries; a later stage logs in with what the row holds.
TEST_F(SmartWizardSettingStagesTest, PasswordChangeIsKeptByTheRowAndUsedByTheNextStage)
{
    start(json::array({device("ok", 1, "camera", 2), device("refuses", 1, "camera", 3),
                       device("family3", 3, "camera", 4), device("family9", 9, "camera", 5),
                       device("locked", 1, "camera", 6)}));
    m_site->device("refuses").faults().setOperation("users.setPassword", {0, 56, -1});
    for (const char* id : {"ok", "refuses", "family3", "family9"})
        addRow(id, 2);
    addRow("locked", 2, QStringLiteral("not-the-password"));
    QSignalSpy stages(m_controller.get(), &SmartWizardController::setCurrentStateInprogress);

    const QString fresh = QStringLiteral("N3w-pass_word");
    m_controller->changePassword(fresh);
    ASSERT_TRUE(settle());
    ASSERT_EQ(stages.count(), 1);
    EXPECT_EQ(stages.at(0).at(0).toString(), "CHANGE PASSWORD");

    struct Expected
    {
        const char* id;
        int status;
        QString rowPassword;
        std::string devicePassword;
    };
    const Expected table[] = {
        {"ok", Status::NO_ERRORS, fresh, fresh.toStdString()},
        {"refuses", Status::WRITE_CONFIG_ERROR, "secret", "secret"},
        {"family3", Status::NOT_SUPPORTED, "secret", "secret"},
        {"family9", Status::NOT_SUPPORTED, "secret", "secret"},
        {"locked", Status::CONNECTION_TIMEOUT, "not-the-password", "secret"},
    };
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(row(expected.id).status, expected.status);
        EXPECT_EQ(row(expected.id).password, expected.rowPassword);
        EXPECT_TRUE(m_site->device(expected.id).acceptsCredentials("admin", expected.devicePassword));
    }
    EXPECT_FALSE(m_site->device("ok").acceptsCredentials("admin", "secret"));
    // Every device logged in to was asked; families 3 and 9 answer "not supported" themselves.
    EXPECT_EQ(m_port->calls("changePassword"), 4);
    EXPECT_EQ(m_port->openLogins(), 0);
    // The stage failed on two rows; a stage whose only shortfall is a device that cannot change
    // its password passes, as "not supported".
    EXPECT_TRUE(m_controller->isItemErrors());
    for (const char* id : {"refuses", "locked", "ok"})
        m_controller->select(m_proxy->mapFromSource(m_model->index(rowIndex(id), 0)).row(), false);
    EXPECT_FALSE(m_controller->isItemErrors());
    EXPECT_TRUE(m_controller->isItemNotSupported());
    EXPECT_TRUE(m_controller->isAllItemStatusOk());
    SwShowDeviceQrCode qrCodes;
    m_controller->setTreeTargets(nullptr, &qrCodes);
    m_controller->addDeviceToTree();
    ASSERT_EQ(qrCodes.rowCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(qrCodes.data(qrCodes.index(i), SwShowDeviceQrCode::QrCodeRole)
                        .toString()
                        .contains(";admin;secret;"));
    m_controller->setTreeTargets(nullptr, nullptr);
    for (const char* id : {"refuses", "locked", "ok"})
        m_controller->select(m_proxy->mapFromSource(m_model->index(rowIndex(id), 0)).row(), true);

    // The next stage reaches the changed device with the row's new password.
    m_controller->setTimeSettings({true, 0, "03.02.2025", "07:05", false, 14});
    ASSERT_TRUE(settle());
    EXPECT_EQ(row("ok").status, Status::NO_ERRORS);
    EXPECT_EQ(row("refuses").status, Status::NO_ERRORS);
}

// Passwords the QR text or a device cannot take never reach a device.
TEST_F(SmartWizardSettingStagesTest, UnfitPasswordIsRefusedBeforeAnyDevice)
{
    start(json::array({device("cam", 1, "camera", 2)}));
    addRow("cam", 2);
    for (const QString& unfit : {QString("has;semicolon"), QString(), QString(32, QChar('a')),
                                 QString::fromUtf8("p\xc3\xa4ss"), QString("tab\there")}) {
        SCOPED_TRACE(unfit.toStdString());
        m_controller->changePassword(unfit);
        ASSERT_TRUE(settle());
        EXPECT_EQ(row("cam").status, Status::WRITE_CONFIG_ERROR);
        EXPECT_EQ(row("cam").password, "secret");
    }
    EXPECT_EQ(m_port->calls("changePassword"), 0);
    EXPECT_TRUE(m_site->device("cam").acceptsCredentials("admin", "secret"));
}

// The time dialog opens with the PC's zone: its position in the list is the device's zone index.
TEST_F(SmartWizardSettingStagesTest, LocalTimePresetsTheZoneOfThePc)
{
    start(json::array());
    const QStringList zones = m_controller->timeZoneNames();
    ASSERT_EQ(zones.size(), 34);
    const char* saved = getenv("TZ");
    const std::string restore = saved ? saved : "";
    struct Case
    {
        const char* tz;
        int position;
        const char* label;
    };
    for (const Case& c : {Case{"UTC0", 14, "devices.settings.timezone.timezone_gmt"},
                          Case{"IRT-3:30", 18, "devices.settings.timezone.timezone_gmt_p_0330"},
                          Case{"XST-4", 19, "devices.settings.timezone.timezone_gmt_p_0400"},
                          Case{"NST+3:30", 10, "devices.settings.timezone.timezone_gmt_m_0330"}}) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        const QVariantList local = m_controller->getLocalSystemTime();
        ASSERT_EQ(local.size(), 3);
        EXPECT_EQ(local.at(0).toInt(), c.position);
        EXPECT_EQ(zones.at(c.position), c.label);
        EXPECT_TRUE(QDate::fromString(local.at(1).toString(), "dd.MM.yyyy").isValid())
            << local.at(1).toString().toStdString();
        EXPECT_TRUE(QTime::fromString(local.at(2).toString(), "hh:mm").isValid())
            << local.at(2).toString().toStdString();
    }
    if (saved)
        setenv("TZ", restore.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The dialog's values become the device's time; a refusal, a date that does not exist and a family
// without time settings (not supported) each end as they should, and no impossible date reaches a
// device.
TEST_F(SmartWizardSettingStagesTest, TimeSettingsReachTheDevicesAsChosen)
{
    start(json::array({device("cam", 1, "camera", 2), device("refuses", 1, "camera", 3),
                       device("family4", 4, "camera", 4)}));
    m_site->device("refuses").faults().setOperation("time.set", {0, 77, -1});
    for (const char* id : {"cam", "refuses", "family4"})
        addRow(id, 2);

    // NTP off, +03:30, 3 February 2025 at 14:30.
    m_controller->setTimeSettings({false, 1, "03.02.2025", "14:30", false, 18});
    ASSERT_TRUE(settle());
    EXPECT_EQ(row("cam").status, Status::NO_ERRORS);
    EXPECT_EQ(row("refuses").status, Status::WRITE_CONFIG_ERROR);
    EXPECT_EQ(row("family4").status, Status::NOT_SUPPORTED); // keeps its own clock, and says so
    const ZSDK_TimeSettings sent = m_port->lastTime();
    EXPECT_EQ(sent.timeZone, 18);
    EXPECT_EQ(sent.ntpServer, 1);
    EXPECT_EQ(sent.deviceTime.year, 2025);
    EXPECT_EQ(sent.deviceTime.month, 2);
    EXPECT_EQ(sent.deviceTime.day, 3);
    EXPECT_EQ(sent.deviceTime.hour, 14);
    EXPECT_EQ(sent.deviceTime.minute, 30);
    EXPECT_EQ(sent.deviceTime.second, 0);
    const json time = sections("cam")["time"];
    EXPECT_EQ(time.value("zoneMinutes", 0), 210);
    // The device's clock now reads that day (its local time).
    const QDateTime deviceClock =
        QDateTime::fromMSecsSinceEpoch(m_site->device("cam").deviceTimeUs() / 1000, Qt::UTC);
    EXPECT_EQ(deviceClock.date(), QDate(2025, 2, 3));
    EXPECT_EQ(deviceClock.time().hour(), 14);
    EXPECT_EQ(m_port->openLogins(), 0);

    // With NTP off an impossible date or time is sent nowhere.
    const int before = m_port->calls("setTime");
    for (const QVariantList& bad : {QVariantList{false, 0, "31.02.2025", "10:00", false, 14},
                                    QVariantList{false, 0, "__.__.____", "10:00", false, 14},
                                    QVariantList{false, 0, "01.01.2025", "24:10", false, 14},
                                    QVariantList{false, 0, "00.00.0000", "00:00", false, 14}}) {
        m_controller->setTimeSettings(bad);
        ASSERT_TRUE(settle());
        EXPECT_EQ(row("cam").status, Status::WRITE_CONFIG_ERROR);
    }
    EXPECT_EQ(m_port->calls("setTime"), before);
}

// Disks are formatted in order; the first failure leaves the later ones untouched.
TEST_F(SmartWizardSettingStagesTest, StorageIsFormattedDiskByDiskUntilOneFails)
{
    json twoDisks = device("nvr", 1, "recorder", 2, 2);
    twoDisks["disks"] = json::array({disk(1, 1000, 100), disk(2, 2000, 200)});
    twoDisks["formatSeconds"] = 0.05;
    json failing = twoDisks;
    failing["id"] = "failing";
    failing["address"] = "127.0.0.3";
    failing["mac"] = "00:12:41:88:00:33";
    json camera = device("cam", 1, "camera", 4);
    camera["disks"] = json::array();
    start(json::array({twoDisks, failing, camera}));
    m_site->device("failing").faults().setOperation("storage.format", {0, 5, 1});
    for (const char* id : {"nvr", "failing"})
        addRow(id, 1);
    addRow("cam", 2);

    m_controller->formatStorage();
    ASSERT_TRUE(settle());
    EXPECT_EQ(row("nvr").status, Status::NO_ERRORS);
    EXPECT_EQ(row("failing").status, Status::WRITE_CONFIG_ERROR);
    EXPECT_EQ(row("cam").status, Status::STORAGE_NOT_FOUND);
    const auto freeOf = [&](const std::string& id, int diskIndex) {
        return sections(id)["disks"][diskIndex]["partitions"][0].value("freeMB", -1);
    };
    EXPECT_EQ(freeOf("nvr", 0), 1000);
    EXPECT_EQ(freeOf("nvr", 1), 2000);
    EXPECT_EQ(freeOf("failing", 0), 100);
    EXPECT_EQ(freeOf("failing", 1), 200); // never asked
    EXPECT_EQ(m_port->calls("formatStorage"), 3);
    EXPECT_EQ(m_port->openLogins(), 0);
}

// Recording and motion: every channel gets the fixed schedule and motion setup; a device without
// motion detection passes the motion stage unwritten.
TEST_F(SmartWizardSettingStagesTest, RecordingAndMotionAreWrittenToEveryChannel)
{
    start(json::array({device("nvr", 1, "recorder", 2, 3), device("family3", 3, "camera", 3)}));
    addRow("nvr", 1);
    addRow("family3", 2);
    QSignalSpy stages(m_controller.get(), &SmartWizardController::setCurrentStateInprogress);

    for (const bool allDay : {true, false}) {
        SCOPED_TRACE(allDay ? "all day" : "motion only");
        m_controller->setWriteMode(allDay);
        ASSERT_TRUE(settle());
        EXPECT_EQ(row("nvr").status, Status::NO_ERRORS);
        const json schedules = sections("nvr")["schedules"];
        ASSERT_EQ(schedules.size(), 3u);
        for (const json& channel : schedules) {
            ASSERT_EQ(channel["days"].size(), 7u);
            for (const json& day : channel["days"]) {
                ASSERT_FALSE(day.empty()) << day.dump();
                for (const json& period : day) {
                    EXPECT_EQ(period.value("begin", -1), 0);
                    EXPECT_EQ(period.value("end", -1), 86400);
                    const int kinds = period.value("kinds", 0);
                    EXPECT_EQ((kinds & 1) != 0, allDay) << period.dump();
                    EXPECT_NE(kinds & ~1, 0) << period.dump(); // motion and alarm
                }
            }
        }
    }
    EXPECT_EQ(stages.at(0).at(0).toString(), "WRITE MODE");

    m_controller->setItemStatus(Status::GET_MOTION_SETTINGS);
    const int motionWrites = m_port->calls("setMotionSettings");
    m_controller->setMotionSettings();
    ASSERT_TRUE(settle());
    EXPECT_EQ(row("nvr").status, Status::NO_ERRORS);
    EXPECT_EQ(row("family3").status, Status::NO_ERRORS);
    EXPECT_EQ(m_port->calls("setMotionSettings"), motionWrites + 1); // the recorder only
    const json areas = sections("nvr")["motionAreas"];
    ASSERT_EQ(areas.size(), 3u);
    for (const json& area : areas) {
        EXPECT_TRUE(area.value("enabled", false)) << area.dump();
        for (const json& gridRow : area["grid"])
            EXPECT_EQ(gridRow.get<std::string>().find('0'), std::string::npos) << area.dump();
    }
    EXPECT_EQ(m_port->openLogins(), 0);
}

// A hybrid recorder: analog channels first, then the digital ones linked to the cameras chosen.
json hybridRecorder(const std::string& id, int host, int analog, int digital)
{
    json d = device(id, 1, "recorder", host, analog + digital);
    d["analogChannels"] = analog;
    return d;
}

// Runs the read of the digital-channel stage; true when the dialog would open.
class SmartWizardChannels : public SmartWizardSettingStagesTest
{
protected:
    bool readChannels()
    {
        QSignalSpy dialog(m_controller.get(), &SmartWizardController::showDialogDigitalChannels);
        m_controller->getDigitalChannels();
        const bool settled = waitUntil([&] { return m_controller->waitForTasks(0); }, 20000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return settled && dialog.count() == 1;
    }
    std::string channelName(const std::string& id, int channel)
    {
        return sections(id)["channels"][channel].value("name", std::string("?"));
    }
};

// Two cameras on a recorder with 4 analog and 4 digital channels: what the dialog shows is what is
// written, by the protocol and port rule, with the names on the recorder and on the cameras.
TEST_F(SmartWizardChannels, ChosenCamerasAndNamesAreWrittenToRecorderAndCameras)
{
    start(json::array({hybridRecorder("nvr", 2, 4, 4), device("same", 1, "camera", 3),
                       device("rs", 7, "camera", 4), device("other", 6, "camera", 5),
                       device("unused", 1, "camera", 6)}));
    addRow("nvr", 1);
    for (const char* id : {"same", "rs", "other", "unused"})
        addRow(id, 2);
    ASSERT_TRUE(readChannels());
    for (const char* id : {"nvr", "same", "rs", "other", "unused"})
        EXPECT_EQ(row(id).status, Status::GET_DIGITAL_SETTINGS) << id; // busy until the write-back

    SmartWizardDigitChannelModel& model = *m_channels;
    ASSERT_EQ(model.rowCount(), 8);
    const QVariantList cameras = model.getDigitalCameralist();
    ASSERT_EQ(cameras.size(), 4);
    for (int r = 0; r < 8; ++r) {
        const QModelIndex index = model.index(r, 0);
        EXPECT_EQ(model.data(index, SmartWizardDigitChannelModel::ChannelNumberRole).toString(),
                  QString::number(r + 1));
        EXPECT_EQ(model.data(index, SmartWizardDigitChannelModel::IsAnalogChannelRole).toBool(), r < 4);
        EXPECT_EQ(model.data(index, SmartWizardDigitChannelModel::CameraIpRole).toList(), cameras);
    }
    // Untouched digital channel d shows (and keeps) camera d.
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(model.getDigitalCameraIndex(4 + d), d);
    EXPECT_EQ(model.getDigitalCameraIndex(3), -1); // an analog row

    // Channel 3 shows "unused" but is set to an index beyond the list: none; channel 4 takes "same".
    model.setDigitalCameraIndex(6, 1);              // "rs" again: one camera on two channels
    model.setDigitalCameraIndex(6, cameras.size()); // beyond the list
    model.setDigitalCameraIndex(7, 0);
    EXPECT_EQ(model.getDigitalCameraIndex(6), -1);
    model.setDigitalCameraIndex(6, 2);
    EXPECT_TRUE(model.setChannelName(4, "Gate"));
    EXPECT_TRUE(model.setData(model.index(5, 2), "Yard", SmartWizardDigitChannelModel::ChannelNameRole));
    EXPECT_TRUE(model.setChannelName(6, "Back"));
    EXPECT_TRUE(model.setChannelName(7, "Gate too"));
    EXPECT_TRUE(model.setChannelName(0, "Hall"));
    EXPECT_FALSE(model.setChannelName(-1, "x"));
    EXPECT_FALSE(model.setChannelName(8, "x"));

    m_controller->setDigitalChannelSettings();
    ASSERT_TRUE(settle());
    for (const char* id : {"nvr", "same", "rs", "other", "unused"})
        EXPECT_EQ(row(id).status, Status::NO_ERRORS) << id;

    const json digital = sections("nvr")["digital"];
    ASSERT_EQ(digital.size(), 4u);
    struct Expected
    {
        const char* camera;
        const char* protocol;
        int port;
    };
    const int recorderPort = m_site->port("nvr");
    const Expected table[] = {{"same", "native", recorderPort},
                              {"rs", "onvif", 80},
                              {"other", "onvif", m_site->port("other")},
                              {"same", "native", recorderPort}};
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const json& link = digital[d];
        EXPECT_TRUE(link.value("enabled", false)) << link.dump();
        EXPECT_EQ(link.value("address", ""), m_site->host(table[d].camera));
        EXPECT_EQ(link.value("protocol", ""), table[d].protocol);
        EXPECT_EQ(link.value("port", -1), table[d].port);
        EXPECT_EQ(link.value("user", ""), "admin");
        EXPECT_EQ(link.value("password", ""), "secret");
    }
    EXPECT_EQ(channelName("nvr", 0), "Hall");
    EXPECT_EQ(channelName("nvr", 4), "Gate");
    EXPECT_EQ(channelName("nvr", 5), "Yard");
    EXPECT_EQ(channelName("nvr", 7), "Gate too");
    EXPECT_EQ(channelName("same", 0), "Gate"); // the first channel that shows it
    EXPECT_EQ(channelName("rs", 0), "Yard");
    EXPECT_EQ(channelName("other", 0), "Back");
    EXPECT_EQ(channelName("unused", 0), "");
    EXPECT_EQ(m_port->openLogins(), 0);
}

// A refused channel write fails every checked row, and no camera is renamed for an assignment
// that did not happen.
TEST_F(SmartWizardChannels, RefusedChannelWriteFailsEveryRowAndNamesNoCamera)
{
    start(json::array({hybridRecorder("nvr", 2, 2, 2), device("cam", 1, "camera", 3)}));
    m_site->device("nvr").faults().setOperation("digital.set", {0, 5, -1});
    addRow("nvr", 1);
    addRow("cam", 2);
    ASSERT_TRUE(readChannels());
    m_channels->setChannelName(2, "Gate");
    m_controller->setDigitalChannelSettings();
    ASSERT_TRUE(settle());
    EXPECT_EQ(row("nvr").status, Status::WRITE_CONFIG_ERROR);
    EXPECT_EQ(row("cam").status, Status::WRITE_CONFIG_ERROR);
    EXPECT_EQ(channelName("cam", 0), "Channel 1");
    EXPECT_EQ(m_port->calls("setChannelNames"), 0);
    EXPECT_EQ(m_port->openLogins(), 0);
}

// Nothing to assign is no failure: cameras only, or a recorder without digital channels, pass the
// stage without a dialog and without a channel write.
TEST_F(SmartWizardChannels, NothingToAssignPassesTheStage)
{
    start(json::array(
        {hybridRecorder("analog", 2, 4, 0), device("cam", 1, "camera", 3), device("cam2", 7, "camera", 4)}));
    struct Case
    {
        const char* name;
        std::vector<const char*> checked;
        int channelReads;
    };
    for (const Case& c :
         {Case{"cameras only", {"cam", "cam2"}, 0}, Case{"analog recorder", {"analog", "cam"}, 0}}) {
        SCOPED_TRACE(c.name);
        m_model->clear();
        for (const char* id : c.checked)
            addRow(id, std::string(id) == "analog" ? 1 : 2);
        const int reads = m_port->calls("getDigitalChannels");
        EXPECT_FALSE(readChannels());
        ASSERT_TRUE(settle());
        for (const char* id : c.checked)
            EXPECT_EQ(row(id).status, Status::NO_ERRORS) << id;
        EXPECT_EQ(m_port->calls("getDigitalChannels") - reads, c.channelReads);
    }
    EXPECT_EQ(m_port->calls("setDigitalChannels"), 0);
    EXPECT_EQ(m_port->openLogins(), 0);
}

// Previews of the dialog: an analog row shows the recorder's channel, a digital row its camera; a
// row without a camera shows nothing; quick changes and the model's end leave no login behind.
TEST_F(SmartWizardChannels, ChannelPreviewsPlayAndLeaveNoLoginBehind)
{
    start(json::array({hybridRecorder("nvr", 2, 2, 2), device("cam", 1, "camera", 3)}));
    addRow("nvr", 1);
    addRow("cam", 2);
    ASSERT_TRUE(readChannels());
    ASSERT_EQ(m_channels->getDigitalCameraIndex(3), -1); // one camera, two digital channels
    PreviewRegistry& previews = m_channels->previews();

    struct View : QObject, RecordingView
    {};
    View view;
    const QVariantList items{QVariant::fromValue<QObject*>(&view)};
    struct Case
    {
        int row;
        const char* device;
        int channel;
    };
    for (const Case& c : {Case{1, "nvr", 1}, Case{2, "cam", 0}}) {
        SCOPED_TRACE(c.row);
        m_channels->stopAllVideo();
        m_channels->play(c.row, items, 1);
        ASSERT_TRUE(waitUntil([&] { return previews.camera(0, c.row) != nullptr; }, 10000));
        EXPECT_EQ(previews.camera(0, c.row)->channel(), c.channel);
        EXPECT_TRUE(waitUntil([&] { return m_site->device(c.device).activeStreams() == 1; }, 10000));
    }
    m_channels->stopAllVideo();
    m_channels->play(3, items, 1); // no camera chosen
    EXPECT_EQ(previews.count(), 0);

    for (int i = 0; i < 30; ++i) {
        m_channels->play(i % 3, items, 1);
        if (i % 4 == 0)
            waitUntil([&] { return previews.isPlaying(0, i % 3); }, 5000);
        m_channels->stopAllVideo();
    }
    m_channels->play(2, items, 1);
    m_channels.reset(); // stops what plays
    m_controller->setDigitChannelModel(nullptr);
    for (const char* id : {"nvr", "cam"}) {
        EXPECT_TRUE(waitUntil([&] { return m_site->device(id).stateJson()["sessions"] == 0; }, 10000)) << id;
        // The device ends a stream's sending a moment after its session closes.
        EXPECT_TRUE(waitUntil([&] { return m_site->device(id).activeStreams() == 0; }, 10000)) << id;
    }
}

// A row of the wizard's table that points nowhere: enough for the tree and the QR list.
SmartWizardDeviceModelItem listedRow(int deviceType, const QString& ip, bool checked, const QString& mac)
{
    SmartWizardDeviceModelItem row;
    row.deviceType = deviceType;
    row.ip = ip;
    row.port = 34567;
    row.protocol = deviceType == 1 ? 1 : 7;
    row.mac = mac;
    row.login = "admin";
    row.password = "N3w-pass";
    row.checked = checked;
    row.status = Status::NO_ERRORS;
    return row;
}

std::vector<DeviceTree::Device> treeDevices(const DeviceTree::Item& item)
{
    std::vector<DeviceTree::Device> devices;
    for (int i = 0; i < item.childCount(); ++i) {
        if (item.child(i)->getType() == DeviceTree::ItemType::Device)
            devices.push_back(*static_cast<const DeviceTree::Device*>(item.child(i)));
    }
    return devices;
}

// A checked recorder goes into the tree alone; otherwise every checked device, in table order. A
// device the tree holds already is not added again, yet its QR code is listed; the tree's saved
// form brings them back.
TEST_F(SmartWizardSettingStagesTest, SetUpDevicesGoIntoTheTreeOnceAndOntoTheFinalPage)
{
    start(json::array());
    DeviceTree::Manager tree(nullptr);
    tree.getConfigRoot(); // the configuration's tree is the one shown
    SwShowDeviceQrCode qrCodes;
    m_controller->setTreeTargets(&tree, &qrCodes);
    QSignalSpy added(m_controller.get(), &SmartWizardController::addNewDevice);

    struct Case
    {
        const char* name;
        std::vector<SmartWizardDeviceModelItem> rows;
        std::vector<QString> expected; // addresses, in order
    };
    const Case cases[] = {
        {"camera, recorder, camera",
         {listedRow(2, "10.1.0.2", true, "00:00:00:00:01:02"),
          listedRow(1, "10.1.0.3", true, "00:00:00:00:01:03"),
          listedRow(2, "10.1.0.4", true, "00:00:00:00:01:04")},
         {"10.1.0.3"}},
        {"cameras only",
         {listedRow(2, "10.2.0.2", true, "00:00:00:00:02:02"),
          listedRow(2, "10.2.0.3", false, "00:00:00:00:02:03"),
          listedRow(5, "10.2.0.4", true, "00:00:00:00:02:04"),
          listedRow(3, "10.2.0.5", true, "00:00:00:00:02:05")},
         {"10.2.0.2", "10.2.0.4", "10.2.0.5"}},
    };
    int treeSize = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_model->clear();
        for (const SmartWizardDeviceModelItem& row : c.rows)
            m_model->addItem(row);
        added.clear();
        m_controller->addDeviceToTree();
        ASSERT_EQ(qrCodes.rowCount(), int(c.expected.size()));
        ASSERT_EQ(added.count(), int(c.expected.size()));
        const std::vector<DeviceTree::Device> devices = treeDevices(*tree.model()->root());
        ASSERT_EQ(int(devices.size()), treeSize + int(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const DeviceTree::Device& device = devices[std::size_t(treeSize) + i];
            EXPECT_EQ(device.address, c.expected[i]);
            EXPECT_EQ(device.connectionType, DeviceTree::ConnectionType::IP);
            EXPECT_EQ(device.mediaPort, 34567);
            EXPECT_EQ(device.login, "admin");
            EXPECT_EQ(device.password, "N3w-pass");
            SmartWizardDeviceModelItem source;
            for (const SmartWizardDeviceModelItem& row : c.rows)
                if (row.ip == c.expected[i])
                    source = row;
            EXPECT_EQ(qrCodes.data(qrCodes.index(int(i)), SwShowDeviceQrCode::QrCodeRole).toString(),
                      (source.deviceType == 2 ? "1;1;1;" : "2;1;1;") + QString("admin;N3w-pass;") +
                          source.mac.remove(':'))
                << i;
            // The index announced is the new device's row in the tree the main window shows.
            const QModelIndex announced = added.at(int(i)).at(0).value<QModelIndex>();
            EXPECT_EQ(tree.filterProxyModel()->itemAsDevice(announced).address, c.expected[i]);
        }
        treeSize = int(devices.size());
    }
    const std::vector<DeviceTree::Device> devices = treeDevices(*tree.model()->root());
    EXPECT_EQ(devices[0].deviceType, DeviceTree::DeviceType::DVR);
    EXPECT_EQ(devices[0].udid, DeviceTree::UDID::Enum(1));
    EXPECT_EQ(devices[1].deviceType, DeviceTree::DeviceType::IPC);
    EXPECT_EQ(devices[2].deviceType, DeviceTree::DeviceType::Unknown); // type 5
    EXPECT_EQ(devices[3].deviceType, DeviceTree::DeviceType::IPC);     // type 3

    // The same choice again: nothing new in the tree, the QR codes still listed.
    added.clear();
    m_controller->addDeviceToTree();
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(qrCodes.rowCount(), 3);
    EXPECT_EQ(treeDevices(*tree.model()->root()).size(), devices.size());

    // What the configuration keeps brings the same devices back.
    DeviceTree::Manager restarted(nullptr);
    ASSERT_TRUE(restarted.importConfigRoot(tree.toJson()));
    const std::vector<DeviceTree::Device> reloaded = treeDevices(*restarted.model()->root());
    ASSERT_EQ(reloaded.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        EXPECT_TRUE(reloaded[i].isSame(devices[i])) << i;
        EXPECT_EQ(reloaded[i].password, devices[i].password) << i;
    }
}

// A device the tree holds already (wherever it stands) is not added again: its entry takes the
// login the wizard gave the device, and the tree is saved with it; its QR code says the same.
TEST_F(SmartWizardSettingStagesTest, AnEntryTheTreeHoldsTakesTheLoginTheWizardSet)
{
    start(json::array());
    struct Case
    {
        const char* name;
        const char* folder; // where the entry stands; empty: at the top
        QString login;      // the entry's login before the wizard
        QString password;
        bool saved; // the tree asks for a save
    };
    const Case cases[] = {
        {"old password, at the top", "", "admin", "old-pass", true},
        {"old account, in a folder", "Site/Gate", "installer", "old-pass", true},
        {"the same login already", "", "admin", "N3w-pass", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceTree::Manager tree(nullptr);
        tree.getConfigRoot();
        SwShowDeviceQrCode qrCodes;
        m_controller->setTreeTargets(&tree, &qrCodes);
        const SmartWizardDeviceModelItem row = listedRow(2, "10.3.0.2", true, "00:00:00:00:03:02");
        DeviceTree::Device entry = SmartWizardTreeStage::treeDevice(row);
        entry.setName("Gate camera");
        entry.login = c.login;
        entry.password = c.password;
        QModelIndex parent;
        if (*c.folder)
            parent = tree.model()->insertFolder(c.folder);
        ASSERT_TRUE(tree.model()->appendDevice(entry, parent).isValid());
        QSignalSpy saves(&tree, &DeviceTree::Manager::saveRequested);
        QSignalSpy added(m_controller.get(), &SmartWizardController::addNewDevice);
        m_model->clear();
        m_model->addItem(row);

        m_controller->addDeviceToTree();
        EXPECT_EQ(added.count(), 0);
        int entries = 0;
        tree.model()->forEach(
            [&](const QModelIndex& index) {
                const DeviceTree::Device device = tree.model()->itemAsDevice(index);
                if (!device.isValid())
                    return true;
                ++entries;
                EXPECT_EQ(device.getName().toStdString(), "Gate camera");
                EXPECT_EQ(device.login.toStdString(), "admin");
                EXPECT_EQ(device.password.toStdString(), "N3w-pass");
                return true;
            },
            QModelIndex());
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(saves.count() > 0, c.saved);
        ASSERT_EQ(qrCodes.rowCount(), 1);
        EXPECT_TRUE(qrCodes.data(qrCodes.index(0), SwShowDeviceQrCode::QrCodeRole)
                        .toString()
                        .contains(";admin;N3w-pass;"));
        m_controller->setTreeTargets(nullptr, nullptr);
    }
}

} // namespace
