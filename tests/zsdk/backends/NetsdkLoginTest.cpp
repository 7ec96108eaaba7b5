// NetSDK backend: login through ZSDK_login with its error table and time-out, device information,
// the feature table with each login's own abilities, the storage query and logout.
#include "NetsdkLayerFixture.h"
#include "backend/BaseSdkInterface.h"
#include "netsdk/NetsdkInterface.h"
#include "zsim/Site.h"

#include <optional>
#include <random>

namespace {

using namespace netsdktest;
using Clock = std::chrono::steady_clock;

// One row of the login table: the credentials to send, an error the device may be told to give,
// and the answer, code and vendor number the caller must see.
struct LoginCase
{
    const char* name;
    std::optional<int> deviceError; // the device refuses the next login with this vendor error
    const char* user;
    const char* password;
    bool answer;
    ZSDK_Error code;
    int32_t vendorCode;
};

class NetsdkLoginTable : public NetsdkLayer, public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(NetsdkLoginTable, MapsTheLoginsErrorOut)
{
    const LoginCase& c = GetParam();
    if (c.deviceError)
        site->device("nvr").faults().setOperation("login", {0, *c.deviceError, 1});
    // Protocol 1 is fixed so that a refusal is reported by this family and no other one is tried.
    ZSDK_LoginInfo info = loginRequest("nvr", 1, c.password, c.user);
    ZSDK_Result result;
    EXPECT_EQ(ZSDK_login(&info, &result), c.answer);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.vendorCode, c.vendorCode);
    EXPECT_EQ(info.protocol, 1);
    // The login id must be set exactly when the login succeeded; a failed login may not hand out
    // an id.
    EXPECT_EQ(info.loginId != nullptr, c.answer);
    if (c.answer) {
        EXPECT_TRUE(ZSDK_logout(info.loginId, nullptr));
    }
}

// Vendor errors from -11399 to -11300 become 17, with both ends and both outer neighbours tested.
// -11307 lies inside that range but gives 16, so its case has to be decided before the range.
// -10005 gives 18, and the other errors listed give 15.
INSTANTIATE_TEST_SUITE_P(
    Table, NetsdkLoginTable,
    ::testing::Values(LoginCase{"RightCredentials", std::nullopt, "admin", "secret", true, ZSDK_OK, 0},
                      LoginCase{"WrongPassword", std::nullopt, "admin", "nope", false, 17, -11301},
                      LoginCase{"UnknownUser", std::nullopt, "guest", "secret", false, 17, -11302},
                      LoginCase{"NoFurtherSession", -11307, "admin", "secret", false, 16, -11307},
                      LoginCase{"DeviceGone", -10005, "admin", "secret", false, 18, -10005},
                      LoginCase{"CredentialErrorInside", -11350, "admin", "secret", false, 17, -11350},
                      LoginCase{"CredentialErrorUpperEnd", -11300, "admin", "secret", false, 17, -11300},
                      LoginCase{"CredentialErrorLowerEnd", -11399, "admin", "secret", false, 17, -11399},
                      LoginCase{"JustAboveTheCredentialErrors", -11299, "admin", "secret", false, 15, -11299},
                      LoginCase{"JustBelowTheCredentialErrors", -11400, "admin", "secret", false, 15, -11400},
                      LoginCase{"AnyOtherError", -12000, "admin", "secret", false, 15, -12000}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

using NetsdkLogin = NetsdkLayer;

TEST_F(NetsdkLogin, DetectionFindsProtocolOneAndCachesTheDeviceInformation)
{
    struct Expected
    {
        const char* id;
        int32_t type;
        const char* name;
        int32_t analog, digital;
    };
    // The hybrid recorder shows how the channels add up: one analog and one digital make a total
    // of 2, while the others have no digital channels.
    for (const Expected& e : {Expected{"nvr", 1, "DVR", 2, 0}, Expected{"cam", 2, "IP Camera", 1, 0},
                              Expected{"hybrid", 1, "DVR", 1, 1}}) {
        SCOPED_TRACE(e.id);
        // The request leaves the protocol at 0, which asks for detection; the login writes the
        // family it found back into info.
        ZSDK_LoginInfo info = loginRequest(e.id);
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_login(&info, &result));
        EXPECT_EQ(result.code, ZSDK_OK);
        EXPECT_EQ(info.protocol, 1);
        ASSERT_NE(info.loginId, nullptr);
        ZSDK_DeviceInfo device;
        ASSERT_TRUE(ZSDK_getDeviceInfo(info.loginId, &device, nullptr));
        EXPECT_EQ(device.deviceType, e.type);
        EXPECT_EQ(device.typeName, e.name);
        EXPECT_EQ(device.firmwareStamp, "U.1.B.V1.2.3.4.5");
        EXPECT_EQ(device.analogChannels, e.analog);
        EXPECT_EQ(device.digitalChannels, e.digital);
        EXPECT_EQ(device.totalChannels, e.analog + e.digital);
        EXPECT_TRUE(ZSDK_logout(info.loginId, &result));
        EXPECT_EQ(result.code, ZSDK_OK);
    }
}

// A refused password proves that the family was right, so detection must not go on to the others.
// The protocol found is written back even though the login failed.
TEST_F(NetsdkLogin, AWrongPasswordEndsDetectionAtProtocolOne)
{
    ZSDK_LoginInfo info = loginRequest("nvr", 0, "wrong");
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&info, &result));
    EXPECT_EQ(result.code, 17);
    EXPECT_EQ(result.vendorCode, -11301);
    EXPECT_EQ(info.protocol, 1) << "detection stopped at the family that refused the password";
    EXPECT_EQ(info.loginId, nullptr);
}

