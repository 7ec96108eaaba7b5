// The demo site's factory-fresh devices, as the setup wizard and the settings page meet them: the
// LAN search's answers, the client's factory account, the hybrid recorder's hardware, and the
// firmware identity from the cloud's probe with a downloadable package for it in the catalogue.
#include "DeviceClient.h"
#include "FactoryAccount.h"
#include "HttpGet.h"
#include "LibrarySearch.h"
#include "SiteFixture.h"
#include "zsim/discovery/Answers.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zsim/services/CloudDirectory.h"
#include "zsim/services/FirmwarePackage.h"
#include "zsim/services/SimCloudService.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using nlohmann::json;
using zsim::testing::RunningSite;

// One row of expectations for a factory-fresh device of the demo site. The tests loop over these
// rows and compare the running site with them, so a device that is to behave differently needs its
// row changed, not the test code.
struct FreshDevice
{
    const char* id;
    const char* kind;
    // Whether a login with the factory account works while the device is online. It is false for
    // changedcamera1, whose own password replaces the factory one until a reset.
    bool takesTheFactoryAccount;
    // Number of LAN search answers expected from this device. With 2, both answers must carry the
    // same MAC written in different ways.
    int searchAnswers;
    // When true, the device must be offline once the search has been answered, so a login then has
    // to fail even though takesTheFactoryAccount is true.
    bool offlineAfterTheSearch;
};

// Besides giving the expectations, this table picks which devices freshSite() keeps, so an id here
// must match one in the site file. Its length is also the number of different MACs the LAN search
// has to return.
const FreshDevice kFresh[] = {
    {"freshrecorder1", "recorder", true, 1, false}, {"freshcamera1", "camera", true, 1, false},
    {"freshcamera2", "camera", true, 1, false},     {"changedcamera1", "camera", false, 1, false},
    {"twicecamera1", "camera", true, 2, false},     {"vanishingcamera1", "camera", true, 1, true},
};

// Devices that are not fresh but find a newer firmware from their settings page.
const std::string kUpgradable[] = {"recorder1", "camera1"};

// The demo site's fresh devices alone, with the discovery and cloud services on free ports. Their
// pictures are made small (nothing here looks at them); the rest is the site file's.
json freshSite()
{
    std::ifstream file(ZSIM_DEMO_SITE);
    json demo = json::parse(file);
    // Hardware ids of the kept devices. They are used further down to decide which cloud entries
    // stay, because the cloud entries are matched by MAC and not by device id.
    std::set<std::string> ids;
    std::set<std::uint64_t> macs;
    json devices = json::array();
    for (json device : demo["devices"]) {
        const std::string id = device["id"];
        // Devices outside the table are skipped here, so recorder1 and camera1 are not simulated
        // by this site, even though the cloud still knows them.
        if (std::none_of(std::begin(kFresh), std::end(kFresh),
                         [&id](const FreshDevice& f) { return f.id == id; }))
            continue;
        // The loop works on a copy of the device and replaces just its two streams, leaving the
        // rest of each channel as the site file has it.
        for (json& channel : device["channels"])
            for (const char* stream : {"main", "sub"})
                channel[stream] = {
                    {"codec", "h264"}, {"width", 160}, {"height", 96}, {"fps", 10}, {"gop", 10}};
        macs.insert(zsim::services::hardwareIdFromMac(device["mac"]));
        devices.push_back(device);
    }
    // The cloud also knows the devices whose settings page looks for firmware; they are not
    // simulated here, so their entries say their protocol themselves.
    std::map<std::uint64_t, int> upgradable;
    // This walks the full device list again, since the loop above has already dropped the
    // upgradable devices. Each one's hardware id is mapped to its protocol number.
    for (const json& device : demo["devices"])
        if (std::count(std::begin(kUpgradable), std::end(kUpgradable), device["id"].get<std::string>()))
            upgradable[zsim::services::hardwareIdFromMac(device["mac"])] = device["protocol"];
    json cloudDevices = json::array();
    for (json device : demo["cloud"]["devices"]) {
        const std::uint64_t hwid = zsim::services::hardwareIdFromMac(device["mac"]);
        // The protocol is copied in before the filter below, because these entries have no
        // simulated device in this site to take it from.
        if (upgradable.count(hwid))
            device["protocol"] = upgradable[hwid];
        // A cloud entry stays when its hardware id belongs to a fresh or an upgradable device.
        // Entries for other demo devices are dropped, as nothing in this site stands behind them.
        if (macs.count(hwid) || upgradable.count(hwid))
            cloudDevices.push_back(device);
    }
    // Starts from the file's whole cloud section, so its other settings survive. The device list,
    // the accounts and the ports are the parts replaced.
    json cloud = demo["cloud"];
    cloud["devices"] = cloudDevices;
    cloud["accounts"] = json::array();
    // Port 0 lets the system choose a free port for each service, so the tests do not collide with
    // a running demo site. The real numbers have to be read back through servicePort().
    cloud["ports"] = {{"account", 0}, {"management", 0}, {"firmware", 0}};
    return {
        {"devices", devices}, {"discovery", {{"port", 0}}}, {"cloud", cloud}, {"firmware", demo["firmware"]}};
}

