// The tree's device calls end to end: the LAN search of the simulated demo site through the
// search model, the login and reachability tests, and the channels of a recorder.
#include "DeviceTree/Manager.h"
#include "DeviceTree/SearchModel.h"
#include "DeviceTree/SearchProxyModel.h"
#include "GuiThreadLayerCalls.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "WaitUntil.h"
#include "backend/BackendFactory.h"
#include "backend/BaseSdkInterface.h"
#include "platform/Pinger.h"
#include "support/TreeFixture.h"
#include "zsim/discovery/DiscoveryService.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <zsdk/zsdk.h>

namespace {

using namespace DeviceTree;
using nlohmann::json;

// Answers for the addresses it was told; every other address stays silent.
class FakePinger : public platform::Pinger
{
public:
    // Notes each request with its timeout, also for silent addresses, so that the tests can check
    // how many devices were asked and with what limit. The lock lets calls from several threads
    // add to the list.
    bool ping(const std::string& address, int timeoutMs) const override
    {
        std::lock_guard lock(m_mutex);
        m_asked.push_back({address, timeoutMs});
        return m_alive.count(address) > 0;
    }
    void setAlive(const std::string& address) { m_alive.insert(address); }
    // Answers a copy made under the lock, so a caller can read it while further pings are being
    // noted.
    std::vector<std::pair<std::string, int>> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    std::set<std::string> m_alive;
    mutable std::mutex m_mutex;
    mutable std::vector<std::pair<std::string, int>> m_asked;
};

// Cuts the demo site down to two devices. It runs while the fixture's members are being built, so
// a file that cannot be parsed throws there, before SetUp and before any check.
json demoSite()
{
    std::ifstream file(ZSIM_DEMO_SITE);
    json site = json::parse(file);
    // Port 0 lets the system choose a free port, so that parallel runs do not collide; SetUp asks
    // the service for the address it got.
    site["discovery"] = {{"port", 0}};
    site.erase("cloud");
    site.erase("firmware");
    // The search of these tests is the protocol-1 recorder's and camera's.
    json devices = json::array();
    // Each device is a copy, so the password change below reaches the site only through the new
    // array that replaces the old one.
    for (json device : site["devices"]) {
        if (device["id"] != "recorder1" && device["id"] != "camera1")
            continue;
        // The demo devices share one login; the login tests need a device with a password of its own.
        if (device["id"] == "camera1")
            device["credentials"]["password"] = "cam12345";
        devices.push_back(device);
    }
    site["devices"] = devices;
    return site;
}

class TreeSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* discovery =
            dynamic_cast<zsim::discovery::DiscoveryService*>(m_site.site().service("discovery"));
        // Fatal, because the next line uses the pointer: the cast gives null if the service is
        // absent or of another type.
        ASSERT_NE(discovery, nullptr);
        setenv("ZENTRAVO_DISCOVERY", discovery->address().c_str(), 1);
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_setTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, 1000, nullptr);
        m_model = std::make_unique<SearchModel>(nullptr, &m_root, m_pinger, [] { return 1500; });
        m_proxy = std::make_unique<SearchProxyModel>(m_model.get());
        // The testers check model and proxy at every change. In Warning mode they only log, so it
        // is the check of the collected lines in TearDown that makes a test fail.
        for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(m_model.get()),
                                          static_cast<QAbstractItemModel*>(m_proxy.get())})
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Warning));
        // The test runs the client's part on this thread, which calls the layer off it only.
        GuiThreadLayerCalls::watch();
    }
    void TearDown() override
    {
        // Taken down from the top: the testers look at both models, and the proxy stands on the
        // search model. The layer calls are checked only afterwards, so those made while the model
        // is destroyed count as well.
        m_testers.clear();
        m_proxy.reset();
        m_model.reset();
        EXPECT_EQ(GuiThreadLayerCalls::describe(), "none") << "the layer calls made on the GUI thread";
        GuiThreadLayerCalls::unwatch();
        ZSDK_cleanup(nullptr);
        EXPECT_TRUE(m_failures.lines().isEmpty()) << m_failures.lines().join('\n').toStdString();
    }

    // Runs one search with the pairs and waits for its end.
    void search(const QVariantList& credentials)
    {
        // The spy is there before the start, so an end cannot be missed.
        QSignalSpy finished(m_model.get(), &SearchModel::searchFinished);
        m_model->startSearch(credentials);
        // Only an end reported with true finishes the wait; one reported with false is passed
        // over. A failure here returns from this helper alone, not from the test, so the tests
        // check the row count next.
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty() && finished.last().at(0).toBool(); }, 20000));
    }

    // Looks a device up by its address, because the order in which devices answer is not fixed.
    // The pointer belongs to the model and is good only while that item exists: a new search
    // resets the model, so call this again rather than keep it. Null if no row has the address.
    const Device* found(const std::string& id)
    {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const auto* device = static_cast<const Device*>(m_model->itemFromIndex(m_model->index(row, 0)));
            if (device->address.toStdString() == m_site.host(id))
                return device;
        }
        return nullptr;
    }

    // Declared first, so it is there before the models and testers are made and outlives them.
    treetest::TesterFailures m_failures;
    zsim::testing::RunningSite m_site{demoSite(), {zsim::discovery::makeDiscoveryService}};
    // The pinger and the root are declared before the model that is given them, so they outlive it
    // even if TearDown does not get to reset it.
    FakePinger m_pinger;
    Root m_root;
    std::unique_ptr<SearchModel> m_model;
    std::unique_ptr<SearchProxyModel> m_proxy;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

