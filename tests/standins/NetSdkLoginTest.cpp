/*
 * Checks the library's calls outside live play: login and logout, the binary ability and storage
 * records, and PTZ commands. The usual pattern is to log in through the fixture, set a fault on
 * the device if the case needs one, make the call and read the last error straight after it.
 * Output values are often preset to something unlikely, which shows whether the library wrote them
 * or left them alone. Tables of cases drive the login and config errors.
 */
#include "NetSdkFixture.h"
#include "zwire/Socket.h"

#include <cstring>

namespace {

using vendortest::NetSdkSite;

TEST_F(NetSdkSite, LoginFillsTheDeviceRecord)
{
    NetsdkDeviceRecord record;
    // A non-zero pattern shows which bytes the library writes: the firmware text needs its own
    // terminator, and digitalChannels must be set to 0 rather than happen to be 0.
    std::memset(&record, 0xEE, sizeof record);
    std::int32_t error = 1;
    const std::int32_t handle = login("nvr", "secret", &record, &error);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(error, NETSDK_OK);
    EXPECT_STREQ(record.firmware, "V1.2.3.4.5");
    EXPECT_EQ(record.analogChannels, 2);
    EXPECT_EQ(record.digitalChannels, 0);
    EXPECT_EQ(record.deviceKind, NETSDK_KIND_RECORDER);
    EXPECT_EQ(record.reserved1[0], 0xEE); // fields the library does not know stay as passed

    NetsdkDeviceRecord camera{};
    ASSERT_GT(login("cam", "secret", &camera), 0);
    EXPECT_EQ(camera.deviceKind, NETSDK_KIND_IP_CAMERA);
    EXPECT_EQ(camera.analogChannels, 1);
}

TEST_F(NetSdkSite, HandlesAreNeverReused)
{
    const std::int32_t first = login("nvr");
    ASSERT_GT(first, 0);
    ASSERT_NE(NetSdk_Logout(first), 0);
    const std::int32_t second = login("nvr");
    // The first login is already gone here, so a library that recycled free handles would give the
    // same number again.
    EXPECT_GT(second, first);
    EXPECT_EQ(NetSdk_Logout(first), 0); // the old handle finds nothing
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_NOT_LOGGED_IN);
}

// One way for a login to fail. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct LoginCase
{
    const char* name;
    const char* password;
    int injectedVendorError; // 0: none
    bool noDevice;
    std::int32_t expectedError;
};

class NetSdkLoginErrors : public NetSdkSite, public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(NetSdkLoginErrors, SetErrorOutAndLastError)
{
    const LoginCase c = GetParam();
    if (c.injectedVendorError != 0)
        site->device("nvr").faults().setOperation("login", {0, c.injectedVendorError, 1});
    NetsdkDeviceRecord record{};
    // A value no case expects, so a library that left the error unwritten would fail the check.
    std::int32_t error = 12345;
    std::int32_t handle = 0;
    if (c.noDevice) {
        // An address of the site's own range where nothing listens.
        const auto port = zwire::Socket::listenLoopback("127.0.0.1", 0).localPort(); // closed at once
        handle = NetSdk_Login("127.0.0.1", port, "admin", c.password, &record, &error, 0);
    } else {
        handle = login("nvr", c.password, &record, &error);
    }
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(error, c.expectedError);
    EXPECT_EQ(NetSdk_GetLastError(), c.expectedError);
    EXPECT_EQ(record.analogChannels, 0);
}

