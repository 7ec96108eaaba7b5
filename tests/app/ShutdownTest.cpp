// The orderly shutdown of the root: device calls still under way end before the device layer goes, and
// those nobody waits for any more are dropped.
#include "ConnectionInfo.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/SearchModel.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "MainController.h"
#include "Poll.h"
#include "PreviewRegistry.h"
#include "SettingsController.h"
#include "SilentDevice.h"
#include "VideoWindowsController.h"
#include "backend/BackendFactory.h"
#include "backend/BaseSdkInterface.h"
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "zsim/services/HttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <zsdk/zsdk.h>

namespace {

constexpr int32_t scriptedProtocol = 4;

// What the scripted device saw, in order.
class Events
{
public:
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
    }
    // Answered under the lock: a copy handed out would share the list's block with the device
    // thread, which grows it in place once the copy is gone, ordered by a relaxed count only.
    bool contains(const QString& event) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.contains(event);
    }
    std::string joined() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.join(",").toStdString();
    }
    int count(const QString& event) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_events.count(event));
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

Events events;

// A recorder whose login answers late: by default later than any fixed wait a shutdown might give
// it, as a device does that answers just before the layer's login time-out.
class SlowBackend : public BaseSdkInterface
{
public:
    static constexpr int kLoginMs = 10500;

