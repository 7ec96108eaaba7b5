// The wired, Wi-Fi and time pages' objects: the address texts they accept, the wired write's order
// and failure, the Wi-Fi name's round trip through a scan and a write, every time zone's round trip
// through the device, the NTP server written being the one shown, the device clock left alone
// unless the operator set it, and a refused field blocking the save.
#include "AddressText.h"
#include "DateTime.h"
#include "Network/ClockWrite.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <zsdk/zsdk.h>

namespace {

TEST(AddressText, OnlyFourPartsOf0To255)
{
    const struct
    {
        const char* text;
        const char* parsed; // nullptr: refused
    } cases[] = {{"192.168.1.20", "192.168.1.20"},
                 {"0.0.0.0", "0.0.0.0"},
                 {"255.255.255.255", "255.255.255.255"},
                 {"10.0.0.300", nullptr},
                 {"abc", nullptr},
                 {"10.1", nullptr},
                 {"", nullptr},
                 {"1.2.3.4.5", nullptr},
                 {"1.2.3.", nullptr},
                 {"1.2.-3.4", nullptr},
                 {"1.2.3.4:80", nullptr}};
    for (const auto& c : cases) {
        const auto address = parseIPv4(QString::fromLatin1(c.text));
        if (!c.parsed)
            EXPECT_FALSE(address.has_value()) << c.text;
        else
            EXPECT_EQ(address ? ipv4Text(*address) : QString(), QString::fromLatin1(c.parsed)) << c.text;
    }
}

TEST(TimeZoneNames, ThirtyFourAtTheDeviceIndices)
{
    const QStringList names = TimeSettings::timeZoneNames();
    ASSERT_EQ(names.size(), 34);
    const struct
    {
        int index;
        const char* id;
    } cases[] = {{0, "_m_1200"},  {10, "_m_0330"}, {14, ""},        {17, "_p_0300"},
                 {18, "_p_0330"}, {19, "_p_0400"}, {23, "_p_0545"}, {33, "_p_1300"}};
    for (const auto& c : cases)
        EXPECT_EQ(names.at(c.index),
                  QStringLiteral("devices.settings.timezone.timezone_gmt") + QLatin1String(c.id))
            << c.index;
}

nlohmann::json site()
{
    auto cam = zsim::testing::smallDevice("cam", 1, "camera", 1, 3);
    cam["network"] = {{"dhcp", false},
                      {"mask", "255.0.0.0"},
                      {"gateway", "127.0.0.1"},
                      {"dns1", "127.0.0.1"},
                      {"dns2", ""}};
    cam["wifiNetworks"] = {{{"ssid", "Caf\xC3\xA9 \xE2\x98\x95"},
                            {"signal", 82},
                            {"security", "wpa2"},
                            {"channel", 6},
                            {"key", "k\xC3\xA9y-1"}},
                           {{"ssid", "Plain"}, {"signal", 30}, {"security", "none"}, {"channel", 1}}};
    return {{"devices", nlohmann::json::array({cam})}};
}

class NetworkPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        controller = std::make_unique<SettingsController>();
        // The device calls emit these from their own threads; the controller as context queues them
        // to this thread, where the test reads what they record.
        QObject::connect(controller.get(), &SettingsController::showMessage, controller.get(),
                         [this](const QString& text) { messages << text; });
        QObject::connect(controller.get(), &SettingsController::closeWait, controller.get(),
                         [this] { ++closed; });
        ZSDK_LoginInfo info;
        info.protocol = 1;
        info.connectString = sim.host("cam") + ":" + std::to_string(sim.port("cam"));
        info.user = "admin";
        info.password = "secret";
        ASSERT_TRUE(ZSDK_login(&info, nullptr));
        login = info.loginId;
        DeviceTree::Device device;
        device.udid = DeviceTree::UDID::NETSDK;
        device.deviceType = DeviceTree::DeviceType::IPC;
        device.address = QString::fromStdString(sim.host("cam"));
        controller->setDevice(device);
        controller->setLoginId(login);
    }

    void TearDown() override
    {
        controller->stopThreads();
        controller.reset();
        ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }

    nlohmann::json network() { return sim.device("cam").networkSettings(); }

    zsim::testing::RunningSite sim{site()};
    std::unique_ptr<SettingsController> controller;
    ZSDK_LoginId login = nullptr;
    QStringList messages;
    int closed = 0;
};

