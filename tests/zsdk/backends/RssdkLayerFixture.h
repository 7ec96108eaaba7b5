/*
 * Builds the JSON description of four devices and keeps a site made from it running for a whole
 * test suite, so that tests can log in through the exported functions and compare results with the
 * devices' own state. The site is created before the suite's first test and deleted after its
 * last, while the ZSDK layer is initialised and cleaned up around each test. Because the tests of
 * a suite share the site, SetUp clears faults and brings the devices back online first; it resets
 * nothing else in them, so a setting changed by one test is still there for the next.
 */
#pragma once
// A simulated site of protocol-7 devices started in-process, and the layer initialised around each
// test, for the RSNet backend reached through the exported functions.

#include "NetsdkLayerFixture.h"

namespace rssdktest {

using netsdktest::PacketLog;
using netsdktest::waitFor;
using namespace std::chrono_literals;

inline nlohmann::json rssdkSite()
{
    using nlohmann::json;
    using zsim::testing::smallDevice;
    // A recorder of two cameras of its own and two over the network, with two disks.
    auto recorder = smallDevice("nvr7", 7, "recorder", 4, 2);
    // The version has four dotted parts; the record tests expect a stamp made from such a text to
    // keep the first two, "V4.2".
    recorder["firmware"] = "V4.2.13.7";
    recorder["mac"] = "00:12:41:00:07:01";
    // The two counts add up to the 4 passed to smallDevice, and the recording plan below names
    // channels 0 to 3; change them together.
    recorder["analogChannels"] = 2;
    recorder["digitalChannels"] = 2;
    recorder["channels"][1]["main"]["codec"] = "hevc";
    // The disk numbers 1, 3 and 4 leave a gap, so a number cannot be mistaken for a position in
    // the list. Disk 1 has 512 of 2048 MB free, disk 3 is full with status 1, and disk 4 has an
    // empty partition list.
    recorder["disks"] = json::array(
        {{{"number", 1},
          {"partitions", json::array({{{"logical", 0}, {"totalMB", 2048}, {"freeMB", 512}, {"status", 0}}})}},
         {{"number", 3},
          {"partitions", json::array({{{"logical", 0}, {"totalMB", 1024}, {"freeMB", 0}, {"status", 1}}})}},
         {{"number", 4}, {"partitions", json::array()}}});
    recorder["network"] = {{"dhcp", false},
                           {"mask", "255.0.0.0"},
                           {"gateway", "127.0.0.1"},
                           {"dns1", "127.0.0.1"},
                           {"dns2", "127.0.0.2"}};
    recorder["time"] = {{"zoneMinutes", 0},
                        {"offsetSeconds", 0},
                        {"zoneIndex", 40},
                        {"dst", true},
                        {"ntp", {{"enabled", true}, {"serverIndex", 0}}}};
    recorder["settings"] = {
        {"recording",
         {{"preRecordSeconds", 5}, {"redundancy", true}, {"fileLengthMinutes", 30}, {"mode", "schedule"}}},
        {"motion", {{"enabled", true}, {"level", 3}, {"rows", 18}, {"cols", 22}}}};
    // Recording all day on every channel: the device's schedules hold one period a day.
    recorder["archive"] = {{"plan", json::array({{{"channels", {0, 1, 2, 3}},
                                                  {"days", {0, 1, 2, 3, 4, 5, 6}},
                                                  {"begin", "00:00"},
                                                  {"end", "24:00"},
                                                  {"kind", "regular"}}})},
                           {"retentionDays", 1}};
    // Two cameras over the network: one that answers, one that does not.
    recorder["digital"] = json::array({{{"enabled", true},
                                        {"address", "127.0.0.3"},
                                        {"port", 34567},
                                        {"user", "admin"},
                                        {"password", "cam"},
                                        {"protocol", "onvif"},
                                        {"name", "Garage"}},
                                       {{"enabled", false}}});
    auto camera = smallDevice("cam7", 7, "camera", 1, 3);
    camera["firmware"] = "ABC-123-X";
    camera["channels"][0]["main"]["codec"] = "hevc";
    camera["channels"][0]["main"]["width"] = 320;
    camera["channels"][0]["main"]["height"] = 180;
    camera["channels"][0]["audio"] = false;
    camera["features"] = {{"wifi", true}, {"motion", false}};
    camera["network"] = {{"dhcp", true}, {"wifi", {{"enabled", true}, {"ssid", "Shop"}}}};
    // An empty array rather than a missing key: the camera reports that it has no disks.
    camera["disks"] = json::array();
    camera["mac"] = "00:12:41:00:07:02";
    // Cameras the recorder's search finds: its own kind, one over ONVIF, and one it cannot take.
    auto onvifCamera = smallDevice("onvif1", 1, "camera", 1, 5);
    onvifCamera["model"] = "ONVIF-CAM";
    onvifCamera["mac"] = "00:12:41:00:00:08";
    auto closedCamera = smallDevice("closed6", 6, "camera", 1, 6);
    // Protocol 6 is not the recorder's own, so turning ONVIF off as well is what sets this camera
    // apart from the one above.
    closedCamera["onvif"] = false;
    return {{"devices", json::array({recorder, camera, onvifCamera, closedCamera})}};
}

class RssdkLayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(rssdkSite()); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        // A test may leave a device faulty or offline, and the site outlives it; without this loop
        // the next login could fail for a reason that lies in another test.
        for (zsim::Device* device : site->site().devices()) {
            device->faults().clear();
            device->setOnline(true);
        }
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    static ZSDK_LoginInfo loginRequest(const std::string& id, int32_t protocol = 7,
                                       const std::string& password = "secret",
                                       const std::string& user = "admin")
    {
        return netsdktest::siteLoginRequest(*site, id, protocol, password, user);
    }
    static ZSDK_LoginId loginTo(const std::string& id) { return netsdktest::loginToSite(*site, id, 7); }
    static int32_t play(ZSDK_LoginId login, PacketLog& log, uint16_t channel = 0, uint8_t streamKind = 0,
                        ZSDK_Result* result = nullptr)
    {
        return netsdktest::playLive(login, log, channel, streamKind, result);
    }
    // Reads the simulated device directly, not through the layer, so a test can check what a call
    // really changed on the device.
    static nlohmann::json section(const std::string& id, const std::string& name)
    {
        return site->device(id).stateJson()["sections"][name];
    }

    // Owned by the suite: valid from SetUpTestSuite to TearDownTestSuite and null outside that
    // time, so static initialisers and parameter generators must not use it.
    static zsim::testing::RunningSite* site;
};

// Inline because the header may be included by several test sources, which then share one
// definition instead of clashing at link time.
inline zsim::testing::RunningSite* RssdkLayer::site = nullptr;

} // namespace rssdktest
