// The digital-channel pages' objects: the channel list and the camera search against simulated
// recorders of protocols 1 and 7 (four analog channels, three digital ones, the second linked to a
// camera), the address accessors, and the free-address search over recorded route tables with a
// scripted echo (nothing leaves the machine).
#include "AddressText.h"
#include "DigitalChannels/DigitSearchDeviceList.h"
#include "DigitalChannels/DigitlChannelList.h"
#include "FindFreeIpWorker.h"
#include "RouteGateway.h"
#include "SettingsController.h"
#include "SiteFixture.h"
#include "Utils.h"
#include "WaitUntil.h"
#include "platform/NetworkSource.h"
#include "platform/Pinger.h"

#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;
using Role = DigitlChannelList::Role;

// ---- against the simulator

json site(int protocol)
{
    json recorder = zsim::testing::smallDevice("recorder", protocol, "recorder", 7, 2);
    // With four analog channels ahead of them, the three digital ones get the numbers 5, 6 and 7,
    // which NumberedAfterTheAnalogChannels expects.
    recorder["analogChannels"] = 4;
    recorder["digitalChannels"] = 3;
    recorder["digital"] = json::array();
    json camera = zsim::testing::smallDevice("linked", protocol, "camera", 1, 3);
    json spare = zsim::testing::smallDevice("spare", protocol, "camera", 1, 4);
    // A known hardware address, so that the search test can compare getMacAdress() with a fixed
    // text.
    spare["mac"] = "00:12:41:00:00:44";
    return {{"devices", json::array({recorder, camera, spare})}};
}

// Runs every test once per protocol number, against a recorder and two cameras simulated for that
// protocol. The channel list and the camera search both work through the connected device of the
// same settings object, so one login serves both, and the waits, messages and closings that the
// settings signal gather in events, in order.
class DigitalChannels : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        // The second digital channel records the camera "linked".
        zsim::Device& recorder = sim.device("recorder");
        // Describes the camera behind the second digital channel: row 1 of the list, channel
        // number 6 to the user.
        json link{{"enabled", true},
                  {"address", sim.host("linked")},
                  {"port", sim.port("linked")},
                  {"user", "admin"},
                  {"password", "secret"},
                  {"name", "Gate"},
                  {"protocol", "native"},
                  {"stream", "main"}};
        // The update merges these keys into the entry and leaves its other keys alone; at(1)
        // throws if the recorder has no second digital entry, so a wrong site shows up here.
        recorder.updateSection("digital", [&link](json& links) { links.at(1).update(link); });
        const auto record = [this](const QString& what) { events << what; };
        // The prefix keeps its space even when the wait has no text, which is why the tests
        // compare with "wait " and not "wait".
        QObject::connect(&settings, &SettingsController::showWait,
                         [record](const QString& t) { record("wait " + t); });
        QObject::connect(&settings, &SettingsController::showMessage,
                         [record](const QString& t) { record(t); });
        QObject::connect(&settings, &SettingsController::closeWait, [record] { record("close"); });

        ZSDK_LoginInfo info;
        info.protocol = GetParam();
        info.connectString = sim.host("recorder") + ":" + std::to_string(sim.port("recorder"));
        info.user = "admin";
        info.password = "secret";
        ASSERT_TRUE(ZSDK_login(&info, nullptr));
        login = info.loginId;
        DeviceTree::Device device;
        device.udid = DeviceTree::UDID::Enum(GetParam());
        device.deviceType = DeviceTree::DeviceType::DVR;
        device.address = QString::fromStdString(sim.host("recorder"));
        settings.setDevice(device);
        settings.setLoginId(login);
        // Lets any device call begun by the two setters above finish, so that a test starts with
        // nothing pending.
        settings.waitForDeviceCalls();
    }

    void TearDown() override
    {
        // Pending calls may still use the login, so they finish before the logout, and the logout
        // comes before the cleanup of the layer.
        settings.waitForDeviceCalls();
        // The login is still null when SetUp stopped at a failed assertion; TearDown runs in that
        // case too.
        if (login)
            ZSDK_logout(login, nullptr);
        ZSDK_cleanup(nullptr);
    }

    // Runs the channel read (or write) and waits for its answer on this thread.
    void settle()
    {
        // Needs both a "close" and at least one row, so it cannot be used where the list is meant
        // to stay empty. An earlier "close" counts as well: with rows already shown, a test clears
        // events before the next operation or this returns at once. A failed assertion here ends
        // settle() but not the test that called it.
        settings.waitForDeviceCalls();
        ASSERT_TRUE(waitUntil([&] { return events.contains("close") && channels.rowCount() > 0; }));
        // The result message can come after the close, as in "wait ", "close", writeSuccess, so
        // whatever is still queued is delivered before the test compares.
        QCoreApplication::processEvents();
    }

    // A missing value and an empty text both come out as "", so this cannot tell them apart.
    QString cell(int row, int role) const { return channels.data(channels.index(row), role).toString(); }
    json link(int index) { return sim.device("recorder").section("digital").at(index); }

    // The expected texts go through the same translation call as the shown ones, so the comparison
    // holds whether or not a translation is loaded.
    const QString writeSuccess = qtTrId("devices.settings.config.write_config_success");
    const QString writeError = qtTrId("devices.settings.config.write_config_error");

    // The order of these members matters: the settings must exist before the two lists that are
    // built on their connected device, and destruction runs the other way round.
    zsim::testing::RunningSite sim{site(GetParam())};
    SettingsController settings;
    DigitlChannelList channels{*settings.connectedDevice()};
    DigitSearchDeviceList found{*settings.connectedDevice()};
    ZSDK_LoginId login = nullptr;
    QStringList events;
};

