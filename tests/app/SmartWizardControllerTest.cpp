// The setup wizard's controller against simulated sites: the LAN search and the background logins
// with the typed and the factory credentials, the merging of what they find, a search replaced
// while its logins run, the previews of a found recorder, and the close that waits for the logins.
#include "SmartWizardController.h"

#include "FFmpegCamera.h"
#include "ProxySmartWizardDeviceModel.h"
#include "RecordingView.h"
#include "SiteFixture.h"
#include "SmartWizardDeviceModel.h"
#include "WaitUntil.h"
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zsim/services/SimCloudService.h"

#include <QSignalSpy>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;
using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

const QString kFactoryUser = QStringLiteral("installer");
const QString kFactoryPassword = QStringLiteral("Fx7-factory");

// The layer's port, watched: every login with its address and pair, and a hook that runs before a
// login reaches the device (a test makes a device slow or takes it away there).
class WatchedPort : public SmartWizardDevicePort
{
public:
    struct Attempt
    {
        std::string address;
        QString user;
        QString password;
        int code = 0;
    };

    bool startScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result) override
    {
        return m_library->startScan(info, result);
    }
    bool stopScan(ZSDK_Result* result) override { return m_library->stopScan(result); }
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override
    {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hook = m_beforeLogin;
        }
        const std::string address = info->connectString.substr(0, info->connectString.find(':'));
        if (hook)
            hook(address);
        const bool ok = m_library->login(info, result);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_attempts.push_back({address, QString::fromStdString(info->user),
                              QString::fromStdString(info->password), result->code});
        if (result->code == ZSDK_OK)
            ++m_open;
        return ok;
    }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_open;
        }
        return m_library->logout(id, result);
    }
    bool getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result) override
    {
        return m_library->getDhcpState(id, enabled, result);
    }
    bool getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info,
                              ZSDK_Result* result) override
    {
        return m_library->getGeneralDeviceInfo(login, info, result);
    }

    void setBeforeLogin(std::function<void(const std::string&)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_beforeLogin = std::move(hook);
    }
    // The pairs tried at that address, in order.
    QStringList pairsTried(const std::string& address) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList pairs;
        for (const Attempt& attempt : m_attempts)
            if (attempt.address == address)
                pairs << attempt.user + "/" + attempt.password;
        return pairs;
    }
    int openLogins() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_attempts.clear();
    }

private:
    const std::shared_ptr<SmartWizardDevicePort> m_library = SmartWizardDevicePort::library();
    mutable std::mutex m_mutex;
    std::vector<Attempt> m_attempts;
    std::function<void(const std::string&)> m_beforeLogin;
    int m_open = 0;
};

// Every log line of the process while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines << message;
    }
    // A standard lock: messages come from pool and search threads, and thread checkers see it.
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

json device(const std::string& id, const std::string& kind, const std::string& mac,
            const std::string& password, int channels = 1)
{
    static int host = 2; // the site moves them to its own addresses; the document needs them apart
    json d = zsim::testing::smallDevice(id, 1, kind, channels, host++);
    d["mac"] = mac;
    d["credentials"] = {{"user", kFactoryUser.toStdString()}, {"password", password}};
    return d;
}

json site(json devices, json cloudDevices = json::array())
{
    return {{"devices", std::move(devices)},
            {"discovery", {{"port", 0}}},
            {"cloud",
             {{"ports", {{"account", 0}, {"management", 0}, {"firmware", 0}}},
              {"clientKeys", json::array({"5a656e747261766f44656d6f436c6b31"})},
              {"devices", std::move(cloudDevices)},
              {"accounts", json::array()}}}};
}