    explicit SlowBackend(int loginMs = kLoginMs, Events& log = events) : m_loginMs(loginMs), m_log(log) {}
    ~SlowBackend() override { m_log.add("gone"); }
    bool login(std::shared_ptr<ZSDK_LoginInfoInternal>, ZSDK_Result* result) override
    {
        m_log.add("login");
        std::this_thread::sleep_for(std::chrono::milliseconds(m_loginMs));
        cachedDeviceInfo_.deviceType = 1;
        cachedDeviceInfo_.totalChannels = 2;
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    bool logout(ZSDK_Result* result) override
    {
        m_log.add("logout");
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    bool getSupported(int32_t) override { return false; }
    bool doLiveVideoStop(LivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*) override { return false; }
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override
    {
        *names = {"Door", "Yard"};
        if (result)
            *result = ZSDK_Result{};
        return true;
    }

private:
    const int m_loginMs;
    Events& m_log;
};

// A tree call (a recorder's channels) still logging in when the window closes: the shutdown waits for
// it, so the call ends its login before the layer is cleaned up.
TEST(Shutdown, ATreeDeviceCallEndsBeforeTheLayerGoes)
{
    MainController* root = MainController::instance();
    root->init();
    zsdk::setBackendFactory(scriptedProtocol,
                            [](const zsdk::BackendContext&) { return std::make_unique<SlowBackend>(); });
    DeviceTree::Device device;
    device.setName("rec");
    device.udid = static_cast<DeviceTree::UDID::Enum>(scriptedProtocol);
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = "127.0.0.1";
    device.mediaPort = 1;
    device.login = "admin";
    device.password = "secret";
    DeviceTree::Model& model = *root->deviceTreeManager()->model();
    const QModelIndex index = model.appendDevice(device);
    ASSERT_TRUE(index.isValid());
    model.updateDeviceChannels(index);
    ASSERT_TRUE(testsupport::waitFor([&] { return events.contains("login"); }, std::chrono::seconds(5),
                                     std::chrono::milliseconds(5)));

    root->shutdown();
    EXPECT_EQ(events.joined(), "login,logout,gone");
    zsdk::setBackendFactory(scriptedProtocol, {});
}

// What devices answering their logins late saw: the layer runs one login at a time, so every login
// still begun at the close adds its whole lateness to the close.
Events lateEvents;
constexpr int kLateLoginMs = 700;

// What asks the device logins whose asker goes with the close: one login per device, all at once.
struct QueuedLogins
{
    const char* name;
    void (*ask)(MainController& root, const QList<DeviceTree::Device>& devices);
};

void PrintTo(const QueuedLogins& asker, std::ostream* os)
{
    *os << asker.name;
}

DeviceTree::Device lateDevice(int number)
{
    DeviceTree::Device device;
    device.setName(QStringLiteral("late%1").arg(number));
    device.udid = static_cast<DeviceTree::UDID::Enum>(scriptedProtocol);
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = "127.0.0.1";
    device.mediaPort = 1000 + number;
    device.login = "admin";
    device.password = "secret";
    return device;
}

QList<DeviceTree::Device> lateDevices(int count)
{
    QList<DeviceTree::Device> devices;
    for (int i = 0; i < count; ++i)
        devices << lateDevice(i);
    return devices;
}

// The add assistant's login tests of the devices it found.
void assistantTests(MainController& root, const QList<DeviceTree::Device>& devices)
{
    DeviceTree::SearchModel& found = *root.deviceTreeManager()->wizardSearchModel();
    found.clearChildren(QModelIndex());
    for (const DeviceTree::Device& device : devices)
        found.appendDevice(device);
    found.testLoginAll();
}

// A video map's previews, opened at once.
void previews(MainController&, const QList<DeviceTree::Device>& devices)
{
    static QObject item; // no picture is asked for: the close comes during the logins
    for (int i = 0; i < devices.size(); ++i)
        VideoWindowsController::instance().previews().play(1, i, ConnectionInfo::fromDevice(devices[i], 0),
                                                           &item);
}

// An extra window's view of one channel per device.
void extraView(MainController&, const QList<DeviceTree::Device>& devices)
{
    QList<ConnectionInfo> sources;
    for (const DeviceTree::Device& device : devices)
        sources << ConnectionInfo::fromDevice(device, 0);
    FFmpegCameraManagerWindowsList::instance().getManager(2)->startInit(sources, {}, true);
}

const QueuedLogins kAskers[] = {
    {"assistantTests", assistantTests}, {"previews", previews}, {"extraView", extraView}};

class QueuedLoginsAtTheClose : public testing::TestWithParam<QueuedLogins>
{
protected:
    // Logins begun in all, when `devices` were asked for and the close came during the first.
    int loginsWithTheCloseDuringTheFirst(int devices)
    {
        MainController* root = MainController::instance();
        root->init();
        zsdk::setBackendFactory(scriptedProtocol, [](const zsdk::BackendContext&) {
            return std::make_unique<SlowBackend>(kLateLoginMs, lateEvents);
        });
        lateEvents.clear();
        GetParam().ask(*root, lateDevices(devices));
        EXPECT_TRUE(testsupport::waitFor([] { return lateEvents.contains("login"); }));
        root->shutdown();
        zsdk::setBackendFactory(scriptedProtocol, {});
        return lateEvents.count("login");
    }
};

// Nobody waits for the logins not begun when the window closes: the close takes one login's time,
// however many were asked.
TEST_P(QueuedLoginsAtTheClose, TheCloseDoesNotGrowWithTheDevices)
{
    const int withOne = loginsWithTheCloseDuringTheFirst(1);
    const int withFour = loginsWithTheCloseDuringTheFirst(4);
    EXPECT_EQ(withOne, 1);
    EXPECT_EQ(withFour, withOne) << "logins begun after the close with four late devices";
}

INSTANTIATE_TEST_SUITE_P(Askers, QueuedLoginsAtTheClose, testing::ValuesIn(kAskers),
                         [](const auto& info) { return std::string(info.param.name); });

// Devices that never answer a login (they accept the connection and say nothing), through the real
// protocol-1 backend and its library: the close ends the login under way instead of waiting for its
// time-out, however many such devices were asked.
class SilentDevicesAtTheClose : public testing::TestWithParam<std::tuple<QueuedLogins, int>>
{
protected:
    static constexpr int32_t kProtocol = 1;

    QList<DeviceTree::Device> silentDevices()
    {
        QList<DeviceTree::Device> devices;
        for (int i = 0; i < std::get<1>(GetParam()); ++i) {
            m_devices.push_back(std::make_unique<zsim::testing::SilentDevice>());
            DeviceTree::Device device;
            device.setName(QStringLiteral("silent%1").arg(i));
            device.udid = static_cast<DeviceTree::UDID::Enum>(kProtocol);
            device.connectionType = DeviceTree::ConnectionType::IP;
            device.address = QString::fromStdString(m_devices.back()->host());
            device.mediaPort = m_devices.back()->port();
            device.login = "admin";
            device.password = "secret";
            devices << device;
        }
        return devices;
    }
    bool aLoginWaits() const
    {
        return std::any_of(m_devices.begin(), m_devices.end(),
                           [](const auto& device) { return device->requestsHeard() > 0; });
    }

    std::vector<std::unique_ptr<zsim::testing::SilentDevice>> m_devices;
};

TEST_P(SilentDevicesAtTheClose, TheCloseEndsTheLoginUnderWay)
{
    MainController* root = MainController::instance();
    root->init();
    std::get<0>(GetParam()).ask(*root, silentDevices());
    EXPECT_TRUE(testsupport::waitFor([this] { return aLoginWaits(); })) << "no login reached a device";

    QElapsedTimer close;
    close.start();
    root->shutdown();
    EXPECT_LT(close.elapsed(), 3000) << "the close waited for a login to a device that does not answer";
}

INSTANTIATE_TEST_SUITE_P(Askers, SilentDevicesAtTheClose,
                         testing::Combine(testing::ValuesIn(kAskers), testing::Values(4, 16)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "devices";
                         });

// The settings' firmware upgrade at the close: a firmware service or a package server that holds
// its answer far longer than a close may take.
struct HeldFirmwareStep
{
    const char* name;
    bool serviceHolds; // else the service answers and the package download holds
};

void PrintTo(const HeldFirmwareStep& step, std::ostream* os)
{
    *os << step.name;
}

class FirmwareStepAtTheClose : public testing::TestWithParam<HeldFirmwareStep>
{
protected:
    static constexpr int kHeldMs = 20000;

    std::atomic<bool> serviceAsked{false};
    std::atomic<bool> packageAsked{false};
    zsim::services::HttpServer package{[this](const zsim::services::HttpRequest&) {
        packageAsked = true;
        zsim::services::HttpReply reply;
        reply.delivery = zsim::services::HttpReply::Delivery::Stall;
        reply.stallMs = kHeldMs;
        return reply;
    }};
    zsim::services::HttpServer service{[this](const zsim::services::HttpRequest&) {
        serviceAsked = true;
        if (GetParam().serviceHolds) {
            zsim::services::HttpReply reply;
            reply.delivery = zsim::services::HttpReply::Delivery::Stall;
            reply.stallMs = kHeldMs;
            return reply;
        }
        const std::string url =
            "http://127.0.0.1:" + std::to_string(package.port()) + "/FW-held.zsdk.pkg.bin";
        return zsim::services::HttpReply::json(R"([{"id":1,"date":"2024-01-02","url":")" + url +
                                               R"(","hash":"0123456789abcdef0123456789abcdef"}])");
    }};
};