// The injected cases expect the very code they inject: the library hands on the device's error and
// does not map unfamiliar ones to a general error.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetSdkLoginErrors,
    ::testing::Values(LoginCase{"wrong_password", "nope", 0, false, NETSDK_ERR_PASSWORD},
                      LoginCase{"empty_password", "", 0, false, NETSDK_ERR_PASSWORD},
                      LoginCase{"no_device", "secret", 0, true, NETSDK_ERR_CONNECT},
                      LoginCase{"device_locked", "secret", NETSDK_ERR_SESSIONS, false, NETSDK_ERR_SESSIONS},
                      LoginCase{"vendor_code_passed_through", "secret", -11350, false, -11350},
                      LoginCase{"other_vendor_code", "secret", -12000, false, -12000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSdkSite, UnknownUserIsItsOwnError)
{
    NetsdkDeviceRecord record{};
    std::int32_t error = 0;
    // Calls the library directly because the fixture's login() always uses the name "admin".
    EXPECT_EQ(
        NetSdk_Login(site->host("nvr").c_str(), site->port("nvr"), "guest", "secret", &record, &error, 0), 0);
    EXPECT_EQ(error, NETSDK_ERR_USER);
}

TEST_F(NetSdkSite, LoginWithoutInitFails)
{
    // Undoes the initialisation from SetUp. TearDown cleans up once more, so a repeated cleanup
    // has to be harmless.
    NetSdk_Cleanup();
    std::int32_t error = 0;
    EXPECT_EQ(login("nvr", "secret", nullptr, &error), 0);
    EXPECT_EQ(error, NETSDK_ERR_NOT_INITIALISED);
}

TEST_F(NetSdkSite, SlowDeviceLoginEndsWithinTheConnectTime)
{
    // The device answers after 2500 ms, which the fixture's connect time of 3000 would still
    // allow, so the time is cut to 300. The bound of 2000 ms lies between the two: waiting for the
    // answer would break it, giving up in time does not.
    site->device("nvr").faults().setOperation("login", {2500, std::nullopt, 1});
    ASSERT_TRUE(H264_DVR_SetConnectTime(300, 1));
    std::int32_t error = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(login("nvr", "secret", nullptr, &error), 0);
    EXPECT_EQ(error, NETSDK_ERR_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
}

TEST_F(NetSdkSite, AbilityRecordCarriesWifi)
{
    for (const auto& [id, wifi] : {std::pair{"nvr", 0}, std::pair{"cam", 1}}) {
        const std::int32_t handle = login(id);
        ASSERT_GT(handle, 0);
        std::uint8_t record[NETSDK_ABILITY_SIZE] = {};
        // Neither 0 nor 1, so the recorder's 0 must have been written by the library.
        record[54] = 7;
        std::uint32_t returned = 0;
        ASSERT_EQ(
            H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_ABILITY, -1, record, sizeof record, &returned, 10000),
            1);
        EXPECT_EQ(returned, static_cast<std::uint32_t>(NETSDK_ABILITY_SIZE));
        EXPECT_EQ(record[54], wifi) << id;
    }
}

TEST_F(NetSdkSite, StorageRecordListsDisksAndPartitions)
{
    const std::int32_t handle = login("nvr");
    std::uint8_t record[NETSDK_STORAGE_SIZE] = {};
    std::uint32_t returned = 0;
    ASSERT_EQ(
        H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_STORAGE, 0, record, sizeof record, &returned, 10000), 1);
    // Copies the bytes out because the record is a plain byte buffer with no promise of alignment
    // for an int32.
    auto int32At = [&](std::size_t offset) {
        std::int32_t value;
        std::memcpy(&value, record + offset, 4);
        return value;
    };
    EXPECT_EQ(int32At(0), 1);            // disks
    EXPECT_EQ(int32At(4), 0);            // physical number of disk 1
    EXPECT_EQ(int32At(8), 1);            // its partitions
    // The disk starts at 4 after the count, and its own two numbers take 8 bytes, so the first
    // partition starts at 12 and its total size lies at 4 + 8 + 8 = 20.
    EXPECT_EQ(int32At(4 + 8 + 8), 1024); // total MB
    EXPECT_EQ(int32At(4 + 8 + 12), 512); // free MB
    EXPECT_EQ(int32At(4 + 8 + 16), 0);   // status good
}

struct ConfigErrorCase
{
    const char* name;
    std::uint32_t command;
    std::uint32_t size;
    bool badLogin;
    std::int32_t expected;
};

class NetSdkConfigErrors : public NetSdkSite, public ::testing::WithParamInterface<ConfigErrorCase>
{};

