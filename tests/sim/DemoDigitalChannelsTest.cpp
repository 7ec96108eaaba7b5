// The demo site's digital channels, as the digital-channel pages meet them on the protocol-1 hybrid
// recorder and the protocol-7 recorder: a free channel to fill, every linked channel pointing at a
// demo camera with its login, and cameras the recorder finds on its network.
#include "DeviceClient.h"
#include "SiteFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using nlohmann::json;

const char* const kRecorders[] = {"freshrecorder1", "recorder7"};

json demoSite()
{
    std::ifstream file(ZSIM_DEMO_SITE);
    return json::parse(file);
}

const json* deviceOf(const json& site, const std::string& id)
{
    for (const json& device : site["devices"])
        if (device["id"] == id)
            return &device;
    return nullptr;
}

TEST(DemoDigitalChannels, LinksNameDemoCamerasWithTheirLoginAndLeaveAChannelFree)
{
    const json site = demoSite();
    for (const char* id : kRecorders) {
        const json* recorder = deviceOf(site, id);
        ASSERT_NE(recorder, nullptr) << id;
        const int count = recorder->value("digitalChannels", 0);
        EXPECT_GE(count, 2) << id;
        const json links = recorder->value("digital", json::array());
        ASSERT_LE(static_cast<int>(links.size()), count) << id;
        int free = count - static_cast<int>(links.size());
        for (const json& link : links) {
            if (!link.value("enabled", false)) {
                ++free;
                continue;
            }
            const json* camera = nullptr;
            for (const json& device : site["devices"])
                if (device["kind"] == "camera" && device["address"] == link.value("address", "") &&
                    device.value("port", 0) == link.value("port", -1))
                    camera = &device;
            ASSERT_NE(camera, nullptr) << id << ": " << link;
            EXPECT_EQ((*camera)["credentials"]["user"], link.value("user", "")) << id;
            EXPECT_EQ((*camera)["credentials"]["password"], link.value("password", "")) << id;
        }
        EXPECT_GE(free, 1) << id << " has no free digital channel to fill";
    }
}

// The recorders and two demo cameras on a site of their own (small pictures: nothing here looks at
// them): each recorder lists its digital channels and finds the cameras.
TEST(DemoDigitalChannels, EachRecorderFindsTheCameras)
{
    const json demo = demoSite();
    json devices = json::array();
    for (json device : demo["devices"]) {
        const std::string id = device["id"];
        if (id != "freshrecorder1" && id != "recorder7" && id != "camera1" && id != "camera6")
            continue;
        for (json& channel : device["channels"])
            for (const char* stream : {"main", "sub"})
                channel[stream] = {
                    {"codec", "h264"}, {"width", 160}, {"height", 96}, {"fps", 10}, {"gop", 10}};
        devices.push_back(device);
    }
    const json site = {{"devices", devices}};
    zsim::testing::RunningSite running(site);
    for (const char* id : kRecorders) {
        const json* recorder = deviceOf(site, id);
        ASSERT_NE(recorder, nullptr);
        zsim::testing::DeviceSession session(running.host(id), running.port(id),
                                             (*recorder)["credentials"]["user"],
                                             (*recorder)["credentials"]["password"]);
        ASSERT_TRUE(session.loggedIn()) << id;
        const json channels = session.ask({{"op", "digital.get"}});
        EXPECT_EQ(channels["channels"].size(), (*recorder)["digitalChannels"].get<std::size_t>()) << id;
        const json found = session.ask({{"op", "cameras.search"}, {"protocol", "all"}});
        ASSERT_EQ(found["ok"], true) << found;
        std::set<std::string> addresses;
        for (const json& camera : found["cameras"])
            addresses.insert(camera["address"].get<std::string>());
        EXPECT_EQ(addresses, (std::set<std::string>{running.host("camera1"), running.host("camera6")})) << id;
    }
}

} // namespace
