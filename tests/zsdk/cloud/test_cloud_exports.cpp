/*
 * Checks the exported cloud functions from end to end: arguments go in through the public
 * structures, the layer's client talks to the simulated services, and the outcome comes back as a
 * return value and a code in ZSDK_Result. The fixture installs that client before it initialises
 * the layer and its cloud part. The session is held by the layer, not by the caller's structures,
 * so login, listing and logout affect one another within a test.
 */
#include "CloudFixture.h"

using zsim::services::HttpReply;

namespace {

ZSDK_CloudLoginInfo loginWith(const std::string& key, const std::string& email, const std::string& password)
{
    ZSDK_CloudLoginInfo login;
    login.clientKey = key;
    login.login = email;
    login.password = password;
    return login;
}

const std::string kKey = "0123456789abcdef0123456789abcdef";

using CloudExports = LayerOnServices;

TEST_F(CloudExports, ArgumentChecksMakeNoRequest)
{
    // An empty key or password gives 59, and an empty login name gives 60.
    const std::tuple<std::string, std::string, std::string, ZSDK_Error> cases[] = {
        {"", "user@example.test", "s3cret", 59},
        {kKey, "user@example.test", "", 59},
        {kKey, "", "s3cret", 60}};
    for (const auto& [key, email, password, code] : cases) {
        const ZSDK_CloudLoginInfo login = loginWith(key, email, password);
        ZSDK_CloudUserInfo user;
        ZSDK_Result result;
        EXPECT_FALSE(ZSDK_cloud_login(&login, &user, &result));
        EXPECT_EQ(result.code, code);
    }
    // This covers the set-up too: initialising the layer and its cloud part sent no request
    // either.
    EXPECT_TRUE(services->journal().all().empty());
}

TEST_F(CloudExports, EveryServiceErrorReachesTheCaller)
{
    // These pairs match the login table of ApiCloud, seen here through the exported call. Each
    // pass pushes its own reply just before the login that uses it.
    const std::pair<int, ZSDK_Error> cases[] = {{202, 61},  {204, 62},  {205, 63},  {208, 64},  {209, 65},
                                                {210, 66},  {2, 67},    {3, 68},    {206, 69},  {1001, 70},
                                                {2001, 71}, {2000, 72}, {4000, 73}, {4001, 74}, {4002, 75}};
    for (const auto& [serviceCode, layerCode] : cases) {
        services->script().push("/rest/securityLogin",
                                HttpReply::json("{\"error_code\":" + std::to_string(serviceCode) + "}"));
        const ZSDK_CloudLoginInfo login = loginWith(kKey, "user@example.test", "s3cret");
        ZSDK_CloudUserInfo user;
        ZSDK_Result result;
        EXPECT_FALSE(ZSDK_cloud_login(&login, &user, &result));
        EXPECT_EQ(result.code, layerCode) << serviceCode;
    }
}

TEST_F(CloudExports, LoginThenFolders)
{
    const ZSDK_CloudLoginInfo login = loginWith(kKey, "user@example.test", "s3cret");
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_cloud_login(&login, &user, &result));
    EXPECT_EQ(user.groupId, "17");
    ZSDK_CloudUserDeviceList list;
    ASSERT_TRUE(ZSDK_cloud_getUserDeviceList(&list, &user, &result));
    EXPECT_EQ(list.devices.size(), 1u);
    // The second value is the folder to list, and the simulated account has no folder 999.
    ZSDK_CloudUserInfo unknown{"", "999"};
    EXPECT_FALSE(ZSDK_cloud_getUserDeviceList(&list, &unknown, &result));
    EXPECT_NE(result.code, 0) << "a failed listing must not look like success";
}

// A logout leaves folder requests to no account, and sends nothing; the next login holds again.
TEST_F(CloudExports, LogoutEndsTheSessionUntilTheNextLogin)
{
    const ZSDK_CloudLoginInfo login = loginWith(kKey, "user@example.test", "s3cret");
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_cloud_login(&login, &user, &result));
    // Counted after the login, so that its request is not taken for one made by the logout.
    const std::size_t requests = services->journal().all().size();
    ASSERT_TRUE(ZSDK_cloud_logout(&result));
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(services->journal().all().size(), requests) << "the logout sent a request";
    ZSDK_CloudUserDeviceList list;
    // The user data still names folder 17; what is missing is the session in the layer.
    EXPECT_FALSE(ZSDK_cloud_getUserDeviceList(&list, &user, &result))
        << "the folder was listed without a session";
    ASSERT_TRUE(ZSDK_cloud_login(&login, &user, &result));
    EXPECT_TRUE(ZSDK_cloud_getUserDeviceList(&list, &user, &result));
}

TEST_F(CloudExports, WrongPasswordOfTheSimulatedAccount)
{
    const ZSDK_CloudLoginInfo login = loginWith(kKey, "user@example.test", "nope");
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_cloud_login(&login, &user, &result));
    // This is the layer's code for the service's 205. Nothing is scripted, so the simulated
    // account itself refuses the password.
    EXPECT_EQ(result.code, 63);
}

TEST_F(CloudExports, GeneralDeviceInfoAndLatestFirmware)
{
    ZSDK_LoginInfo device;
    device.connectString = "00:1A:2B:3C:4D:5E";
    ZSDK_GeneralDeviceInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getGeneralDeviceInfo(&device, &info, &result));
    // The caller gave only the connect string; the protocol is expected in that same structure
    // after the call.
    EXPECT_EQ(device.protocol, 1);
    EXPECT_EQ(info.model, "NVR-8");
    EXPECT_EQ(info.firmwareBoard, "B1");

    ZSDK_FirmwareVersionInfo firmware;
    firmware.status = 8;
    ASSERT_TRUE(ZSDK_getLastFirmwareVersion(&info, &firmware, &result));
    EXPECT_EQ(firmware.id, 7);
    EXPECT_EQ(firmware.version, "1.2.3");
    // The code is put together from info as the first call filled it, so the order of the two
    // calls matters: udid 1, board B1, module M and stamp S7 follow the markers U, B, C and S.
    EXPECT_EQ(services->journal().all().back().request.queryValue("code"), "U.1.B.B1.C.M.S.S7");
}

} // namespace