TEST_P(DigitalChannels, NumberedAfterTheAnalogChannels)
{
    channels.getDigitalChannelSettings();
    settle();
    EXPECT_EQ(events, (QStringList{"wait ", "close"}));
    ASSERT_EQ(channels.rowCount(), 3);
    EXPECT_EQ(channels.columnCount(), 4);
    const QStringList numbers{cell(0, Role::ChannelNumberRole), cell(1, Role::ChannelNumberRole),
                              cell(2, Role::ChannelNumberRole)};
    // A row's number is the analog count plus the row plus one: 4 + 0 + 1 = 5 for the first.
    EXPECT_EQ(numbers, (QStringList{"5", "6", "7"}));
    // A free channel shows only its number.
    for (int role : {Role::StatusRole, Role::ProtocolRole, Role::IpAdressRole, Role::PortRole})
        EXPECT_EQ(cell(0, role), "") << role;
    EXPECT_EQ(cell(1, Role::IpAdressRole), QString::fromStdString(sim.host("linked")));
    EXPECT_EQ(cell(1, Role::PortRole), QString::number(sim.port("linked")));
    EXPECT_EQ(cell(1, Role::ProtocolRole), qtTrId("Native"));
    EXPECT_EQ(cell(1, Role::StatusRole),
              qtTrId("devices.settings.video_settings.digital_channels.status.ok"));

    // The argument is a row, not a channel number: row 1 is channel 6, the linked one. The
    // digit... getters and isDigitCamera() then speak for that row.
    channels.setCurrentConfiguration(1);
    EXPECT_TRUE(channels.isDigitCamera());
    EXPECT_EQ(channels.digitConfigName(), "Gate");
    EXPECT_EQ(channels.digitUserName(), "admin");
    channels.setCurrentConfiguration(0);
    EXPECT_FALSE(channels.isDigitCamera());
}

TEST_P(DigitalChannels, AFailedWriteShowsTheErrorAndWhatTheRecorderHolds)
{
    channels.getDigitalChannelSettings();
    settle();
    events.clear();
    zsim::OperationFault refused;
    refused.vendorError = 1;
    // Just the write is refused; reads still work, so the list can be filled again from the
    // recorder after the failure.
    sim.device("recorder").faults().setOperation("digital.set", refused);

    channels.setCurrentConfiguration(1);
    // These edits change the list's own copy of row 1. Neither 4444 nor the new name may outlive
    // the refused write.
    channels.setDigitPort(4444);
    channels.setDigitConfigName(QStringLiteral("only here"));
    channels.setDigitalChannelSettings();
    settle();
    EXPECT_TRUE(events.contains(writeError)) << events.join(", ").toStdString();
    EXPECT_FALSE(events.contains(writeSuccess));
    EXPECT_EQ(events.count("close"), 1) << events.join(", ").toStdString(); // the write's wait ended
    // The list read back is the recorder's, not the edit.
    EXPECT_EQ(cell(1, Role::PortRole), QString::number(sim.port("linked")));
    EXPECT_EQ(channels.digitConfigName(), "Gate");
    EXPECT_EQ(link(1).value("port", 0), sim.port("linked"));
}

