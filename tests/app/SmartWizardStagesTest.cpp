// The wizard's setting stages against a simulated site: password, time, storage, digital channels,
// recording and motion. Rows are put into the wizard's table as a search would leave them; each
// stage runs from the controller's invokable until no checked row is busy, and the devices' state
// shows what was written.
#include "ProxySmartWizardDeviceModel.h"
#include "SiteFixture.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardDigitChannelModel.h"
#include "SmartWizardStagePort.h"
#include "WaitUntil.h"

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
class CountingPort : public SmartWizardStagePort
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
    const std::shared_ptr<SmartWizardStagePort> m_library = SmartWizardStagePort::library();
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

class SmartWizardStages : public ::testing::Test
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
        options.stagePort = m_port;
        m_controller = std::make_unique<SmartWizardController>(m_model, m_proxy, options);
        SmartWizardDigitChannelModel::Options channelOptions;
        channelOptions.port = m_port;
        channelOptions.pool = &m_pool;
        channelOptions.loginAttempts = 2;
        m_channels = std::make_unique<SmartWizardDigitChannelModel>(channelOptions);
        m_controller->setDigitChannelModel(m_channels.get());
    }
    void TearDown() override
    {
        if (m_controller)
            EXPECT_TRUE(m_controller->waitForTasks(20000));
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
// family cannot change passwords passes; a later stage logs in with what the row holds.
TEST_F(SmartWizardStages, PasswordChangeIsKeptByTheRowAndUsedByTheNextStage)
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
        {"family3", Status::NO_ERRORS, "secret", "secret"},
        {"family9", Status::NO_ERRORS, "secret", "secret"},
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

    // The next stage reaches the changed device with the row's new password.
    m_controller->setTimeSettings({true, 0, "03.02.2025", "07:05", false, 14});
    ASSERT_TRUE(settle());
    EXPECT_EQ(row("ok").status, Status::NO_ERRORS);
    EXPECT_EQ(row("refuses").status, Status::NO_ERRORS);
}

// Passwords the QR text or a device cannot take never reach a device.
TEST_F(SmartWizardStages, UnfitPasswordIsRefusedBeforeAnyDevice)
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

} // namespace
