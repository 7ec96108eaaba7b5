/*
 * Searches captured output for known secrets after a full run of logins and listings. The calls go
 * through the exported functions, so whatever the layer prints on the way lands in the captured
 * streams. Each outcome is kept in a variable and checked only after both captures have ended.
 */
#include "../support/ScriptedBackend.h"
#include "CloudFixture.h"

#include <cstdio>

namespace {

// Runs a cloud login, a folder listing that carries device passwords and a relay login while
// standard output, standard error and the layer's log and trace (at their default sinks) are
// captured, then looks for every secret.
TEST_F(LayerOnServices, NoSecretReachesAnyOutput)
{
    // Both directions are covered: the client key and the login passwords are passed in by this
    // test, while devpw comes back in the root listing.
    const std::vector<std::string> secrets = {"0123456789abcdef0123456789abcdef",
                                              "s3cret",
                                              "devpw",
                                              "campw",
                                              "relay-login-pw",
                                              "zentravo-cloud-local",
                                              "SID="};
    zsdk::testing::BackendLog log;
    zsdk::testing::ScopedBackend backend(1, zsdk::testing::LoginScript{}, log);

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ZSDK_InitCloud("zentravo-cloud-local");
    ZSDK_CloudLoginInfo login;
    login.clientKey = "0123456789abcdef0123456789abcdef";
    login.login = "user@example.test";
    login.password = "s3cret";
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    const bool signedIn = ZSDK_cloud_login(&login, &user, &result);
    ZSDK_CloudUserDeviceList root;
    const bool listedRoot = ZSDK_cloud_getUserDeviceList(&root, &user, &result);
    ZSDK_CloudUserInfo shop{"", "18"};
    ZSDK_CloudUserDeviceList shopList;
    const bool listedShop = ZSDK_cloud_getUserDeviceList(&shopList, &shop, &result);
    ZSDK_LoginInfo device;
    device.connectString = "00:1A:2B:3C:4D:5E";
    device.user = "admin";
    device.password = "relay-login-pw";
    const bool relayed = ZSDK_login(&device, &result);
    ZSDK_logout(device.loginId, nullptr);
    std::fflush(stdout);
    // Ending the captures before the first ASSERT matters, because a failed ASSERT returns from
    // the test at once and would leave the streams redirected.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(signedIn && listedRoot && listedShop && relayed) << "every step ran for real";
    ASSERT_EQ(root.devices.front().password, "devpw") << "the caller still gets the device password";
    // Guards against an empty pass: with nothing traced, the searches below would find no secret
    // either.
    EXPECT_NE(out.find("response"), std::string::npos) << "the replies were traced";
    // The key with an empty value shows that the reply was traced with its password blanked, not
    // left out altogether.
    EXPECT_NE(out.find("\"device_password\":\"\""), std::string::npos);
    for (const auto& secret : secrets) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret << " in stdout";
        EXPECT_EQ(err.find(secret), std::string::npos) << secret << " in stderr";
    }
}

} // namespace