class SmartWizard : public ::testing::Test
{
protected:
    void start(const json& document)
    {
        m_site = std::make_unique<zsim::testing::RunningSite>(
            document, std::vector<zsim::ServiceFactory>{zsim::discovery::makeDiscoveryService,
                                                        zsim::services::makeCloudService});
        auto* discovery =
            dynamic_cast<zsim::discovery::DiscoveryService*>(m_site->site().service("discovery"));
        ASSERT_NE(discovery, nullptr);
        setenv("ZENTRAVO_DISCOVERY", discovery->address().c_str(), 1);
        const json cloud = m_site->site().service("cloud")->stateJson();
        zsdk::cloud::CloudSettings settings;
        settings.cloudLoginBaseUrl = cloud.value("accountBaseUrl", std::string());
        settings.deviceManagementBaseUrl = cloud.value("deviceManagementBaseUrl", std::string());
        settings.firmwareInfoUrl = cloud.value("firmwareInfoUrl", std::string());
        zsdk::setCloudClientFactory(
            [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_InitCloud("zentravo-cloud-local");
        ZSDK_setTimeout(ZSDK_TIMEOUT_LAN_SCAN, 700, nullptr);
        ZSDK_setTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, 300, nullptr);

        m_model = std::make_shared<SmartWizardDeviceModel>();
        m_proxy = std::make_shared<ProxySmartWizardDeviceModel>();
        m_proxy->setSourceModel(m_model.get());
        SmartWizardController::Options options;
        options.factoryUser = kFactoryUser;
        options.factoryPassword = kFactoryPassword;
        options.port = m_port;
        options.pool = &m_pool;
        options.closePollMs = 50;
        m_controller = std::make_unique<SmartWizardController>(m_model, m_proxy, options);
    }
    void TearDown() override
    {
        m_controller.reset();
        m_proxy.reset();
        m_model.reset();
        ZSDK_cleanup(nullptr);
        zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
        m_site.reset();
    }

    // Searches and waits until the search has ended and no row is busy.
    bool searchAndSettle(const QString& login, const QString& password)
    {
        bool finished = false;
        const auto connection = QObject::connect(m_controller.get(), &SmartWizardController::searchingChanged,
                                                 [&] { finished = finished || !m_controller->searching(); });
        m_controller->search(login, password);
        const bool settled = waitUntil([&] { return finished && !m_controller->pending(); }, 20000);
        QObject::disconnect(connection);
        return settled;
    }
    std::string host(const std::string& id) { return m_site->host(id); }
    // The row of the device at that address, as the model holds it.
    std::optional<SmartWizardDeviceModelItem> row(const std::string& id)
    {
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->item(i).ip.toStdString() == host(id))
                return m_model->item(i);
        return std::nullopt;
    }
    int proxyRow(const std::string& id)
    {
        for (int i = 0; i < m_proxy->rowCount(); ++i)
            if (m_model->item(m_proxy->sourceRow(i)).ip.toStdString() == host(id))
                return i;
        return -1;
    }

    std::unique_ptr<zsim::testing::RunningSite> m_site;
    std::shared_ptr<WatchedPort> m_port = std::make_shared<WatchedPort>();
    QThreadPool m_pool;
    std::shared_ptr<SmartWizardDeviceModel> m_model;
    std::shared_ptr<ProxySmartWizardDeviceModel> m_proxy;
    std::unique_ptr<SmartWizardController> m_controller;
};

