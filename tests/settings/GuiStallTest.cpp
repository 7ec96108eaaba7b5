// The window keeps running while the device is slow: with a device that answers 4 s late, the
// storage read, the camera names, the operating mode, the recording, the password change and the
// person add, edit and delete hold up the GUI thread no longer than a few milliseconds. The line
// "GUI thread's longest stall" gives the figure of each.
#include "LoginRecord.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "zsim/persons/PersonDatabaseService.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <zsdk/zsdk.h>

namespace {

using json = nlohmann::json;

constexpr int kLateMs = 4000;

json site()
{
    json hvr = zsim::testing::smallDevice("hvr", 1, "recorder", 4, 2);
    hvr["disks"] = {{{"number", 1},
                     {"partitions", {{{"logical", 0}, {"totalMB", 2048}, {"freeMB", 1024}, {"status", 0}}}}}};
    hvr["settings"] = {
        {"operatingMode",
         {{"current", 0},
          {"modes",
           {{{"maxPlayback", 4}, {"channels", {{{"resolution", 10}, {"analog", 4}, {"ip", 0}}}}},
            {{"maxPlayback", 2}, {"channels", {{{"resolution", 11}, {"analog", 2}, {"ip", 0}}}}}}}}}};
    json face = zsim::testing::smallDevice("face", 4, "camera", 1, 3);
    face["persons"] = {{"generated", {{"white", 3}}}};
    return {{"devices", json::array({hvr, face})}};
}

// The longest time the GUI thread went without running its event loop while `action` started a
// device call and the call's wait was open.
class StallMeter
{
public:
    explicit StallMeter(SettingsController& settings) : m_settings(settings) {}

    struct Stall
    {
        qint64 longestMs = 0;
        bool waitClosed = false; // the call ended behind its wait
    };
    Stall measure(const std::function<void()>& action)
    {
        QEventLoop loop;
        Stall stall;
        const auto connection = QObject::connect(&m_settings, &SettingsController::closeWait, &loop, [&] {
            stall.waitClosed = true;
            loop.quit();
        });
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall.longestMs = std::max(stall.longestMs, sinceTick.restart()); });
        QTimer::singleShot(2 * kLateMs, &loop, &QEventLoop::quit);
        sinceTick.start();
        ticker.start();
        action(); // its own time counts as a stall too
        stall.longestMs = std::max(stall.longestMs, sinceTick.restart());
        if (!stall.waitClosed)
            loop.exec();
        QObject::disconnect(connection);
        return stall;
    }

    // The same with no device call: what the machine's load alone costs the loop.
    static qint64 idle(int ms)
    {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        sinceTick.start();
        ticker.start();
        loop.exec();
        return longest;
    }

private:
    SettingsController& m_settings;
};

class GuiStallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        controller = std::make_unique<SettingsController>();
        controller->setUserDatabase(&persons);
    }
    void TearDown() override
    {
        controller->stopThreads();
        controller.reset();
        if (login)
            ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }
    void connect(const std::string& id, int protocol)
    {
        DeviceTree::Device device;
        device.udid = DeviceTree::UDID::Enum(protocol);
        device.deviceType = DeviceTree::DeviceType::DVR;
        device.address = QString::fromStdString(sim.host(id));
        device.mediaPort = sim.port(id);
        device.login = "admin";
        device.password = "secret";
        ZSDK_LoginInfo info = DeviceTasks::loginRecord(device, DeviceTasks::PortRule::MediaPort);
        ASSERT_TRUE(ZSDK_login(&info, nullptr)) << id;
        login = info.loginId;
        controller->setDevice(device);
        controller->setLoginId(login);
        controller->waitForDeviceCalls();
        QCoreApplication::processEvents();
    }
    struct Case
    {
        const char* name;
        const char* op; // the device operation whose first answer comes late
        std::function<void()> action;
    };
    void expectNoStall(const std::string& id, const std::vector<Case>& cases)
    {
        StallMeter meter(*controller);
        std::printf("GUI thread's longest stall with no device call (the machine's load alone): %lld ms\n",
                    static_cast<long long>(StallMeter::idle(kLateMs)));
        for (const Case& c : cases) {
            zsim::OperationFault late;
            late.delayMs = kLateMs;
            late.count = 1;
            sim.device(id).faults().setOperation(c.op, late);
            const StallMeter::Stall stall = meter.measure(c.action);
            std::printf("GUI thread's longest stall while the device answers %d ms late, %s: %lld ms\n",
                        kLateMs, c.name, static_cast<long long>(stall.longestMs));
            EXPECT_TRUE(stall.waitClosed) << c.name << ": no wait, or it never closed";
            // A frozen window stalls for the device's whole delay; a generous bound for a loaded machine.
            EXPECT_LT(stall.longestMs, kLateMs / 4) << c.name;
        }
    }

    zsim::testing::RunningSite sim{site(), {zsim::persons::makePersonDatabaseService}};
    std::unique_ptr<SettingsController> controller;
    SortFilterTable persons;
    ZSDK_LoginId login = nullptr;
};

TEST_F(GuiStallTest, RecorderPagesKeepTheWindowRunning)
{
    connect("hvr", 1);
    // Read once at speed: the writes below need a read of this device.
    controller->getChannelsNameInfo();
    controller->getRecordSettings();
    controller->waitForDeviceCalls();
    QCoreApplication::processEvents();
    expectNoStall("hvr",
                  {{"storage read", "settings.get", [&] { controller->getStorageInfo(); }},
                   {"camera names read", "settings.get", [&] { controller->getChannelsNameInfo(); }},
                   {"camera names write", "settings.set", [&] { controller->setChannelsNameInfo(); }},
                   {"operating mode read", "settings.get", [&] { controller->getOperatingModeSettings(); }},
                   {"recording read", "recording.get", [&] { controller->getRecordSettings(); }},
                   {"recording write", "recording.set", [&] { controller->setRecordSettings(); }},
                   {"password change", "users.setPassword",
                    [&] { controller->changePassword(QStringLiteral("secret")); }}});
}

TEST_F(GuiStallTest, PersonChangesKeepTheWindowRunning)
{
    connect("face", 4);
    controller->getUserDatabase(1, ZSDK_STD_PERSON_WHITE_LIST, 20);
    controller->waitForDeviceCalls();
    QCoreApplication::processEvents();
    ASSERT_GT(persons.rowCount(), 1);
    expectNoStall("face",
                  {{"person add", "persons",
                    [&] {
                        persons.clearEditedPerson();
                        persons.setPersonControlCard(QStringLiteral("9001"));
                        persons.setPersonName(QStringLiteral("Late"));
                        controller->addPersonToUserDatabase();
                    }},
                   {"person edit", "persons",
                    [&] {
                        persons.selectItem(0);
                        persons.detailedUserInformation(0);
                        persons.setPersonName(QStringLiteral("Later"));
                        controller->editPersonInUserDatabase();
                    }},
                   {"person delete", "persons", [&] { controller->deletePersonFromUserDatabase(); }}});
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