TEST_P(DigitalChannels, SaveWritesNothingAfterAFailedReadOrADeviceChange)
{
    // The whole section is kept for comparison, so a change to any digital channel would be
    // noticed, not just one to the linked channel.
    const json before = sim.device("recorder").section("digital");
    // Waits for an answer that leaves the list empty (settle() waits for rows).
    const auto answered = [&](const QString& message) {
        settings.waitForDeviceCalls();
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return events.contains(message);
        });
    };
    ASSERT_FALSE(before.empty());
    // A failed read leaves an empty list: saving it would free every linked channel.
    zsim::OperationFault refused;
    refused.vendorError = 1;
    sim.device("recorder").faults().setOperation("digital.get", refused);
    channels.getDigitalChannelSettings();
    ASSERT_TRUE(answered(qtTrId("devices.settings.config.read_config_error")));
    events.clear();
    // The list is empty after the failed read. The save must answer with the write error and leave
    // the recorder's section as it was.
    channels.setDigitalChannelSettings();
    EXPECT_TRUE(answered(writeError)) << events.join(", ").toStdString();
    EXPECT_EQ(sim.device("recorder").section("digital"), before);

    // A good read, then the device goes: what it showed is not written anywhere.
    sim.device("recorder").faults().clear();
    channels.getDigitalChannelSettings();
    settle();
    ASSERT_GT(channels.rowCount(), 0);
    // The rows go at once, within this call: the next check does not wait for anything.
    settings.clearDeviceInfo();
    EXPECT_EQ(channels.rowCount(), 0);
    // The first half already recorded the write error; if it stayed, the wait below would succeed
    // before the second save had answered.
    events.clear();
    channels.setDigitalChannelSettings();
    EXPECT_TRUE(answered(writeError)) << events.join(", ").toStdString();
    EXPECT_EQ(sim.device("recorder").section("digital"), before);
}

TEST_P(DigitalChannels, AFoundCameraFillsAFreeChannel)
{
    channels.getDigitalChannelSettings();
    settle();
    found.searchDeviceDeviceList();
    settings.waitForDeviceCalls();
    // Both cameras of the site must have been found. The order of the answers is not relied on, so
    // the spare one is looked up by its address.
    ASSERT_TRUE(waitUntil([&] { return found.rowCount() >= 2; })) << events.join(", ").toStdString();
    int spare = -1;
    for (int row = 0; row < found.rowCount(); ++row)
        if (found.getIpAdress(row) == QString::fromStdString(sim.host("spare")))
            spare = row;
    ASSERT_GE(spare, 0);
    // The shown index counts from 1, while the getters take the row, which counts from 0.
    EXPECT_EQ(found.data(found.index(spare, 0), DigitSearchDeviceList::Index1Role).toInt(), spare + 1);
    EXPECT_EQ(found.getPort(spare), sim.port("spare"));
    EXPECT_EQ(found.getMacAdress(spare), "00:12:41:00:00:44");

    events.clear();
    // Row 2 is channel 7, which is free until now. addNewDevice() fills the current row, so the
    // row has to be chosen first.
    channels.setCurrentConfiguration(2);
    ASSERT_TRUE(channels.addNewDevice("admin", "secret", found.getIpAdress(spare),
                                      found.getDeviceProtocol(spare), found.getPort(spare),
                                      found.getDeviceName(spare), 1));
    channels.setDigitalChannelSettings();
    settle();
    // The whole save shows one wait and one close, with the result message after the close.
    EXPECT_EQ(events, (QStringList{"wait ", "close", writeSuccess}));
    const json written = link(2);
    // The default is the opposite of what is expected, so a missing key fails the check as well;
    // the check after the clearing uses true for the same reason.
    EXPECT_TRUE(written.value("enabled", false)) << written;
    EXPECT_EQ(written.value("address", ""), sim.host("spare"));
    EXPECT_EQ(written.value("port", 0), sim.port("spare"));
    // (The stream type is not part of what protocols 1 and 7 write.)
    EXPECT_EQ(cell(2, Role::IpAdressRole), QString::fromStdString(sim.host("spare")));
    // addNewDevice() leaves the connection state at 0, so this status shows that the row was read
    // from the recorder again after the write.
    EXPECT_EQ(cell(2, Role::StatusRole),
              qtTrId("devices.settings.video_settings.digital_channels.status.ok"));
    // The save covers the list as a whole; filling row 2 must not disturb the camera linked in row
    // 1.
    EXPECT_EQ(link(1).value("address", ""), sim.host("linked")) << "the other channels are kept";

    // Cleared again: written back as free, and shown so.
    events.clear();
    channels.deleteDevice();
    EXPECT_FALSE(channels.isDigitCamera());
    channels.setDigitalChannelSettings();
    settle();
    EXPECT_FALSE(link(2).value("enabled", true));
    EXPECT_EQ(cell(2, Role::IpAdressRole), "");
}

