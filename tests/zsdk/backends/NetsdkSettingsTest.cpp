// The device settings of protocol 1 through the exported functions, the NetSDK stand-in and a
// simulated site: each write is read back and checked in the device's own state.
#include "LivePacketLog.h"
#include "NetSDK.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using backendtest::waitFor;
using nlohmann::json;
using namespace std::chrono_literals;

// Builds the JSON for the simulated site: a recorder, a camera and three devices kept for special
// cases. The fixture creates the site once for the whole suite, so these values are the baseline
// that the expectations below are written against. Changing one here means changing the numbers in
// the tests that read it, such as `zoneMinutes` 60, which reads as time zone index 15.
json settingsSite()
{
    using zsim::testing::smallDevice;
    // The fourth argument shows up in the tests as the channel count: 3 for this recorder, 1 for
    // the camera and 2 for `odd`.
    json nvr = smallDevice("nvr", 1, "recorder", 3, 2);
    // Two analog channels and one digital make up the three. The digital channel test relies on
    // the split: it reads `analogChannelCount` 2 and a list with one entry.
    nvr["analogChannels"] = 2;
    nvr["digitalChannels"] = 1;
    // Kept short so that a restart ends well inside the 5 second limit of the waits in `login` and
    // `restartedSince`.
    nvr["rebootSeconds"] = 0.2;
    nvr["formatSeconds"] = 0.1;
    nvr["network"] = {{"dhcp", false},        {"mask", "255.0.0.0"}, {"gateway", "127.0.0.1"},
                      {"dns1", "127.0.0.53"}, {"dns2", ""},          {"wifi", {{"enabled", false}}}};
    // The zone is stored in minutes east of UTC. The NTP server named here is the one that reads
    // back as index 1.
    nvr["time"] = {{"zoneMinutes", 60},
                   {"dst", false},
                   {"offsetSeconds", 0},
                   {"ntp", {{"enabled", false}, {"server", "europe.pool.ntp.org"}}}};
    // The file length of 60 minutes reads as class 3 and the mode "schedule" as 2. Two operating
    // modes are defined, so 0 and 1 are valid values for `current` and 5 is not. In their channel
    // rows "analog" reads back as `ahdChannels` and "ip" as `ipChannels`.
    nvr["settings"] = {
        {"recording",
         {{"preRecordSeconds", 0}, {"redundancy", false}, {"fileLengthMinutes", 60}, {"mode", "schedule"}}},
        {"operatingMode",
         {{"current", 0},
          {"modes",
           json::array({{{"maxPlayback", 4},
                         {"channels", json::array({{{"resolution", 0}, {"analog", 2}, {"ip", 0}},
                                                   {{"resolution", 7}, {"analog", 0}, {"ip", 2}}})}},
                        {{"maxPlayback", 2},
                         {"channels", json::array({{{"resolution", 10}, {"analog", 1}, {"ip", 1}}})}}})}}}};
    nvr["archive"] = {{"plan", json::array({{{"channels", {0, 1}}, {"begin", "00:00"}, {"end", "24:00"}}})}};
    json cam = smallDevice("cam", 1, "camera", 1, 3);
    // Fixed here because the device search is expected to report exactly this address for the
    // camera.
    cam["mac"] = "00:12:41:00:00:03";
    cam["rebootSeconds"] = 0.2;
    cam["network"] = {
        {"dhcp", false}, {"mask", "255.0.0.0"}, {"gateway", "127.0.0.1"}, {"wifi", {{"enabled", false}}}};
    // Seven rows by seven columns make the camera the other kind of motion device. The recorder
    // has no such entry and reads as a grid of 18 by 22.
    cam["settings"] = {{"motion", {{"enabled", true}, {"level", 3}, {"rows", 7}, {"cols", 7}}}};
    // The signal of 82 is read back as level 5, and the key of "Office" is the one a join is
    // checked against.
    cam["wifiNetworks"] = json::array(
        {{{"ssid", "Office"}, {"signal", 82}, {"security", "wpa2"}, {"channel", 6}, {"key", "office-key"}},
         {{"ssid", "Guest"}, {"signal", 30}, {"security", "none"}, {"channel", 11}}});
    // Only a starting value: the digital channel test writes the camera's current host over this
    // address before it expects a connection.
    nvr["digital"] = json::array({{{"enabled", true},
                                   {"address", "127.0.0.3"},
                                   {"port", 0},
                                   {"user", "admin"},
                                   {"password", "secret"},
                                   {"protocol", "native"},
                                   {"name", "Door"},
                                   {"stream", "main"}}});
    // Devices whose factory reset and password change the tests make.
    json spare = smallDevice("spare", 1, "recorder", 1, 4);
    json fresh = smallDevice("fresh", 1, "recorder", 1, 5);
    // The device takes "secret" until it is reset and "factory" afterwards, which is how the reset
    // test sees that the reset took place.
    fresh["factoryCredentials"] = {{"user", "admin"}, {"password", "factory"}};
    // A device whose sections hold members of unexpected kinds.
    json odd = smallDevice("odd", 1, "recorder", 2, 6);
    odd["network"] = {{"dhcp", "yes"}, {"mask", 255}, {"dns1", json::array({1})}, {"wifi", "none"}};
    // `modes` has two items, a number and an object whose `channels` is a string. Both still count
    // as modes, each without resolution rows, and the text in `current` reads as 0.
    odd["settings"] = {
        {"operatingMode", {{"current", "first"}, {"modes", json::array({5, {{"channels", "x"}}})}}}};
    return {{"devices", json::array({nvr, cam, spare, fresh, odd})}};
}

// One site serves all tests of the suite, while the library is initialised and cleaned up around
// each test. Settings written to a device therefore outlive the test that wrote them. Faults and
// the online flag do not, because `SetUp` resets them.
class NetsdkSettings : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite. The fixture owns the site
    // through the raw pointer and frees it in `TearDownTestSuite`.
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(settingsSite()); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        // A fault that an earlier test injected but did not use up, or a device it left offline,
        // would otherwise make the next test fail for no reason of its own.
        for (zsim::Device* device : site->site().devices()) {
            device->faults().clear();
            device->setOnline(true);
        }
        // A fatal failure here makes GoogleTest skip the test body, but `TearDown` still runs.
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override
    {
        // Sessions are closed before the library is cleaned up. An id may belong to a login made
        // before its device restarted, so the outcome of the logout is ignored.
        for (ZSDK_LoginId id : logins)
            ZSDK_logout(id, nullptr);
        ZSDK_cleanup(nullptr);
    }

    static zsim::Device& device(const std::string& id) { return site->device(id); }
    // Takes a snapshot straight from the simulated device, without going through the library, so a
    // write is not checked only by the library's own read. The copy does not follow later changes:
    // call it again after each write.
    static json sections(const std::string& id) { return device(id).stateJson()["sections"]; }
    // Asks the site for host and port on each call, because an address change moves a device while
    // the suite runs. The tests set `protocol` to 1 throughout, the backend under test.
    ZSDK_LoginInfo request(const std::string& id, const std::string& password = "secret")
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host(id) + ":" + std::to_string(site->port(id));
        info.user = "admin";
        info.password = password;
        info.protocol = 1;
        return info;
    }
    // Logs in, waiting for a device that restarts to come back.
    ZSDK_LoginId login(const std::string& id, const std::string& password = "secret")
    {
        ZSDK_LoginInfo info;
        ZSDK_Result result;
        const bool in = waitFor(
            [&] {
                // Built anew for each attempt, since the host can change between two attempts
                // while the device restarts.
                info = request(id, password);
                return ZSDK_login(&info, &result);
            },
            5s);
        // A non-fatal check, because GoogleTest's ASSERT macros need a function that returns void.
        // After a failure the test goes on with the id of the last attempt, which is not added to
        // `logins`.
        EXPECT_TRUE(in) << "code " << result.code << " vendor " << result.vendorCode;
        if (in)
            logins.push_back(info.loginId);
        return info.loginId;
    }
    // The restarts the device has come back from.
    static int restarts(const std::string& id) { return device(id).stateJson()["restarts"]; }
    // Whether the device has come back from a restart after the `before` ones.
    static bool restartedSince(const std::string& id, int before)
    {
        // `before` must be read ahead of the call that causes the restart. The simulated restart
        // takes only 0.2 seconds, so a count taken afterwards could already include it and the
        // wait would run out.
        return waitFor([&] { return restarts(id) > before && device(id).online(); }, 5s, 10ms);
    }
    // Makes one coming operation of the kind `op` fail with `vendorError`. The fault is then used
    // up: the reset test injects once, sees one failure, and its second call succeeds. Each use in
    // this suite has a number of its own, from -11499 to -11492, so a matching `vendorCode` proves
    // that it came from that very fault.
    void inject(const std::string& id, const std::string& op, int vendorError)
    {
        device(id).faults().setOperation(op, {0, vendorError, 1});
    }

    static zsim::testing::RunningSite* site;
    // Each test gets a new fixture object, so the list starts empty. A test that calls
    // `ZSDK_login` itself has to add its id here, or `TearDown` will not log it out.
    std::vector<ZSDK_LoginId> logins;
};