TEST_F(NetworkPagesTest, RefusedTextKeepsTheAddressAndBlocksTheWrite)
{
    auto* settings = qobject_cast<NetworkSettings*>(controller->networkSettings());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->loaded(); }));
    settings->setIpAdress(QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(settings->valid());
    settings->setIpAdress(QStringLiteral("10.0.0.300"));
    EXPECT_FALSE(settings->valid());
    EXPECT_EQ(settings->ipAdress(), QStringLiteral("10.0.0.5"));
    settings->setIpAdress(QStringLiteral("10.0.0.6"));
    EXPECT_TRUE(settings->valid());
}

TEST_F(NetworkPagesTest, WiredWriteGoesDhcpFirstAndReportsOnlyWhatHappened)
{
    auto* page = qobject_cast<NetworkSettings*>(controller->networkSettings());
    ASSERT_NE(page, nullptr);
    QSignalSpy read(page, &NetworkSettings::ipAdressChanged);
    ASSERT_TRUE(waitUntil([&] { return read.count() > 0; }));
    EXPECT_EQ(page->ipAdress(), QString::fromStdString(sim.host("cam")));

    const QString success = qtTrId("devices.settings.config.write_config_success");
    const QString failure = qtTrId("devices.settings.config.write_config_error");
    const std::string local = sim.host("cam").substr(0, sim.host("cam").rfind('.')) + ".99";
    const struct
    {
        bool dhcp;
        std::string address;
        QString message;
        std::string addressAfter; // what the device holds then
    } cases[] = {
        // The device takes only loopback addresses: the DHCP state is written, the address refused.
        {true, "10.0.0.5", failure, sim.host("cam")},
        {false, local, success, local},
    };
    for (const auto& c : cases) {
        messages.clear();
        closed = 0;
        page->setDHCPenable(c.dhcp);
        page->setIpAdress(QString::fromStdString(c.address));
        controller->setNetworkSettings();
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }, 10000)) << c.address;
        controller->stopThreads(); // joins the write
        QCoreApplication::processEvents();
        EXPECT_EQ(messages, QStringList{c.message}) << c.address;
        EXPECT_EQ(closed, 1) << c.address;
        EXPECT_EQ(network().value("dhcp", !c.dhcp), c.dhcp) << c.address;
        EXPECT_EQ(network().value("address", ""), c.addressAfter) << c.address;
    }
    // A refused text is never written.
    messages.clear();
    page->setIpAdress(QStringLiteral("1.2.3"));
    controller->setNetworkSettings();
    EXPECT_EQ(messages, QStringList{failure});
    EXPECT_EQ(network().value("address", ""), local);
}

TEST_F(NetworkPagesTest, WifiNameRoundTripsByteForByte)
{
    WifiSettings& wifi = *controller->wifiSettings();
    ScanWifi& scan = *controller->wifiScan();
    QSignalSpy refreshed(&wifi, &WifiSettings::refreshWIFI);
    // A read shows the name the device holds. (A join restarts the device's Wi-Fi, so the write
    // below is checked in the device's state rather than by reading it back.)
    sim.device("cam").updateSection("network", [](nlohmann::json& network) {
        network["wifi"] = {
            {"enabled", true}, {"ssid", "Caf\xC3\xA9 \xE2\x98\x95"}, {"key", ""}, {"dhcp", true}};
    });
    wifi.getWifiSettings();
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() == 1; }));
    EXPECT_EQ(wifi.networkTitle().toUtf8(), QByteArray("Caf\xC3\xA9 \xE2\x98\x95"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();

    wifi.wifiScan();
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() == 2; }));
    ASSERT_EQ(scan.rowCount(), 2);
    const QString name = scan.data(scan.index(0), ScanWifi::SSID).toString();
    EXPECT_EQ(name.toUtf8(), QByteArray("Caf\xC3\xA9 \xE2\x98\x95"));

    wifi.setWIFIenable(true);
    wifi.setDHCPenable(true);
    wifi.setNetworkTitle(name);
    wifi.setPassword(QString::fromUtf8("k\xC3\xA9y-1"));
    wifi.setWifiSettings();
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_success"));
    EXPECT_EQ(network()["wifi"].value("ssid", ""), "Caf\xC3\xA9 \xE2\x98\x95");
}

TEST_F(NetworkPagesTest, WifiFieldsCutAtCharacterBoundaries)
{
    char field[36];
    WifiSettings::storeField(field, sizeof field, QString(40, QLatin1Char('a')));
    EXPECT_EQ(WifiSettings::fieldText(field, sizeof field), QString(35, QLatin1Char('a')));
    // 34 ASCII bytes, then a two-byte letter that does not fit whole.
    WifiSettings::storeField(field, sizeof field, QString(34, QLatin1Char('b')) + QChar(0xE9));
    EXPECT_EQ(WifiSettings::fieldText(field, sizeof field), QString(34, QLatin1Char('b')));
}