TEST_F(TreeSearch, ListsTheDemoDevicesWithTheirAddressesAndMacs)
{
    QSignalSpy proxyFound(m_proxy.get(), &SearchProxyModel::deviceFound);
    // Of the three entries only the first is a pair: the second has three values and the last is a
    // number.
    search({QVariantList{"admin", "demo1234"}, QVariantList{"a", "b", "c"}, QVariant(5)});
    EXPECT_EQ(m_model->credentials().size(), 1) << "only two-entry pairs are kept";
    ASSERT_EQ(m_model->rowCount(), 2);
    // One signal for each device, passed through the proxy and not only raised by the model
    // beneath it.
    EXPECT_EQ(proxyFound.count(), 2);
    struct Expected
    {
        const char* id;
        const char* mac;
        DeviceType::Enum type;
    };
    const Expected devices[] = {{"recorder1", "00:12:41:5A:00:01", DeviceType::DVR},
                                {"camera1", "00:12:41:5A:00:02", DeviceType::IPC}};
    for (const Expected& e : devices) {
        const Device* device = found(e.id);
        ASSERT_NE(device, nullptr) << e.id;
        EXPECT_EQ(device->mac, e.mac) << e.id;
        EXPECT_EQ(device->udid, UDID::NETSDK) << e.id;
        EXPECT_EQ(device->deviceType, e.type) << e.id;
        EXPECT_EQ(device->connectionType, ConnectionType::IP) << e.id;
        EXPECT_EQ(device->mediaPort, m_site.port(e.id)) << e.id;
        // The search alone gives a device no login, although a pair was passed; that is left to
        // the login test.
        EXPECT_TRUE(device->login.isEmpty()) << e.id;
    }
    // The MAC travels with the device values QML gets and gives back.
    EXPECT_EQ(m_model->itemAsDevice(m_model->index(0, 0)).mac.size(), 17);
}

