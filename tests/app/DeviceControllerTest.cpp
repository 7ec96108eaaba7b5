// The device controller against a simulated site: device and view connections, failures as texts, the
// settings device of the main window only, and PTZ on the device channel.
#include "DeviceController.h"

#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <zsdk/zsdk.h>

namespace {

using DeviceTree::ItemType;

nlohmann::json site()
{
    auto nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 4, 2);
    nvr["analogChannels"] = 4;
    // PTZ on channel 2 only, so that a command sent to the wrong channel is refused.
    for (size_t i = 0; i < nvr["channels"].size(); ++i)
        nvr["channels"][i]["ptz"] = i == 2;
    auto cam = zsim::testing::smallDevice("cam", 1, "camera", 1, 3);
    return {{"devices", nlohmann::json::array({nvr, cam})}};
}

class DeviceControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        controller = std::make_unique<DeviceController>();
        controller->setChannelLimit([] { return 4; });
        controller->startWorker();
    }

    void TearDown() override
    {
        // The application's order: the controller goes first (its destructor cleans the main window's
        // manager once more), then every window's stops and logouts end before the layer goes.
        // Cleaned the other way round, that last clean still ran on the manager's thread after the
        // layer's cleanup, into the program's exit.
        controller->stopAll();
        controller.reset();
        FFmpegCameraManagerWindowsList::instance().cleanAll();
        ZSDK_cleanup(nullptr);
    }

    DeviceTree::Device device(const std::string& id, const QString& password = "secret")
    {
        DeviceTree::Device d;
        d.setName(QString::fromStdString(id));
        d.udid = DeviceTree::UDID::Enum(1);
        d.connectionType = DeviceTree::ConnectionType::IP;
        d.address = QString::fromStdString(sim.host(id));
        d.mediaPort = sim.port(id);
        d.login = "admin";
        d.password = password;
        return d;
    }

    // A view channel of a device as the tree keeps it: address and media port apart.
    std::unique_ptr<DeviceTree::ViewChannel> viewChannel(const std::string& id, int channelID,
                                                         DeviceTree::ConnectionType::Enum type)
    {
        auto channel = std::make_unique<DeviceTree::ViewChannel>();
        channel->channelID = channelID;
        channel->device = device(id);
        channel->device.connectionType = type;
        return channel;
    }

    FFmpegCameraManager* manager(int window)
    {
        return FFmpegCameraManagerWindowsList::instance().getManager(window);
    }

    zsim::testing::RunningSite sim{site()};
    std::unique_ptr<DeviceController> controller;
};

TEST_F(DeviceControllerTest, ADeviceConnectsWithOneCameraPerChannelOnOneLogin)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    controller->connectDevice(device("nvr"), 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    EXPECT_TRUE(connected[0][0].toBool());
    EXPECT_EQ(connected[0][1].value<ItemType::Enum>(), ItemType::Device);
    EXPECT_EQ(connected[0][2].toInt(), 0);
    EXPECT_EQ(manager(0)->getChannelsCount(), 4);
    EXPECT_NE(controller->currentLogin(), nullptr);
    EXPECT_EQ(controller->currentDevice().channelCount, 4);
    EXPECT_EQ(controller->deviceInfo().totalChannels, 4);
    EXPECT_EQ(sim.device("nvr").stateJson()["sessions"], 1);
    QTest::qWait(200); // an interval in which no second answer may come
    EXPECT_EQ(connected.count(), 1);
}

struct FailureCase
{
    const char* name;
    bool offline;
    const char* password;
    const char* text;
    bool loginValid;
};

class ConnectionFailure : public DeviceControllerTest, public testing::WithParamInterface<FailureCase>
{};

TEST_P(ConnectionFailure, IsShownAsItsTextAndClearsTheCurrentDevice)
{
    const FailureCase& c = GetParam();
    if (c.offline)
        sim.device("cam").setOnline(false);
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    QSignalSpy message(controller.get(), &DeviceController::showMessage);
    QSignalSpy updated(controller.get(), &DeviceController::connectedDeviceUpdated);
    controller->connectDevice(device("cam", c.password), 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 30000)) << c.name;
    EXPECT_FALSE(connected[0][0].toBool());
    ASSERT_EQ(message.count(), 1);
    EXPECT_EQ(message[0][0].toString(), c.text) << c.name;
    EXPECT_EQ(controller->currentLogin(), nullptr);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(manager(0)->getChannelsCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionFailure,
                         testing::Values(FailureCase{"bad credentials", false, "wrong",
                                                     "connection.errors.bad_credentials", false},
                                         FailureCase{"unreachable", true, "secret",
                                                     "connection.errors.connection_error", true}),
                         [](const auto& info) { return std::to_string(info.index); });