TEST_F(NetworkPagesTest, EveryTimeZoneRoundTrips)
{
    TimeSettings& time = *controller->timeSettings();
    time.getTimeSettings(); // the device's clock, which every write sends back
    ASSERT_TRUE(waitUntil([&] { return time.loaded(); }));
    for (int zone = 0; zone < 34; ++zone) {
        messages.clear();
        time.setTimeZone(zone);
        time.setTimeSettings();
        time.setTimeZone(zone == 14 ? 0 : 14);
        time.getTimeSettings();
        ASSERT_TRUE(waitUntil([&] { return time.loaded(); })) << zone;
        EXPECT_EQ(messages.value(0).toStdString(),
                  qtTrId("devices.settings.config.write_config_success").toStdString())
            << zone;
        EXPECT_EQ(time.timeZone(), zone);
    }
}

// The name the page lists at each position is the server the device is told to use.
TEST_F(NetworkPagesTest, TheNtpServerShownIsTheOneWritten)
{
    TimeSettings& time = *controller->timeSettings();
    time.getTimeSettings();
    ASSERT_TRUE(waitUntil([&] { return time.loaded(); }));
    const QStringList shown = TimeSettings::ntpServers();
    ASSERT_EQ(shown.size(), 3);
    for (int index = 0; index < shown.size(); ++index) {
        messages.clear();
        time.setNTPenable(true);
        time.setNtpServerName(index);
        time.setTimeSettings();
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); })) << index;
        EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_success")) << index;
        const nlohmann::json ntp = sim.device("cam").section("time")["ntp"];
        EXPECT_EQ(ntp.value("server", ""), shown.at(index).toStdString()) << index;
    }
}

// The device's clock moved by a save: how far it is from where it would be without the save.
class ClockShift
{
public:
    explicit ClockShift(zsim::Device& device) : m_device(device), m_before(device.deviceTimeUs())
    {
        m_host.start();
    }
    double seconds() const
    {
        return double(m_device.deviceTimeUs() - m_before - m_host.nsecsElapsed() / 1000) / 1e6;
    }

private:
    zsim::Device& m_device;
    std::int64_t m_before;
    QElapsedTimer m_host;
};

TEST_F(NetworkPagesTest, ASaveKeepsTheDeviceClockUnlessTheOperatorSetIt)
{
    TimeSettings& time = *controller->timeSettings();
    time.getTimeSettings();
    ASSERT_TRUE(waitUntil([&] { return time.loaded(); }));
    const ClockShift shift(sim.device("cam"));
    // The page stays open while the device's clock runs on three seconds.
    const std::int64_t readAt = sim.device("cam").deviceTimeUs();
    ASSERT_TRUE(waitUntil([&] { return sim.device("cam").deviceTimeUs() >= readAt + 3000000; }, 8000));
    // Saved as the page does: the fields hand back what they show.
    time.setSystemDate(time.systemDate());
    time.setSystemTime(time.systemTime());
    time.setDSTenable(!time.isDSTenable());
    time.setTimeSettings();
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_success"));
    EXPECT_NEAR(shift.seconds(), 0.0, 1.1); // the device tells whole seconds

    // A date and time the operator typed are written.
    messages.clear();
    time.setSystemDate(QStringLiteral("05.03.2021"));
    time.setSystemTime(QStringLiteral("09:05"));
    time.setTimeSettings();
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    time.getTimeSettings();
    ASSERT_TRUE(waitUntil([&] { return time.loaded(); }));
    EXPECT_EQ(time.systemDate(), QStringLiteral("05.03.2021"));
    EXPECT_EQ(time.systemTime(), QStringLiteral("09:05"));
}

// The PC's local wall clock, as seconds of the same scale as the simulated device's clock.
double computerClockSeconds()
{
    const QDateTime local = QDateTime::currentDateTime();
    return double(QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch()) / 1e3;
}

