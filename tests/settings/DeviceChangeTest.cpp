// The pages' values belong to the device and the read they came from: a device change empties the
// wired, Wi-Fi and time pages and nothing of the previous device is written into the new one; a
// failed read shows the error, leaves the page empty and offers no write; the wait shows while a
// read runs. The firmware stamp goes with its device too: no automatic upgrade picks a package by
// the previous device's stamp, and the new device's menu comes only with its information.
#include "LoginRecord.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <zsdk/zsdk.h>

namespace {

// Two cameras whose wired address, Wi-Fi network and time zone differ; both see both networks.
nlohmann::json site()
{
    const nlohmann::json networks = {
        {{"ssid", "Alpha"}, {"signal", 80}, {"security", "wpa2"}, {"channel", 1}, {"key", "alpha-key"}},
        {{"ssid", "Bravo"}, {"signal", 60}, {"security", "wpa2"}, {"channel", 6}, {"key", "bravo-key"}}};
    auto a = zsim::testing::smallDevice("a", 1, "camera", 1, 3);
    auto b = zsim::testing::smallDevice("b", 1, "camera", 1, 4);
    a["firmware"] = "V1.0.0.A";
    b["firmware"] = "V2.0.0.B";
    for (auto* device : {&a, &b}) {
        (*device)["wifiNetworks"] = networks;
        (*device)["network"] = {{"dhcp", false},
                                {"mask", "255.0.0.0"},
                                {"gateway", "127.0.0.1"},
                                {"dns1", "127.0.0.1"},
                                {"dns2", ""}};
    }
    return {{"devices", nlohmann::json::array({a, b})}};
}

class DeviceChangeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        for (const char* id : {"a", "b"}) {
            const std::string ssid = id == std::string("a") ? "Alpha" : "Bravo";
            const std::string key = id == std::string("a") ? "alpha-key" : "bravo-key";
            const int zone = id == std::string("a") ? 60 : 0;
            sim.device(id).updateSection("network", [&](nlohmann::json& network) {
                network["wifi"] = {{"enabled", true}, {"ssid", ssid}, {"key", key}, {"dhcp", true}};
            });
            sim.device(id).updateSection("time", [&](nlohmann::json& time) { time["zoneMinutes"] = zone; });
            ZSDK_LoginInfo info = DeviceTasks::loginRecord(
                {1, QString::fromStdString(sim.host(id)), sim.port(id), "admin", "secret"});
            ASSERT_TRUE(ZSDK_login(&info, nullptr)) << id;
            logins[id] = info.loginId;
        }
        original["a"] = heldOf("a");
        original["b"] = heldOf("b");
        controller = std::make_unique<SettingsController>();
        QObject::connect(controller.get(), &SettingsController::showMessage, controller.get(),
                         [this](const QString& text) { messages << text; });
        QObject::connect(controller.get(), &SettingsController::showWait, controller.get(),
                         [this] { ++waits; });
        QObject::connect(controller.get(), &SettingsController::closeWait, controller.get(),
                         [this] { ++closed; });
    }

    void TearDown() override
    {
        controller->stopThreads();
        controller.reset();
        for (const auto& login : logins)
            ZSDK_logout(login.second, nullptr);
        ZSDK_cleanup(nullptr);
    }

    struct Held
    {
        std::string address, ssid;
        int zone = 0;
        bool operator==(const Held& other) const
        {
            return address == other.address && ssid == other.ssid && zone == other.zone;
        }
    };
    Held heldOf(const std::string& id)
    {
        const nlohmann::json network = sim.device(id).networkSettings();
        return {network.value("address", ""),
                network.value("wifi", nlohmann::json::object()).value("ssid", ""),
                sim.device(id).section("time").value("zoneMinutes", 0)};
    }

    void connectTo(const std::string& id)
    {
        DeviceTree::Device device;
        device.udid = DeviceTree::UDID::NETSDK;
        device.deviceType = DeviceTree::DeviceType::IPC;
        device.address = QString::fromStdString(sim.host(id));
        controller->setDevice(device);
        controller->setLoginId(logins[id]);
        controller->buildSettingsTree();
    }
    // Every call asked so far has run and its answer arrived.
    void settle()
    {
        controller->waitForDeviceCalls();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    zsim::testing::RunningSite sim{site()};
    std::unique_ptr<SettingsController> controller;
    std::map<std::string, ZSDK_LoginId> logins;
    std::map<std::string, Held> original;
    QStringList messages;
    int waits = 0;
    int closed = 0;
};

// One page: its read, its write, and what it shows of the device's record (empty: nothing).
struct PageCase
{
    const char* name;
    void (*read)(SettingsController&);
    void (*write)(SettingsController&);
    QString (*shown)(SettingsController&);
    QString valueOfA;
    QString valueOfB;
};

NetworkSettings* wiredPage = nullptr;

