// The wizard's restart-type stages against a simulated site: firmware from the catalogue (one
// download for two devices), reset to the factory account, the operating-mode change that needs a
// restart, static addresses that move the devices, the refused address collision, and the row edit
// through the LAN search library. Waits scaled down; no login is left open.
#include "OperatingModeModel.h"
#include "ProxySmartWizardDeviceModel.h"
#include "SiteFixture.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardOperatingMode.h"
#include "SmartWizardStagePort.h"
#include "SmartWizardStages.h"
#include "WaitUntil.h"
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "platform/Pinger.h"
#include "zsim/Site.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zsim/services/SimCloudService.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;
using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

// freshDevice() seeds this pair as both the current and the factory credentials of a device, and
// start() hands the same pair to the controller. The two sides must agree, or a search with
// nothing typed in could not log in.
const QString kFactoryUser = QStringLiteral("admin");
const QString kFactoryPassword = QStringLiteral("Fx7-factory");

// The layer, with every login and logout of both ports counted.
class CountedLayer : public SmartWizardDevicePort, public ForwardingStagePort
{
public:
    // One override serves both bases, so a login from the search side and one from a stage land in
    // the same counter. start() passes the same object as both ports for that reason.
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override
    {
        // The count follows the SDK's result code, not the returned bool, and result is
        // dereferenced without a check, so callers must pass one.
        const bool ok = ForwardingStagePort::login(info, result);
        if (result->code == ZSDK_OK)
            ++m_open;
        return ok;
    }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        // The count drops on the call itself, whatever the logout then reports. The zero expected
        // in TearDown() therefore means one logout was asked for per successful login, not that
        // each logout succeeded.
        --m_open;
        return ForwardingStagePort::logout(id, result);
    }
    bool startScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result) override
    {
        // The scan and device-info calls go straight to the library's port, as nothing about them
        // is counted; login and logout take the ForwardingStagePort route instead.
        return m_library->startScan(info, result);
    }
    bool stopScan(ZSDK_Result* result) override { return m_library->stopScan(result); }
    bool getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result) override
    {
        return m_library->getDhcpState(id, enabled, result);
    }
    bool getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info,
                              ZSDK_Result* result) override
    {
        return m_library->getGeneralDeviceInfo(login, info, result);
    }
    int openLogins() const { return m_open; }

private:
    const std::shared_ptr<SmartWizardDevicePort> m_library = SmartWizardDevicePort::library();
    // Atomic because the controller and its stages work on pool threads while the test thread
    // reads the total.
    std::atomic<int> m_open{0};
};

// Answers for the addresses where a simulated device is now, silent elsewhere; deaf, it hears none.
class SitePinger : public platform::Pinger
{
public:
    explicit SitePinger(zsim::Site& site) : m_site(site) {}
    // The timeout argument is ignored: the answer comes at once from the site's device list,
    // without a packet being sent. Addresses are read on each call, so a device that has moved
    // answers at its new address and no longer at the old one.
    bool ping(const std::string& address, int) const override
    {
        if (deaf)
            return false;
        for (zsim::Device* device : m_site.devices())
            if (device->address() == address)
                return true;
        return false;
    }

    // Switched by the test thread while stages may be pinging from pool threads, hence atomic. It
    // silences addresses that are in use, which makes them look free to the address walk.
    std::atomic<bool> deaf{false};

private:
    zsim::Site& m_site;
};

// A fresh protocol-1 device with the factory account, DHCP on, restarting fast.
json freshDevice(const std::string& id, const std::string& kind, const std::string& mac,
                 const std::string& board)
{
    // The counter is never reset within a process: if one test's three devices take hosts 2, 3 and
    // 4, the next test starts at 5. Tests must read addresses from the row or the site instead of
    // assuming these numbers.
    static int host = 2; // the site moves them to its own addresses; the document needs them apart
    json d = zsim::testing::smallDevice(id, 1, kind, 1, host++);
    d["mac"] = mac;
    d["credentials"] = {{"user", kFactoryUser.toStdString()}, {"password", kFactoryPassword.toStdString()}};
    // This is a copy, so a test that later overwrites d["credentials"]["password"] leaves the
    // factory pair intact. The reset test depends on that to have something to go back to.
    d["factoryCredentials"] = d["credentials"];
    d["network"] = {{"dhcp", true},
                    {"mask", "255.255.255.0"},
                    {"gateway", "127.0.0.1"},
                    {"dns1", "127.0.0.1"},
                    {"dns2", ""}};
    // Half a second of restart is short against the reconnect limit, which is 15 s by default and
    // 6 s in the fault test, so an ordinary restart does not end in a timeout.
    d["rebootSeconds"] = 0.5;
    d["upgradeSeconds"] = 0.3;
    // Stamp, modules and date must stay equal to those in cloudEntry() and to those inside the
    // code built by catalogueEntry(); change one of the three places and the firmware lookup no
    // longer describes the same device.
    d["search"] = {{"board", board}, {"stamp", "S5"}, {"modules", "M2"}, {"date", "2024-05-06"}};
    return d;
}