// A save writes the clock of the moment of the write: the PC's after Detect (however long the
// page stayed open after it), the device's own otherwise (which the save must not move), also on a
// device that answers every time request late.
TEST_F(NetworkPagesTest, ASaveWritesTheClockOfTheMomentOfTheWrite)
{
    const struct
    {
        const char* what;
        int lateMs; // how late the device answers each time request
        bool detect;
    } cases[] = {
        {"Detect, Save 3 s later", 0, true},
        {"a late device, Save", 900, false},
        {"a late device, Detect, Save 3 s later", 900, true},
    };
    TimeSettings& time = *controller->timeSettings();
    zsim::Device& cam = sim.device("cam");
    for (const auto& c : cases) {
        cam.faults().clear();
        for (const char* op : {"time.get", "time.set"})
            cam.faults().setOperation(op, {c.lateMs, std::nullopt, -1});
        time.getTimeSettings();
        ASSERT_TRUE(waitUntil([&] { return time.loaded(); }, 30000)) << c.what;
        const ClockShift shift(cam);
        if (c.detect) {
            time.getLocalSystemTime();
            // The page stays open while the clocks run on three seconds.
            const std::int64_t detectedAt = cam.deviceTimeUs();
            ASSERT_TRUE(waitUntil([&] { return cam.deviceTimeUs() >= detectedAt + 3000000; }, 8000));
        }
        // Saved as the page does: the fields hand back what they show.
        messages.clear();
        time.setSystemDate(time.systemDate());
        time.setSystemTime(time.systemTime());
        time.setTimeSettings();
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }, 30000)) << c.what;
        EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_success")) << c.what;
        const double off =
            c.detect ? double(cam.deviceTimeUs()) / 1e6 - computerClockSeconds() : shift.seconds();
        std::cout << c.what << ": the device clock is " << off << " s off" << std::endl;
        EXPECT_NEAR(off, 0.0, 1.1) << c.what; // the device tells whole seconds
    }
    cam.faults().clear();
}

using testsupport::dateTime;

std::string text(const ZSDK_DateTime& t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                             t.second)
        .toStdString();
}

// Only a date and time the operator changed go out as shown; otherwise the clock they came from
// (the device's as read, or the PC's after Detect) goes out as it stands at the moment of the write.
TEST(ClockWrite, OnlyTheOperatorsDateAndTimeGoOutAsShown)
{
    const ZSDK_DateTime read = dateTime(2024, 2, 29, 23, 59, 40);
    const auto changed = [&](auto change) {
        ZSDK_DateTime t = read;
        change(t);
        return t;
    };
    using Kind = ClockSource::Kind;
    const struct
    {
        const char* what;
        ZSDK_DateTime shown;
        bool detect; // Detect gave the page `read` as the PC's clock
        Kind kind;
    } cases[] = {
        {"as read", read, false, Kind::Device},
        {"other seconds only", changed([](ZSDK_DateTime& t) { t.second = 0; }), false, Kind::Device},
        {"minute", changed([](ZSDK_DateTime& t) { t.minute = 58; }), false, Kind::Operator},
        {"hour", changed([](ZSDK_DateTime& t) { t.hour = 0; }), false, Kind::Operator},
        {"day", changed([](ZSDK_DateTime& t) { t.day = 28; }), false, Kind::Operator},
        {"month", changed([](ZSDK_DateTime& t) { t.month = 3; }), false, Kind::Operator},
        {"year", changed([](ZSDK_DateTime& t) { t.year = 2025; }), false, Kind::Operator},
        {"detect", read, true, Kind::Computer},
        {"detect, then the minute changed", changed([](ZSDK_DateTime& t) { t.minute = 58; }), true,
         Kind::Operator},
    };
    const ClockSource::Moment readAt{std::chrono::seconds(1000)};
    // The moment of the write: 3.2 s after the read; the PC's clock then.
    const ClockSource::Moment writeAt = readAt + std::chrono::milliseconds(3200);
    const QDateTime computer(QDate(2024, 3, 1), QTime(0, 0, 7, 600));
    for (const auto& c : cases) {
        ClockWrite clock;
        clock.read(read, readAt);
        if (c.detect)
            clock.detected(read);
        const ClockSource source = clock.source(c.shown);
        EXPECT_EQ(source.kind, c.kind) << c.what;
        const ZSDK_DateTime expected = c.kind == Kind::Operator   ? c.shown
                                       : c.kind == Kind::Computer ? dateTime(2024, 3, 1, 0, 0, 8)
                                                                  : dateTime(2024, 2, 29, 23, 59, 44);
        EXPECT_EQ(text(source.at(writeAt, computer)), text(expected)) << c.what;
        clock.read(read, readAt); // a new read: Detect was for the last one
        EXPECT_EQ(clock.source(read).kind, Kind::Device) << c.what;
    }
}