// Fixture that runs the fresh devices together with the discovery and cloud services. A new one is
// built for each test, so a reset camera or one that went offline in one test does not affect the
// next.
class DemoSite : public ::testing::Test
{
protected:
    // Looks up an endpoint's port by its name, since the configured ports are 0. Returns 0 when
    // the service has no endpoint of that name, which can't be confused with a port in use.
    std::uint16_t servicePort(const std::string& service, const std::string& endpoint)
    {
        for (const auto& e : running.site().service(service)->endpoints())
            if (e.name == endpoint)
                return e.port;
        return 0;
    }
    // Makes one fresh login attempt with the client's factory account and reports whether it
    // worked. The session is a temporary that ends with the statement, so calls do not share a
    // login.
    bool takesTheFactoryAccount(const std::string& id)
    {
        return zsim::testing::DeviceSession(running.host(id), running.port(id), FactoryAccount::defaultUser,
                                            FactoryAccount::defaultPassword)
            .loggedIn();
    }

    RunningSite running{freshSite(),
                        {zsim::discovery::makeDiscoveryService, zsim::services::makeCloudService}};
};

// Compares each device's configuration and login result with its table row, then resets the camera
// with the changed password. The factory credentials are expected on that camera too, since they
// are held apart from the credentials in use.
TEST_F(DemoSite, FreshDevicesTakeTheClientsFactoryAccountAndKeepItAfterAReset)
{
    for (const FreshDevice& fresh : kFresh) {
        SCOPED_TRACE(fresh.id);
        const zsim::DeviceConfig& config = running.device(fresh.id).config();
        EXPECT_EQ(config.protocol, 1);
        EXPECT_EQ(config.kind, fresh.kind);
        EXPECT_EQ(config.factoryCredentials.user, FactoryAccount::defaultUser);
        EXPECT_EQ(config.factoryCredentials.password, FactoryAccount::defaultPassword);
        EXPECT_EQ(takesTheFactoryAccount(fresh.id), fresh.takesTheFactoryAccount);
    }
    // The changed password is the only way in, until a reset brings the factory account back.
    const zsim::DeviceConfig& changed = running.device("changedcamera1").config();
    // Logs in with the credentials now in force, because the loop has just shown that the factory
    // account is refused here. The reset below needs a session that is logged in.
    zsim::testing::DeviceSession session(running.host("changedcamera1"), running.port("changedcamera1"),
                                         changed.credentials.user, changed.credentials.password);
    ASSERT_TRUE(session.loggedIn());
    // The default of false makes a reply without an "ok" field fail the test as well.
    ASSERT_TRUE(session.ask({{"op", "control"}, {"action", "reset"}}).value("ok", false));
    EXPECT_TRUE(takesTheFactoryAccount("changedcamera1"));
}