TEST_F(NetsdkLogin, NoDeviceAtTheAddressFailsWithinTheConnectWait)
{
    // A refused connection ends the login at once, long before the connect wait would.
    ASSERT_TRUE(ZSDK_setTimeout(1, 10000, nullptr));
    // The site's own address block, on an address no device listens on.
    const std::string host = site->host("nvr");
    // Keeps the network part of the site's address up to the last dot and replaces the final
    // number, which stays in the block reserved for this run.
    const std::string empty = host.substr(0, host.rfind('.')) + ".250:34567";
    for (const int32_t protocol : {1, 0}) {
        SCOPED_TRACE(protocol);
        ZSDK_LoginInfo info;
        info.connectString = empty;
        info.user = "admin";
        info.password = "secret";
        info.protocol = protocol;
        ZSDK_Result result;
        const auto begin = Clock::now();
        EXPECT_FALSE(ZSDK_login(&info, &result));
        // Half of the 10000 ms set above, so a login that sat out the wait would fail here. With
        // protocol 0 the attempts of all families together must fit into it.
        EXPECT_LT(Clock::now() - begin, 5s);
        EXPECT_EQ(info.loginId, nullptr);
        if (protocol == 1) {
            EXPECT_EQ(result.code, 18);
            EXPECT_EQ(result.vendorCode, -10005);
            EXPECT_EQ(info.protocol, 1);
        } else {
            // Detection ends with some error, but which one is left open, as several families took
            // part. Only the protocol staying at 0 is fixed.
            EXPECT_NE(result.code, ZSDK_OK);
            EXPECT_EQ(info.protocol, 0) << "every family failed";
        }
    }
}