// The device's clock run on past midnight of a leap day, to the nearest second (a reading of
// whole seconds stands half a second on).
TEST(ClockWrite, TheDevicesClockRunsOnFromItsReading)
{
    const ClockSource::Moment readAt{std::chrono::seconds(50)};
    ClockSource source;
    source.kind = ClockSource::Kind::Device;
    source.clock = dateTime(2024, 2, 29, 23, 59, 40);
    source.readAt = readAt;
    const struct
    {
        int ranMs;
        ZSDK_DateTime expected;
    } cases[] = {{0, dateTime(2024, 2, 29, 23, 59, 41)},
                 {400, dateTime(2024, 2, 29, 23, 59, 41)},
                 {1100, dateTime(2024, 2, 29, 23, 59, 42)},
                 {20000, dateTime(2024, 3, 1, 0, 0, 1)},
                 {3600000, dateTime(2024, 3, 1, 0, 59, 41)}};
    for (const auto& c : cases)
        EXPECT_EQ(text(source.at(readAt + std::chrono::milliseconds(c.ranMs), QDateTime())), text(c.expected))
            << c.ranMs;
}

// A field whose text was refused blocks the save, which names it; nothing reaches the device.
TEST_F(NetworkPagesTest, ARefusedFieldIsNamedAndNothingIsWritten)
{
    TimeSettings& time = *controller->timeSettings();
    WifiSettings& wifi = *controller->wifiSettings();
    const struct
    {
        const char* field;
        std::function<void()> refuse;
        std::function<void()> save;
        const char* section;
    } cases[] = {
        {"devices.settings.timezone.date", [&] { time.setSystemDate(QStringLiteral("31.02.2024")); },
         [&] { time.setTimeSettings(); }, "time"},
        {"devices.settings.timezone.time", [&] { time.setSystemTime(QStringLiteral("24:30")); },
         [&] { time.setTimeSettings(); }, "time"},
        {"connection.method.ip_address", [&] { wifi.setWifiIPadress(QStringLiteral("10.0.0.300")); },
         [&] { wifi.setWifiSettings(); }, "network"},
        {"connection.method.netmask", [&] { wifi.setSubnetMask(QStringLiteral("255.255.0")); },
         [&] { wifi.setWifiSettings(); }, "network"},
        {"connection.method.gateway", [&] { wifi.setDefaultGateway(QStringLiteral("abc")); },
         [&] { wifi.setWifiSettings(); }, "network"},
    };
    for (const auto& c : cases) {
        // A fresh read: no refusal from the case before.
        time.getTimeSettings();
        wifi.getWifiSettings();
        ASSERT_TRUE(waitUntil([&] { return time.loaded() && wifi.loaded(); })) << c.field;
        const nlohmann::json before = sim.device("cam").section(c.section);
        // Something else changed too, which must not go out either.
        time.setNtpServerName(time.ntpServerName() == 2 ? 1 : 2);
        wifi.setNetworkTitle(QStringLiteral("Elsewhere"));
        messages.clear();
        closed = 0;
        c.refuse();
        c.save();
        QCoreApplication::processEvents();
        controller->waitForDeviceCalls();
        EXPECT_EQ(messages, QStringList{qtTrId("devices.settings.config.field_refused").arg(qtTrId(c.field))})
            << c.field;
        EXPECT_EQ(closed, 0) << c.field; // no wait opened: nothing was sent
        EXPECT_EQ(sim.device("cam").section(c.section), before) << c.field;
    }
    // Valid texts lift the refusal (the gateway's is the last one left).
    wifi.setDefaultGateway(QStringLiteral("10.0.0.1"));
    wifi.setWifiIPadress(QStringLiteral("10.0.0.30"));
    messages.clear();
    wifi.setWifiSettings();
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.last(), qtTrId("devices.settings.config.write_config_success"));
}

TEST_F(NetworkPagesTest, DateAndTimeTexts)
{
    TimeSettings& time = *controller->timeSettings();
    time.getTimeSettings(); // the page holds texts of a read only
    ASSERT_TRUE(waitUntil([&] { return time.loaded(); }));
    time.setSystemDate(QStringLiteral("05.03.2021"));
    time.setSystemTime(QStringLiteral("09:05"));
    EXPECT_EQ(time.systemDate(), QStringLiteral("05.03.2021"));
    EXPECT_EQ(time.systemTime(), QStringLiteral("09:05"));
    EXPECT_EQ(time.record().deviceTime.year, 2021);
    time.setSystemDate(QStringLiteral("31.02.2021")); // no such day: refused
    time.setSystemTime(QStringLiteral("9"));
    EXPECT_EQ(time.systemDate(), QStringLiteral("05.03.2021"));
    EXPECT_EQ(time.systemTime(), QStringLiteral("09:05"));
    for (int server : {7, -1}) {
        time.setNtpServerName(2);
        time.setNtpServerName(server);
        EXPECT_EQ(time.ntpServerName(), 0) << server;
    }
}

} // namespace
