#pragma once
// A simulated site of protocol-1 devices started in-process, and the layer initialised around each
// test, for the NetSDK backend reached through the exported functions.

#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netsdktest {

using namespace std::chrono_literals;
using backendtest::PacketLog;
using backendtest::waitFor;

// A login request for device `id` of `site`, with the simulated devices' account by default.
inline ZSDK_LoginInfo siteLoginRequest(zsim::testing::RunningSite& site, const std::string& id,
                                       int32_t protocol, const std::string& password = "secret",
                                       const std::string& user = "admin")
{
    ZSDK_LoginInfo info;
    info.connectString = site.host(id) + ":" + std::to_string(site.port(id));
    info.user = user;
    info.password = password;
    info.protocol = protocol;
    return info;
}

// Logs in to a device of the site; null on failure (the test has failed then).
inline ZSDK_LoginId loginToSite(zsim::testing::RunningSite& site, const std::string& id, int32_t protocol)
{
    ZSDK_LoginInfo info = siteLoginRequest(site, id, protocol);
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code << " vendor " << result.vendorCode;
    return info.loginId;
}

// Starts a live play into `log`; its handle (0 when refused, `result` says why).
inline int32_t playLive(ZSDK_LoginId login, PacketLog& log, uint16_t channel = 0, uint8_t streamKind = 0,
                        ZSDK_Result* result = nullptr)
{
    ZSDK_LivePlayInfo request;
    request.channel = channel;
    request.streamKind = streamKind;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    ZSDK_Result local;
    ZSDK_liveVideoPlay(login, &request, result ? result : &local);
    return request.playHandle;
}

inline nlohmann::json netsdkSite()
{
    using zsim::testing::smallDevice;
    auto camera = smallDevice("cam", 1, "camera", 1, 3);
    camera["channels"][0]["main"]["codec"] = "hevc";
    camera["channels"][0]["main"]["width"] = 320;
    camera["channels"][0]["main"]["height"] = 180;
    camera["channels"][0]["audio"] = false;
    // A recorder with one camera of its own and one over the network, and no disk.
    auto hybrid = smallDevice("hybrid", 1, "recorder", 2, 4);
    hybrid["analogChannels"] = 1;
    hybrid["digitalChannels"] = 1;
    hybrid["disks"] = nlohmann::json::array();
    // A camera that reports a network channel, and a disk without partitions.
    auto relay = smallDevice("relay", 1, "camera", 1, 5);
    relay["analogChannels"] = 0;
    relay["digitalChannels"] = 1;
    relay["disks"] = nlohmann::json::array({{{"number", 1}, {"partitions", nlohmann::json::array()}}});
    return {
        {"devices", nlohmann::json::array({smallDevice("nvr", 1, "recorder", 2), camera, hybrid, relay})}};
}

class NetsdkLayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { site = new zsim::testing::RunningSite(netsdkSite()); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        for (zsim::Device* device : site->site().devices()) {
            device->faults().clear();
            device->setOnline(true);
        }
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    static std::string address(const std::string& id)
    {
        return site->host(id) + ":" + std::to_string(site->port(id));
    }
    static ZSDK_LoginInfo loginRequest(const std::string& id, int32_t protocol = 0,
                                       const std::string& password = "secret",
                                       const std::string& user = "admin")
    {
        return siteLoginRequest(*site, id, protocol, password, user);
    }
    static ZSDK_LoginId loginTo(const std::string& id) { return loginToSite(*site, id, 0); }
    static int32_t play(ZSDK_LoginId login, PacketLog& log, uint16_t channel = 0, uint8_t streamKind = 0,
                        ZSDK_Result* result = nullptr)
    {
        return playLive(login, log, channel, streamKind, result);
    }

    static zsim::testing::RunningSite* site;
};

inline zsim::testing::RunningSite* NetsdkLayer::site = nullptr;

} // namespace netsdktest
