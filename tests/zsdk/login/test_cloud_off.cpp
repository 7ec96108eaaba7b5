/*
 * Checks that, with the cloud functions off, a login by MAC address still reaches the backend of
 * family 1, but with an empty host and without a relay request. ZSDK_InitCloud returns true even
 * here, so its result does not tell whether the cloud is on.
 */
#include "../cloud/CloudFixture.h"
#include "../support/ScriptedBackend.h"

using zsdk::testing::BackendLog;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;

namespace {

// Its own program: once switched on, the cloud functions stay on for the life of the process.
TEST_F(ServicesTest, WithTheCloudOffNoRelayIsAsked)
{
    ScopedCloudClients clients(cloudSettingsFor(*services));
    ASSERT_TRUE(ZSDK_init(nullptr));
    ASSERT_TRUE(ZSDK_InitCloud("ZENTRAVO-CLOUD-LOCAL")) << "always answers true";
    BackendLog log;
    ScopedBackend backend(1, LoginScript{false, 15, 0}, log);
    ZSDK_LoginInfo info;
    info.connectString = "00:1A:2B:3C:4D:5E";
    info.user = "admin";
    info.password = "pw";
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&info, &result));
    EXPECT_EQ(result.code, 15);
    ASSERT_EQ(log.loginHosts, std::vector<std::string>{""});
    EXPECT_TRUE(services->journal().forPath("/accessDevice").empty());
    ZSDK_GeneralDeviceInfo general;
    EXPECT_FALSE(ZSDK_getGeneralDeviceInfo(&info, &general, &result));
    // The device information call fails with its own code, 50, not with the login's 15.
    EXPECT_EQ(result.code, 50);
    ZSDK_cleanup(nullptr);
}

} // namespace