// Sends one LAN search, groups the answers by device and checks each group against its row. The
// online state is checked afterwards, because answering the search is what is meant to make
// vanishingcamera1 disappear.
TEST_F(DemoSite, TheLanSearchAnswersAsEachFreshDeviceIsMeantTo)
{
    // The port to search on is part of the concrete service type, so the general service pointer
    // is cast. The cast gives null if the service is of another type, which the next check
    // catches.
    auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(running.site().service("discovery"));
    ASSERT_NE(discovery, nullptr);
    std::map<std::string, std::vector<json>> byMac; // normalised MAC -> answers
    for (const json& answer : zsim::testing::searchAnswers(discovery->port()))
        byMac[zsim::discovery::normaliseMac(answer.value("DEVICE_MAC_ADDR", ""))].push_back(answer);
    // Groups are counted here, not answers: the table adds up to 1+1+1+1+2+1 = 7 answers, but the
    // two from twicecamera1 share one normalised MAC, which leaves 6 groups.
    ASSERT_EQ(byMac.size(), std::size(kFresh));
    for (const FreshDevice& fresh : kFresh) {
        SCOPED_TRACE(fresh.id);
        zsim::Device& device = running.device(fresh.id);
        // Indexing the map with a MAC that did not answer adds an empty list, so a silent device
        // shows up below as 0 answers instead of the expected count.
        const auto& answers = byMac[zsim::discovery::normaliseMac(device.config().mac)];
        ASSERT_EQ(static_cast<int>(answers.size()), fresh.searchAnswers);
        // Holds the MACs exactly as written in the answers. A set drops repeats, so its size
        // equals the number of answers only if no two spellings are the same.
        std::set<std::string> macTexts;
        for (const json& answer : answers) {
            macTexts.insert(answer["DEVICE_MAC_ADDR"]);
            EXPECT_EQ(answer["DEVICE_IP_ADDR"], running.host(fresh.id));
            EXPECT_EQ(answer["UDID"], 1);
            // The kind is turned into a string because comparing two char pointers with == would
            // compare addresses. A camera must report type 2 and a recorder type 1.
            EXPECT_EQ(answer["DEVICE_CONFIG"]["DEVICE_TYPE"], std::string(fresh.kind) == "camera" ? 2 : 1);
        }
        EXPECT_EQ(static_cast<int>(macTexts.size()), fresh.searchAnswers)
            << "each answer writes the MAC otherwise";
        EXPECT_EQ(device.online(), !fresh.offlineAfterTheSearch);
        // For vanishingcamera1 this is true && !true, so the login must fail. For changedcamera1
        // it is false because of the password, although that camera stays online.
        EXPECT_EQ(takesTheFactoryAccount(fresh.id),
                  fresh.takesTheFactoryAccount && !fresh.offlineAfterTheSearch);
    }
}