zsim::testing::RunningSite* NetsdkSettings::site = nullptr;

// `std::to_string` promotes the octets to int, so 127 becomes the text "127" and not a single
// character.
std::string dotted(const ZSDK_IPv4& a)
{
    return std::to_string(a.octets[0]) + "." + std::to_string(a.octets[1]) + "." +
           std::to_string(a.octets[2]) + "." + std::to_string(a.octets[3]);
}

// Returns false and leaves `out` untouched unless four numbers separated by dots are found. The
// tests pass it hosts that the site gave them.
bool zsdkParse(const std::string& text, ZSDK_IPv4& out)
{
    unsigned parts[4] = {};
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        out.octets[i] = static_cast<uint8_t>(parts[i]);
    return true;
}

ZSDK_IPv4 ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    ZSDK_IPv4 out;
    out.octets[0] = a;
    out.octets[1] = b;
    out.octets[2] = c;
    out.octets[3] = d;
    return out;
}

TEST_F(NetsdkSettings, WiredAddressAndDnsRoundTripAndAnAddressChangeRestarts)
{
    ZSDK_LoginId id = login("nvr");
    ZSDK_DeviceIpInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(id, &info, &result)) << result.code << " " << result.vendorCode;
    // Saved now because `site->host` follows the device to its new address, and the test needs the
    // old one to move it back.
    const std::string home = site->host("nvr");
    EXPECT_EQ(dotted(info.address), home);
    EXPECT_EQ(dotted(info.netmask), "255.0.0.0");
    EXPECT_EQ(dotted(info.dns1), "127.0.0.53");

    // New DNS servers, the same address: stored at once, no restart.
    info.dns1 = ipv4(127, 0, 0, 54);
    // `info` still holds the address that was just read, so the DNS servers are all that differs
    // from the device's record.
    info.dns2 = ipv4(127, 0, 0, 55);
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id, &info, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.flag, 0);
    EXPECT_EQ(sections("nvr")["network"]["dns1"], "127.0.0.54");
    EXPECT_EQ(sections("nvr")["network"]["dns2"], "127.0.0.55");
    EXPECT_FALSE(device("nvr").restartNeeded());

    // A new address takes effect after a restart: the device restarts and the flag says so.
    info.address = ipv4(127, 0, 0, 99);
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id, &info, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.flag, 1);
    EXPECT_EQ(sections("nvr")["network"]["address"], "127.0.0.99");
    // The device comes back at its new address.
    ASSERT_TRUE(waitFor([] { return site->host("nvr") == "127.0.0.99" && device("nvr").online(); }, 5s));
    // Back to the old address for the other tests.
    id = login("nvr");
    std::string text = home;
    ASSERT_TRUE(zsdkParse(text, info.address));
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id, &info, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(sections("nvr")["network"]["address"], home);
    // Waits until the recorder is back. Otherwise the `SetUp` of the next test could set it online
    // in the middle of the restart.
    ASSERT_TRUE(waitFor([&] { return site->host("nvr") == home && device("nvr").online(); }, 5s));
}