TEST_F(TreeSearch, LoginTestMarksTheDeviceWithAnotherPassword)
{
    // The recorder refuses the first pair and accepts the second. The camera refuses both, since
    // demoSite() gave it a password that is not among them.
    search({QVariantList{"admin", "wrong"}, QVariantList{"admin", "demo1234"}});
    ASSERT_EQ(m_model->rowCount(), 2);
    m_proxy->testLoginAll();
    // Checked before the event loop turns again, so the model has to be busy by the time the call
    // returns.
    EXPECT_TRUE(m_model->isBusy()) << "the logins run off the GUI thread";
    ASSERT_TRUE(waitUntil([&] { return !m_model->isBusy(); }, 60000));
    const Device* recorder = found("recorder1");
    const Device* camera = found("camera1");
    ASSERT_TRUE(recorder && camera);
    EXPECT_TRUE(recorder->loginValid);
    EXPECT_EQ(recorder->password, "demo1234") << "the pair that worked";
    EXPECT_FALSE(camera->loginValid);
    EXPECT_EQ(camera->password, "demo1234") << "the last pair tried";

    // A device with its own pair is tried with that pair only.
    Device withOwnPair = *camera;
    withOwnPair.login = "admin";
    withOwnPair.password = "cam12345";
    // The index is made from the item's present row, because the camera may be in either row.
    const QModelIndex cameraIndex = m_model->index(camera->row(), 0);
    m_model->setDevice(withOwnPair, cameraIndex);
    m_model->testLogin(cameraIndex);
    ASSERT_TRUE(waitUntil([&] { return !m_model->isBusy(); }, 60000));
    // The camera's password is in none of the search's pairs, so this login can succeed only with
    // the device's own.
    EXPECT_TRUE(found("camera1")->loginValid);
}

// The walk through the pairs stops at a device that does not answer: every other pair would fail
// alike. The device keeps the pair tried last, the first one here.
TEST_F(TreeSearch, LoginTestStopsAtADeviceThatDoesNotAnswer)
{
    search({QVariantList{"admin", "first"}, QVariantList{"admin", "demo1234"}});
    ASSERT_EQ(m_model->rowCount(), 2);
    // Switched off only after the search, which needs the recorder to answer in order to list it.
    m_site.device("recorder1").setOnline(false);
    m_model->testLogin(m_model->index(found("recorder1")->row(), 0));
    ASSERT_TRUE(waitUntil([&] { return !m_model->isBusy(); }, 60000));
    EXPECT_FALSE(found("recorder1")->loginValid);
    // The second pair is the one the recorder accepts when online. Had the walk gone on, that
    // password would stand here instead.
    EXPECT_EQ(found("recorder1")->password, "first");
}

TEST_F(TreeSearch, ConnectionTestOfTheVisibleDevices)
{
    // A search without pairs still lists both devices.
    search({});
    ASSERT_EQ(m_model->rowCount(), 2);
    m_pinger.setAlive(m_site.host("recorder1"));
    // The check mark is set in the search model, while the filter that uses it is in the proxy.
    // The proxy's test of all devices covers just the rows it shows, here the recorder.
    m_model->setChecked(m_model->index(found("recorder1")->row(), 0), true);
    m_proxy->setFilterCheckedItems(true);
    m_proxy->testConnectionAll();
    ASSERT_TRUE(waitUntil([&] { return !m_model->isBusy(); }, 20000));
    ASSERT_EQ(m_pinger.asked().size(), 1u) << "only the checked device is tested";
    EXPECT_EQ(m_pinger.asked()[0].second, 2000);
    EXPECT_TRUE(found("recorder1")->connValid);

    m_proxy->setFilterCheckedItems(false);
    m_proxy->testConnectionAll();
    ASSERT_TRUE(waitUntil([&] { return !m_model->isBusy(); }, 20000));
    // One request from the first round and two from this one, as both devices are visible again.
    EXPECT_EQ(m_pinger.asked().size(), 3u);
    EXPECT_FALSE(found("camera1")->connValid);
    EXPECT_TRUE(found("recorder1")->connValid);

    // Without pairs a device without its own tries nothing.
    m_model->testLoginAll();
    ASSERT_TRUE(waitUntil([&] { return !m_model->isBusy(); }, 20000));
    // Nothing was tried, so nothing marked the device as failed. With an empty login, true here
    // does not mean that a login worked.
    EXPECT_TRUE(found("camera1")->loginValid);
    EXPECT_TRUE(found("camera1")->login.isEmpty());
}

// The search workers that have ended, by the line each writes to the log as the last thing it does
// (after queueing everything it found): the test waits for it without turning the event loop.
class SearchWorkerEnds
{
public:
    // Puts its handler before the one in place and remembers that one. The count and the
    // remembered handler are static, because a message handler is a plain function without an
    // object, so only one instance may exist at a time.
    SearchWorkerEnds() : m_previous(qInstallMessageHandler(&SearchWorkerEnds::handle))
    {
        previous() = m_previous;
        count() = 0;
    }
    ~SearchWorkerEnds() { qInstallMessageHandler(m_previous); }
    // A copy would put the earlier handler back a second time, at a moment of its own.
    SearchWorkerEnds(const SearchWorkerEnds&) = delete;
    SearchWorkerEnds& operator=(const SearchWorkerEnds&) = delete;