// Logs in to the one fresh recorder with the factory account and checks what the setup wizard
// would be told about its hardware and settings.
TEST_F(DemoSite, HybridRecorderHasAnalogAndDigitalChannelsTwoDisksOperatingModesAndDhcp)
{
    zsim::testing::DeviceSession session(running.host("freshrecorder1"), running.port("freshrecorder1"),
                                         FactoryAccount::defaultUser, FactoryAccount::defaultPassword);
    ASSERT_TRUE(session.loggedIn());
    const json info = session.loginReply()["device"];
    EXPECT_EQ(info["analogChannels"], 4);
    // Wi-Fi, whose scan has a name outside ASCII (UTF-8 on the wire), and a clock of its own.
    const json scan = session.ask({{"op", "wifi.scan"}});
    ASSERT_EQ(scan["ok"], true) << scan;
    // In UTF-8, each byte of a character outside ASCII is 0x80 or higher, so one such byte in a
    // network name is enough.
    const bool nonAscii =
        std::any_of(scan["networks"].begin(), scan["networks"].end(), [](const json& network) {
            const std::string ssid = network["ssid"];
            // The cast matters where char is signed: the byte 0xC3 would read as -61 there, and
            // the comparison with 0x80 would fail.
            return std::any_of(ssid.begin(), ssid.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        });
    EXPECT_TRUE(nonAscii) << scan;
    EXPECT_EQ(session.ask({{"op", "time.get"}})["ok"], true);
    EXPECT_GE(info["digitalChannels"].get<int>(), 2);
    const json digital = session.ask({{"op", "digital.get"}})["channels"];
    // The channel count told at login and the length of the list must agree, as a client may size
    // its page from either.
    ASSERT_EQ(digital.size(), info["digitalChannels"].get<std::size_t>());
    // The default here is true, so a channel that leaves out "enabled" fails instead of passing as
    // not linked.
    for (const json& link : digital)
        EXPECT_FALSE(link.value("enabled", true)) << "fresh: no camera linked yet";

    EXPECT_EQ(session.ask({{"op", "settings.get"}, {"section", "disks"}})["value"].size(), 2u);
    EXPECT_TRUE(session.ask({{"op", "settings.get"}, {"section", "network"}})["value"].value("dhcp", false));

    const json modes = session.ask({{"op", "settings.get"}, {"section", "operatingMode"}})["value"];
    ASSERT_GE(modes["modes"].size(), 2u);
    EXPECT_GE(modes["current"].get<int>(), 0);
    // The current mode is a zero-based index into the list of modes: with two modes, 0 and 1 pass
    // and 2 fails.
    EXPECT_LT(modes["current"].get<std::size_t>(), modes["modes"].size());
    // Collects each mode's channel table. Equal tables collapse into one entry, so the size check
    // after the loop fails if two modes offer the same table.
    std::set<json> tables;
    for (const json& mode : modes["modes"]) {
        int analog = 0;
        int ip = 0;
        for (const json& entry : mode["channels"]) {
            EXPECT_GE(entry["resolution"].get<int>(), 0);
            EXPECT_LE(entry["resolution"].get<int>(), 18);
            // The sums run over the whole table, so analog and IP channels may sit in different
            // entries. An entry without one of the fields adds 0 to that sum.
            analog += entry.value("analog", 0);
            ip += entry.value("ip", 0);
        }
        EXPECT_GT(analog, 0) << mode;
        EXPECT_GT(ip, 0) << mode;
        EXPECT_GT(mode.value("maxPlayback", 0), 0) << mode;
        tables.insert(mode["channels"]);
    }
    EXPECT_EQ(tables.size(), modes["modes"].size()) << "each mode its own channel table";
}

// Follows the client's whole path for each fresh device: probe the cloud by hardware id, build the
// identity from the answer, look up the latest release for it, then download that package and
// compare its hash.
TEST_F(DemoSite, EachFreshDeviceHasAFirmwareIdentityWithAPackageInTheCatalogue)
{
    const std::uint16_t account = servicePort("cloud", "cloud account service");
    const std::uint16_t firmware = servicePort("cloud", "firmware information service");
    // A 0 here means the endpoint name was not found. Stopping now avoids a run of confusing
    // request failures below.
    ASSERT_NE(account, 0);
    ASSERT_NE(firmware, 0);
    for (const FreshDevice& fresh : kFresh) {
        SCOPED_TRACE(fresh.id);
        const zsim::DeviceConfig& config = running.device(fresh.id).config();
        // The client's probe, and the identity it builds from the answer.
        const auto probe = zsim::testing::httpRequest(
            "127.0.0.1", account, "POST", "/probeDevice",
            "json=" + json{{"device_hwid", zsim::services::hardwareIdFromMac(config.mac)}}.dump());
        ASSERT_EQ(probe.status, 200);
        const json device = json::parse(probe.body);
        ASSERT_EQ(device["error_code"], 0);
        EXPECT_GE(device["cloud_protocol"].get<int>(), 2);
        EXPECT_EQ(device["device_udid"], 1);
        // The pieces are joined in a fixed order, giving U.1.B.board.C.module.S.stamp.D.date for
        // these devices, with each word replaced by its value from the probe. The catalogue is
        // asked for exactly this text, so order and separators both matter.
        const std::string identity = "U." + std::to_string(device["device_udid"].get<int>()) + ".B." +
                                     device["firmware_board"].get<std::string>() + ".C." +
                                     device["cloud_module_name"].get<std::string>() + ".S." +
                                     device["firmware_stamp"].get<std::string>() + ".D." +
                                     device["firmware_date"].get<std::string>();
        // The LAN search tells the same firmware.
        const json search = config.raw["search"];
        EXPECT_EQ(search["board"], device["firmware_board"]);
        EXPECT_EQ(search["stamp"], device["firmware_stamp"]);
        EXPECT_EQ(search["modules"], device["cloud_module_name"]);
        EXPECT_EQ(search["date"], device["firmware_date"]);

        const auto info = zsim::testing::httpRequest("127.0.0.1", firmware, "GET",
                                                     "/api/firmwares/public/info/latest?code=" + identity);
        ASSERT_EQ(info.status, 200) << identity;
        // The answer is a list and its first element is the release used. With an empty list at(0)
        // throws, which fails the test.
        const json release = json::parse(info.body).at(0);
        const std::string url = release["url"];
        const std::string prefix = "http://127.0.0.1:" + std::to_string(firmware);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the URL begins with this service's own address and port.
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        const auto package =
            zsim::testing::httpRequest("127.0.0.1", firmware, "GET", url.substr(prefix.size()));
        ASSERT_EQ(package.status, 200) << url;
        EXPECT_FALSE(package.body.empty());
        // The hash is computed over the bytes actually downloaded, which ties the catalogue's
        // entry to the package the service delivers.
        EXPECT_EQ(zsim::fwpkg::md5Hex(package.body), release["hash"]) << url;
        // The file name the client caches the package under has at least four dot-separated pieces.
        const std::string name = url.substr(url.rfind('/') + 1);
        // Three dots separate four pieces, as in a.b.c.d, hence the limit of 3.
        EXPECT_GE(std::count(name.begin(), name.end(), '.'), 3) << name;
    }
}

// Repeats the lookup and download for the devices in kUpgradable. They are not simulated in this
// fixture, so nothing is logged in to and the cloud's own entries must be enough.
TEST_F(DemoSite, TheSettingsPagesDevicesFindAPackageUnderTheirDatedIdentity)
{
    const std::uint16_t account = servicePort("cloud", "cloud account service");
    const std::uint16_t firmware = servicePort("cloud", "firmware information service");
    // The site file is read again because the running site has no configuration for these devices;
    // their MACs come from here.
    std::ifstream file(ZSIM_DEMO_SITE);
    const json demo = json::parse(file);
    for (const json& config : demo["devices"]) {
        if (!std::count(std::begin(kUpgradable), std::end(kUpgradable), config["id"].get<std::string>()))
            continue;
        SCOPED_TRACE(config["id"].get<std::string>());
        const auto probe = zsim::testing::httpRequest(
            "127.0.0.1", account, "POST", "/probeDevice",
            "json=" + json{{"device_hwid", zsim::services::hardwareIdFromMac(config["mac"])}}.dump());
        ASSERT_EQ(probe.status, 200);
        const json device = json::parse(probe.body);
        const std::string identity = "U." + std::to_string(device["device_udid"].get<int>()) + ".B." +
                                     device["firmware_board"].get<std::string>() + ".C." +
                                     device["cloud_module_name"].get<std::string>() + ".S." +
                                     device["firmware_stamp"].get<std::string>() + ".D." +
                                     device["firmware_date"].get<std::string>();
        const auto info = zsim::testing::httpRequest("127.0.0.1", firmware, "GET",
                                                     "/api/firmwares/public/info/latest?code=" + identity);
        ASSERT_EQ(info.status, 200) << identity;
        const json release = json::parse(info.body).at(0);
        const std::string url = release["url"];
        const std::string prefix = "http://127.0.0.1:" + std::to_string(firmware);
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        const auto package =
            zsim::testing::httpRequest("127.0.0.1", firmware, "GET", url.substr(prefix.size()));
        ASSERT_EQ(package.status, 200) << url;
        EXPECT_EQ(zsim::fwpkg::md5Hex(package.body), release["hash"]) << url;
    }
}

} // namespace