TEST_P(DigitalChannels, DiscardingTheFoundCamerasTellsTheViews)
{
    found.searchDeviceDeviceList();
    settings.waitForDeviceCalls();
    ASSERT_TRUE(waitUntil([&] { return found.rowCount() > 0; }));
    // The temporary settings have to exist before a value can be put in them; the last lines of
    // this test show that a setter without them does nothing.
    found.newTempSettings();
    found.setTempIpAdress("10.0.0.9");
    // The spy starts after the rows have arrived, so it counts the reset of the discard and not
    // one from filling the list.
    QSignalSpy reset(&found, &QAbstractItemModel::modelReset);
    found.delete_pDigitDepiceList();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(found.rowCount(), 0);
    EXPECT_EQ(found.getIpAdress(0), "");
    EXPECT_EQ(found.tempIpAdress(), "");
    found.setTempIpAdress("10.0.0.9"); // no temporary settings: nothing to set
    EXPECT_EQ(found.tempIpAdress(), "");
}

// The login is the one of the moment the write was asked for, even when the device is forgotten
// before the write runs.
TEST_P(DigitalChannels, AWriteGoesToTheDeviceItWasAskedFor)
{
    channels.getDigitalChannelSettings();
    settle();
    // The held call refers to these locals, so it has to finish before the test returns;
    // waitForDeviceCalls() further down sees to that.
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    // Holds the settings' device calls until the device is forgotten.
    settings.connectedDevice()->call<int>(
        [&](ZSDK_LoginId) {
            std::unique_lock lock(mutex);
            // The condition is checked before sleeping, so a release that comes before this call
            // has started to wait is not lost.
            released.wait(lock, [&] { return go; });
            return 0;
        },
        [](const int&) {});
    channels.setCurrentConfiguration(0);
    ASSERT_TRUE(channels.addNewDevice("admin", "secret", QString::fromStdString(sim.host("spare")), 0,
                                      sim.port("spare"), "Yard", 0));
    // Asked while the login is still there, but queued behind the held call. The device is
    // forgotten next, so the write can reach the recorder only with the login taken at this
    // moment.
    channels.setDigitalChannelSettings();
    settings.clearDeviceInfo();
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    // Must come after the release: waiting for the calls while one of them is held would not end.
    settings.waitForDeviceCalls();
    ASSERT_TRUE(waitUntil([&] { return events.contains("close"); }));
    EXPECT_TRUE(link(0).value("enabled", false)) << link(0);
    EXPECT_EQ(link(0).value("address", ""), sim.host("spare"));
}

// The name generator gives the instances readable endings, such as Protocol1 and Protocol7, in
// place of a running index.
INSTANTIATE_TEST_SUITE_P(Protocols, DigitalChannels, testing::Values(1, 7),
                         [](const auto& info) { return "Protocol" + std::to_string(info.param); });

// ---- the list on its own

ZSDK_DigitalChannelList twoChannels()
{
    // Channel 0 keeps its defaults and stands for a free one; channel 1 is in use at 192.168.1.20.
    ZSDK_DigitalChannelList list;
    list.analogChannelCount = 4;
    list.channels.resize(2);
    list.channels[1].enabled = 1;
    list.channels[1].address.octets[0] = 192;
    list.channels[1].address.octets[1] = 168;
    list.channels[1].address.octets[2] = 1;
    list.channels[1].address.octets[3] = 20;
    // Not zero on purpose of the clearing test: addNewDevice() in SetUp puts it back to 0, and
    // that 0 is what the test finds later.
    list.channels[1].connectionState = 2;
    list.channels[1].protocol = 1;
    return list;
}