    static std::atomic<int>& count()
    {
        // Atomic, because a message handler runs on the thread that logs, here a search worker,
        // while the test reads the count on its own thread.
        static std::atomic<int> ended{0};
        return ended;
    }

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Both the text and the function name must match, so rewording the worker's last line or
        // renaming its run method makes the waits run out. Qt leaves the function name null in
        // builds without message context, hence the test before strstr.
        if (message == QLatin1String("finished") && context.function &&
            std::strstr(context.function, "SearchWorker::run"))
            ++count();
        // Passed on even when counted, so a handler installed earlier still sees every message.
        if (previous())
            previous()(type, context, message);
    }

    QtMessageHandler m_previous;
};

TEST_F(TreeSearch, OverlappingSearchesNeverMixTheirResults)
{
    QSignalSpy finished(m_model.get(), &SearchModel::searchFinished);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    const SearchWorkerEnds ends;
    // From here to the second start only waitFor is used, which does not turn the event loop. The
    // first search's results therefore stay queued on this thread.
    m_model->startSearch({QVariant(QVariantList{"first", "pair"})});
    // The first search runs to its end and reports (into the queue) before the second begins; nothing
    // of it is delivered until after the second's reset.
    ASSERT_TRUE(
        testsupport::waitFor([] { return SearchWorkerEnds::count() == 1; }, std::chrono::seconds(20)));
    // Resets the model while the first search's results are still queued. They arrive afterwards
    // and have to be recognised as belonging to an older search.
    m_model->startSearch({QVariant(QVariantList{"admin", "demo1234"})});
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty() && finished.last().at(0).toBool(); }, 20000));
    // The second's worker has ended too: everything either sent is in the queue, and delivered now.
    ASSERT_TRUE(
        testsupport::waitFor([] { return SearchWorkerEnds::count() == 2; }, std::chrono::seconds(20)));
    // Delivers what is still queued before the checks. Without this, a late result of the first
    // search could arrive after the row count was taken and go unnoticed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The two searches find the same two devices, so results let through from the first would show
    // as extra rows.
    EXPECT_EQ(m_model->rowCount(), 2) << "each device once";
    int complete = 0;
    for (const auto& args : finished)
        complete += args.at(0).toBool() ? 1 : 0;
    EXPECT_EQ(complete, 1) << "one end reported, the newest search's";
    // One reset for each start; the end of a search adds none.
    EXPECT_EQ(reset.count(), 2);
    ASSERT_EQ(m_model->credentials().size(), 1);
    EXPECT_EQ(m_model->credentials().first().first, "admin");
}

// The search's stop waits for the layer off the GUI thread (the fixture's check), and a stop asked for
// before the next search began leaves that search alone.
TEST_F(TreeSearch, AStopRunsOffTheGuiThreadAndSparesTheNextSearch)
{
    QSignalSpy finished(m_model.get(), &SearchModel::searchFinished);
    m_model->startSearch({QVariant(QVariantList{"admin", "demo1234"})});
    // Returns without waiting for the layer, so the next start can overtake the stop's work. The
    // stop has to hold for the first search only, or the second could end with rows missing.
    m_proxy->stopSearch();
    m_model->startSearch({QVariant(QVariantList{"admin", "demo1234"})});
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty() && finished.last().at(0).toBool(); }, 20000));
    EXPECT_EQ(m_model->rowCount(), 2) << "the next search was stopped";
}

TEST_F(TreeSearch, EmptyModelTestsNothing)
{
    m_model->testConnectionAll();
    m_model->testLoginAll();
    m_model->testConnection(QModelIndex());
    // Asked at once, without a wait: with no rows, or with an invalid index, no work may even be
    // started.
    EXPECT_FALSE(m_model->isBusy());
    EXPECT_TRUE(m_pinger.asked().empty());
}