namespace {

// The demo recorders' motion settings per camera: what the site says of each camera reaches that
// camera's area, and the grid stays the site's.
TEST(DemoSiteMotion, RecordersCarryMotionSettingsPerCamera)
{
    // This test builds a site of its own, since the fixture above holds just the fresh devices and
    // not these two recorders.
    std::ifstream file(ZSIM_DEMO_SITE);
    const json demo = json::parse(file);
    json devices = json::array();
    for (json device : demo["devices"]) {
        if (device["id"] != "recorder1" && device["id"] != "recorder7")
            continue;
        for (json& channel : device["channels"])
            for (const char* stream : {"main", "sub"})
                channel[stream] = {
                    {"codec", "h264"}, {"width", 160}, {"height", 96}, {"fps", 10}, {"gop", 10}};
        devices.push_back(device);
    }
    // Both recorders must have been found before the site starts, as each is looked up by its id
    // below.
    ASSERT_EQ(devices.size(), 2u);
    RunningSite site(json{{"devices", devices}});
    // There is one area per camera in channel order, so index 0 stands for the first camera.
    const json areas = site.device("recorder1").section("motionAreas");
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[0]["email"], true);
    EXPECT_EQ(areas[0]["recordChannels"], json::array({1, 1, 0, 0}));
    // Times are in seconds: 8 * 3600 = 28800 is 08:00 and 17 * 3600 + 1800 = 63000 is 17:30.
    EXPECT_EQ(areas[0]["week"][1], json({{"begin", 8 * 3600}, {"end", 17 * 3600 + 1800}}));
    EXPECT_EQ(areas[1]["level"], 5);
    EXPECT_EQ(areas[2]["enabled"], false);
    for (const json& area : areas) {
        // The grid has 18 rows, each a string with one character per cell. The first row must be
        // 22 cells, all set to 1, whatever else the site says about that camera.
        EXPECT_EQ(area["grid"].size(), 18u);
        EXPECT_EQ(area["grid"][0], std::string(22, '1'));
    }
    EXPECT_EQ(site.device("recorder7").section("motionAreas")[2]["enabled"], false);
}

} // namespace