// A view: channels of other connection types are skipped, the others connect, and the window answers
// once. A device connected to the window before arms nothing that answers again.
TEST_F(DeviceControllerTest, AViewConnectsItsUsableChannelsAndAnswersOnce)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    controller->connectDevice(device("cam"), 1);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));

    DeviceTree::View view;
    view.appendChild(viewChannel("nvr", 3, DeviceTree::ConnectionType::IP));
    view.appendChild(viewChannel("nvr", 1, DeviceTree::ConnectionType::PID));
    view.appendChild(viewChannel("cam", 0, DeviceTree::ConnectionType::IP));
    controller->connectView(view, 1);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 2; }, 15000));
    EXPECT_TRUE(connected[1][0].toBool());
    EXPECT_EQ(connected[1][1].value<ItemType::Enum>(), ItemType::View);
    EXPECT_EQ(connected[1][2].toInt(), 1);
    EXPECT_EQ(manager(1)->getChannelsCount(), 2);
    EXPECT_EQ(manager(1)->getChannel(0), 3);
    EXPECT_EQ(manager(1)->getChannel(1), 0);
    // Each device is reached at its own media port, as for a device connection.
    EXPECT_NE(manager(1)->getLoginID(0), nullptr);
    EXPECT_NE(manager(1)->getLoginID(1), nullptr);
    QTest::qWait(300); // an interval in which no further answer may come
    EXPECT_EQ(connected.count(), 2);
    // Window 1 never became the settings device, and disconnecting it leaves window 0's alone.
    EXPECT_EQ(controller->currentLogin(), nullptr);
}

TEST_F(DeviceControllerTest, OnlyTheMainWindowDrivesTheSettingsDevice)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    controller->connectDevice(device("nvr"), 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    const ZSDK_LoginId login = controller->currentLogin();
    ASSERT_NE(login, nullptr);
    controller->connectDevice(device("cam", "wrong"), 1); // a failure in another window
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 2; }, 15000));
    controller->disconnectWindow(1);
    EXPECT_EQ(controller->currentLogin(), login);
    controller->disconnectWindow(0);
    EXPECT_EQ(controller->currentLogin(), nullptr);
    EXPECT_EQ(manager(0)->getChannelsCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return sim.device("nvr").stateJson()["sessions"] == 0; }));
}

// In a view the grid position and the device channel differ: PTZ steers the device channel of the
// current position.
TEST_F(DeviceControllerTest, PtzSteersTheDeviceChannelOfTheCurrentPosition)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    DeviceTree::View view;
    view.appendChild(viewChannel("nvr", 0, DeviceTree::ConnectionType::IP));
    view.appendChild(viewChannel("nvr", 2, DeviceTree::ConnectionType::IP));
    controller->connectView(view, 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    manager(0)->setCurrentChannel(1);
    PTZController* ptz = controller->ptzController();
    QSignalSpy sent(ptz, &PTZController::commandSent);
    EXPECT_EQ(ptz->speed(), 4);
    EXPECT_TRUE(ptz->startCommand(PTZController::ZOOM_IN));
    EXPECT_TRUE(ptz->stopCommand(PTZController::ZOOM_IN));
    ASSERT_TRUE(waitUntil([&] { return sent.count() == 2; }));
    EXPECT_TRUE(sent[0][2].toBool());
    EXPECT_TRUE(sent[1][2].toBool());
    const auto log = sim.device("nvr").ptzLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].channel, 2);
    EXPECT_EQ(log[1].command, log[0].command);
    EXPECT_FALSE(log[0].stop);
    EXPECT_EQ(log[1].channel, 2);
    EXPECT_TRUE(log[1].stop);
    // Position 0 is channel 0, which has no PTZ: the device refuses.
    manager(0)->setCurrentChannel(0);
    EXPECT_TRUE(ptz->startCommand(PTZController::UP));
    ASSERT_TRUE(waitUntil([&] { return sent.count() == 3; }));
    EXPECT_EQ(sent[2][0].value<PTZController::Command>(), PTZController::UP);
    EXPECT_FALSE(sent[2][2].toBool());
}

// An extra window's PTZ panel steers that window's current camera, never the main window's.
TEST_F(DeviceControllerTest, EachWindowsPtzSteersItsOwnCurrentCamera)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    controller->connectDevice(device("cam"), 0);
    controller->connectDevice(device("nvr"), 1);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 2; }, 15000));
    manager(1)->setCurrentChannel(2);
    EXPECT_EQ(controller->ptzControllerOf(0), controller->ptzController());
    PTZController* extra = controller->ptzControllerOf(1);
    ASSERT_NE(extra, controller->ptzController());
    EXPECT_EQ(controller->ptzControllerOf(1), extra);
    QSignalSpy sent(extra, &PTZController::commandSent);
    EXPECT_TRUE(extra->startCommand(PTZController::UP));
    ASSERT_TRUE(waitUntil([&] { return sent.count() == 1; }));
    EXPECT_TRUE(sent[0][2].toBool());
    const auto log = sim.device("nvr").ptzLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].channel, 2);
    EXPECT_TRUE(sim.device("cam").ptzLog().empty());
}