// A list filled as a read fills it, without a device.
class LoadedList : public testing::Test
{
protected:
    void SetUp() override
    {
        // The rows come first, then the choice of row 1, then the device that goes into it. The
        // last step gives the row its port 80 and the name "Gate", which the tests below look for.
        list.setChannels(twoChannels());
        list.setCurrentConfiguration(1);
        ASSERT_TRUE(list.addNewDevice("admin", "pw", "192.168.1.20", 1, 80, "Gate", 0));
    }

    SettingsController settings;
    DigitlChannelList list{*settings.connectedDevice()};
};

// One text to set, whether the setter takes it, and the address shown afterwards. A refused text
// must leave the address that was there.
struct AddressCase
{
    const char* text;
    bool accepted;
    const char* readBack; // what digitIpAdress gives afterwards
};

TEST_F(LoadedList, AddressesAreFourNumbersOfZeroTo255)
{
    const AddressCase cases[] = {
        {"10.1.2.3", true, "10.1.2.3"},
        {"10.1.2.300", false, "10.1.2.3"},
        {"10.1", false, "10.1.2.3"},
        {"1.2.3.4.5", false, "10.1.2.3"},
        {"a.b.c.d", false, "10.1.2.3"},
        {"10.1.2.-1", false, "10.1.2.3"},
        {"255.255.255.255", true, "255.255.255.255"},
        {"0.1.2.3", true, ""},
        {"", true, ""},
    };
    list.setDigitIpAdress("10.1.2.3");
    for (const AddressCase& c : cases) {
        // Puts a known address back first, so that what is read afterwards can only come from the
        // text of this case.
        if (c.accepted)
            list.setDigitIpAdress("10.1.2.3");
        EXPECT_EQ(list.setDigitIpAdress(c.text), c.accepted) << c.text;
        EXPECT_EQ(list.digitIpAdress(), c.readBack) << c.text;
    }
    // A new channel with a bad address is refused whole.
    EXPECT_FALSE(list.addNewDevice("x", "y", "10.1.2.300", 0, 1, "Other", 1));
    // The address is checked before any field is stored: the name is still "Gate" and not "Other".
    EXPECT_EQ(list.digitConfigName(), "Gate");
}

TEST_F(LoadedList, NoCurrentRowChangesNothing)
{
    // Row -1 means that nothing is chosen. Setters then do nothing and getters give 0 or an empty
    // text; choosing row 1 again shows that its values were not touched.
    list.setCurrentConfiguration(-1);
    EXPECT_FALSE(list.setDigitIpAdress("1.2.3.4"));
    EXPECT_FALSE(list.addNewDevice("x", "y", "1.2.3.4", 0, 1, "Other", 1));
    list.setDigitPort(99);
    list.deleteDevice();
    EXPECT_EQ(list.digitPort(), 0);
    EXPECT_EQ(list.digitIpAdress(), "");
    list.setCurrentConfiguration(1);
    EXPECT_EQ(list.digitPort(), 80);
    EXPECT_EQ(list.digitIpAdress(), "192.168.1.20");
}

// Without a device the pages open empty and quiet: nothing is asked, no error is shown.
TEST_F(LoadedList, NoDeviceNoRead)
{
    QStringList events;
    QObject::connect(&settings, &SettingsController::showWait, [&] { events << "wait"; });
    QObject::connect(&settings, &SettingsController::showMessage, [&](const QString& t) { events << t; });
    DigitSearchDeviceList found{*settings.connectedDevice()};
    // SetUp left two rows in the list. Asking without a device empties them rather than keeping
    // what was shown before.
    list.getDigitalChannelSettings();
    found.searchDeviceDeviceList();
    settings.waitForDeviceCalls();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(found.rowCount(), 0);
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
}

TEST_F(LoadedList, ClearingKeepsTheStateAndTellsTheViews)
{
    // One clearing must give exactly one of each signal: the reset for the views, the other two
    // for what is bound to the current row.
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy current(&list, &DigitlChannelList::currentConfigurationChanged);
    QSignalSpy camera(&list, &DigitlChannelList::isDigitCameraChanged);
    EXPECT_TRUE(list.isDigitCamera());
    list.deleteDevice();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(camera.count(), 1);
    EXPECT_FALSE(list.isDigitCamera());
    const ZSDK_DigitalChannelSettings& cleared = list.channels().channels.at(1);
    EXPECT_EQ(cleared.user, "");
    EXPECT_EQ(cleared.configName, "");
    EXPECT_EQ(cleared.port, 0);
    EXPECT_EQ(cleared.protocol, 0);
    EXPECT_EQ(cleared.connectionState, 0); // as addNewDevice left it
}