TEST_F(NetsdkLogin, ASilentDeviceFailsWhenTheConnectWaitIsOver)
{
    // The device answers long after the connect wait; the login ends at the wait, long before the
    // answer (a busy machine can only lengthen the wait, and has seconds before the answer).
    ASSERT_TRUE(ZSDK_setTimeout(1, 700, nullptr));
    // The answer is held back for ten seconds, far beyond the 700 ms connect wait, so the two
    // possible ends of the login cannot be confused.
    site->device("nvr").faults().setOperation("login", {10000, std::nullopt, 1});
    ZSDK_LoginInfo info = loginRequest("nvr", 1);
    ZSDK_Result result;
    const auto begin = Clock::now();
    EXPECT_FALSE(ZSDK_login(&info, &result));
    const auto elapsed = Clock::now() - begin;
    // The lower bound shows that the login really waited and was not refused at once. It stays 100
    // ms under the configured time to allow for timer differences.
    EXPECT_GE(elapsed, 600ms);
    EXPECT_LT(elapsed, 6000ms);
    EXPECT_EQ(result.code, 15);
    // A device that stays silent is told apart from one that refuses the connection: -10003 with
    // code 15 here, -10005 with code 18 there.
    EXPECT_EQ(result.vendorCode, -10003);
}

TEST_F(NetsdkLogin, PortZeroLogsInOnTheFamilysPortAndWritesItBack)
{
    // A device of its own on the family's port, at a random loopback address nobody else uses.
    zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson(
        {{"devices", nlohmann::json::array({zsim::testing::smallDevice("p", 1)})}}));
    config.devices[0].port = 34567;
    zsim::SiteOptions options;
    options.controlPortFromSite = false;
    zsim::Site own(config, options);
    own.start();

    const std::unique_ptr<BaseSdkInterface> backend = BaseSdkInterface::createSdkInterface(1);
    ASSERT_NE(backend, nullptr);
    ZSDK_LoginInfo request;
    request.connectString = config.devices[0].address;
    request.user = "admin";
    request.password = "secret";
    request.protocol = 1;
    // The test keeps its own reference to the login information, because the backend writes the
    // port it used into this same object.
    const auto info = std::make_shared<ZSDK_LoginInfoInternal>(request);
    // An address without a port is parsed as port 0, the value that makes the backend choose the
    // family's port.
    ASSERT_EQ(info->port, 0);
    ZSDK_Result result;
    ASSERT_TRUE(backend->login(info, &result)) << result.code;
    EXPECT_EQ(info->port, 34567);
    EXPECT_TRUE(backend->logout(&result));
    own.stop();
}

TEST_F(NetsdkLogin, AFailedLoginLeavesTheDeviceInformationCleared)
{
    const std::unique_ptr<BaseSdkInterface> backend = BaseSdkInterface::createSdkInterface(1);
    ZSDK_LoginInfo request = loginRequest("nvr", 1, "wrong");
    ZSDK_Result result;
    EXPECT_FALSE(backend->login(std::make_shared<ZSDK_LoginInfoInternal>(request), &result));
    EXPECT_EQ(result.code, 17);
    ZSDK_DeviceInfo device;
    // Values no device here would report are planted first, so the zeros and empty strings below
    // can only come from the call itself.
    device.deviceType = 9;
    device.typeName = "stale";
    device.totalChannels = 9;
    ASSERT_TRUE(backend->getDeviceInfo(&device, nullptr));
    EXPECT_EQ(device.deviceType, 0);
    EXPECT_EQ(device.typeName, "");
    EXPECT_EQ(device.firmwareStamp, "");
    EXPECT_EQ(device.totalChannels, 0);
    EXPECT_EQ(device.analogChannels, 0);
    EXPECT_EQ(device.digitalChannels, 0);
    // Without a login there are no abilities to answer from, so the feature is refused.
    EXPECT_FALSE(static_cast<NetsdkInterface&>(*backend).familyOffers(ZSDK_FEATURE_WIFI));
    // Logging out after a failed login counts as success, which is what lets LoggedInBackend log
    // out without checking first.
    EXPECT_TRUE(backend->logout(&result)) << "nothing to log out of";
    EXPECT_EQ(result.code, ZSDK_OK);
}

// One row of the feature table: a device of the site and the complete list of features it offers.
struct FeatureCase
{
    const char* device;
    std::vector<int32_t> offered; // every other feature from -1 to 17 is not
};

