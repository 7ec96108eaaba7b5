/*
 * Feeds JSON documents to SiteConfig::fromJson and checks the defaults it fills in, the documents
 * it refuses and the summary lines listLines makes from the result. Documents start from a small
 * ready-made device and are changed where a case needs it. The refusals are a table of functions
 * run as one parameterised test. No site is started here: the tests stop at the parsed
 * configuration, including the one that reads the demo site from disk.
 */
#include "zsim/SiteConfig.h"

#include "SiteFixture.h"
#include "zsim/Site.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using zsim::SiteConfig;

json siteWith(json device)
{
    // json::array asks for a list of one; bare braces around a single value may be taken as a copy
    // of that value.
    return {{"devices", json::array({device})}};
}

TEST(SiteConfig, ReadsDevicesChannelsAndCloudAccounts)
{
    json document = siteWith(zsim::testing::smallDevice("nvr", 1, "recorder", 3));
    // Replaces the whole main stream of the second channel and leaves out gop, so the 15 expected
    // below has to come from fps.
    document["devices"][0]["channels"][1]["main"] = {
        {"codec", "hevc"}, {"width", 320}, {"height", 180}, {"fps", 15}};
    document["cloud"] = {{"accounts", json::array({{{"login", "demo@example.test"}, {"password", "pw"}}})}};
    const SiteConfig site = SiteConfig::fromJson(document);
    ASSERT_EQ(site.devices.size(), 1u);
    const auto& device = site.devices[0];
    EXPECT_EQ(device.port, 34567); // the family's default port
    // A recorder's three channels all count as analog here, and the two counts together match the
    // channel list.
    EXPECT_EQ(device.analogChannels, 3);
    EXPECT_EQ(device.digitalChannels, 0);
    ASSERT_EQ(device.channels.size(), 3u);
    EXPECT_TRUE(device.channels[0].audio);
    EXPECT_FALSE(device.channels[1].audio);
    EXPECT_EQ(device.channels[1].main.codec, "hevc");
    EXPECT_EQ(device.channels[1].main.gop, 15); // defaults to one key frame a second
    ASSERT_EQ(site.cloudAccounts.size(), 1u);
    EXPECT_EQ(site.cloudAccounts[0].login, "demo@example.test");
}

TEST(SiteConfig, CameraChannelsAreDigitalFree)
{
    const SiteConfig site = SiteConfig::fromJson(siteWith(zsim::testing::smallDevice("cam", 1, "camera", 1)));
    EXPECT_EQ(site.devices[0].analogChannels, 1);
    EXPECT_EQ(site.devices[0].digitalChannels, 0);
}

struct BadSite
{
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. The document is built
    // when the test runs and not during static initialisation.
    json (*make)();
};

const BadSite kBadSites[] = {
    {"address outside loopback",
     [] {
         auto d = zsim::testing::smallDevice("a");
         d["address"] = "192.168.1.20";
         return siteWith(d);
     }},
    {"host name instead of an address",
     [] {
         auto d = zsim::testing::smallDevice("a");
         // The name normally resolves to loopback, yet it is refused: an address has to be
         // numeric.
         d["address"] = "localhost";
         return siteWith(d);
     }},
    {"unknown protocol",
     [] {
         auto d = zsim::testing::smallDevice("a");
         d["protocol"] = 2;
         return siteWith(d);
     }},
    {"unknown codec",
     [] {
         auto d = zsim::testing::smallDevice("a");
         d["channels"][0]["main"]["codec"] = "vp9";
         return siteWith(d);
     }},
    {"odd picture size",
     [] {
         auto d = zsim::testing::smallDevice("a");
         d["channels"][0]["main"]["width"] = 161;
         return siteWith(d);
     }},
    {"frame rate 0",
     [] {
         auto d = zsim::testing::smallDevice("a");
         // Spoils the sub stream, which shows that the checks go beyond the main one.
         d["channels"][0]["sub"]["fps"] = 0;
         return siteWith(d);
     }},
    {"channel counts that do not add up",
     [] {
         auto d = zsim::testing::smallDevice("a", 1, "recorder", 2);
         // Four analog channels are claimed for a list of two.
         d["analogChannels"] = 4;
         return siteWith(d);
     }},
    {"two devices with one id",
     [] {
         auto d = zsim::testing::smallDevice("a");
         auto e = d;
         // Another address keeps this from being the clash of address and port in the next case.
         e["address"] = "127.0.0.9";
         return json{{"devices", json::array({d, e})}};
     }},
    {"two devices on one address and port",
     [] {
         auto d = zsim::testing::smallDevice("a");
         // The ids differ, but both devices keep the default address and port.
         auto e = zsim::testing::smallDevice("b");
         return json{{"devices", json::array({d, e})}};
     }},
    {"archive plan with a bad time",
     [] {
         auto d = zsim::testing::smallDevice("a");
         // Both times are valid on their own; the plan is refused because it ends at 07:00, before
         // it begins at 08:00.
         d["archive"] = {{"plan", json::array({{{"channels", {0}}, {"begin", "08:00"}, {"end", "07:00"}}})}};
         return siteWith(d);
     }},
    {"not an object", [] { return json::array(); }},
};

class SiteConfigRejects : public ::testing::TestWithParam<BadSite>
{};

TEST_P(SiteConfigRejects, WithAReason)
{
    // The type matters: the JSON library's own exceptions do not derive from std::runtime_error,
    // so one that escaped from the parser would fail the test.
    EXPECT_THROW(SiteConfig::fromJson(GetParam().make()), std::runtime_error) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteConfigRejects, ::testing::ValuesIn(kBadSites));

TEST(SiteConfig, ListLinesNameEveryDeviceAndCloudAccount)
{
    json document = siteWith(zsim::testing::smallDevice("nvr", 1, "recorder", 4));
    document["cloud"] = {{"accounts", json::array({{{"login", "owner"}, {"password", "pw1"}}})}};
    const auto lines = zsim::listLines(SiteConfig::fromJson(document));
    // One line for the device and one for the account; the four channels appear as a count and get
    // no lines of their own.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "device protocol=1 addr=127.0.0.2:34567 mac=00:12:41:00:00:01 user=admin password=secret "
              "model=TEST-recorder channels=4");
    EXPECT_EQ(lines[1], "cloud login=owner password=pw1");
}

TEST(SiteConfig, DemoSiteHasTheRecorderAndTheHevcCamera)
{
    const SiteConfig site = SiteConfig::fromFile(ZSIM_DEMO_SITE);
    // Returns a pointer into site.devices, valid as long as site lives, or null for an unknown id.
    auto byId = [&site](const std::string& id) -> const zsim::DeviceConfig* {
        for (const auto& device : site.devices)
            if (device.id == id)
                return &device;
        return nullptr;
    };
    const zsim::DeviceConfig* recorder = byId("recorder1");
    const zsim::DeviceConfig* camera = byId("camera1");
    // Asserted and not merely expected, as the lines below dereference both pointers.
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(recorder->protocol, 1);
    EXPECT_EQ(recorder->kind, "recorder");
    EXPECT_GE(recorder->channels.size(), 4u);
    EXPECT_TRUE(recorder->channels[0].audio);
    EXPECT_EQ(camera->protocol, 1);
    EXPECT_EQ(camera->kind, "camera");
    EXPECT_EQ(camera->channels[0].main.codec, "hevc");
    for (const auto* device : {recorder, camera}) {
        EXPECT_TRUE(device->raw.contains("archive"));
        EXPECT_TRUE(device->raw.contains("settings"));
    }
}

} // namespace