TEST(FoundCameras, RolesGettersAndKinds)
{
    SettingsController settings;
    DigitSearchDeviceList found{*settings.connectedDevice()};
    // No search yet: no rows, and a row outside the list reads as the empty text.
    EXPECT_EQ(found.rowCount(), 0);
    // An empty model has no valid index for row 0, yet the answer is a valid, empty text. An
    // unknown role differs: the display role further down gives an invalid value.
    EXPECT_EQ(found.data(found.index(0, 0), DigitSearchDeviceList::IpAdressRole), QVariant(QString()));
    ZSDK_DigitalChannelDecorderConfig cameras(4);
    const int kinds[] = {1, 2, 5, 4};
    for (int i = 0; i < 4; ++i) {
        cameras[i].deviceKind = kinds[i];
        // Alternates 0 and 1, so rows 0 and 2 read "Native" and rows 1 and 3 read "Onvif".
        cameras[i].protocol = i % 2;
        cameras[i].address.octets[0] = 10;
        // The two middle numbers stay 0, so row 2 becomes 10.0.0.3.
        cameras[i].address.octets[3] = static_cast<uint8_t>(i + 1);
        cameras[i].netmask = *parseIPv4("255.255.255.0");
        cameras[i].port = 34567 + i;
        cameras[i].mac = "00:12:41:00:00:0" + std::to_string(i);
    }
    found.setFound(cameras);
    ASSERT_EQ(found.rowCount(), 4);
    EXPECT_EQ(found.columnCount(), 6);
    // Kind 1 gives type 1 and kind 5 gives type 3; kinds 2 and 4 both fall to 0, which is also the
    // answer for a row outside the list.
    const int expectedTypes[] = {1, 0, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(found.getDeviceType(i), expectedTypes[i]) << "kind " << kinds[i];
    const auto cell = [&](int row, int role) { return found.data(found.index(row, 0), role); };
    EXPECT_EQ(cell(0, DigitSearchDeviceList::ProtocolRole).toString(), "Native");
    EXPECT_EQ(cell(1, DigitSearchDeviceList::ProtocolRole).toString(), "Onvif");
    EXPECT_EQ(cell(2, DigitSearchDeviceList::Index1Role).toInt(), 3);
    EXPECT_EQ(cell(2, DigitSearchDeviceList::IpAdressRole).toString(), "10.0.0.3");
    // The ports count up from 34567, so row 3 has 34567 + 3 = 34570.
    EXPECT_EQ(cell(3, DigitSearchDeviceList::DevicePortRole).toInt(), 34570);
    EXPECT_EQ(cell(3, DigitSearchDeviceList::MacAdressRole).toString(), "00:12:41:00:00:03");
    EXPECT_EQ(cell(0, Qt::DisplayRole), QVariant());
    EXPECT_EQ(found.getSubmask(1), "255.255.255.0");
    // No gateway was set above; it shows as four zeros here, not as an empty text.
    EXPECT_EQ(found.getGateway(1), "0.0.0.0");
    // Outside the list: empty texts and zeros.
    EXPECT_EQ(found.getIpAdress(4), "");
    EXPECT_EQ(found.getPort(-1), 0);
    EXPECT_EQ(found.getDeviceType(9), 0);
}

// ---- the gateway of an interface, from recorded route tables

std::string fixture(const char* name)
{
    QFile file(QString::fromUtf8(ZENTRAVO_FIXTURES) + "/" + name);
    // A file that cannot be opened gives an empty text. The "missing.txt" case depends on this to
    // stand for a machine without a readable route table.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class FakeNetwork : public platform::NetworkSource
{
public:
    explicit FakeNetwork(const char* table)
        : m_routes(platform::parseRouteTable(fixture(table))),
          m_adapters(std::vector<platform::Adapter>{{"eth0", 2, {{"192.168.1.20", "255.255.255.0"}}},
                                                    {"wlan0", 3, {{"10.10.0.7", "255.255.255.0"}}}})
    {}
    std::optional<std::vector<platform::Route>> routes() const override { return m_routes; }
    std::optional<std::vector<platform::Adapter>> adapters() const override { return m_adapters; }
    std::vector<std::string> dnsServers() const override { return {}; }

private:
    std::optional<std::vector<platform::Route>> m_routes;
    std::optional<std::vector<platform::Adapter>> m_adapters;
};

TEST(RouteGateway, GatewayOfTheInterfaceHoldingTheAddress)
{
    const struct
    {
        const char* table;
        const char* address;
        const char* gateway;
    } cases[] = {
        {"route_two_defaults.txt", "192.168.1.20", "192.168.1.1"},
        {"route_two_defaults.txt", "10.10.0.7", "10.10.0.1"},
        {"route_two_defaults.txt", "172.16.0.9", ""}, // no interface holds it
        {"route_no_default.txt", "192.168.1.20", ""},
        {"missing.txt", "192.168.1.20", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gatewayFromRouteTable(c.address, FakeNetwork(c.table)), c.gateway)
            << c.table << " " << c.address;
}

// ---- the free address, with a scripted echo

class ScriptedPinger : public platform::Pinger
{
public:
    // Has to be set before the first ping; calling an empty function throws.
    std::function<bool(const std::string&)> answers;

    bool ping(const std::string& address, int timeoutMs) const override
    {
        // The lock is held while the script answers, so pings run one at a time, and a script must
        // not call asked(), which takes the same lock.
        std::lock_guard lock(m_mutex);
        m_asked.push_back(address);
        // Keeps the longest time-out asked for, so a single check covers all the pings of a
        // search.
        m_longest = std::max(m_longest, timeoutMs);
        return answers(address);
    }
    std::vector<std::string> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    int longest() const { return m_longest; }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_asked;
    mutable int m_longest = 0;
};

QNetworkAddressEntry entry(const char* address, const char* mask)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(QString::fromLatin1(address)));
    e.setNetmask(QHostAddress(QString::fromLatin1(mask)));
    return e;
}

class FreeAddress : public testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&settings, &SettingsController::showWait, [this] { events << "wait"; });
        QObject::connect(&settings, &SettingsController::closeWait, [this] { events << "close"; });
        // A search puts its result in the temporary settings, so without them there would be
        // nothing to read afterwards.
        found.newTempSettings();
    }

    DigitSearchDeviceList::Network network(const char* table, QList<QNetworkAddressEntry> entries)
    {
        // Shared with the gatewayOf function, which runs after this helper has returned and so
        // must keep the table alive itself.
        auto routes = std::make_shared<FakeNetwork>(table);
        DigitSearchDeviceList::Network n;
        n.entries = [entries] { return entries; };
        n.gatewayOf = [routes](const QString& address) { return gatewayFromRouteTable(address, *routes); };
        // A plain pointer to the fixture's own pinger, so the test can ask it afterwards which
        // addresses were tried.
        n.pinger = &pinger;
        return n;
    }

    // Runs the dialog's "Auto IP" and waits for its end.
    void search(DigitSearchDeviceList::Network n)
    {
        found.setNetwork(std::move(n));
        found.findFreeIP();
        // Waits for any recorded "close". A test that searches more than once has to clear events
        // in between, or the second wait ends at once.
        ASSERT_TRUE(waitUntil([&] { return events.contains("close"); }, 20000));
    }

    SettingsController settings;
    DigitSearchDeviceList found{*settings.connectedDevice()};
    ScriptedPinger pinger;
    QStringList events;
};