// A backend logged in to a device of the site, outside the layer's registry: the tests ask it what
// the device offers by the family's table.
struct LoggedInBackend
{
    explicit LoggedInBackend(const ZSDK_LoginInfo& request) : backend(BaseSdkInterface::createSdkInterface(1))
    {
        ZSDK_Result result;
        // Stays false when the backend could not be created or the login failed. A constructor
        // cannot make a fatal assertion, so each test checks the flag itself.
        loggedIn = backend && backend->login(std::make_shared<ZSDK_LoginInfoInternal>(request), &result);
    }
    ~LoggedInBackend()
    {
        // Runs whether or not the login succeeded, so a device session does not outlive the test,
        // even one that ended early on an assertion.
        if (backend)
            backend->logout(nullptr);
    }
    // The cast holds because the constructor asks the factory for protocol 1, whose backend is
    // this class. It must not be called when no backend was created.
    NetsdkInterface& netsdk() { return static_cast<NetsdkInterface&>(*backend); }

    std::unique_ptr<BaseSdkInterface> backend;
    bool loggedIn = false;
};

class NetsdkFeatures : public NetsdkLayer, public ::testing::WithParamInterface<FeatureCase>
{};

TEST_P(NetsdkFeatures, OfferThePartsTableAndAnswerOnlyWhatIsServed)
{
    const FeatureCase& c = GetParam();
    LoggedInBackend device(loginRequest(c.device, 1));
    ASSERT_TRUE(device.loggedIn);
    // A second, separate login through the exported functions. The loop asks both the backend and
    // the public call, and they must agree on every feature.
    const ZSDK_LoginId login = loginTo(c.device);
    ASSERT_NE(login, nullptr);
    // Runs past the listed numbers on both sides: -1, 0 and 17 are in no device's list, so they
    // must be refused and not read outside the table.
    for (int32_t feature = -1; feature <= 17; ++feature) {
        const bool offered = std::find(c.offered.begin(), c.offered.end(), feature) != c.offered.end();
        EXPECT_EQ(device.netsdk().familyOffers(feature), offered) << "feature " << feature;
        // The backend serves every feature of the family's table, when the device offers it.
        EXPECT_EQ(ZSDK_getSupported(login, feature), offered) << "feature " << feature;
    }
    ZSDK_logout(login, nullptr);
}

// The rows differ in three features. 5 is listed for the two cameras alone, 13 for the hybrid
// recorder but not for the camera with a network channel, and 14 only where the disk has
// partitions.
INSTANTIATE_TEST_SUITE_P(Table, NetsdkFeatures,
                         ::testing::Values(
                             // A recorder with a disk and no Wi-Fi.
                             FeatureCase{"nvr", {1, 2, 3, 4, 6, 7, 8, 12, 14, 15, 16}},
                             // A camera with Wi-Fi and a disk.
                             FeatureCase{"cam", {1, 2, 3, 4, 5, 6, 7, 8, 12, 14, 15, 16}},
                             // A recorder with a network channel and no disk.
                             FeatureCase{"hybrid", {1, 2, 3, 4, 6, 7, 8, 12, 13, 15, 16}},
                             // A camera with a network channel and a disk without partitions.
                             FeatureCase{"relay", {1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16}}),
                         [](const ::testing::TestParamInfo<FeatureCase>& info) {
                             // The device id doubles as the test's name, and GoogleTest requires
                             // those names to be unique, so a device can have only one row.
                             return std::string(info.param.device);
                         });