json cloudEntry(const std::string& mac, const std::string& board)
{
    return {{"mac", mac},
            {"board", board},
            {"stamp", "S5"},
            {"module", "M2"},
            {"firmwareDate", "2024-05-06"},
            {"moduleIsLatest", false}};
}

json catalogueEntry(const std::string& board, int deviceType, const std::string& file,
                    const std::string& fault = {})
{
    // The code is put together from the board and the firmware installed now: board CF9 gives
    // "U.1.B.CF9.C.M2.S.S5.D.2024-05-06". The package below carries the newer stamp S6 and the
    // later date, so it differs from what the device runs.
    json entry = {{"code", "U.1.B." + board + ".C.M2.S.S5.D.2024-05-06"},
                  {"id", 40},
                  {"date", "2024-08-12"},
                  {"file", file},
                  {"package",
                   {{"udid", 1},
                    {"deviceType", deviceType},
                    {"model", "TEST"},
                    {"board", board},
                    {"stamp", "S6"},
                    {"date", "2024-08-12"},
                    {"modules", "M2"},
                    {"description", "test firmware"},
                    {"aliases", json::array()},
                    {"images", json::array({{{"name", "image.bin"}, {"order", 1}, {"size", 4096}}})}}}};
    // An empty fault leaves the key out altogether, which gives a sound entry. Cases whose fault
    // lies in the device rather than the catalogue pass "" for this.
    if (!fault.empty())
        entry["fault"] = fault;
    return entry;
}