TEST_F(FreeAddress, OffersAnUnansweredAddressOfTheGatewaysNetwork)
{
    pinger.answers = [](const std::string&) { return false; };
    QSignalSpy filled(&found, &DigitSearchDeviceList::updateDialogChangeIP);
    search(network("route_two_defaults.txt", {entry("192.168.1.20", "255.255.255.0")}));
    EXPECT_EQ(events, (QStringList{"wait", "close"}));
    EXPECT_EQ(filled.count(), 1);
    // Nobody answers, so the first address drawn is taken: one ping, and the address pinged is the
    // one offered.
    ASSERT_EQ(pinger.asked().size(), 1u);
    EXPECT_EQ(found.tempIpAdress().toStdString(), pinger.asked().front());
    EXPECT_TRUE(found.tempIpAdress().startsWith("192.168.1."));
    EXPECT_EQ(found.tempSubmask(), "255.255.255.0");
    EXPECT_EQ(found.tempGatwey(), "192.168.1.1");
    EXPECT_LE(pinger.longest(), 1000) << "each echo waits a second at most";
}

TEST_F(FreeAddress, AFullNetworkGivesWayToTheNextInterface)
{
    // Everything in 192.168.1.0/24 answers; 10.10.0.0/24 is quiet.
    pinger.answers = [](const std::string& address) { return address.rfind("192.168.1.", 0) == 0; };
    search(network("route_two_defaults.txt",
                   {entry("192.168.1.20", "255.255.255.0"), entry("10.10.0.7", "255.255.255.0")}));
    const auto asked = pinger.asked();
    // The interfaces are tried in the order given. The first uses up all its kDraws draws because
    // each one answers; the second succeeds with its first draw, which makes the one extra ping.
    ASSERT_EQ(asked.size(), size_t(FindFreeIpWorker::kDraws) + 1);
    EXPECT_TRUE(found.tempIpAdress().startsWith("10.10.0.")) << found.tempIpAdress().toStdString();
    EXPECT_EQ(found.tempGatwey(), "10.10.0.1");
}