// ---- the channels of a recorder, over a scripted backend

constexpr int32_t scriptedProtocol = 4;

// What the scripted backend reports. It is shared through one global object because the layer
// makes the backend through a factory and the test never holds it. Two names for four channels are
// intended, so that the rest need a placeholder.
struct ScriptedDevice
{
    int deviceType = 1;
    int totalChannels = 4;
    std::vector<std::string> names{"Door", "Yard"};
    // Atomic, because logins run off the test's thread. The other members are set before an update
    // starts and left alone while it runs.
    std::atomic<int> logins{0};
};

ScriptedDevice scripted;

class ScriptedBackend : public BaseSdkInterface
{
public:
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override
    {
        // Counted before the password is looked at, so refused logins count too.
        ++scripted.logins;
        if (info->password != "right") {
            if (result)
                *result = ZSDK_Result{ZSDK_ERR_BAD_CREDENTIALS, 0, 0};
            return false;
        }
        // The type and channel count are filled in only after a successful login, so a refused one
        // leaves nothing to read from them.
        cachedDeviceInfo_.deviceType = scripted.deviceType;
        cachedDeviceInfo_.totalChannels = scripted.totalChannels;
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    bool getSupported(int32_t) override { return false; }
    // Nothing plays on this device.
    bool doLiveVideoStop(LivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*) override { return false; }
    // May give fewer names than the login reported channels. The caller has to pass a list, while
    // the result may be null.
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override
    {
        *names = scripted.names;
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
};

// One row of the table: what the tree stores about the device, what the device reports at login,
// and what the tree must show afterwards.
struct ChannelCase
{
    const char* name;
    DeviceType::Enum storedType;
    int reportedType;
    const char* password;
    const char* expectedTree;
    DeviceType::Enum expectedType;
    // Zero means that the device is not contacted at all, and then no update is reported either.
    int expectedLogins;
    int storedUdid = scriptedProtocol;
    int reportedChannels = 4;
    bool refused = false; // a count no device has: no rows, and a message says why
};

// GoogleTest finds this by the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceChannels : public testing::TestWithParam<ChannelCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        // Set anew for each case. TearDown puts an empty function in its place, so the scripted
        // backend does not stay behind.
        zsdk::setBackendFactory(scriptedProtocol, [](const zsdk::BackendContext&) {
            return std::make_unique<ScriptedBackend>();
        });
        // The script object outlives the cases, so the count of the one before has to be cleared.
        scripted.logins = 0;
        GuiThreadLayerCalls::watch();
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiThreadLayerCalls::describe(), "none") << "the layer calls made on the GUI thread";
        GuiThreadLayerCalls::unwatch();
        zsdk::setBackendFactory(scriptedProtocol, {});
        ZSDK_cleanup(nullptr);
        EXPECT_TRUE(m_failures.lines().isEmpty()) << m_failures.lines().join('\n').toStdString();
    }
    treetest::TesterFailures m_failures;
};