class SimWizardStages : public ::testing::Test
{
protected:
    // Brings up one complete environment per test: site, SDK, models, then controller. The order
    // matters, since the SDK is pointed at ports that are known only once the site runs. Limits
    // such as m_reconnectLimitMs are copied here, so a test has to change them before calling
    // this. It returns void because the ASSERT macros require it.
    void start(json devices, json cloud, json catalogue, bool onePort = false)
    {
        ASSERT_TRUE(m_data.isValid());
        // A directory of its own for each test keeps a package cached by one test from being found
        // by the next; otherwise the first fetch could come out as Cached instead of Downloaded.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8()); // the firmware cache
        // The services are given port 0 to take free ports, so nothing here can be hard-coded;
        // their real addresses are read back from the running site further down.
        json document{{"devices", std::move(devices)},
                      {"discovery", {{"port", 0}}},
                      {"firmware", std::move(catalogue)},
                      {"cloud",
                       {{"ports", {{"account", 0}, {"management", 0}, {"firmware", 0}}},
                        {"clientKeys", json::array({"5a656e747261766f44656d6f436c6b31"})},
                        {"devices", std::move(cloud)},
                        {"accounts", json::array()}}}};
        zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson(document));
        if (onePort) {
            // Every device on one port, at addresses of their own: then an address is a device.
            QTcpServer probe;
            // Listening on port 0 at the first device's address lets the system pick a free port,
            // whose number is then given to all devices.
            ASSERT_TRUE(probe.listen(QHostAddress(QString::fromStdString(config.devices.front().address))));
            const auto port = probe.serverPort();
            // Released before the site starts, because the first device has to listen on this very
            // address and port.
            probe.close();
            for (auto& device : config.devices)
                device.port = port;
        }
        zsim::SiteOptions options;
        options.controlPortFromSite = false;
        options.services = {zsim::discovery::makeDiscoveryService, zsim::services::makeCloudService};
        // config and options are moved from here, so nothing below may read them; later questions
        // go to the site.
        m_site = std::make_unique<zsim::Site>(std::move(config), std::move(options));
        m_site->start();
        auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(m_site->service("discovery"));
        ASSERT_NE(discovery, nullptr);
        // The final 1 overwrites the value a previous test left in the environment, which would
        // point at a site that is gone. It is set before ZSDK_init() and before the first search.
        setenv("ZENTRAVO_DISCOVERY", discovery->address().c_str(), 1);
        const json state = m_site->service("cloud")->stateJson();
        zsdk::cloud::CloudSettings settings;
        settings.cloudLoginBaseUrl = state.value("accountBaseUrl", std::string());
        settings.deviceManagementBaseUrl = state.value("deviceManagementBaseUrl", std::string());
        settings.firmwareInfoUrl = state.value("firmwareInfoUrl", std::string());
        // The settings are captured by value because the factory stays installed after start() has
        // returned. TearDown() replaces it so that this site's URLs do not outlast the site.
        zsdk::setCloudClientFactory(
            [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_InitCloud("zentravo-cloud-local");
        ZSDK_setTimeout(ZSDK_TIMEOUT_LAN_SCAN, 700, nullptr);
        ZSDK_setTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, 300, nullptr);
        ZSDK_setTimeout(ZSDK_TIMEOUT_SCAN_BY_MAC, 500, nullptr);

        m_model = std::make_shared<SmartWizardDeviceModel>();
        m_proxy = std::make_shared<ProxySmartWizardDeviceModel>();
        m_proxy->setSourceModel(m_model.get());
        // Room for many rows to work side by side; the fault test has eight devices waiting out
        // their different faults at once.
        m_pool.setMaxThreadCount(16);
        SmartWizardController::Options options2;
        options2.factoryUser = kFactoryUser;
        options2.factoryPassword = kFactoryPassword;
        options2.port = m_layer;
        options2.pool = &m_pool;
        options2.closePollMs = 50;
        // The same CountedLayer as options2.port, so logins by the search and by the stages add up
        // in one balance.
        options2.stages.port = m_layer;
        m_pinger = std::make_shared<SitePinger>(*m_site);
        options2.stages.pinger = m_pinger;
        // A bare pointer to a fixture member: the controller must go first, which TearDown() sees
        // to and the declaration order, with m_controller last, repeats.
        options2.stages.operatingMode = &m_operatingMode;
        options2.stages.waits.rebootPauseMs = 300;
        options2.stages.waits.reconnectLimitMs = m_reconnectLimitMs;
        options2.stages.waits.lookupPauseMs = 100;
        options2.stages.waits.downloadStallMs = 2000;
        options2.stages.waits.uploadWatchdogMs = m_uploadWatchdogMs;
        // Uses the real download and cache code and only adds a record of each outcome, in the
        // order the fetches finish. The progress callback is left unused.
        options2.stages.fetch = [this](const QString& md5, const QString& address, int stallMs,
                                       const std::function<void(qint64, qint64)>&) {
            FirmwarePackageDownload download;
            download.setTransferTimeout(stallMs);
            const FirmwarePackageResult result = download.fetch(md5, address);
            // Taken after the fetch, so the lock guards the vector alone and does not hold up a
            // second download.
            std::lock_guard<std::mutex> lock(m_fetchMutex);
            m_fetches.push_back(result.outcome);
            return result;
        };
        m_controller = std::make_unique<SmartWizardController>(m_model, m_proxy, options2);
    }
    void TearDown() override
    {
        // The controller is missing when start() stopped at a failed assertion; the clean-up after
        // this block still has to run then.
        if (m_controller) {
            EXPECT_TRUE(m_controller->stages().waitForIdle(30000));
            EXPECT_TRUE(m_controller->waitForTasks(30000));
            // Results queued to this thread are delivered here and may start further tasks, which
            // is why the tasks are waited for a second time before the logins are counted.
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_controller->waitForTasks(30000));
            EXPECT_EQ(m_layer->openLogins(), 0) << "a login was left open";
        }
        // The controller goes first, since its stages use the SDK and a pinger that holds a
        // reference to the site. The SDK follows, and the site goes last so that it is still there
        // during the SDK's clean-up.
        m_controller.reset();
        ZSDK_cleanup(nullptr);
        zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
        m_site.reset();
    }

    // Searches with the typed pair (none: the factory account), then checks the rows of these devices.
    void searchAndCheck(const std::vector<std::string>& ids, const QString& user = {},
                        const QString& password = {})
    {
        // A latch set by the signal: searching() is also false before the search has begun, so
        // polling it alone could end the wait too early.
        bool finished = false;
        const auto connection = QObject::connect(m_controller.get(), &SmartWizardController::searchingChanged,
                                                 [&] { finished = finished || !m_controller->searching(); });
        m_controller->search(user, password);
        ASSERT_TRUE(waitUntil([&] { return finished && !m_controller->pending(); }, 20000));
        // The lambda refers to the local variable finished, so it must not stay connected after
        // this function returns.
        QObject::disconnect(connection);
        // With an empty list the search still runs but no row is checked, as the row-edit tests
        // want. Each index is looked up just before use, since it is a position in the proxy's
        // order.
        for (const std::string& id : ids) {
            const int index = proxyRow(mac(id));
            ASSERT_GE(index, 0) << id;
            m_controller->select(index, true);
        }
    }
    std::string mac(const std::string& id) { return m_site->device(id)->config().mac; }
    // Returns a proxy index, the kind the controller's select() and setNetworkConfig() are given,
    // by mapping each proxy row to its source row and comparing MACs without regard to case. The
    // result is -1 when the device is not in the table.
    int proxyRow(const std::string& mac) const
    {
        for (int i = 0; i < m_proxy->rowCount(); ++i)
            if (m_model->item(m_proxy->sourceRow(i))
                    .mac.compare(QString::fromStdString(mac), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // A copy of the wizard's row at this moment: call it again after a stage to see changes. A
    // device without a row gives a default item, so a test that needs the row's presence has to
    // check it separately.
    SmartWizardDeviceModelItem row(const std::string& id)
    {
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->item(i).mac.compare(QString::fromStdString(mac(id)), Qt::CaseInsensitive) == 0)
                return m_model->item(i);
        return {};
    }
    // True once no task runs, no stage is active and no row is pending, all in the same round.
    // Checking the workers alone would miss a row whose result is still on its way to the model.
    bool settled(int timeoutMs = 60000)
    {
        return waitUntil(
            [this] {
                // Zero timeouts turn both waits into plain queries, so the events on the next line
                // keep being handled between rounds; blocking here would hold back results queued
                // to this thread.
                const bool idle = m_controller->waitForTasks(0) && m_controller->stages().waitForIdle(0);
                QCoreApplication::processEvents();
                return idle && !m_model->isPending();
            },
            timeoutMs);
    }
    // The simulated device's own account, as against row(), which is what the wizard believes.
    // Tests compare both, because a row could report success without the device having changed.
    json state(const std::string& id) { return m_site->device(id)->stateJson(); }

    // This and the watchdog below are read once in start(); a later change has no effect on the
    // running controller.
    int m_reconnectLimitMs = 15000;
    int m_uploadWatchdogMs = 20000;
    QTemporaryDir m_data;
    std::unique_ptr<zsim::Site> m_site;
    std::shared_ptr<CountedLayer> m_layer = std::make_shared<CountedLayer>();
    std::shared_ptr<SitePinger> m_pinger;
    SmartWizardOperatingMode m_operatingMode;
    QThreadPool m_pool;
    std::mutex m_fetchMutex;
    std::vector<FirmwarePackageResult::Outcome> m_fetches;
    std::shared_ptr<SmartWizardDeviceModel> m_model;
    std::shared_ptr<ProxySmartWizardDeviceModel> m_proxy;
    std::unique_ptr<SmartWizardController> m_controller;
};

// Two cameras share board CF9 and thus one catalogue entry, while the third has board ZZ1, which
// the catalogue lacks. It must end with its own status without disturbing the other two.
TEST_F(SimWizardStages, TwoCamerasGetTheCataloguesFirmwareFromOneDownload)
{
    const std::string a = "00:12:41:66:00:01", b = "00:12:41:66:00:02", c = "00:12:41:66:00:03";
    start(json::array({freshDevice("cam1", "camera", a, "CF9"), freshDevice("cam2", "camera", b, "CF9"),
                       freshDevice("unknown", "camera", c, "ZZ1")}),
          json::array({cloudEntry(a, "CF9"), cloudEntry(b, "CF9"), cloudEntry(c, "ZZ1")}),
          json::array({catalogueEntry("CF9", 2, "CAM-FW-V_5.2.0.zsdk.pkg.bin")}));
    searchAndCheck({"cam1", "cam2", "unknown"});
    ASSERT_FALSE(row("cam1").firmware.isEmpty());
    m_controller->upgradeFirmware();
    ASSERT_TRUE(settled());
    EXPECT_EQ(row("cam1").status, Status::NO_ERRORS);
    EXPECT_EQ(row("cam2").status, Status::NO_ERRORS);
    EXPECT_EQ(row("unknown").status, Status::FIRMWARE_NOT_FOUND); // the service knows nothing of it
    using Outcome = FirmwarePackageResult::Outcome;
    // Exactly two fetches, the first from the network and the second from the cache: the second
    // camera caused no download, and the unknown board never got as far as fetching.
    EXPECT_EQ(m_fetches, (std::vector<Outcome>{Outcome::Downloaded, Outcome::Cached}));
    // Both run the one package now (the simulator marks a flashed firmware with the package's hash).
    const std::string flashed = state("cam1").value("firmware", std::string());
    EXPECT_NE(flashed, "V1.2.3.4.5");
    EXPECT_EQ(state("cam2").value("firmware", std::string()), flashed);
    EXPECT_EQ(state("unknown").value("firmware", std::string()), "V1.2.3.4.5");
    // Being online again shows that the device came through the restart after its upgrade.
    EXPECT_TRUE(state("cam2").value("online", false));
}

// Each fault of the catalogue, the download, the upload or the restart ends its row with its own status.
TEST_F(SimWizardStages, FirmwareFaultsEndTheirRowsWithTheirOwnStatus)
{
    struct Case
    {
        const char* id;
        // An empty string is a third possibility beside a fault name and nullptr: a good entry, so
        // that the device fault in the next field decides the outcome.
        const char* catalogueFault; // nullptr: no catalogue entry for the device
        json deviceFaults;
        int expected;
    };
    // All cases run together in one site and one upgrade call, so the table also shows that a
    // failing row does not drag its neighbours along.
    const Case cases[] = {
        {"page404", "notFound", json::object(), Status::FIRMWARE_FAILED},
        {"badmd5", "wrongMd5", json::object(), Status::FIRMWARE_FAILED},
        {"stalled", "stall", json::object(), Status::FIRMWARE_FAILED},
        {"nolink", "emptyUrl", json::object(), Status::FIRMWARE_SERVICE_IS_NOT_REACHABLE},
        {"state4",
         "",
         {{"operations", {{"firmware.upload", {{"vendorError", 7}, {"atState", "upgrading"}}}}}},
         Status::FIRMWARE_FAILED},
        {"silent",
         "",
         {{"operations", {{"firmware.upload", {{"atState", "upgrading"}, {"silent", true}}}}}},
         Status::FIRMWARE_FAILED}, // the watchdog's
        {"neverback", "", {{"restart", {{"neverBack", true}}}}, Status::CONNECTION_TIMEOUT},
        {"starting", "", {{"restart", {{"startingSeconds", 1.5}}}}, Status::NO_ERRORS},
    };
    json devices = json::array(), cloud = json::array(), catalogue = json::array();
    int n = 0;
    for (const Case& c : cases) {
        char mac[32];
        // Each case gets a MAC and board of its own: page404 becomes ...:09:01 with FB1, starting
        // becomes ...:09:08 with FB8. With a shared board, one catalogue entry and its fault would
        // apply to several rows.
        std::snprintf(mac, sizeof mac, "00:12:41:66:09:%02x", ++n);
        const std::string board = std::string("FB") + std::to_string(n);
        devices.push_back(freshDevice(c.id, "camera", mac, board));
        cloud.push_back(cloudEntry(mac, board));
        if (c.catalogueFault)
            catalogue.push_back(
                catalogueEntry(board, 2, std::string("FW-") + c.id + ".V_1.0.0.bin", c.catalogueFault));
    }
    // Shorter limits keep the silent upload and the device that never returns from using up the
    // test's time. Six seconds still leave room for the "starting" case, about 0.5 s of restart
    // and 1.5 s of refused logins, which has to succeed.
    m_reconnectLimitMs = 6000;
    m_uploadWatchdogMs = 6000;
    start(devices, cloud, catalogue);
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        // Applied once the site runs and before the search. The faults concern the upload and the
        // restart, so the search still finds and logs in to all the devices; an empty object
        // changes nothing.
        m_site->device(c.id)->faults().apply(c.deviceFaults);
        ids.push_back(c.id);
    }
    searchAndCheck(ids);
    m_controller->upgradeFirmware();
    ASSERT_TRUE(settled(90000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(row(c.id).status, c.expected);
    }
}

TEST_F(SimWizardStages, ResetBringsBackTheFactoryAccountAndDhcp)
{
    const std::string a = "00:12:41:66:01:01";
    // A device in use: its own password, found with it typed in.
    const QString own = QStringLiteral("Own-4411");
    // Only the current password is replaced below; factoryCredentials keeps the factory pair, so
    // the device starts out of step with it and the reset has a visible effect.
    json cam = freshDevice("cam", "camera", a, "CF9");
    cam["credentials"]["password"] = own.toStdString();
    cam["network"]["dhcp"] = false;
    start(json::array({cam}), json::array({cloudEntry(a, "CF9")}), json::array());
    searchAndCheck({"cam"}, kFactoryUser, own);
    ASSERT_EQ(row("cam").password.toStdString(), own.toStdString());
    EXPECT_FALSE(row("cam").dhcp);
    // The row leaves the status the search gave it, so the NO_ERRORS checked at the end has to
    // come from the reset stage and not from before.
    m_controller->setItemStatus(Status::RESETTING);
    m_controller->resetDevice();
    ASSERT_TRUE(settled());
    // Back with the factory account: the row logged in again with it, the own one no longer works.
    EXPECT_EQ(row("cam").status, Status::NO_ERRORS);
    EXPECT_EQ(row("cam").password.toStdString(), kFactoryPassword.toStdString());
    EXPECT_TRUE(row("cam").dhcp);
    // Asks the device itself as well as the row; a missing key counts as false and fails the
    // check.
    EXPECT_TRUE(state("cam")["sections"]["network"].value("dhcp", false)) << state("cam").dump();
}

TEST_F(SimWizardStages, TheHybridRecordersModeChangeRestartsItAndTheStageWaits)
{
    const std::string r = "00:12:41:66:02:01", k = "00:12:41:66:02:02";
    json nvr = freshDevice("nvr", "recorder", r, "HB9");
    // Two modes that split the channels differently: mode 0 has 4 analog and 2 IP channels, mode 1
    // has 2 analog and 4 IP. The recorder starts in mode 0, so choosing mode 1 is a real change.
    nvr["settings"] = {
        {"operatingMode",
         {{"current", 0},
          {"modes",
           json::array({{{"maxPlayback", 4},
                         {"channels", json::array({{{"resolution", 10}, {"analog", 4}, {"ip", 0}},
                                                   {{"resolution", 3}, {"analog", 0}, {"ip", 2}}})}},
                        {{"maxPlayback", 2},
                         {"channels", json::array({{{"resolution", 2}, {"analog", 2}, {"ip", 0}},
                                                   {{"resolution", 8}, {"analog", 0}, {"ip", 4}}})}}})}}}};
    // The camera has no operatingMode settings. It is checked along with the recorder to show that
    // such a row goes through both calls and still ends without an error.
    start(json::array({nvr, freshDevice("cam", "camera", k, "CF9")}),
          json::array({cloudEntry(r, "HB9"), cloudEntry(k, "CF9")}), json::array());
    searchAndCheck({"nvr", "cam"});
    // Created before the request, so the signal cannot slip by between the call and the wait.
    QSignalSpy dialog(m_controller.get(), &SmartWizardController::showDialogOperationMode);
    m_controller->getOperatingMode();
    ASSERT_TRUE(waitUntil([&] { return dialog.count() == 1; }, 20000));
    // The table is filled by the request above, so it is read only after the dialog signal has
    // arrived.
    OperatingModeModel* table = m_operatingMode.model();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->getCurrentMode(), 0);
    table->setData(table->index(1, 0), true, OperatingModeModel::CheckedRole);
    QSignalSpy rebooting(m_model.get(), &QAbstractItemModel::dataChanged);
    m_controller->setOperatingMode();
    // Catches the row in the middle of the restart. Waiting only for the end would not tell a
    // stage that waited for the recorder from one that skipped the restart.
    ASSERT_TRUE(waitUntil([&] { return row("nvr").status == Status::REBOOTING; }, 20000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(row("nvr").status, Status::NO_ERRORS);
    EXPECT_EQ(row("cam").status, Status::NO_ERRORS);
    // The default of -1 makes a missing value fail instead of passing for a mode.
    EXPECT_EQ(state("nvr")["sections"]["operatingMode"].value("current", -1), 1) << state("nvr").dump();
}

TEST_F(SimWizardStages, StaticAddressesMoveBothDevicesToAddressesOfTheirOwn)
{
    const std::string a = "00:12:41:66:03:01", b = "00:12:41:66:03:02";
    start(json::array({freshDevice("cam1", "camera", a, "CF9"), freshDevice("cam2", "camera", b, "CF9")}),
          json::array({cloudEntry(a, "CF9"), cloudEntry(b, "CF9")}), json::array());
    searchAndCheck({"cam1", "cam2"});
    const QString old1 = row("cam1").ip, old2 = row("cam2").ip;
    // The + 1 keeps the dot: an address a.b.c.2 gives "a.b.c.", to which a host number can be
    // added directly.
    const QString prefix = old1.left(old1.lastIndexOf('.') + 1);
    // From .2: the devices sit at .2 and .3, so the walk hands out .4 and .5.
    m_controller->setStaticIP(
        {prefix + "2", prefix + "200", prefix + "1", "255.255.255.0", prefix + "1", ""});
    ASSERT_TRUE(settled());
    // cam1 is expected at .4 and cam2 at .5, so the test also fixes the order in which the walk
    // serves the rows.
    for (const auto& [id, expected] :
         {std::pair<std::string, QString>{"cam1", prefix + "4"}, {"cam2", prefix + "5"}}) {
        SCOPED_TRACE(id);
        const SmartWizardDeviceModelItem moved = row(id);
        EXPECT_EQ(moved.status, Status::NO_ERRORS);
        EXPECT_EQ(moved.ip, expected);
        EXPECT_FALSE(moved.dhcp);
        const json s = state(id);
        // The address as the device reports it, not as the row shows it. In the next check the
        // default is true, so a missing dhcp key fails.
        EXPECT_EQ(s.value("address", std::string()), expected.toStdString()) << s.dump();
        EXPECT_FALSE(s["sections"]["network"].value("dhcp", true));
    }
    EXPECT_NE(row("cam1").ip, old1);
    EXPECT_NE(row("cam2").ip, old2);
}

TEST_F(SimWizardStages, AnAddressCollisionIsRefusedAndTheDeviceKeepsItsDhcp)
{
    const std::string a = "00:12:41:66:04:01", b = "00:12:41:66:04:02";
    // The last argument puts both cameras on one port. With ports of their own, two devices could
    // listen at the same address without a conflict, and there would be no collision to refuse.
    start(json::array({freshDevice("cam1", "camera", a, "CF9"), freshDevice("cam2", "camera", b, "CF9")}),
          json::array({cloudEntry(a, "CF9"), cloudEntry(b, "CF9")}), json::array(), true);
    // cam2 is away during the search: a device the wizard does not know, and that hears no ping.
    m_site->device("cam2")->setOnline(false);
    searchAndCheck({"cam1"});
    // One row proves that the wizard has not seen cam2 and so cannot leave out its address from
    // its own table.
    ASSERT_EQ(m_model->rowCount(), 1);
    ASSERT_TRUE(m_site->device("cam2")->setOnline(true));
    // A pinger that hears nothing (an ICMP-blocking device): the walk offers cam2's address.
    const QString taken = QString::fromStdString(m_site->device("cam2")->address());
    const QString prefix = taken.left(taken.lastIndexOf('.') + 1);
    const QString before = row("cam1").ip;
    m_pinger->deaf = true;
    // First and last address are the same, so the walk has cam2's address as its sole candidate
    // and, with the pinger deaf, no sign that it is taken.
    m_controller->setStaticIP({taken, taken, prefix + "1", "255.255.255.0", prefix + "1", ""});
    ASSERT_TRUE(settled());
    EXPECT_EQ(row("cam1").status, Status::WRITE_CONFIG_ERROR);
    const json s = state("cam1");
    // The refused write must leave cam1 at the address it had before, with DHCP on as well.
    EXPECT_EQ(s.value("address", std::string()), before.toStdString());
    EXPECT_TRUE(s["sections"]["network"].value("dhcp", false)) << s.dump();
    // The device itself refused: DHCP went off for the write and came back on after the refusal.
    const json writes = s.value("networkWrites", json::array());
    // At least two writes are needed to see both halves: the first must contain dhcp false and the
    // last dhcp true.
    ASSERT_GE(writes.size(), 2u) << writes.dump();
    EXPECT_FALSE(writes.front().dump().find("\"dhcp\":false") == std::string::npos) << writes.dump();
    EXPECT_FALSE(writes.back().dump().find("\"dhcp\":true") == std::string::npos) << writes.dump();
    EXPECT_TRUE(state("cam2").value("online", false));
}

TEST_F(SimWizardStages, TheRowEditWritesThroughTheSearchAndChecksTheLogin)
{
    const std::string a = "00:12:41:66:05:01";
    start(json::array({freshDevice("cam", "camera", a, "CF9")}), json::array({cloudEntry(a, "CF9")}),
          json::array());
    // No row is checked: the edit below is given its row by index and does not depend on the
    // selection.
    searchAndCheck({});
    // The baseline for the cases below. It is a copy, so it keeps the first address and network
    // values while the row is edited.
    const SmartWizardDeviceModelItem before = row("cam");
    const QString prefix = before.ip.left(before.ip.lastIndexOf('.') + 1);
    struct Case
    {
        const char* name;
        QString ip;
        QString password;
        int status; // at once, and after the check
        QString rowIp;
    };
    // Order matters: both failures come first, so the third case also shows that a correct pair
    // clears the error status. The second shows that a wrong password stops a move, with the row
    // staying at its old address and not at .77.
    const Case cases[] = {
        {"wrong password, unchanged", before.ip, "nope", Status::WRONG_LOGIN_OR_PASSWORD, before.ip},
        {"wrong password, new address", prefix + "77", "nope", Status::WRONG_LOGIN_OR_PASSWORD, before.ip},
        {"unchanged", before.ip, kFactoryPassword, Status::NO_ERRORS, before.ip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool moves = c.ip != before.ip;
        m_controller->setNetworkConfig(proxyRow(a),
                                       {c.ip, before.netmask, moves ? prefix + "1" : before.gateway,
                                        before.dns1, before.dns2, kFactoryUser, c.password});
        ASSERT_TRUE(settled());
        EXPECT_EQ(row("cam").status, c.status);
        EXPECT_EQ(row("cam").ip, c.rowIp);
    }
    // The attempt at another address must not have added a second row for the same MAC.
    EXPECT_EQ(m_model->rowCount(), 1);
    // A login or password with ";" would break the final page's QR text: the row keeps its pair.
    for (const auto& [user, password] : {std::pair{kFactoryUser, QStringLiteral("Fx7;factory")},
                                         std::pair{QStringLiteral("ad;min"), kFactoryPassword}}) {
        // The address values stay as they are, so the semicolon is the sole reason for the
        // refusal, once in the password and once in the login.
        m_controller->setNetworkConfig(proxyRow(a), {before.ip, before.netmask, before.gateway, before.dns1,
                                                     before.dns2, user, password});
        ASSERT_TRUE(settled());
        EXPECT_EQ(row("cam").status, Status::WRITE_CONFIG_ERROR);
        EXPECT_EQ(row("cam").login, kFactoryUser);
        EXPECT_EQ(row("cam").password, kFactoryPassword);
    }
    // Written: the device moves; the row follows it, found by its MAC whatever the table's order.
    m_controller->setNetworkConfig(proxyRow(a), {prefix + "78", "255.255.255.0", prefix + "1", prefix + "1",
                                                 "", kFactoryUser, kFactoryPassword});
    ASSERT_TRUE(settled());
    EXPECT_EQ(row("cam").ip, prefix + "78");
    // The device's own address is polled for up to 10 s, so the check does not rely on the
    // simulator having moved by the time the row shows the new address.
    EXPECT_TRUE(waitUntil(
        [&] { return state("cam").value("address", std::string()) == (prefix + "78").toStdString(); },
        10000));
}

// A device whose password the operator typed in the row edit (neither the search's nor the factory
// one) refuses logins for a while after its firmware restart: the wait keeps trying the row's own
// pair, and the row keeps it for every later stage.
TEST_F(SimWizardStages, TheReconnectWaitKeepsTheRowsOwnPasswordThroughAStartingRefusal)
{
    const std::string a = "00:12:41:66:06:01";
    const QString own = QStringLiteral("changed-7731");
    // Neither the search, which uses the factory pair, nor the factory account can log in with
    // this, so a successful login after the restart has to come from the pair held in the row.
    json cam = freshDevice("cam", "camera", a, "CF9");
    cam["credentials"]["password"] = own.toStdString();
    start(json::array({cam}), json::array({cloudEntry(a, "CF9")}),
          json::array({catalogueEntry("CF9", 2, "CAM-FW-V_5.2.0.zsdk.pkg.bin")}));
    // Set in advance, but it belongs to the restart: the search and the row edit below run before
    // it comes into play.
    m_site->device("cam")->faults().apply({{"restart", {{"startingSeconds", 1.5}}}});
    searchAndCheck({});
    // The device is found but not opened, so the row exists and can be corrected through the edit.
    // Without this state the test would not show where the password came from.
    ASSERT_EQ(row("cam").status, Status::WRONG_LOGIN_OR_PASSWORD);
    const SmartWizardDeviceModelItem found = row("cam");
    m_controller->setNetworkConfig(
        proxyRow(a), {found.ip, found.netmask, found.gateway, found.dns1, found.dns2, kFactoryUser, own});
    ASSERT_TRUE(settled());
    ASSERT_EQ(row("cam").status, Status::NO_ERRORS);
    // searchAndCheck({}) checked nothing, so the row is selected here for the upgrade to include
    // it.
    m_controller->select(proxyRow(a), true);

    m_controller->upgradeFirmware();
    ASSERT_TRUE(settled());
    EXPECT_EQ(row("cam").status, Status::NO_ERRORS);
    EXPECT_EQ(row("cam").password, own);
    // NO_ERRORS was already the status before the upgrade; the changed firmware is what proves
    // that the flash, and with it the restart, took place.
    EXPECT_NE(state("cam").value("firmware", std::string()), "V1.2.3.4.5") << "the upgrade ran";
}

} // namespace