// A slow device holds up neither the window nor the order: press and release return at once and
// reach the camera in the order given.
TEST_F(DeviceControllerTest, PtzCallsLeaveTheGuiThreadAndKeepTheirOrder)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    controller->connectDevice(device("nvr"), 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    manager(0)->setCurrentChannel(2);
    zsim::OperationFault slow;
    slow.delayMs = 1500;
    sim.device("nvr").faults().setOperation("ptz", slow);
    PTZController* ptz = controller->ptzController();
    QSignalSpy sent(ptz, &PTZController::commandSent);
    EXPECT_TRUE(ptz->startCommand(PTZController::LEFT));
    EXPECT_TRUE(ptz->stopCommand(PTZController::LEFT));
    // A call made here would have waited for the device's answer, which comes after its log entry.
    EXPECT_TRUE(sim.device("nvr").ptzLog().empty());
    ASSERT_TRUE(waitUntil([&] { return sent.count() == 2; }, 15000));
    const auto log = sim.device("nvr").ptzLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].stop);
    EXPECT_TRUE(log[1].stop);
}

// The archive answer comes from the device, off the GUI thread, and goes with the device.
TEST_F(DeviceControllerTest, TheArchiveAnswerFollowsTheMainWindowsDevice)
{
    QSignalSpy connected(controller.get(), &DeviceController::itemConnected);
    QSignalSpy archive(controller.get(), &DeviceController::archiveAvailableChanged);
    controller->connectDevice(device("nvr"), 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return controller->isArchiveAvailable(); }));
    EXPECT_EQ(archive.count(), 1);
    controller->disconnectWindow(0);
    EXPECT_FALSE(controller->isArchiveAvailable());

    // An answer about a device that has gone since changes nothing.
    controller->connectDevice(device("nvr"), 0);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 2 && controller->isArchiveAvailable(); }, 15000));
    zsim::OperationFault slow;
    slow.delayMs = 1000;
    sim.device("nvr").faults().setOperation("settings.get", slow);
    controller->checkArchiveAvailable();
    controller->disconnectWindow(0);
    controller->waitForDeviceCalls();
    // The call posted its answer before it ended: delivered now.
    QCoreApplication::sendPostedEvents(controller.get());
    EXPECT_FALSE(controller->isArchiveAvailable());
}

TEST_F(DeviceControllerTest, WithoutADeviceThereIsNoArchiveAndNoPtz)
{
    EXPECT_FALSE(controller->isArchiveAvailable());
    controller->checkArchiveAvailable(); // nothing to ask
    controller->waitForDeviceCalls();
    EXPECT_FALSE(controller->isArchiveAvailable());
    EXPECT_FALSE(controller->ptzController()->startCommand(PTZController::LEFT));
}

// --- Stop ------------------------------------------------------------------------------------------

// Counts the logins that have reached a device whose logins answer slowly.
class SlowLogins
{
public:
    SlowLogins(zsim::Device& device, int delayMs, int count) : m_device(device), m_count(count)
    {
        zsim::OperationFault slow;
        slow.delayMs = delayMs;
        slow.count = count;
        device.faults().setOperation("login", slow);
    }
    int reached() const
    {
        const nlohmann::json operations = m_device.faults().toJson()["operations"];
        return operations.contains("login") ? m_count - operations["login"]["count"].get<int>() : m_count;
    }

private:
    zsim::Device& m_device;
    const int m_count;
};

// The warnings logged while it lives.
class WarningLog
{
public:
    WarningLog() { s_previous = qInstallMessageHandler(&collect); }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg) {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_lines << text;
        }
        s_previous(type, context, text);
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// At the program's end only the connection under way runs on: those queued behind it return at once
// and reach no device (each would add a login's wait to the closing). The one under way is an extra
// window's: the stop cleans the main window, which drops a connection of its own.
TEST_F(DeviceControllerTest, TheStopEndsTheConnectionUnderWayAndSkipsTheQueuedOnes)
{
    SlowLogins logins(sim.device("cam"), 1000, 4);
    for (int window : {1, 0, 2, 3})
        controller->connectDevice(device("cam"), window);
    ASSERT_TRUE(waitUntil([&] { return logins.reached() == 1; }, 15000));
    controller->stopAll();
    EXPECT_EQ(logins.reached(), 1);
    EXPECT_EQ(manager(1)->getChannelsCount(), 1); // the one under way was made to its end
    for (int window : {0, 2, 3})
        EXPECT_EQ(manager(window)->getChannelsCount(), 0) << window;
}

// A connection that outlasts the stop's limit is logged and left to end by itself; a later stop (the
// controller's own, at its end) waits for it again.
TEST_F(DeviceControllerTest, AStopOutlastingItsLimitIsLoggedAndWaitedForLater)
{
    SlowLogins logins(sim.device("cam"), 2000, 1);
    controller->connectDevice(device("cam"), 1); // not the main window, which the stop cleans
    ASSERT_TRUE(waitUntil([&] { return logins.reached() == 1; }, 15000));
    controller->setWorkerStopLimit(std::chrono::milliseconds(50));
    {
        WarningLog log;
        controller->stopAll();
        EXPECT_EQ(log.lines().filter("Device worker still busy").size(), 1)
            << log.lines().join('\n').toStdString();
    }
    EXPECT_EQ(manager(1)->getChannelsCount(), 0); // the connection still runs
    controller->setWorkerStopLimit(DeviceController::kWorkerStopLimit);
    controller->stopAll();
    EXPECT_EQ(manager(1)->getChannelsCount(), 1);
}

} // namespace