TEST_P(DeviceChannels, FillAsTheTableSays)
{
    const ChannelCase& c = GetParam();
    // The script is complete before the update starts, because the backend reads it on another
    // thread.
    scripted.deviceType = c.reportedType;
    scripted.totalChannels = c.reportedChannels;
    Manager manager(nullptr);
    QAbstractItemModelTester tester(manager.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester viewTester(manager.viewProxyModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(manager.importConfigRoot(QJsonArray()));
    Device device;
    device.setName("rec");
    device.udid = static_cast<UDID::Enum>(c.storedUdid);
    device.deviceType = c.storedType;
    device.connectionType = ConnectionType::IP;
    device.address = "127.0.0.1";
    device.mediaPort = 1;
    device.login = "admin";
    device.password = c.password;
    Model& model = *manager.model();
    const QModelIndex index = model.appendDevice(device);
    // The spies are made after the device is appended, so they count only what the update causes.
    QSignalSpy updated(&model, &Model::deviceChannelsUpdated);
    QSignalSpy refusals(&model, &Model::changeRefused);
    model.updateDeviceChannels(index);
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }, 20000));
    EXPECT_EQ(refusals.count(), c.refused ? 1 : 0);
    // A refused count still ends with an update report, marked as failed, and the message names
    // the count that was refused.
    if (c.refused && !updated.isEmpty()) {
        EXPECT_FALSE(updated.first().at(1).toBool());
        EXPECT_TRUE(refusals.first().at(0).toString().contains(QString::number(c.reportedChannels)));
    }
    // Described through the view model, because channels are shown there and not as rows of the
    // main model.
    EXPECT_EQ(treetest::describe(*manager.viewProxyModel()), c.expectedTree);
    EXPECT_EQ(model.itemAsDevice(index).deviceType, c.expectedType);
    // Skipped where no login succeeded, as only a successful one tells the protocol. In the
    // detection case the stored value goes from 0 to 4.
    if (c.expectedLogins > 0 && std::string(c.password) == "right") {
        EXPECT_EQ(model.itemAsDevice(index).udid, scriptedProtocol) << "the protocol the login used";
    }
    // Exactly one login even where the protocol has to be detected first.
    EXPECT_EQ(scripted.logins.load(), c.expectedLogins);
    EXPECT_EQ(updated.count(), c.expectedLogins > 0 ? 1 : 0);
}

// The first row traced: four channels are reported with the names Door and Yard, so the third and
// fourth become <channel 3> and <channel 4>. A refused count still lets the reported type be
// stored, hence DVR beside a tree without channels. 2147483647 is the largest 32-bit int, where
// adding one to the count would overflow.
INSTANTIATE_TEST_SUITE_P(
    TreeSearch, DeviceChannels,
    testing::Values(ChannelCase{"RecorderWithFewerNames", DeviceType::Unknown, 1, "right",
                                "D:rec(C:Door,C:Yard,C:<channel 3>,C:<channel 4>)", DeviceType::DVR, 1},
                    ChannelCase{"ReportedCameraGetsNoChannels", DeviceType::Unknown, 2, "right", "D:rec",
                                DeviceType::IPC, 1},
                    ChannelCase{"StoredCameraIsLeftAlone", DeviceType::IPC, 1, "right", "D:rec",
                                DeviceType::IPC, 0},
                    ChannelCase{"UnknownProtocolIsDetected", DeviceType::Unknown, 1, "right",
                                "D:rec(C:Door,C:Yard,C:<channel 3>,C:<channel 4>)", DeviceType::DVR, 1, 0},
                    ChannelCase{"FailedLoginChangesNothing", DeviceType::Unknown, 1, "wrong", "D:rec",
                                DeviceType::Unknown, 1},
                    ChannelCase{"CountAboveAnyDevicesIsRefused", DeviceType::Unknown, 1, "right", "D:rec",
                                DeviceType::DVR, 1, scriptedProtocol, 1025, true},
                    ChannelCase{"LargestCountIsRefused", DeviceType::Unknown, 1, "right", "D:rec",
                                DeviceType::DVR, 1, scriptedProtocol, 2147483647, true}));

TEST(TreeDeviceCalls, RemovedDeviceDropsItsLateAnswer)
{
    ASSERT_TRUE(ZSDK_init(nullptr));
    zsdk::setBackendFactory(scriptedProtocol,
                            [](const zsdk::BackendContext&) { return std::make_unique<ScriptedBackend>(); });
    Manager manager(nullptr);
    ASSERT_TRUE(manager.importConfigRoot(QJsonArray()));
    Device device;
    device.udid = static_cast<UDID::Enum>(scriptedProtocol);
    device.address = "127.0.0.1";
    device.password = "right";
    Model& model = *manager.model();
    const QModelIndex index = model.appendDevice(device);
    model.updateDeviceChannels(index);
    // Removed right after the update was asked for and before the event loop turns, so the answer
    // comes for an item that is gone.
    model.removeItem(index);
    // The model has to stop being busy even though the device is gone; turning the event loop here
    // is also what delivers the late answer.
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }, 20000));
    EXPECT_EQ(model.rowCount(), 0);
    zsdk::setBackendFactory(scriptedProtocol, {});
    ZSDK_cleanup(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the tests run, since results from other threads reach the models through
    // its event loop.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