TEST_F(SmartWizard, EveryFoundDeviceEndsWithTheStatusOfItsLogins)
{
    const std::string factory = kFactoryPassword.toStdString();
    start(site(json::array({device("nvr", "recorder", "00:12:41:77:00:01", factory, 4),
                            device("blank", "camera", "00:12:41:77:00:02", ""),
                            device("changed", "camera", "00:12:41:77:00:03", "someone-else"),
                            device("gone", "camera", "00:12:41:77:00:04", factory)}),
               json::array({{{"mac", "00:12:41:77:00:01"},
                             {"protocol", 1},
                             {"board", "B9"},
                             {"stamp", "S3"},
                             {"module", "M2"},
                             {"firmwareDate", "2024-02-29"}},
                            {{"mac", "00:12:41:77:00:02"}, {"protocol", 1}, {"cloudProtocol", 1}}})));
    // The last device goes away between the search and its login.
    m_port->setBeforeLogin([this, gone = host("gone")](const std::string& address) {
        if (address == gone)
            m_site->device("gone").setOnline(false);
    });
    LogCapture log;
    QSignalSpy pendingChanges(m_controller.get(), &SmartWizardController::pendingChanged);
    ASSERT_TRUE(searchAndSettle(QString(), QString()));

    ASSERT_EQ(m_model->rowCount(), 4);
    struct Expected
    {
        const char* id;
        int status;
        QString password;
        bool firmware;
        QStringList tried;
    };
    const QString empty = kFactoryUser + "/";
    const QString full = kFactoryUser + "/" + kFactoryPassword;
    const Expected table[] = {
        {"nvr", Status::NO_ERRORS, kFactoryPassword, true, {empty, full}},
        {"blank", Status::NO_ERRORS, QString(), false, {empty}},
        {"changed", Status::WRONG_LOGIN_OR_PASSWORD, kFactoryPassword, false, {empty, full}},
        {"gone", Status::CONNECTION_TIMEOUT, QString(), false, {empty}},
    };
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.id);
        const auto found = row(expected.id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->status, expected.status);
        EXPECT_FALSE(found->busy);
        EXPECT_FALSE(found->checked);
        EXPECT_EQ(found->login, kFactoryUser);
        EXPECT_EQ(found->password, expected.password);
        EXPECT_EQ(found->deviceType, std::string(expected.id) == "nvr" ? 1 : 2);
        EXPECT_EQ(found->port, m_site->port(expected.id));
        EXPECT_EQ(m_port->pairsTried(host(expected.id)), expected.tried);
        EXPECT_EQ(found->firmware.isEmpty(), !expected.firmware) << found->firmware.toStdString();
    }
    EXPECT_EQ(row("nvr")->firmware, "U.1.B.B9.C.M2.S.S3.D.2024-02-29");
    EXPECT_FALSE(m_controller->hasChecked());
    EXPECT_FALSE(m_controller->isItemErrors()); // nothing checked
    EXPECT_GE(pendingChanges.count(), 1);
    EXPECT_TRUE(m_controller->waitForTasks(5000));
    EXPECT_EQ(m_port->openLogins(), 0);
    // Neither password tried reaches the log.
    for (const QString& line : LogCapture::lines())
        EXPECT_FALSE(line.contains(kFactoryPassword) || line.contains("someone-else")) << line.toStdString();
}