// A set call first reads the device's record and then writes it back with the new values, which is
// why a fault on the read operation reaches it. Going on after a failed read would store a record
// whose other fields did not come from the device.
TEST_F(NetsdkSettings, NothingIsWrittenAfterAFailedRead)
{
    const ZSDK_LoginId id = login("nvr");
    // The whole section is kept, so a stray write to any of its members shows and not only one to
    // the address or DNS.
    const json before = sections("nvr")["network"];
    ZSDK_DeviceIpInfo info;
    info.address = ipv4(127, 0, 0, 77);
    info.dns1 = ipv4(127, 0, 0, 77);
    inject("nvr", "settings.get", -11499);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_setDeviceIpInfo(id, &info, &result));
    // `code` names the exported call that failed, here the network write, even though the step
    // that failed was the read. `vendorCode` carries the device's own reason.
    EXPECT_EQ(result.code, ZSDK_ERR_NET_WRITE);
    EXPECT_EQ(result.vendorCode, -11499);
    EXPECT_EQ(sections("nvr")["network"], before);

    ZSDK_OperatingModeSettings mode;
    // Mode 1 exists on this device, so the value itself gives no ground for a refusal and the
    // failed read is the only cause.
    mode.currentMode = 1;
    inject("nvr", "settings.get", -11498);
    EXPECT_FALSE(ZSDK_setOperatingModeSettings(id, &mode, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_OPERATING_MODE);
    EXPECT_EQ(result.vendorCode, -11498);
    EXPECT_EQ(sections("nvr")["operatingMode"]["current"], 0);

    ZSDK_TimeSettings time;
    // The device is at index 15, so a write of index 3 would change `zoneMinutes` from 60.
    time.timeZone = 3;
    inject("nvr", "time.get", -11497);
    EXPECT_FALSE(ZSDK_SetTimeAndTimeSettings(id, &time, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_TIME);
    EXPECT_EQ(result.vendorCode, -11497);
    EXPECT_EQ(sections("nvr")["time"]["zoneMinutes"], 60);
}

TEST_F(NetsdkSettings, DhcpMacAndChannelNames)
{
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    // Starts as the opposite of the expected value, so the check below fails if the call does not
    // fill it in.
    bool dhcp = true;
    ASSERT_TRUE(ZSDK_getDhcpState(id, &dhcp, &result));
    EXPECT_FALSE(dhcp);
    // The device takes the DHCP change at its next restart: true with the flag, no restart now.
    ASSERT_TRUE(ZSDK_setDhcpState(id, true, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.flag, 1);
    EXPECT_EQ(sections("nvr")["network"]["dhcp"], true);
    ASSERT_TRUE(ZSDK_getDhcpState(id, &dhcp, &result));
    EXPECT_TRUE(dhcp);
    // Puts the site's value back, because later tests share the recorder.
    ASSERT_TRUE(ZSDK_setDhcpState(id, false, &result));

    std::string mac;
    ASSERT_TRUE(ZSDK_getAddressMAC(id, &mac, &result));
    EXPECT_EQ(mac, "00:12:41:00:00:01");
    inject("nvr", "settings.get", -11496);
    EXPECT_FALSE(ZSDK_getAddressMAC(id, &mac, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DEVICE_INFO_2);
    EXPECT_EQ(result.vendorCode, -11496);

    std::vector<std::string> names;
    ASSERT_TRUE(ZSDK_getChannelsInfo(id, &names, &result));
    EXPECT_EQ(names, (std::vector<std::string>{"Channel 1", "Channel 2", "Channel 3"}));
    // Two names that fit and one of 80 characters. The long one is stored as its first 63 and the
    // call still succeeds, so a caller gets no sign of the cut. The recorder keeps these names
    // after the test.
    names = {"Gate", "Yard", std::string(80, 'x')};
    ASSERT_TRUE(ZSDK_setChannelsInfo(id, &names, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(sections("nvr")["channels"][0]["name"], "Gate");
    EXPECT_EQ(sections("nvr")["channels"][2]["name"], std::string(63, 'x')) << "cut to the slot";
    // A refused write is a failure with the device's reason.
    inject("nvr", "settings.set", -11495);
    // The same names as in the successful call above, so the refusal can only come from the
    // injected fault.
    EXPECT_FALSE(ZSDK_setChannelsInfo(id, &names, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_CHANNEL_NAMES);
    EXPECT_EQ(result.vendorCode, -11495);
}

TEST_F(NetsdkSettings, WifiScanJoinAndARefusedKey)
{
    // Not const: joining a network restarts the camera, and the test then continues with a new
    // login.
    ZSDK_LoginId id = login("cam");
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_getSupported(id, ZSDK_FEATURE_WIFI));
    ZSDK_WIFIsettings wifi;
    ASSERT_TRUE(ZSDK_getWIFIsettings(id, &wifi, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(wifi.enabled, 0);
    EXPECT_EQ(wifi.networkCount, 0) << "no scan while Wi-Fi is off";
    // An explicit scan finds the networks although Wi-Fi is off. `ZSDK_getWIFIsettings` scans on
    // its own only while Wi-Fi is on, as the count of 2 further down shows.
    ASSERT_TRUE(ZSDK_wifiScan(id, &wifi, &result));
    ASSERT_EQ(wifi.networkCount, 2);
    EXPECT_STREQ(wifi.networks[0].ssid, "Office");
    EXPECT_STREQ(wifi.networks[1].ssid, "Guest");
    // The site gives this network a signal of 82, which the library turns into level 5.
    EXPECT_EQ(wifi.networks[0].signalLevel, 5);
    EXPECT_EQ(wifi.networks[0].state, 1);

    ZSDK_WIFIsettings join;
    join.enabled = 1;
    join.dhcp = 1;
    std::strcpy(join.ssid, "Office");
    std::strcpy(join.password, "wrong");
    EXPECT_FALSE(ZSDK_setWIFIsettings(id, &join, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_WIFI);
    EXPECT_EQ(result.vendorCode, NETSDK_ERR_WIFI_KEY);
    // A refused key must leave Wi-Fi off. Comparing with true also accepts a section in which the
    // member is absent.
    EXPECT_NE(sections("cam")["network"]["wifi"]["enabled"], true);

    std::strcpy(join.password, "office-key");
    // Taken before the join, as `restartedSince` requires.
    int before = restarts("cam");
    ASSERT_TRUE(ZSDK_setWIFIsettings(id, &join, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.flag, 1) << "joining restarts the device";
    const json stored = sections("cam")["network"]["wifi"];
    EXPECT_EQ(stored["enabled"], true);
    EXPECT_EQ(stored["ssid"], "Office");
    EXPECT_EQ(stored["dhcp"], true);

    EXPECT_TRUE(restartedSince("cam", before)) << "joining restarts the device";
    id = login("cam");
    ZSDK_WIFIsettings back;
    ASSERT_TRUE(ZSDK_getWIFIsettings(id, &back, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(back.enabled, 1);
    EXPECT_STREQ(back.ssid, "Office");
    EXPECT_STREQ(back.password, "office-key");
    EXPECT_EQ(back.dhcp, 1);
    EXPECT_EQ(back.networkCount, 2) << "Wi-Fi on: the read scans";

    // Off again.
    back.enabled = 0;
    // Has to be read again: with the count from before the join, the first restart alone would
    // satisfy the wait below at once.
    before = restarts("cam");
    ASSERT_TRUE(ZSDK_setWIFIsettings(id, &back, &result));
    EXPECT_EQ(sections("cam")["network"]["wifi"]["enabled"], false);
    EXPECT_EQ(result.flag, 1);
    EXPECT_TRUE(restartedSince("cam", before)) << "leaving restarts the device";
}

TEST_F(NetsdkSettings, DigitalChannelsRoundTripWithTheirLinkState)
{
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    // Link the recorder's digital channel to the camera, wherever the site put it.
    ZSDK_DigitalChannelList list;
    // One entry, because the recorder has one digital channel. Fields not set below, such as port
    // and protocol, keep the defaults of the struct.
    list.channels.resize(1);
    list.channels[0].enabled = 1;
    list.channels[0].user = "admin";
    list.channels[0].password = "secret";
    ASSERT_TRUE(zsdkParse(site->host("cam"), list.channels[0].address));
    list.channels[0].configName = "Door";
    ASSERT_TRUE(ZSDK_setDigitalChannelSettings(id, &list, &result))
        << result.code << " " << result.vendorCode;
    // Unlike the wired address, a new link takes effect without a restart.
    EXPECT_EQ(result.flag, 0);
    EXPECT_EQ(sections("nvr")["digital"][0]["address"], site->host("cam"));
    // Emptied first, so that the values checked below must come from the device and not from the
    // list just written.
    list = ZSDK_DigitalChannelList{};
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(id, &list, &result))
        << result.code << " " << result.vendorCode;
    EXPECT_EQ(list.analogChannelCount, 2);
    ASSERT_EQ(list.channels.size(), 1u);
    EXPECT_EQ(list.channels[0].enabled, 1);
    EXPECT_EQ(dotted(list.channels[0].address), site->host("cam"));
    EXPECT_EQ(list.channels[0].configName, "Door");
    // The link states this test meets are 0 for a connected channel, 1 for an enabled one that
    // cannot connect and 2 for a disabled one.
    EXPECT_EQ(list.channels[0].connectionState, 0) << "the camera is online and takes the credentials";

    list.channels[0].password = "wrong";
    list.channels[0].protocol = 1;
    list.channels[0].configName = "Back door";
    ASSERT_TRUE(ZSDK_setDigitalChannelSettings(id, &list, &result))
        << result.code << " " << result.vendorCode;
    const json link = sections("nvr")["digital"][0];
    EXPECT_EQ(link["password"], "wrong");
    // Protocol 1 is stored as "onvif", and 0 is the recorder's own protocol, "native" in the
    // site's JSON.
    EXPECT_EQ(link["protocol"], "onvif");
    EXPECT_EQ(link["name"], "Back door");
    ZSDK_DigitalChannelList back;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(id, &back, &result));
    ASSERT_EQ(back.channels.size(), 1u);
    EXPECT_EQ(back.channels[0].protocol, 1);
    EXPECT_EQ(back.channels[0].connectionState, 1) << "the camera refuses the password";

    // Disabled: read back as a channel without configuration.
    back.channels[0].enabled = 0;
    ASSERT_TRUE(ZSDK_setDigitalChannelSettings(id, &back, &result));
    EXPECT_EQ(sections("nvr")["digital"][0]["enabled"], false);
    ZSDK_DigitalChannelList off;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(id, &off, &result));
    ASSERT_EQ(off.channels.size(), 1u);
    EXPECT_EQ(off.channels[0].enabled, 0);
    // The record conversion tested at the end shows the same rule: with no entry selected, the
    // channel's fields stay empty.
    EXPECT_EQ(off.channels[0].user, "");
    EXPECT_EQ(off.channels[0].connectionState, 2);

    // Restored as it was.
    list.channels[0].password = "secret";
    list.channels[0].protocol = 0;
    list.channels[0].configName = "Door";
    // `list` still has the channel enabled and the camera's address from its first read, so
    // resetting password, protocol and name is enough.
    ASSERT_TRUE(ZSDK_setDigitalChannelSettings(id, &list, &result));

    ZSDK_DigitalChannelDecorderConfig found;
    ASSERT_TRUE(ZSDK_digitChannelConfig_SearchDevice(id, &found, &result))
        << result.code << " " << result.vendorCode;
    // One camera gives two results because it answers on both protocols. The order is part of the
    // check: entry 0 is the native one.
    ASSERT_EQ(found.size(), 2u) << "the camera by the recorder's own protocol, then by ONVIF";
    EXPECT_EQ(found[0].protocol, 0);
    EXPECT_EQ(found[1].protocol, 1);
    EXPECT_EQ(dotted(found[0].address), site->host("cam"));
    EXPECT_EQ(found[0].mac, "00:12:41:00:00:03");
    EXPECT_EQ(found[0].name, "TEST-camera");
}

TEST_F(NetsdkSettings, TimeRoundTripAndATimeZoneTable)
{
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    ZSDK_TimeSettings time;
    ASSERT_TRUE(ZSDK_GetTimeAndTimeSettings(id, &time, &result)) << result.code << " " << result.vendorCode;
    // `timeZone` is an index into the library's table and not an offset. Index 15 stands for the
    // 60 minutes east that the site stores.
    EXPECT_EQ(time.timeZone, 15) << "one hour east of UTC";
    EXPECT_EQ(time.ntpServer, 1);
    EXPECT_EQ(time.ntp, 0);

    time.timeZone = 25; // 6:30 east
    time.daylightSaving = 1;
    time.ntp = 1;
    time.ntpServer = 2;
    // A fixed clock time makes the values read back predictable. At 05:06:07 the next full hour is
    // far off, so everything down to the hour can be compared exactly.
    time.deviceTime.year = 2026;
    time.deviceTime.month = 3;
    time.deviceTime.day = 4;
    time.deviceTime.hour = 5;
    time.deviceTime.minute = 6;
    time.deviceTime.second = 7;
    ASSERT_TRUE(ZSDK_SetTimeAndTimeSettings(id, &time, &result)) << result.code << " " << result.vendorCode;
    const json stored = sections("nvr")["time"];
    // The sign turns on the way: the library's table gives index 25 as -390 minutes west, and the
    // device stores 390 minutes east.
    EXPECT_EQ(stored["zoneMinutes"], 390);
    EXPECT_EQ(stored["dst"], true);
    EXPECT_EQ(stored["ntp"]["enabled"], true);
    // Index 2 of the library's server list, matching `ntpServerIndex` in the conversion tests
    // below.
    EXPECT_EQ(stored["ntp"]["server"], "time.nist.gov");

    ZSDK_TimeSettings back;
    ASSERT_TRUE(ZSDK_GetTimeAndTimeSettings(id, &back, &result));
    EXPECT_EQ(back.timeZone, 25);
    EXPECT_EQ(back.daylightSaving, 1);
    EXPECT_EQ(back.ntpServer, 2);
    EXPECT_EQ(back.deviceTime.year, 2026);
    EXPECT_EQ(back.deviceTime.month, 3);
    EXPECT_EQ(back.deviceTime.day, 4);
    EXPECT_EQ(back.deviceTime.hour, 5);
    // The time set was 6 * 60 + 7 = 367 seconds into the hour. Up to 372 is accepted, which leaves
    // the calls 5 seconds.
    EXPECT_LE(back.deviceTime.minute * 60 + back.deviceTime.second, 6 * 60 + 7 + 5) << "the clock runs on";
    EXPECT_GE(back.deviceTime.minute * 60 + back.deviceTime.second, 6 * 60 + 7);

    // An NTP server the list does not hold is refused before anything is written.
    time.ntpServer = 3;
    // Also changed so that a partial write would show: index 0 is 720 minutes west, while the
    // check below still expects 390 east.
    time.timeZone = 0;
    EXPECT_FALSE(ZSDK_SetTimeAndTimeSettings(id, &time, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_TIME);
    EXPECT_EQ(sections("nvr")["time"]["zoneMinutes"], 390);
    // Back to one hour east.
    back.timeZone = 15;
    back.daylightSaving = 0;
    // Only the zone and daylight saving return to the site's values. `back` was read with NTP on,
    // server 2 and the clock in 2026, and it writes those again. The zone matters because another
    // test expects 60 minutes.
    ASSERT_TRUE(ZSDK_SetTimeAndTimeSettings(id, &back, &result));
    EXPECT_EQ(sections("nvr")["time"]["zoneMinutes"], 60);
}

// Builds one schedule period. The three flags come in the order regular, motion, alarm, and more
// than one may be set for the same period.
ZSDK_SchedulePeriod period(int beginHour, int beginMinute, int endHour, int endMinute, bool regular,
                           bool motion, bool alarm)
{
    ZSDK_SchedulePeriod p;
    p.begin.hour = static_cast<uint8_t>(beginHour);
    p.begin.minute = static_cast<uint8_t>(beginMinute);
    p.end.hour = static_cast<uint8_t>(endHour);
    p.end.minute = static_cast<uint8_t>(endMinute);
    p.regular = regular;
    p.motion = motion;
    p.alarm = alarm;
    return p;
}

TEST_F(NetsdkSettings, RecordingRoundTripIntoTheDevicesSchedule)
{
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    ZSDK_RecordSettingsMap settings;
    ASSERT_TRUE(ZSDK_getRecordSettings(id, &settings, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(settings.size(), 3u);
    // The device stores a single period for this day. The read fills the day up to four, and the
    // added ones have no kind set, as the check on `day[2]` further down shows.
    ASSERT_EQ(settings[0].schedule[3].size(), 4u) << "every day reads as four periods";
    EXPECT_EQ(settings[0].schedule[3][0].regular, 1);
    EXPECT_EQ(settings[0].schedule[3][0].end.hour, 24);
    // Class 3 is the site's 60 minutes, and record mode 2 is its "schedule".
    EXPECT_EQ(settings[0].fileLengthClass, 3);
    EXPECT_EQ(settings[0].recordMode, 2);

    ZSDK_RecordSettingsMap change;
    // The map is keyed by channel, and indexing creates the entry. Only channel 1 is in it, so the
    // write must leave channels 0 and 2 alone.
    ZSDK_RecordSettings& one = change[1];
    // Starts from what the device has, so the six days not changed below are written back as they
    // were read.
    one = settings[1];
    one.preRecord = 1;
    one.redundancy = 1;
    one.fileLengthClass = 2;
    one.recordMode = 1;
    one.schedule[0] = {period(1, 0, 2, 0, true, false, false), period(3, 30, 4, 45, false, true, true)};
    ASSERT_TRUE(ZSDK_setRecordSettings(id, &change, &result)) << result.code << " " << result.vendorCode;
    const json stored = sections("nvr")["schedules"][1];
    // `preRecord` is a switch: 1 is stored as 10 seconds.
    EXPECT_EQ(stored["preRecordSeconds"], 10);
    EXPECT_EQ(stored["redundancy"], true);
    EXPECT_EQ(stored["fileLengthMinutes"], 45);
    EXPECT_EQ(stored["mode"], "manual");
    // Times are seconds after midnight: 03:30 is 3 * 3600 + 30 * 60 = 12600 and 04:45 is 17100.
    // The kinds form a bit mask with 1 for regular, 2 for alarm and 4 for motion, so motion and
    // alarm together give 6.
    EXPECT_EQ(stored["days"][0],
              json::parse(R"([{"begin":3600,"end":7200,"kinds":1},{"begin":12600,"end":17100,"kinds":6}])"));
    EXPECT_EQ(sections("nvr")["schedules"][0]["days"][0].size(), 1u) << "channel 0 is not in the map";

    ZSDK_RecordSettingsMap back;
    ASSERT_TRUE(ZSDK_getRecordSettings(id, &back, &result));
    // A reference into `back`, to be used only before the next read fills the same map again.
    const auto& day = back[1].schedule[0];
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(day[1].begin.hour, 3);
    EXPECT_EQ(day[1].begin.minute, 30);
    EXPECT_EQ(day[1].end.minute, 45);
    EXPECT_EQ(day[1].motion, 1);
    EXPECT_EQ(day[1].alarm, 1);
    EXPECT_EQ(day[1].regular, 0);
    EXPECT_EQ(day[2].regular + day[2].motion + day[2].alarm, 0);
    EXPECT_EQ(back[1].fileLengthClass, 2);
    EXPECT_EQ(back[1].preRecord, 1);

    // Recording has a read operation of its own, so a fault on "settings.get" would not reach this
    // call.
    inject("nvr", "recording.get", -11494);
    EXPECT_FALSE(ZSDK_getRecordSettings(id, &back, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RECORD_SETTINGS);
    EXPECT_EQ(result.vendorCode, -11494);
}

TEST_F(NetsdkSettings, MotionRoundTripOnAGridAndASevenBySevenDevice)
{
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    std::vector<ZSDK_VideoMotionSettings> motion;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(id, &motion, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(motion.size(), 3u);
    EXPECT_EQ(motion[0].regionRows, 18);
    EXPECT_EQ(motion[0].regionColumns, 22);
    EXPECT_EQ(motion[0].alarmSchedule, 0);
    // On a grid the cells run on across the words, row after row: cell n is bit n % 32 of word n /
    // 32, and a set bit means the cell is watched.
    EXPECT_EQ(motion[0].region[0], 0xffffffffu);
    ASSERT_EQ(motion[0].schedule.size(), 7u);
    EXPECT_EQ(motion[0].schedule[2].end.hour, 24);

    // Cell 0 and every cell of the last row off: words beyond the seventh are written too.
    // The last row is cells 374 to 395: bits 22 to 31 of word 11 and bits 0 to 11 of word 12.
    motion[0].region[0] &= ~1u;
    // The last row starts at cell 17 * 22 = 374, which is bit 22 of word 11 because 374 = 11 * 32
    // + 22. Ten of its cells lie in this word and the other twelve in the next.
    motion[0].region[11] &= ~0xFFC00000u;
    motion[0].region[12] &= ~0x00000FFFu;
    motion[0].sensitivity = 4;
    motion[0].sendEmail = 1;
    motion[0].recordChannels[2] = 1;
    motion[0].schedule[1] = period(8, 0, 18, 30, false, false, true);
    ASSERT_TRUE(ZSDK_setVideoMotionSettings(id, &motion, &result)) << result.code << " " << result.vendorCode;
    const json area = sections("nvr")["motionAreas"][0];
    // The stored level is one above `sensitivity`, so 4 is stored as 5.
    EXPECT_EQ(area["level"], 5);
    EXPECT_EQ(area["email"], true);
    // The first character is column 0, the one cell cleared in this row. Row 16 must stay
    // complete, which shows that the two masks do not reach into the row above the last.
    EXPECT_EQ(area["grid"][0], "0" + std::string(21, '1'));
    EXPECT_EQ(area["grid"][17], std::string(22, '0'));
    EXPECT_EQ(area["grid"][16], std::string(22, '1'));
    EXPECT_EQ(area["recordChannels"][2], 1);
    // 08:00 is 28800 seconds and 18:30 is 66600. Motion has one period for each day, not a list as
    // recording has.
    EXPECT_EQ(area["week"][1], json::parse(R"({"begin":28800,"end":66600})"));

    std::vector<ZSDK_VideoMotionSettings> back;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(id, &back, &result));
    EXPECT_EQ(back[0].sensitivity, 4);
    EXPECT_EQ(back[0].sendEmail, 1);
    EXPECT_EQ(back[0].region[0], motion[0].region[0]);
    EXPECT_EQ(back[0].schedule[1].begin.hour, 8);
    EXPECT_EQ(back[0].recordChannels[2], 1);

    // Fewer entries than channels: refused before anything is written.
    back.pop_back();
    // `back` now has two entries for the recorder's three channels.
    EXPECT_FALSE(ZSDK_setVideoMotionSettings(id, &back, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_MOTION);

    const ZSDK_LoginId cam = login("cam");
    std::vector<ZSDK_VideoMotionSettings> seven;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(cam, &seven, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_EQ(seven[0].regionRows, 7);
    EXPECT_EQ(seven[0].alarmSchedule, 1);
    // A 7 by 7 device uses one word for each row with the columns in its low seven bits, so a full
    // row is 0x7f. This differs from the grid, where a word holds 32 cells that cross row ends.
    EXPECT_EQ(seven[0].region[6], 0x7fu);
    // Bit 0 is the first column, hence "1000000" in the stored row.
    seven[0].region[6] = 0x01;
    ASSERT_TRUE(ZSDK_setVideoMotionSettings(cam, &seven, &result));
    EXPECT_EQ(sections("cam")["motionAreas"][0]["grid"][6], "1000000");
}

TEST_F(NetsdkSettings, OperatingModeChangeNeedsARestart)
{
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    ZSDK_OperatingModeSettings modes;
    ASSERT_TRUE(ZSDK_getOperatingModeSettings(id, &modes, &result))
        << result.code << " " << result.vendorCode;
    EXPECT_EQ(modes.modeCount, 2);
    EXPECT_EQ(modes.currentMode, 0);
    ASSERT_EQ(modes.modes.size(), 2u);
    EXPECT_EQ(modes.modes[0].maxPlaybackChannels, 4);
    ASSERT_EQ(modes.modes[0].channelsPerResolution.size(), 2u);
    EXPECT_EQ(modes.modes[0].channelsPerResolution[0].resolution, 0);
    // The "analog" number of the site's first row. The second row fills `ipChannels` instead.
    EXPECT_EQ(modes.modes[0].channelsPerResolution[0].ahdChannels, 2);
    EXPECT_EQ(modes.modes[0].channelsPerResolution[1].resolution, 7);
    EXPECT_EQ(modes.modes[0].channelsPerResolution[1].ipChannels, 2);

    modes.currentMode = 1;
    // The call returns true although `code` and `vendorCode` are set: the mode is stored, but
    // takes effect only after a restart. A caller has to go by the return value and not by `code`.
    ASSERT_TRUE(ZSDK_setOperatingModeSettings(id, &modes, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    EXPECT_EQ(result.vendorCode, NETSDK_ERR_NEEDS_REBOOT);
    EXPECT_EQ(result.flag, 1);
    // The recorder stays in mode 1 after this test, while `NothingIsWrittenAfterAFailedRead`
    // expects 0. That test therefore has to run first, as it does in the order of definition.
    EXPECT_EQ(sections("nvr")["operatingMode"]["current"], 1);
    // The device does not restart by itself here, as it does after an address change. The flag is
    // 1 in both cases.
    EXPECT_TRUE(device("nvr").restartNeeded());

    modes.currentMode = 5; // no such mode
    EXPECT_FALSE(ZSDK_setOperatingModeSettings(id, &modes, &result));
    // The modes are numbered 0 and 1 on this device, and it is the device that refuses 5, as the
    // vendor code shows.
    EXPECT_EQ(result.code, ZSDK_ERR_OPERATING_MODE);
    EXPECT_EQ(result.vendorCode, NETSDK_ERR_BAD_VALUE);
}

TEST_F(NetsdkSettings, StorageListAndFormat)
{
    device("nvr").faults().clear();
    const ZSDK_LoginId id = login("nvr");
    ZSDK_Result result;
    ZSDK_StorageList disks;
    ASSERT_TRUE(ZSDK_getStorageInfo(id, &disks, &result)) << result.code << " " << result.vendorCode;
    ASSERT_EQ(disks.size(), 1u);
    // Disks and partitions are numbered from 1, while the position passed to `ZSDK_formatStorage`
    // counts from 0.
    EXPECT_EQ(disks[0].diskNumber, 1);
    EXPECT_EQ(disks[0].partitionNumber, 1);
    // Sizes are given in units of 1024 MB: the partition has 1024 MB, of which 512 are free before
    // the format.
    EXPECT_DOUBLE_EQ(disks[0].totalSize, 1.0);
    EXPECT_DOUBLE_EQ(disks[0].freeSize, 0.5);

    EXPECT_FALSE(ZSDK_formatStorage(id, &disks, 1, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_STORAGE);
    EXPECT_EQ(result.vendorCode, 0) << "no request for a position outside the list";

    ASSERT_TRUE(ZSDK_formatStorage(id, &disks, 0, &result)) << result.code << " " << result.vendorCode;
    // The free space is now the whole partition, and it is checked right after the call without
    // any wait.
    EXPECT_EQ(sections("nvr")["disks"][0]["partitions"][0]["freeMB"], 1024);

    inject("nvr", "storage.format", -11493);
    EXPECT_FALSE(ZSDK_formatStorage(id, &disks, 0, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_STORAGE);
    EXPECT_EQ(result.vendorCode, -11493);
}

TEST_F(NetsdkSettings, PasswordChangeThenLoginWithTheNewPassword)
{
    // Uses a device of its own, because the changed password would lock out other tests that log
    // in with "secret". The login info is kept, since the password change takes it as its
    // argument.
    ZSDK_LoginInfo info = request("spare");
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_login(&info, &result));
    // This login bypasses the fixture's `login`, so the id is registered by hand.
    logins.push_back(info.loginId);
    ASSERT_TRUE(ZSDK_changePassword(&info, "n3w pass!", &result)) << result.code << " " << result.vendorCode;
    ZSDK_LoginInfo old = request("spare");
    // Called directly, because the fixture's `login` would retry for 5 seconds and then report the
    // expected refusal as a failure.
    EXPECT_FALSE(ZSDK_login(&old, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    login("spare", "n3w pass!");

    // A password the record cannot carry is refused before the device is asked.
    EXPECT_FALSE(ZSDK_changePassword(&info, std::string(40, 'p'), &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    // The device refuses with the login's old password (it changed).
    EXPECT_FALSE(ZSDK_changePassword(&info, "other", &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    EXPECT_EQ(result.vendorCode, NETSDK_ERR_PASSWORD);
}

TEST_F(NetsdkSettings, OddDeviceAnswersReadAsEmptyFields)
{
    const ZSDK_LoginId id = login("odd");
    ZSDK_Result result;
    ZSDK_DeviceIpInfo info;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(id, &info, &result)) << result.code << " " << result.vendorCode;
    // The address is the one sound member of this section, so the read did reach the device and
    // only the odd members came out empty.
    EXPECT_EQ(dotted(info.address), site->host("odd"));
    EXPECT_EQ(dotted(info.netmask), "0.0.0.0");
    EXPECT_EQ(dotted(info.dns1), "0.0.0.0");
    // Starts as true, so the check shows that the text "yes" is read as false and not just left
    // unread.
    bool dhcp = true;
    ASSERT_TRUE(ZSDK_getDhcpState(id, &dhcp, &result));
    EXPECT_FALSE(dhcp);
    ZSDK_WIFIsettings wifi;
    ASSERT_TRUE(ZSDK_getWIFIsettings(id, &wifi, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(wifi.enabled, 0);
    std::vector<std::string> names;
    ASSERT_TRUE(ZSDK_getChannelsInfo(id, &names, &result));
    EXPECT_EQ(names, (std::vector<std::string>{"Channel 1", "Channel 2"}));
    ZSDK_OperatingModeSettings modes;
    ASSERT_TRUE(ZSDK_getOperatingModeSettings(id, &modes, &result))
        << result.code << " " << result.vendorCode;
    EXPECT_EQ(modes.currentMode, 0);
    // Both items of the odd list count as modes, even the plain number. Only their rows are
    // missing.
    ASSERT_EQ(modes.modes.size(), 2u);
    EXPECT_TRUE(modes.modes[0].channelsPerResolution.empty());
    EXPECT_TRUE(modes.modes[1].channelsPerResolution.empty());
}

// Calls the device library directly instead of the exported functions, to pin down the sizes and
// return values that the layer above has to deal with. The handle it gets is not a `ZSDK_LoginId`,
// so the fixture does not log it out and the test does so itself.
TEST_F(NetsdkSettings, TheLibrarysRecordSizesAndAnswers)
{
    int32_t error = 0;
    NetsdkDeviceRecord record{};
    const int32_t handle =
        NetSdk_Login(site->host("nvr").c_str(), site->port("nvr"), "admin", "secret", &record, &error, 0);
    ASSERT_GT(handle, 0) << error;
    // Channel -1 reads every channel's motion record: room for 64 of them is needed.
    std::vector<uint8_t> buffer(sizeof(NetsdkMotionRecord) * NETSDK_MAX_CHANNELS);
    uint32_t returned = 0;
    EXPECT_EQ(H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_MOTION, -1, buffer.data(),
                                    sizeof(NetsdkMotionRecord), &returned, 1000),
              0);
    // A failed read answers 0 and leaves its reason here, so this has to be asked before another
    // library call. A failed write returns the reason directly, as below.
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_BAD_ARGUMENT);
    EXPECT_EQ(H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_MOTION, -1, buffer.data(),
                                    static_cast<uint32_t>(buffer.size()), &returned, 1000),
              1);
    // The full 64 records are reported, although the recorder has only three channels.
    EXPECT_EQ(returned, buffer.size());
    // Written one channel at a time only; a read-only record is not written.
    EXPECT_EQ(H264_DVR_SetDevConfig(handle, NETSDK_CONFIG_MOTION, -1, buffer.data(),
                                    static_cast<uint32_t>(buffer.size()), 1000),
              NETSDK_ERR_BAD_ARGUMENT);
    EXPECT_EQ(H264_DVR_SetDevConfig(handle, NETSDK_CONFIG_WIFI_SCAN, -1, buffer.data(),
                                    static_cast<uint32_t>(buffer.size()), 1000),
              NETSDK_ERR_UNSUPPORTED);
    // A stored write that needs a restart answers -11401.
    NetsdkDhcpRecord dhcp{};
    ASSERT_EQ(H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, nullptr, 1000), 1);
    // Flipped instead of set to a fixed value, so the write is a change whatever state the device
    // is in.
    dhcp.wired = dhcp.wired ? 0 : 1;
    EXPECT_EQ(H264_DVR_SetDevConfig(handle, NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, 1000),
              NETSDK_ERR_NEEDS_REBOOT);
    dhcp.wired = dhcp.wired ? 0 : 1;
    // Flipping it back is again a change, so it gets the same answer. The third write finds
    // nothing to change and answers 1.
    EXPECT_EQ(H264_DVR_SetDevConfig(handle, NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, 1000),
              NETSDK_ERR_NEEDS_REBOOT);
    EXPECT_EQ(H264_DVR_SetDevConfig(handle, NETSDK_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, 1000), 1)
        << "the record as the device has it changes nothing";
    EXPECT_NE(NetSdk_Logout(handle), 0);

    // Passwords: encoded within the record's 31 characters, or refused.
    char out[100];
    ASSERT_NE(H264_DVR_EncryptPassword(out, "secret"), nullptr);
    // The encoded text has the length of the plain one, so a password that fits the record still
    // fits once it is encoded.
    EXPECT_EQ(std::strlen(out), 6u);
    EXPECT_STRNE(out, "secret");
    // One character over the limit of 31. A refusal returns null and also empties `out`, so no
    // earlier result is left in it.
    EXPECT_EQ(H264_DVR_EncryptPassword(out, std::string(32, 'a').c_str()), nullptr);
    EXPECT_STREQ(out, "");
    // The last two bytes are one letter outside ASCII in UTF-8. The text is short enough, so its
    // characters are the reason for the refusal.
    EXPECT_EQ(H264_DVR_EncryptPassword(out, "caf\xc3\xa9"), nullptr);
}

TEST_F(NetsdkSettings, ResetReportsWhatTheDeviceAnswered)
{
    const ZSDK_LoginId id = login("fresh");
    ZSDK_Result result;
    // The fault hits the first reset only, so the second call below goes through on the same
    // login.
    inject("fresh", "control", -11492);
    EXPECT_FALSE(ZSDK_resetDevice(id, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    EXPECT_EQ(result.vendorCode, -11492);

    ASSERT_TRUE(ZSDK_resetDevice(id, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.code, ZSDK_OK);
    // The fixture's `login` retries while the device restarts. That "factory" is accepted proves
    // that the reset replaced the password.
    login("fresh", "factory");
}

} // namespace

// The record conversions alone, on the device's edge values.
#include "netsdk/NetsdkSettingsRecords.h"

namespace {

namespace records = zsdk::backends::netsdk;

// One row of the time zone table. The offset counts minutes west of UTC, so zones east of it are
// negative.
struct ZoneCase
{
    int32_t index;
    int32_t minutesWest;
};

class NetsdkTimeZones : public ::testing::TestWithParam<ZoneCase>
{};

// Both directions are checked with the same pair, so a row fits here only if no other index has
// its offset.
TEST_P(NetsdkTimeZones, MapBothWays)
{
    EXPECT_EQ(records::timeZoneOffsetFromIndex(GetParam().index), GetParam().minutesWest);
    EXPECT_EQ(records::timeZoneIndexFromOffset(GetParam().minutesWest), GetParam().index);
}

// Covers both ends of the table, from 720 minutes west to 780 east, UTC itself at index 14, and
// zones off the full hour such as -345, which is 5:45 east.
INSTANTIATE_TEST_SUITE_P(Table, NetsdkTimeZones,
                         ::testing::Values(ZoneCase{0, 720}, ZoneCase{8, 270}, ZoneCase{14, 0},
                                           ZoneCase{15, -60}, ZoneCase{23, -345}, ZoneCase{25, -390},
                                           ZoneCase{33, -780}));

TEST(NetsdkSettingsRecords, TimeValuesOutsideTheTables)
{
    // No zone of the table lies 45 minutes west, so the conversion falls back to index 14, which
    // is UTC. An index outside the table likewise gives offset 0.
    EXPECT_EQ(records::timeZoneIndexFromOffset(45), 14);
    EXPECT_EQ(records::timeZoneOffsetFromIndex(40), 0);
    EXPECT_EQ(records::timeZoneOffsetFromIndex(-1), 0);
    EXPECT_EQ(records::ntpServerIndex("time.nist.gov"), 2);
    EXPECT_EQ(records::ntpServerIndex("europe.pool.ntp.org"), 1);
    // The server name is compared with case, and a name that is not in the list gives index 0.
    EXPECT_EQ(records::ntpServerIndex("Time.nist.gov"), 0);
    EXPECT_EQ(records::ntpServerIndex(""), 0);
}

struct LengthCase
{
    int32_t minutes;
    int32_t lengthClass;
};

class NetsdkRecordLengths : public ::testing::TestWithParam<LengthCase>
{};

TEST_P(NetsdkRecordLengths, ReadAsTheirClass)
{
    NetsdkRecordingRecord record{};
    record.lengthMinutes = GetParam().minutes;
    EXPECT_EQ(records::recordSettingsFromRecord(record).fileLengthClass, GetParam().lengthClass);
}

// The classes end at 15, 30 and 45 minutes, each bound included, so 15 is class 0 and 16 is class
// 1. Everything above 45 is class 3, even 90, and a negative length is class 0.
INSTANTIATE_TEST_SUITE_P(Table, NetsdkRecordLengths,
                         ::testing::Values(LengthCase{0, 0}, LengthCase{15, 0}, LengthCase{16, 1},
                                           LengthCase{30, 1}, LengthCase{31, 2}, LengthCase{45, 2},
                                           LengthCase{46, 3}, LengthCase{60, 3}, LengthCase{-5, 0},
                                           LengthCase{90, 3}));

TEST(NetsdkSettingsRecords, RecordingWritesOnlyTheGivenPeriods)
{
    NetsdkRecordingRecord record{};
    // Fills the record with values that the settings below do not use, so the checks can tell
    // fields that were written from fields left as they were.
    for (auto& day : record.sections)
        for (auto& section : day)
            section = NetsdkTimeSection{1, 9, 9, 9, 10, 10, 10};
    for (auto& day : record.kinds)
        for (auto& kind : day)
            kind = 1;
    record.lengthMinutes = 15;
    ZSDK_RecordSettings settings;
    settings.fileLengthClass = 2;
    settings.preRecord = 1;
    ZSDK_SchedulePeriod alarm;
    alarm.begin.hour = 6;
    alarm.end.hour = 7;
    alarm.end.minute = 30;
    alarm.alarm = 1;
    ZSDK_SchedulePeriod none; // no kind: mask 0, times as the device had them
    none.begin.hour = 20;
    settings.schedule[2] = {alarm, none};
    ASSERT_TRUE(records::recordSettingsToRecord(settings, record));
    EXPECT_EQ(record.lengthMinutes, 45);
    EXPECT_EQ(record.preRecord, 10);
    // Alarm alone is bit value 2 in the kinds mask.
    EXPECT_EQ(record.kinds[2][0], 2u);
    EXPECT_EQ(record.sections[2][0].startHour, 6);
    EXPECT_EQ(record.sections[2][0].endMinute, 30);
    // The record started with 9 in this field. A period has no seconds, so writing one sets them
    // to 0.
    EXPECT_EQ(record.sections[2][0].startSecond, 0);
    EXPECT_EQ(record.sections[2][0].enabled, 1) << "the enable flag is never touched";
    EXPECT_EQ(record.kinds[2][1], 0u);
    EXPECT_EQ(record.sections[2][1].startHour, 9);
    // A day of the record has six sections. The schedule gives two, so sections 2 to 5 must keep
    // the mask 1 from the setup.
    for (int s = 2; s < 6; ++s)
        EXPECT_EQ(record.kinds[2][s], 1u) << "section " << s << " keeps the device's value";
    EXPECT_EQ(record.kinds[3][0], 1u) << "a day the schedule does not hold keeps the device's values";

    // A class outside 0 to 3 leaves the length as read; seven periods do not fit a day.
    settings.fileLengthClass = 7;
    ASSERT_TRUE(records::recordSettingsToRecord(settings, record));
    // Still the 45 minutes that the first conversion wrote.
    EXPECT_EQ(record.lengthMinutes, 45);
    settings.schedule[1] = std::vector<ZSDK_SchedulePeriod>(7, alarm);
    EXPECT_FALSE(records::recordSettingsToRecord(settings, record));
}

TEST(NetsdkSettingsRecords, MotionDeviceKindAndRegionWords)
{
    NetsdkMotionRecord record{};
    // The kind of device is told from the first region word: up to 65535 it is a 7 by 7 device,
    // above that a grid. A 7 by 7 row has only seven bits and so stays far below the limit.
    record.region[0] = 65535;
    EXPECT_FALSE(records::isGridMotionRecord(record));
    record.region[0] = 65536;
    EXPECT_TRUE(records::isGridMotionRecord(record));
    record.region[0] = 0xffffffffu; // a grid whose first 32 cells are on
    EXPECT_TRUE(records::isGridMotionRecord(record));

    // A device that reports no usable grid size. Zero and negative counts both give 32, the size
    // checked below.
    const NetsdkMotionGridRecord unsized{0, -3};
    const ZSDK_VideoMotionSettings grid = records::motionSettingsFromRecord(record, 4, true, unsized);
    EXPECT_EQ(grid.regionRows, 32);
    EXPECT_EQ(grid.regionColumns, 32);
    EXPECT_EQ(grid.alarmSchedule, 0);
    EXPECT_EQ(grid.ptzSettings, 0);
    EXPECT_EQ(grid.ptzActions.size(), 4u);
    // The same record read as a 7 by 7 device: the size is fixed at seven and the reported one is
    // not used.
    const ZSDK_VideoMotionSettings seven = records::motionSettingsFromRecord(record, 4, false, unsized);
    EXPECT_EQ(seven.regionRows, 7);
    EXPECT_EQ(seven.alarmSchedule, 1);
    EXPECT_EQ(seven.ptzSettings, 1);

    // A 7 x 7 device gets seven words back; PTZ links only when the device's PTZ action is on.
    NetsdkMotionRecord target{};
    // A marker pattern: a word that still holds it after the conversion was not written.
    for (uint32_t& word : target.region)
        word = 0xaaaaaaaau;
    ZSDK_VideoMotionSettings settings = seven;
    std::fill(std::begin(settings.region), std::end(settings.region), 1u);
    settings.ptzActions = {{1, 5}};
    records::motionSettingsToRecord(settings, 4, target);
    EXPECT_EQ(target.region[6], 1u);
    EXPECT_EQ(target.region[7], 0xaaaaaaaau);
    // `ptzAction` is 0 in the zeroed record, so the link is not written, although the settings
    // hold one. After it is set to 1, the same settings put 1 and 5 into the record.
    EXPECT_EQ(target.ptzLinks[0][0], 0);
    target.ptzAction = 1;
    records::motionSettingsToRecord(settings, 4, target);
    EXPECT_EQ(target.ptzLinks[0][0], 1);
    EXPECT_EQ(target.ptzLinks[0][1], 5);

    // A grid of 18 x 22 cells takes 13 words, all of them written.
    settings.regionRows = 18;
    settings.regionColumns = 22;
    records::motionSettingsToRecord(settings, 4, target);
    EXPECT_EQ(target.region[12], 1u);
    // 18 * 22 = 396 cells need 396 / 32 words rounded up, which is 13, so the last one written is
    // word 12.
    EXPECT_EQ(target.region[13], 0xaaaaaaaau);
}

TEST(NetsdkSettingsRecords, OperatingModesAndDisksFromDeviceCounts)
{
    NetsdkOperatingModeListRecord modes{};
    // The count comes from the device and is not taken at its word: the result is held to the 32
    // modes that the record has room for.
    modes.count = 40; // more than the record holds
    modes.current = 1;
    modes.modes[0][0][6] = 8;
    // In a mode the first row holds the IP channels and the second the analog ones, with the
    // element giving the resolution code. Element 6 of the first row is the exception: it holds
    // the number of playback channels.
    modes.modes[0][0][2] = 4;
    modes.modes[0][1][8] = 2; // code 6
    modes.modes[0][1][7] = 9; // element 7 names no code
    const ZSDK_OperatingModeSettings settings = records::operatingModesFromRecord(modes);
    ASSERT_EQ(settings.modes.size(), 32u);
    EXPECT_EQ(settings.modes[0].maxPlaybackChannels, 8);
    // Elements 6 and 7 of the rows give no item: code 6 is element 8.
    ASSERT_EQ(settings.modes[0].channelsPerResolution.size(), 2u);
    EXPECT_EQ(settings.modes[0].channelsPerResolution[0].resolution, 2);
    EXPECT_EQ(settings.modes[0].channelsPerResolution[0].ipChannels, 4);
    EXPECT_EQ(settings.modes[0].channelsPerResolution[0].ahdChannels, 0);
    EXPECT_EQ(settings.modes[0].channelsPerResolution[1].resolution, 6);
    EXPECT_EQ(settings.modes[0].channelsPerResolution[1].ahdChannels, 2);
    EXPECT_EQ(settings.modes[0].channelsPerResolution[1].ipChannels, 0);
    EXPECT_TRUE(settings.modes[1].channelsPerResolution.empty());
    EXPECT_EQ(settings.modes[1].maxPlaybackChannels, 0);

    NetsdkStorageRecord storage{};
    // Both counts are larger than the record's arrays. Reading by them alone would run past the
    // end, so they are cut to what the record holds.
    storage.diskCount = 20;
    storage.disks[0].partitionCount = 9;
    storage.disks[0].partitions[0] = NetsdkPartitionRecord{{}, 2048, 1024, 3, 7, {}};
    ZSDK_StorageList list;
    records::appendStorage(storage, list);
    ASSERT_EQ(list.size(), 4u) << "four partitions of the first disk, none of the empty seven";
    EXPECT_EQ(list[0].diskNumber, 1);
    EXPECT_EQ(list[0].partitionId, 7);
    EXPECT_EQ(list[0].error, 1);
    // The record counts in MB, so 2048 and 1024 become 2.0 and 1.0.
    EXPECT_DOUBLE_EQ(list[0].totalSize, 2.0);
    EXPECT_DOUBLE_EQ(list[0].freeSize, 1.0);
}

TEST(NetsdkSettingsRecords, DigitalChannelsAndStates)
{
    auto record = std::make_unique<NetsdkDigitalChannelRecord>();
    *record = NetsdkDigitalChannelRecord{};
    std::strcpy(record->entries[1].user, "viewer");
    std::strcpy(record->entries[1].address, "10.1.2.3");
    record->entries[1].port = 554;
    record->entries[1].protocol = 3;
    // `current` counts from 1: 2 selects `entries[1]`, and 0 means that no entry is in use.
    record->current = 2;
    ZSDK_DigitalChannelSettings channel = records::digitalChannelFromRecord(*record);
    EXPECT_EQ(channel.enabled, 1);
    EXPECT_EQ(channel.user, "viewer");
    EXPECT_EQ(dotted(channel.address), "10.1.2.3");
    EXPECT_EQ(channel.port, 554);
    record->current = 0;
    channel = records::digitalChannelFromRecord(*record);
    EXPECT_EQ(channel.enabled, 0);
    EXPECT_EQ(channel.user, "");
    EXPECT_EQ(channel.port, 0);
    record->current = 33; // past the record's entries
    // An index beyond the entries reads as a disabled channel instead of reaching outside the
    // array.
    EXPECT_EQ(records::digitalChannelFromRecord(*record).enabled, 0);

    ZSDK_DigitalChannelSettings out;
    out.enabled = 1;
    out.user = "u";
    out.address = ipv4(192, 168, 1, 20);
    out.configName = "Hall";
    out.streamType = 1;
    // Writes into the record used above on purpose: `entries[1]` still has port 554 there, so the
    // check for 0 shows that old entries are cleared. The new one goes to `entries[0]`, with
    // `current` set to 1.
    records::digitalChannelToRecord(out, *record);
    EXPECT_EQ(record->current, 1);
    EXPECT_EQ(record->enabledAgain, 1);
    EXPECT_STREQ(record->entries[0].address, "192.168.1.20");
    EXPECT_EQ(record->entries[0].stream, 0) << "the stream type is not sent";
    EXPECT_EQ(record->entries[1].port, 0) << "the record is zeroed first";

    // The state text is matched exactly. Another case or a trailing blank makes it an unknown
    // text, which reads as 2.
    for (const auto& [text, state] : std::vector<std::pair<const char*, int32_t>>{
             {"Connected", 0}, {"Offline", 1}, {"connected", 2}, {"Connected ", 2}, {"", 2}}) {
        NetsdkDigitalState entry{};
        std::strcpy(entry.state, text);
        EXPECT_EQ(records::digitalStateOf(entry), state) << '"' << text << '"';
    }
}

TEST(NetsdkSettingsRecords, FieldsAreCutAtACharacterBoundary)
{
    char field[4];
    EXPECT_TRUE(records::putField(field, sizeof field, "abc"));
    EXPECT_STREQ(field, "abc");
    // The field has room for three bytes and the terminator. The last letter takes two bytes, so a
    // plain cut would leave half of it. It is dropped whole, and false reports that the text was
    // shortened.
    EXPECT_FALSE(records::putField(field, sizeof field, "ab\xc3\xa9"));
    EXPECT_STREQ(field, "ab");
}

} // namespace