const PageCase pages[] = {
    {"wired", [](SettingsController& c) { wiredPage = qobject_cast<NetworkSettings*>(c.networkSettings()); },
     [](SettingsController& c) { c.setNetworkSettings(); },
     [](SettingsController&) { return wiredPage ? wiredPage->subnetMask() : QString(); }, "255.0.0.0",
     "255.0.0.0"},
    {"time", [](SettingsController& c) { c.timeSettings()->getTimeSettings(); },
     [](SettingsController& c) { c.timeSettings()->setTimeSettings(); },
     [](SettingsController& c) { return c.timeSettings()->systemDate(); }, "date", "date"},
    // Last: a Wi-Fi join restarts the device's network for a while.
    {"wifi", [](SettingsController& c) { c.wifiSettings()->getWifiSettings(); },
     [](SettingsController& c) { c.wifiSettings()->setWifiSettings(); },
     [](SettingsController& c) { return c.wifiSettings()->networkTitle(); }, "Alpha", "Bravo"},
};

// A date text is a value like any other here: shown or not.
bool sameValue(const QString& shown, const QString& expected)
{
    return expected == QLatin1String("date") ? shown.size() == 10 : shown == expected;
}

TEST_F(DeviceChangeTest, PageValuesBelongToTheDeviceAndReadTheyCameFrom)
{
    const QString writeError = qtTrId("devices.settings.config.write_config_error");
    const QString readError = qtTrId("devices.settings.config.read_config_error");
    for (const PageCase& page : pages) {
        SCOPED_TRACE(page.name);
        connectTo("a");
        waits = closed = 0;
        page.read(*controller);
        settle();
        EXPECT_TRUE(sameValue(page.shown(*controller), page.valueOfA))
            << page.shown(*controller).toStdString();
        EXPECT_GE(waits, 1) << "no wait while the read ran";
        EXPECT_EQ(waits, closed);

        // Another device: nothing of the first is shown, and nothing of it is written.
        connectTo("b");
        EXPECT_EQ(page.shown(*controller), QString());
        messages.clear();
        page.write(*controller);
        settle();
        EXPECT_EQ(heldOf("b"), original["b"]);
        EXPECT_EQ(messages, QStringList{writeError});

        // A failed read shows the error and leaves the page empty, with nothing to write.
        zsim::OperationFault refused;
        refused.vendorError = 7;
        for (const char* op : {"settings.get", "time.get"})
            sim.device("b").faults().setOperation(op, refused);
        messages.clear();
        waits = closed = 0;
        page.read(*controller);
        settle();
        sim.device("b").faults().clear();
        EXPECT_EQ(messages, QStringList{readError});
        EXPECT_EQ(page.shown(*controller), QString());
        EXPECT_EQ(waits, closed);
        messages.clear();
        page.write(*controller);
        settle();
        EXPECT_EQ(messages, QStringList{writeError});
        EXPECT_EQ(heldOf("b"), original["b"]);

        // A read of this device makes its values the page's, and they can be written back.
        page.read(*controller);
        settle();
        EXPECT_TRUE(sameValue(page.shown(*controller), page.valueOfB))
            << page.shown(*controller).toStdString();
        messages.clear();
        page.write(*controller);
        settle();
        EXPECT_EQ(messages, QStringList{qtTrId("devices.settings.config.write_config_success")});
        EXPECT_EQ(heldOf("b").ssid, original["b"].ssid);
        EXPECT_EQ(heldOf("b").zone, original["b"].zone);
    }
}

// Right after a switch, before the new device's information has arrived: nothing of the previous
// device's stamp or menu is left to act on, and an automatic upgrade is refused with a message.
TEST_F(DeviceChangeTest, AnUpgradeRightAfterASwitchNeverTakesThePreviousDevicesStamp)
{
    QSignalSpy menus(controller.get(), &SettingsController::deviceChanged);
    connectTo("a");
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 1; }));
    const QString stampOfA = controller->deviceModel();
    ASSERT_TRUE(stampOfA.contains(QLatin1String("V1.0.0.A"))) << stampOfA.toStdString();
    ASSERT_GT(controller->settingsManager()->model()->getSettingsSectionCount(), 0);

    // The second camera's information comes late.
    zsim::OperationFault late;
    late.delayMs = 1500;
    late.count = 1;
    sim.device("b").faults().setOperation("settings.get", late);
    QSignalSpy firmwareWaits(controller.get(), &SettingsController::showFirmwareWait);
    connectTo("b");
    EXPECT_EQ(controller->deviceModel(), QString());
    EXPECT_EQ(controller->settingsManager()->model()->getSettingsSectionCount(), 0);
    messages.clear();
    EXPECT_FALSE(controller->autoUpdateFirmware());
    EXPECT_EQ(messages, QStringList{qtTrId("devices.firmware.errors.device_information_pending")});
    EXPECT_EQ(firmwareWaits.count(), 0); // no download started

    // Its menu comes with its information.
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 2; }, 10000));
    EXPECT_TRUE(controller->deviceModel().contains(QLatin1String("V2.0.0.B")))
        << controller->deviceModel().toStdString();
    EXPECT_GT(controller->settingsManager()->model()->getSettingsSectionCount(), 0);
}

} // namespace
