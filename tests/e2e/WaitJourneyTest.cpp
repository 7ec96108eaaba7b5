// The main window's wait layer and a device connection that the operator leaves before it ends: the
// camera plays (and perhaps exports a minute of its archive, whose start the camera answers late),
// then the recorder is asked for and disconnected before or after its login has answered. The
// recorder never comes into the window nor becomes the settings device, and the layer stays over the
// page as long as the recorder's connection still runs, whatever the export's wait does meanwhile.
#include "DeviceController.h"
#include "DeviceTree/Items.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "DeviceTree/TreeProxies.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "Journey.h"
#include "MainController.h"
#include "SiteFixture.h"
#include "zsim/Device.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using nlohmann::json;

json cameraAndRecorderSite()
{
    std::ifstream in(ZENTRAVO_SOURCE_DIR "/sim/sites/demo.json");
    const json demo = json::parse(in);
    json devices = json::array();
    for (const json& device : demo["devices"])
        if (device["id"] == "recorder1" || device["id"] == "camera1")
            devices.push_back(device);
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

struct WaitCase
{
    const char* name;
    bool afterLogin; // the disconnect comes once the recorder's login has answered (else while it runs)
    bool exporting;  // the camera exports, its start answering late, when the recorder is asked for
};

void PrintTo(const WaitCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaitJourney : public testing::TestWithParam<WaitCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(journey.start());
        journey.window()->resize(1600, 1000);
        ASSERT_TRUE(journey.closeAssistant());
        controller = qobject_cast<DeviceController*>(journey.contextObject("deviceController"));
        ASSERT_NE(controller, nullptr);
        addToTree("camera1", DeviceTree::DeviceType::IPC);
        addToTree("recorder1", DeviceTree::DeviceType::DVR);
    }
    void TearDown() override
    {
        journey.stop();
        EXPECT_TRUE(journey.waitFor([&] { return sessions("camera1") == 0 && sessions("recorder1") == 0; },
                                    "the devices' sessions end with the client"));
    }

    zsim::Device& device(const char* id) { return journey.site().device(id); }
    int sessions(const char* id) { return device(id).stateJson()["sessions"].get<int>(); }
    FFmpegCameraManager* manager() { return FFmpegCameraManagerWindowsList::instance().getMainManager(); }
    QQuickItem* waitLayer() { return journey.window()->findChild<QQuickItem*>(QStringLiteral("wait")); }

    void addToTree(const char* id, DeviceTree::DeviceType::Enum type)
    {
        DeviceTree::Device entry;
        entry.setName(id);
        entry.udid = DeviceTree::UDID::Enum(1);
        entry.deviceType = type;
        entry.connectionType = DeviceTree::ConnectionType::IP;
        entry.address = QString::fromStdString(device(id).address());
        entry.mediaPort = device(id).port();
        entry.login = "admin";
        entry.password = "demo1234";
        ASSERT_TRUE(MainController::instance()->deviceTreeManager()->model()->appendDevice(entry).isValid());
    }
    // What a click on the device's row does, also while the wait layer covers the tree.
    void connectItem(const char* id)
    {
        DeviceTree::Manager* trees = MainController::instance()->deviceTreeManager();
        const QModelIndex index =
            trees->filterProxyModel()->mapFromSource(trees->model()->indexByPath(QStringLiteral("/") + id));
        ASSERT_TRUE(index.isValid()) << id;
        QMetaObject::invokeMethod(journey.window(), "connectItem",
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(trees->filterProxyModel())),
                                  Q_ARG(QVariant, QVariant::fromValue(index)));
    }
    void disconnectItem()
    {
        QMetaObject::invokeMethod(journey.window(), "disconnectItem", Q_ARG(QVariant, 0));
    }
    bool plays(const char* id, int cameras)
    {
        return manager()->getChannelsCount() == cameras &&
               controller->currentDevice().address == QString::fromStdString(device(id).address());
    }

    Journey journey{cameraAndRecorderSite(), "waits"};
    DeviceController* controller = nullptr;
};

TEST_P(WaitJourney, ADisconnectedConnectionNeverArrivesAndNoWaitClosesAnother)
{
    const WaitCase& c = GetParam();
    connectItem("camera1");
    ASSERT_TRUE(journey.waitFor([&] { return plays("camera1", 1); }, "the camera plays", 15000));
    ASSERT_TRUE(journey.waitFor([&] { return !waitLayer()->isVisible(); }, "the camera's wait closes"));
    QSignalSpy connected(controller, &DeviceController::itemConnected);
    QSignalSpy updated(controller, &DeviceController::connectedDeviceUpdated);

    if (c.exporting) {
        device("camera1").faults().setOperation("archive.download", {1000, std::nullopt, 1});
        manager()->initPlayback(0, QDate::currentDate().addDays(-1), 0);
        // A short range: the export (its download, then the file's conversion) ends well inside the
        // next device's late login, also on a busy machine with a sanitizer build.
        manager()->exportArchive(QStringLiteral("10:00"), QStringLiteral("10:01"));
        // The page waits from the ask on, not only once the start has answered.
        EXPECT_TRUE(
            journey.waitFor([&] { return waitLayer()->isVisible(); }, "the export's wait shows", 500));
        ASSERT_TRUE(journey.waitFor([] { return FFmpegCamera::exportRunning(); }, "the export starts"));
    }

    device("recorder1").faults().setOperation("login", {6000, std::nullopt, 1});
    connectItem("recorder1"); // the camera goes, and its export with it
    if (c.exporting) {
        ASSERT_TRUE(journey.waitFor([] { return !FFmpegCamera::exportRunning(); }, "the export ends"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitLayer()->isVisible()) << "the export's end closed the connection's wait";
        EXPECT_EQ(waitLayer()->property("owner").toString().toStdString(), "connection");
    }
    if (c.afterLogin) {
        // The page is busy (no event runs) from before the login answers until the disconnect: the
        // connection's report, if any, can only come after it.
        const QDeadlineTimer limit(20000);
        while (sessions("recorder1") == 0 && !limit.hasExpired())
            QThread::msleep(5);
        ASSERT_EQ(sessions("recorder1"), 1) << "the recorder's login did not answer";
    } else {
        ASSERT_TRUE(journey.waitFor(
            [&] { return !device("recorder1").faults().toJson()["operations"].contains("login"); },
            "the recorder's login is under way"));
        ASSERT_EQ(sessions("recorder1"), 0) << "the login had answered before the disconnect";
    }
    disconnectItem();
    EXPECT_FALSE(waitLayer()->isVisible());

    // The next connection runs after the left one on the same worker: once it has answered, the
    // left one has ended.
    connectItem("camera1");
    ASSERT_TRUE(journey.waitFor([&] { return plays("camera1", 1) && !connected.isEmpty(); },
                                "the camera plays again", 20000));
    EXPECT_EQ(connected.count(), 1) << "the left connection reported too";
    for (const QList<QVariant>& report : updated)
        EXPECT_EQ(report.at(0).value<DeviceTree::Device>().getName().toStdString(), "camera1");
    EXPECT_TRUE(journey.waitFor([&] { return sessions("recorder1") == 0; }, "the left login is logged out"));
    EXPECT_TRUE(journey.waitFor([&] { return !waitLayer()->isVisible(); }, "the wait closes"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitJourney,
                         testing::Values(WaitCase{"BeforeTheLogin", false, false},
                                         WaitCase{"AfterTheLogin", true, false},
                                         WaitCase{"BeforeTheLoginWhileAnExportStartsLate", false, true},
                                         WaitCase{"AfterTheLoginWhileAnExportStartsLate", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