// In a /16 the address offered shares the gateway's network, not necessarily its third number.
TEST_F(FreeAddress, AWideNetworkOffersAddressesAcrossIt)
{
    pinger.answers = [](const std::string&) { return false; };
    std::set<QString> thirdParts;
    // The draws are random, so several searches are needed to see the third number vary. If all
    // 256 values are equally likely, eight searches agree with a chance of one in 256 to the
    // seventh power.
    for (int i = 0; i < 8; ++i) {
        events.clear();
        found.newTempSettings();
        search(network("route_two_defaults.txt", {entry("10.10.0.7", "255.255.0.0")}));
        const QString offered = found.tempIpAdress();
        ASSERT_TRUE(offered.startsWith("10.10.")) << offered.toStdString();
        EXPECT_EQ(found.tempSubmask(), "255.255.0.0");
        EXPECT_EQ(found.tempGatwey(), "10.10.0.1");
        thirdParts.insert(offered.section('.', 2, 2));
    }
    EXPECT_GT(thirdParts.size(), 1u);
}

TEST_F(FreeAddress, NothingOfferedWithoutADefaultRouteOrWhenAllAnswer)
{
    // Watches both searches, the one without a gateway and the one where every address answers.
    // Each shows its wait and its close, but neither may fill in the dialog.
    QSignalSpy filled(&found, &DigitSearchDeviceList::updateDialogChangeIP);
    pinger.answers = [](const std::string&) { return false; };
    search(network("route_no_default.txt", {entry("192.168.1.20", "255.255.255.0")}));
    events.clear();
    pinger.answers = [](const std::string&) { return true; };
    search(network("route_two_defaults.txt", {entry("192.168.1.20", "255.255.255.0")}));
    EXPECT_EQ(filled.count(), 0);
    EXPECT_EQ(found.tempIpAdress(), "");
}

TEST(FreeAddressCandidates, NeverTheNetworkBroadcastOrGatewayAddress)
{
    ScriptedPinger pinger;
    pinger.answers = [](const std::string&) { return true; };
    // A fixed seed makes the same draws in every run.
    QRandomGenerator random(11);
    // The mask leaves four addresses, .20 to .23. The first is the network's and the last the
    // broadcast address; with .21 as the gateway, .22 is the one candidate left, so all forty
    // rounds must ask for it.
    const QNetworkAddressEntry net = entry("192.168.1.20", "255.255.255.252"); // hosts .21 and .22
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        QString ip = "192.168.1.";
        EXPECT_FALSE(DigitSearchDeviceList::pingIp(ip, net, "192.168.1.21", pinger, random));
        // The text passed in is completed only when a free address is found; after a failure it is
        // still the bare prefix, ready for the next draw.
        EXPECT_EQ(ip, "192.168.1.");
    }
    for (const std::string& address : pinger.asked())
        seen.insert(address);
    EXPECT_EQ(seen, std::set<std::string>{"192.168.1.22"});
}

TEST(DigitSearchDeviceListStatics, AddressTexts)
{
    // The bytes are C0, A8, 01 and 14, that is 192, 168, 1 and 20. With false the highest byte is
    // written first, with true the lowest.
    EXPECT_EQ(DigitSearchDeviceList::ipToString(0xC0A80114u, false), "192.168.1.20");
    EXPECT_EQ(DigitSearchDeviceList::ipToString(0xC0A80114u, true), "20.1.168.192");
}

} // namespace