TEST_F(NetsdkLogin, EachLoginAnswersWithItsOwnDevicesAbilities)
{
    // Both logins are held open at the same time, so abilities kept in one shared place would make
    // the second login overwrite the first one's answer.
    LoggedInBackend camera(loginRequest("cam", 1));
    LoggedInBackend recorder(loginRequest("nvr", 1));
    ASSERT_TRUE(camera.loggedIn && recorder.loggedIn);
    EXPECT_TRUE(camera.netsdk().deviceOffers(ZSDK_FEATURE_WIFI));
    EXPECT_FALSE(recorder.netsdk().deviceOffers(ZSDK_FEATURE_WIFI));

    // Failed logins elsewhere change nothing of what a logged-in device answers.
    ZSDK_LoginInfo failing = loginRequest("nvr", 0, "wrong");
    EXPECT_FALSE(ZSDK_login(&failing, nullptr));
    EXPECT_TRUE(camera.netsdk().deviceOffers(ZSDK_FEATURE_WIFI));
    EXPECT_FALSE(recorder.netsdk().deviceOffers(ZSDK_FEATURE_WIFI));

    // A device whose abilities cannot be read is taken to have no Wi-Fi.
    site->device("cam").faults().setOperation("settings.get", {0, -11612, 1});
    LoggedInBackend unread(loginRequest("cam", 1));
    ASSERT_TRUE(unread.loggedIn);
    EXPECT_FALSE(unread.netsdk().deviceOffers(ZSDK_FEATURE_WIFI));
    // The earlier login to the same camera keeps what it read, so the failed read touches only the
    // login that made it.
    EXPECT_TRUE(camera.netsdk().deviceOffers(ZSDK_FEATURE_WIFI));
}

TEST_F(NetsdkLogin, ArchiveAvailabilityFollowsTheDisks)
{
    struct Expected
    {
        const char* id;
        bool available;
    };
    // Having a disk is not enough: hybrid has none at all, while relay has one without partitions,
    // and neither can offer an archive.
    for (const Expected& e : {Expected{"nvr", true}, Expected{"hybrid", false}, Expected{"relay", false}}) {
        SCOPED_TRACE(e.id);
        const ZSDK_LoginId login = loginTo(e.id);
        // Starts at the opposite of the expected value, so a call that succeeds without writing
        // its answer fails the check.
        bool available = !e.available;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_getArchiveAvailable(login, &available, &result));
        EXPECT_EQ(result.code, ZSDK_OK);
        EXPECT_EQ(available, e.available);
        ZSDK_logout(login, nullptr);
    }
}

TEST_F(NetsdkLogin, AFailedStorageQueryGivesCode32)
{
    const ZSDK_LoginId login = loginTo("nvr");
    // Set after the login, since a login reads the settings too and would use up the fault before
    // the query came to it.
    site->device("nvr").faults().setOperation("settings.get", {0, -11612, 2});
    // Starts at true to show that a failed query clears the answer and does not leave the caller's
    // old value standing.
    bool available = true;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_getArchiveAvailable(login, &available, &result));
    EXPECT_FALSE(available);
    EXPECT_EQ(result.code, 32);
    EXPECT_EQ(result.vendorCode, -11612);
    ZSDK_logout(login, nullptr);

    LoggedInBackend device(loginRequest("nvr", 1));
    ASSERT_TRUE(device.loggedIn);
    // Again set after the login. When the disks cannot be read, the feature that depends on them
    // counts as not offered, and no error comes out of the question itself.
    site->device("nvr").faults().setOperation("settings.get", {0, -11612, 1});
    EXPECT_FALSE(device.netsdk().familyOffers(ZSDK_FEATURE_RECORD_SETTINGS));
}

TEST_F(NetsdkLogin, LogoutEndsTheDevicesSession)
{
    // Asks the simulated device for its session count, so the test sees the device's side and not
    // just what the layer believes.
    const auto sessions = [] { return site->device("nvr").stateJson()["sessions"].get<int>(); };
    // Sessions are compared with this starting count, because the site is shared by the whole
    // suite and need not start at zero.
    const int before = sessions();
    const ZSDK_LoginId login = loginTo("nvr");
    ASSERT_EQ(sessions(), before + 1);
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_logout(login, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    // The device may drop the session slightly after the logout call has returned, so the count is
    // waited for and not read once.
    EXPECT_TRUE(waitFor([&] { return sessions() == before; }));
    // The id is no longer known after the first logout, so using it again must be refused with an
    // error of its own.
    EXPECT_FALSE(ZSDK_logout(login, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN);
}

} // namespace