TEST_P(FirmwareStepAtTheClose, EndsWithoutWaitingForTheHeldAnswer)
{
    ASSERT_TRUE(package.start("127.0.0.1", 0));
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    zsdk::cloud::CloudSettings settings;
    settings.firmwareInfoUrl = "http://127.0.0.1:" + std::to_string(service.port()) + "/latest";
    zsdk::setCloudClientFactory(
        [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
    MainController* root = MainController::instance();
    root->init();
    // What an earlier cycle's steps answered lands first, as in the next cycle's event loop.
    QCoreApplication::processEvents();
    FirmwareUpgrade& upgrade = *root->settingsController()->firmwareUpgrade();
    upgrade.setTransferTimeout(kHeldMs);
    DeviceTree::Device device = lateDevice(0);
    device.udid = DeviceTree::UDID::Enum(1);
    ASSERT_TRUE(upgrade.startAutomatic(nullptr, device, QStringLiteral("U.held")));
    std::atomic<bool>& held = GetParam().serviceHolds ? serviceAsked : packageAsked;
    ASSERT_TRUE(testsupport::waitFor([&] { return held.load(); }));

    QElapsedTimer close;
    close.start();
    root->shutdown();
    EXPECT_LT(close.elapsed(), 3000) << "the close waited for the held " << GetParam().name;
    zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
}

INSTANTIATE_TEST_SUITE_P(HeldAnswers, FirmwareStepAtTheClose,
                         testing::Values(HeldFirmwareStep{"service", true},
                                         HeldFirmwareStep{"package", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    // The root keeps its data in a folder of the test's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", data.filePath("config").toUtf8());
    qputenv("ZENTRAVO_UPDATE_URL", "http://127.0.0.1:9/Zentravo/Win/Zentravo.info");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