TEST_P(NetSdkConfigErrors, FailWithTheirError)
{
    const auto c = GetParam();
    const std::int32_t handle = login("nvr");
    // Larger than each size the cases claim, so the library judges the size it is told and the
    // test stays within real memory.
    std::vector<std::uint8_t> buffer(8192);
    std::uint32_t returned = 99;
    // Adding 1000 gives a handle that this test was not issued.
    EXPECT_EQ(H264_DVR_GetDevConfig(c.badLogin ? handle + 1000 : handle, c.command, 0, buffer.data(), c.size,
                                    &returned, 1000),
              0);
    EXPECT_EQ(NetSdk_GetLastError(), c.expected);
    // A failed read leaves the returned size as the caller set it.
    EXPECT_EQ(returned, 99u);
}

// Each case is wrong in one respect only, so the expected error points to that one check.
INSTANTIATE_TEST_SUITE_P(Cases, NetSdkConfigErrors,
                         ::testing::Values(ConfigErrorCase{"unknown_command", 9999, 4096, false,
                                                           NETSDK_ERR_UNSUPPORTED},
                                           ConfigErrorCase{"record_too_small", NETSDK_CONFIG_STORAGE, 5187,
                                                           false, NETSDK_ERR_BAD_ARGUMENT},
                                           ConfigErrorCase{"not_logged_in", NETSDK_CONFIG_ABILITY, 204, true,
                                                           NETSDK_ERR_NOT_LOGGED_IN}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSdkSite, FailedConfigReadWithInjectedVendorError)
{
    const std::int32_t handle = login("nvr");
    // Set after the login and only for the settings read, so the handle is valid and the error
    // comes from the read itself.
    site->device("nvr").faults().setOperation("settings.get", {0, -11499, 1});
    std::uint8_t record[NETSDK_ABILITY_SIZE] = {};
    EXPECT_EQ(H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_ABILITY, -1, record, sizeof record, nullptr, 1000),
              0);
    EXPECT_EQ(NetSdk_GetLastError(), -11499);
}

TEST_F(NetSdkSite, PtzCommandsReachTheDevice)
{
    const std::int32_t handle = login("nvr");
    // The log belongs to the shared site and may hold entries from other tests, so the new ones
    // are found by counting from here.
    const auto before = site->device("nvr").ptzLog().size();
    EXPECT_TRUE(NetSdk_PTZControl(handle, 0, 9, 0, 4));
    // The fourth argument is the stop flag: 0 above starts the movement, 1 ends it.
    EXPECT_TRUE(NetSdk_PTZControl(handle, 0, 9, 1, 4));
    const auto log = site->device("nvr").ptzLog();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before].command, 9);
    EXPECT_FALSE(log[before].stop);
    EXPECT_EQ(log[before].speed, 4);
    EXPECT_TRUE(log[before + 1].stop);
    // Channel 2 has no PTZ; command 12 does not exist.
    EXPECT_FALSE(NetSdk_PTZControl(handle, 1, 0, 0, 1));
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_CHANNEL);
    EXPECT_FALSE(NetSdk_PTZControl(handle, 0, 12, 0, 1));
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_BAD_ARGUMENT);
}

TEST_F(NetSdkSite, OfflineDeviceFailsTheNextLoginCleanly)
{
    const std::int32_t handle = login("nvr");
    ASSERT_GT(handle, 0);
    site->device("nvr").setOnline(false);
    std::uint8_t record[NETSDK_ABILITY_SIZE] = {};
    EXPECT_EQ(H264_DVR_GetDevConfig(handle, NETSDK_CONFIG_ABILITY, -1, record, sizeof record, nullptr, 1000),
              0);
    // The handle is still known, so the error is a failed connection and not a missing login.
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_CONNECT);
    std::int32_t error = 0;
    EXPECT_EQ(login("nvr", "secret", nullptr, &error), 0);
    EXPECT_EQ(error, NETSDK_ERR_CONNECT);
    EXPECT_NE(NetSdk_Logout(handle), 0); // the dead login still logs out
}

} // namespace