// The typed pair comes first; the factory pairs only after it was refused as wrong credentials, and
// a pair is never tried twice; a typed pair with ";" is not tried at all.
TEST_F(SmartWizard, FactoryPairsAreTriedOnlyAfterTheTypedPairIsRefused)
{
    start(site(
        json::array({device("typed", "camera", "00:12:41:77:01:01", "typed-pw"),
                     device("blank", "camera", "00:12:41:77:01:02", ""),
                     device("factory", "camera", "00:12:41:77:01:03", kFactoryPassword.toStdString())})));
    const QString typed = kFactoryUser + "/typed-pw";
    const QString empty = kFactoryUser + "/";
    const QString full = kFactoryUser + "/" + kFactoryPassword;
    struct Case
    {
        QString login;
        QString password;
        std::map<std::string, QStringList> tried;
    };
    const Case cases[] = {
        {kFactoryUser,
         "typed-pw",
         {{"typed", {typed}}, {"blank", {typed, empty}}, {"factory", {typed, empty, full}}}},
        // The typed pair is the first factory pair: it is tried once.
        {kFactoryUser, "", {{"typed", {empty, full}}, {"blank", {empty}}, {"factory", {empty, full}}}},
        // No user name typed: only the factory pairs.
        {"", "typed-pw", {{"typed", {empty, full}}, {"blank", {empty}}, {"factory", {empty, full}}}},
        // A pair the final page's QR text could not carry is never tried.
        {kFactoryUser,
         "typed;pw",
         {{"typed", {empty, full}}, {"blank", {empty}}, {"factory", {empty, full}}}},
        {"install;er",
         "typed-pw",
         {{"typed", {empty, full}}, {"blank", {empty}}, {"factory", {empty, full}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.toStdString() + "/" + c.password.toStdString());
        m_port->forget();
        ASSERT_TRUE(searchAndSettle(c.login, c.password));
        ASSERT_TRUE(m_controller->waitForTasks(5000));
        for (const auto& [id, pairs] : c.tried)
            EXPECT_EQ(m_port->pairsTried(host(id)), pairs) << id;
        EXPECT_EQ(row("typed")->status, c.password == "typed-pw" && c.login == kFactoryUser
                                            ? Status::NO_ERRORS
                                            : Status::WRONG_LOGIN_OR_PASSWORD);
        EXPECT_EQ(row("factory")->password, kFactoryPassword);
    }
}

TEST_F(SmartWizard, ADeviceReportedTwiceGivesOneRow)
{
    start(site(json::array({device("first", "camera", "00:12:41:77:02:0a", ""),
                            device("second", "camera", "00:12:41:77:02:0A", "")})));
    ASSERT_TRUE(searchAndSettle(QString(), QString()));
    ASSERT_TRUE(m_controller->waitForTasks(5000));
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(m_model->item(0).status, Status::NO_ERRORS);
    EXPECT_FALSE(m_controller->pending());
}

// A search started while the logins of the previous one still run: whatever those logins report
// later belongs to a table that is gone.
TEST_F(SmartWizard, ASecondSearchDuringTheLoginsKeepsNoRowOfTheFirst)
{
    start(site(json::array({device("stays", "camera", "00:12:41:77:03:01", ""),
                            device("leaves", "camera", "00:12:41:77:03:02", "")})));
    // The first search's logins answer when the test lets them, after the second search.
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> slow{true};
    std::atomic<int> slowLogins{0};
    m_port->setBeforeLogin([&slow, &slowLogins, answered](const std::string&) {
        if (slow) {
            ++slowLogins;
            answered.wait();
        }
    });
    m_controller->search(QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !m_controller->searching() && slowLogins == 2; }, 20000));
    ASSERT_TRUE(m_controller->pending());
    ASSERT_EQ(m_model->rowCount(), 2);

    // One device leaves the network; the second search finds only the other.
    m_site->device("leaves").setOnline(false);
    slow = false;
    ASSERT_TRUE(searchAndSettle(QString(), QString()));
    answer.set_value();
    // The first search's logins have ended; what they posted arrives now and is dropped.
    ASSERT_TRUE(m_controller->waitForTasks(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_TRUE(row("stays"));
    EXPECT_FALSE(row("leaves"));
    EXPECT_EQ(row("stays")->status, Status::NO_ERRORS);
}

TEST_F(SmartWizard, ANewSearchForgetsTheChoiceOfTheOldTable)
{
    start(site(json::array({device("nvr", "recorder", "00:12:41:77:04:01", ""),
                            device("cam", "camera", "00:12:41:77:04:02", "")})));
    ASSERT_TRUE(searchAndSettle(QString(), QString()));
    m_controller->select(proxyRow("nvr"), true);
    m_controller->select(proxyRow("cam"), true);
    ASSERT_TRUE(m_controller->hasChecked());
    ASSERT_TRUE(m_controller->getShowDVR());
    // "Select none" leaves only the recorder: recorder and camera are no longer both there.
    m_controller->selectAll(false);
    EXPECT_TRUE(m_controller->hasChecked());
    EXPECT_FALSE(m_controller->getShowDVR());
    m_controller->selectAll(true);
    EXPECT_TRUE(m_controller->getShowDVR());

    QSignalSpy checkedChanges(m_controller.get(), &SmartWizardController::hasCheckedChanged);
    ASSERT_TRUE(searchAndSettle(QString(), QString()));
    EXPECT_GE(checkedChanges.count(), 1);
    EXPECT_FALSE(m_controller->hasChecked());
    EXPECT_FALSE(m_controller->getShowDVR());
    EXPECT_EQ(m_model->rowCount(), 2);
}

TEST_F(SmartWizard, ARecorderPreviewShowsFourChannelsAndManyOpensLeaveNoLoginBehind)
{
    start(site(json::array({device("nvr", "recorder", "00:12:41:77:05:01", "", 4)})));
    ASSERT_TRUE(searchAndSettle(QString(), QString()));
    ASSERT_EQ(row("nvr")->status, Status::NO_ERRORS);
    PreviewRegistry& previews = m_controller->previews();

    struct View : QObject, RecordingView
    {};
    std::vector<std::unique_ptr<View>> views(4);
    QVariantList items;
    for (auto& view : views) {
        view = std::make_unique<View>();
        items << QVariant::fromValue<QObject*>(view.get());
    }
    QSignalSpy answered(m_controller.get(), &SmartWizardController::playSuccess);
    m_controller->play(proxyRow("nvr"), items, 1);
    ASSERT_TRUE(waitUntil([&] { return previews.cameraCount(0, 0) == 4; }, 10000));
    ASSERT_EQ(answered.count(), 1);
    EXPECT_TRUE(answered.first().first().toBool());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(previews.camera(0, 0, i)->channel(), i);
        EXPECT_TRUE(views[size_t(i)]->waitFor(3, 10000));
    }
    EXPECT_EQ(m_site->device("nvr").stateJson()["sessions"], 1); // one login for the four

    // Quick opens and closes, some stopped during their login, some while playing.
    for (int i = 0; i < 50; ++i) {
        m_controller->play(proxyRow("nvr"), items, 1);
        if (i % 3 == 0)
            waitUntil([&] { return previews.isPlaying(0, 0); }, 5000);
        m_controller->stop();
    }
    ASSERT_TRUE(previews.waitForDeviceWork(20000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(previews.waitForDeviceWork(20000));
    EXPECT_EQ(previews.count(), 0);
    EXPECT_TRUE(waitUntil([&] { return m_site->device("nvr").stateJson()["sessions"] == 0; }, 5000));
    // The device ends a stream's sending a moment after its session closes.
    EXPECT_TRUE(waitUntil([&] { return m_site->device("nvr").activeStreams() == 0; }, 5000));
}

TEST_F(SmartWizard, ClosingDuringALoginKeepsTheWaitUntilTheLoginHasEnded)
{
    start(site(json::array({device("slow", "camera", "00:12:41:77:06:01", "")})));
    // The device answers when the test lets it, after the wizard was closed.
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> loginReturned{false};
    m_port->setBeforeLogin([&loginReturned, answered](const std::string&) {
        answered.wait();
        loginReturned = true; // the device answers right after
    });
    QSignalSpy waitShown(m_controller.get(), &SmartWizardController::showUncanceledWait);
    m_controller->search(QString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !m_controller->searching() && m_model->rowCount() == 1; }, 20000));
    ASSERT_TRUE(m_controller->pending());
    ASSERT_FALSE(loginReturned);

    bool loginEndedAtClose = false;
    QObject::connect(m_controller.get(), &SmartWizardController::closeWait,
                     [&] { loginEndedAtClose = loginReturned; });
    QSignalSpy closed(m_controller.get(), &SmartWizardController::closeWait);
    m_controller->closeSmartWizard();
    ASSERT_EQ(waitShown.count(), 1);
    EXPECT_TRUE(waitShown.first().at(1).toString().isEmpty());
    // An interval in which the wait may not end: the login still runs.
    EXPECT_FALSE(waitUntil([&] { return closed.count() > 0; }, 300));
    answer.set_value();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 20000));
    EXPECT_TRUE(loginEndedAtClose);
    EXPECT_EQ(m_model->rowCount(), 0);
    // The controller is back at its start for the next opening.
    EXPECT_TRUE(m_controller->searching());
    EXPECT_TRUE(m_controller->pending());
    EXPECT_FALSE(m_controller->hasChecked());
    EXPECT_EQ(m_controller->stageIndex(), 0);
    // Whatever the login posted arrives now and brings no row back.
    ASSERT_TRUE(m_controller->waitForTasks(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_model->rowCount(), 0);
}

} // namespace
