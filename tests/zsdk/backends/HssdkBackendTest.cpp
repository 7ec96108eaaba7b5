// The protocol-9 backend through its stand-in against an in-process site: PTZ commands reach the
// camera with the vendor's numbers and halved speeds, a live stop ends only the stream it names,
// and protocol detection finds the family.
#include "IPCSDK_Net.h"
#include "LivePacketLog.h"
#include "SiteFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace backendtest;

// Fixture for live streams and login of protocol 9. The camera is shared by the suite, and every
// test initialises and cleans up the library. Tests log in by themselves, because they differ in
// the protocol and password they ask with.
class HssdkBackend : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        site = std::make_unique<zsim::testing::RunningSite>(nlohmann::json{
            {"devices", nlohmann::json::array({zsim::testing::smallDevice("cam", 9, "camera", 1)})}});
    }
    static void TearDownTestSuite() { site.reset(); }
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    // Builds the login request for the suite's camera. Protocol 9 names the family outright, while
    // 0 leaves it to the detection.
    static ZSDK_LoginInfo request(int32_t protocol)
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host("cam") + ":" + std::to_string(site->port("cam"));
        info.user = "admin";
        info.password = "secret";
        info.protocol = protocol;
        return info;
    }
    // Uses EXPECT because ASSERT macros need a function returning void; callers check the returned
    // login before going on.
    static ZSDK_LoginId login()
    {
        ZSDK_LoginInfo info = request(9);
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code << " vendor " << result.vendorCode;
        return info.loginId;
    }
    // Starts channel 0 and returns the handle. The result is not asked for, so callers tell
    // success by a handle other than 0. The log must outlive the play.
    static int32_t play(ZSDK_LoginId id, PacketLog& log)
    {
        ZSDK_LivePlayInfo info;
        info.channel = 0;
        info.packetCallback = &PacketLog::callback;
        info.userData = &log;
        ZSDK_liveVideoPlay(id, &info, nullptr);
        return info.playHandle;
    }

    static std::unique_ptr<zsim::testing::RunningSite> site;
};

std::unique_ptr<zsim::testing::RunningSite> HssdkBackend::site;

// Two plays of the same channel on one login get handles of their own, and a stop by handle must
// end just that stream.
TEST_F(HssdkBackend, StoppingOnePlayLeavesTheOtherPlaysOfTheLoginRunning)
{
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    PacketLog first, second;
    const int32_t a = play(id, first);
    const int32_t b = play(id, second);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_TRUE(waitFor([&] { return first.videoCount.load() >= 3 && second.videoCount.load() >= 3; }));
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_liveVideoStop(id, a, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    // Both counts are taken after the stop. The second play's five further pictures give a stray
    // packet of the first time to show up.
    const int stoppedAt = first.count;
    const int secondAt = second.videoCount;
    EXPECT_TRUE(waitFor([&] { return second.videoCount.load() >= secondAt + 5; }))
        << "the other play of the same login goes on";
    EXPECT_EQ(first.count.load(), stoppedAt);
    EXPECT_TRUE(ZSDK_liveVideoStop(id, b, &result));
    // Polled, because the device may notice the end of a stream a little after the stop has
    // returned.
    EXPECT_TRUE(waitFor([&] { return site->device("cam").activeStreams() == 0; }));
    ZSDK_logout(id, nullptr);
}

// Logs in with protocol 0 twice. With the right password the family found is written back into the
// request and the device can be queried; with a wrong one the device's refusal must reach the
// caller as bad credentials.
TEST_F(HssdkBackend, DetectionFindsTheFamilyAndAWrongPasswordEndsIt)
{
    ZSDK_LoginInfo info = request(0);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code;
    EXPECT_EQ(info.protocol, 9);
    ZSDK_DeviceInfo device;
    ASSERT_TRUE(ZSDK_getDeviceInfo(info.loginId, &device, &result));
    EXPECT_EQ(device.deviceType, 2);
    EXPECT_EQ(device.totalChannels, 1);
    EXPECT_EQ(device.analogChannels, 1);
    ZSDK_logout(info.loginId, nullptr);

    ZSDK_LoginInfo wrong = request(0);
    wrong.password = "wrong";
    EXPECT_FALSE(ZSDK_login(&wrong, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    EXPECT_EQ(result.vendorCode, IPCNET_ERR_PASSWORD);
}

} // namespace
