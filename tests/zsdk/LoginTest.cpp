// Login with a given protocol and protocol detection, over scripted backends installed
// through the factory hook; reading of the connection string.
#include "backend/LoginInfoInternal.h"
#include "support/ScriptedBackend.h"
#include "zsdk/zsdk.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using zsdk::testing::BackendLog;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;

// A script holds the backend's answer, its error code and its vendor code, in that order.
const LoginScript kSuccess{true, ZSDK_OK, 0};
const LoginScript kUnreachable{false, ZSDK_ERR_LOGIN_FAILED, 10005};
// Unlike kUnreachable, this failure ends detection: the families after it are not asked.
const LoginScript kBadPassword{false, ZSDK_ERR_BAD_CREDENTIALS, 203};

// One row of the detection table: which families have a backend and how each answers, then what
// ZSDK_login must leave behind.
struct DetectionCase
{
    const char* name;
    std::map<int32_t, LoginScript> scripts; // protocols without a script have no backend
    bool answer;
    // The family that logged in or refused the password. It stays 0 when detection runs through
    // all families without either.
    int32_t protocolAfter;
    ZSDK_Error code;
    int32_t vendorCode;
    // Lists only families whose backend was really asked to log in. One without a backend is
    // passed over and does not appear.
    std::vector<int32_t> tried;
};

// Installs the scripted backends of a row before ZSDK_init and removes them after the cleanup in
// TearDown, when the members are destroyed.
class Detection : public ::testing::TestWithParam<DetectionCase>
{
protected:
    void SetUp() override
    {
        for (const auto& [protocol, script] : GetParam().scripts) {
            backends_.push_back(std::make_unique<ScopedBackend>(protocol, script, log_));
        }
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    // Declared before the backends, which refer to it: members are destroyed in reverse order, so
    // the log outlives them.
    BackendLog log_;
    std::vector<std::unique_ptr<ScopedBackend>> backends_;
};

TEST_P(Detection, TriesTheFamiliesInOrderAndStopsAtSuccessOrBadCredentials)
{
    const DetectionCase& c = GetParam();
    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1:34567";
    info.user = "admin";
    info.password = "pw";
    // A made-up id that is not null, so a failed login that cleared the field can be told from one
    // that left it alone. It is only compared, never used as a login.
    const ZSDK_LoginId callersId = reinterpret_cast<ZSDK_LoginId>(0x77);
    info.loginId = callersId;
    ZSDK_Result result;
    EXPECT_EQ(ZSDK_login(&info, &result), c.answer);
    EXPECT_EQ(info.protocol, c.protocolAfter);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.vendorCode, c.vendorCode);
    EXPECT_EQ(log_.loginProtocols, c.tried);
    if (c.answer) {
        EXPECT_NE(info.loginId, callersId);
        EXPECT_NE(info.loginId, nullptr);
    } else {
        EXPECT_EQ(info.loginId, callersId) << "a failed login keeps the caller's value";
    }
    EXPECT_EQ(info.connectString, "127.0.0.1:34567");
    EXPECT_EQ(info.password, "pw");
    // Every attempt except a successful one must have destroyed its backend. Trying {1, 3, 6} with
    // success on 6 gives 3 - 1 = 2, and {1, 3} ending in a bad password gives 2 - 0 = 2. A success
    // has at least one attempt, so the subtraction cannot wrap.
    const std::size_t failedAttempts = c.tried.size() - (c.answer ? 1 : 0);
    EXPECT_EQ(static_cast<std::size_t>(log_.destroyed), failedAttempts)
        << "failed attempts leave nothing behind";
}

// Families are tried in the order 1, 3, 6, 7, 4, 9, and when none succeeds the result belongs to
// the last one. With only family 1 present, its vendor code 10005 is replaced by code 2 and vendor
// code 0, because family 9 has no backend. With 9 present and failing, its own 20 and 5 are
// reported. In the bad password row, 6, 7 and 4 would all accept, so going on after 3 would turn
// the answer to true.
INSTANTIATE_TEST_SUITE_P(
    Table, Detection,
    ::testing::Values(
        DetectionCase{"FirstFamilyLogsIn", {{1, kSuccess}, {3, kSuccess}}, true, 1, 0, 0, {1}},
        DetectionCase{"ThirdFamilyLogsIn",
                      {{1, kUnreachable}, {3, kUnreachable}, {6, kSuccess}, {7, kSuccess}},
                      true,
                      6,
                      0,
                      0,
                      {1, 3, 6}},
        DetectionCase{"BadPasswordOnThreeEndsDetection",
                      {{1, kUnreachable}, {3, kBadPassword}, {6, kSuccess}, {7, kSuccess}, {4, kSuccess}},
                      false,
                      3,
                      17,
                      203,
                      {1, 3}},
        DetectionCase{"OrderIsOneThreeSixSevenFourNine",
                      {{1, kUnreachable},
                       {3, kUnreachable},
                       {4, kUnreachable},
                       {6, kUnreachable},
                       {7, kUnreachable},
                       {9, kSuccess}},
                      true,
                      9,
                      0,
                      0,
                      {1, 3, 6, 7, 4, 9}},
        DetectionCase{"AllFailWithTheLastAttemptsCode",
                      {{1, kUnreachable}, {9, LoginScript{false, ZSDK_ERR_DEVICE_INFO, 5}}},
                      false,
                      0,
                      20,
                      5,
                      {1, 9}},
        DetectionCase{"NoBackendAtAllAnswersTwo", {}, false, 0, 2, 0, {}},
        DetectionCase{"NoBackendForTheLastFamilyAnswersTwo", {{1, kUnreachable}}, false, 0, 2, 0, {1}}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

class ExplicitProtocol : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }
    BackendLog log_;
};

TEST_F(ExplicitProtocol, ProtocolsWithoutABackendAnswerTwoWithoutAnAttempt)
{
    // A factory installed for a number that is no protocol family is never used.
    ScopedBackend stray(2, kSuccess, log_);
    for (const int32_t protocol : {2, 5, 8, -1}) {
        ZSDK_LoginInfo info;
        info.connectString = "127.0.0.1";
        info.protocol = protocol;
        ZSDK_Result result;
        EXPECT_FALSE(ZSDK_login(&info, &result));
        EXPECT_EQ(result.code, ZSDK_ERR_NO_BACKEND);
        // The number stays as the caller gave it, which also shows that an unknown protocol does
        // not fall back to detection.
        EXPECT_EQ(info.protocol, protocol);
    }
    EXPECT_TRUE(log_.loginProtocols.empty());
}

// Pairs what the backend answers with the code the caller must receive, since the two can differ.
struct BackendAnswerCase
{
    LoginScript script;
    ZSDK_Error code;
};

class BackendAnswer : public ::testing::TestWithParam<BackendAnswerCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }
    BackendLog log_;
};

// Only a login that answered true with code 0 is registered; false without a code is a
// failure with code 1.
TEST_P(BackendAnswer, RegistersOnlyTrueWithCodeZero)
{
    ScopedBackend backend(6, GetParam().script, log_);
    ZSDK_LoginInfo info;
    info.connectString = "127.0.0.1";
    info.protocol = 6;
    ZSDK_Result result;
    const bool answer = ZSDK_login(&info, &result);
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(answer, GetParam().code == ZSDK_OK);
    // The id starts as null and is set only on success. The next check is the other half: a
    // backend is either registered under an id or destroyed, never both.
    EXPECT_EQ(info.loginId != nullptr, answer);
    EXPECT_EQ(log_.destroyed, answer ? 0 : 1);
}

// The second row has no code to pass on and becomes 1. The third answers true but carries code 18,
// and the code wins: the login counts as failed. The fourth passes its 21 through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, BackendAnswer,
    ::testing::Values(BackendAnswerCase{LoginScript{true, ZSDK_OK, 0}, 0},
                      BackendAnswerCase{LoginScript{false, ZSDK_OK, 0}, 1},
                      BackendAnswerCase{LoginScript{true, ZSDK_ERR_LOGIN_FAILED_3, 9}, 18},
                      BackendAnswerCase{LoginScript{false, ZSDK_ERR_DEVICE_INFO_2, 9}, 21}));

TEST_F(ExplicitProtocol, AFailedGivenProtocolIsNotDetectedFurther)
{
    ScopedBackend seven(7, kBadPassword, log_);
    // This backend would accept, so trying further families after 7 would show both in the answer
    // and in the list of attempts.
    ScopedBackend one(1, kSuccess, log_);
    ZSDK_LoginInfo info;
    info.connectString = "cam-01:9988";
    info.protocol = 7;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    EXPECT_EQ(info.protocol, 7);
    EXPECT_EQ(log_.loginProtocols, (std::vector<int32_t>{7}));
    // The backend receives the connection string already split into host and port.
    EXPECT_EQ(log_.loginHosts, (std::vector<std::string>{"cam-01"}));
    EXPECT_EQ(log_.loginPorts, (std::vector<int32_t>{9988}));
}

TEST_F(ExplicitProtocol, EachLoginReachesItsOwnBackend)
{
    // Each call of the factory makes a backend with a new MAC text, so the MAC read through an id
    // tells which backend serves it. The counter is static and keeps counting for the life of the
    // process, which is why the test compares the two texts with each other and not with fixed
    // ones.
    zsdk::setBackendFactory(1, [this](const zsdk::BackendContext&) {
        static int n = 0;
        return std::make_unique<zsdk::testing::ScriptedBackend>(1, kSuccess, log_,
                                                                "mac-" + std::to_string(++n));
    });
    ZSDK_LoginInfo a;
    a.connectString = "127.0.0.2";
    a.protocol = 1;
    // Copied before either login, so both requests start without an id.
    ZSDK_LoginInfo b = a;
    ASSERT_TRUE(ZSDK_login(&a, nullptr));
    ASSERT_TRUE(ZSDK_login(&b, nullptr));
    std::string macA;
    std::string macB;
    ASSERT_TRUE(ZSDK_getAddressMAC(a.loginId, &macA, nullptr));
    ASSERT_TRUE(ZSDK_getAddressMAC(b.loginId, &macB, nullptr));
    EXPECT_NE(macA, macB);
    // Ending one login must leave the other's id and backend in place, even though both use the
    // same family.
    ASSERT_TRUE(ZSDK_logout(a.loginId, nullptr));
    std::string again;
    EXPECT_TRUE(ZSDK_getAddressMAC(b.loginId, &again, nullptr));
    EXPECT_EQ(again, macB);
    ZSDK_DeviceInfo device;
    ASSERT_TRUE(ZSDK_getDeviceInfo(b.loginId, &device, nullptr));
    EXPECT_EQ(device.deviceType, 1);
    EXPECT_EQ(device.typeName, "DVR");
    // This factory was installed directly, without a ScopedBackend to take it out again. It holds
    // a pointer to the fixture and must not outlive it.
    zsdk::setBackendFactory(1, nullptr);
}

struct ConnectCase
{
    const char* connectString;
    // 1 is a host with an optional port, 2 a cloud device named by its MAC. Kind 2 leaves host and
    // port empty, kind 1 leaves the MAC empty.
    int32_t kind;
    const char* host;
    int32_t port;
    const char* mac;
};

class ConnectString : public ::testing::TestWithParam<ConnectCase>
{};

TEST_P(ConnectString, IsReadAsHostPortOrCloudDevice)
{
    ZSDK_LoginInfo request;
    request.connectString = GetParam().connectString;
    // Reading happens in the constructor alone, so neither ZSDK_init nor a backend is needed.
    const ZSDK_LoginInfoInternal info(request);
    EXPECT_EQ(info.connectionKind, GetParam().kind);
    EXPECT_EQ(info.host, GetParam().host);
    EXPECT_EQ(info.port, GetParam().port);
    EXPECT_EQ(info.mac, GetParam().mac);
}

// The last colon separates the port: "a:b:80" gives host "a:b" and port 80. If the part behind it
// is empty, not wholly a number or too large, or nothing stands before it, the whole text is the
// host and the port is 0. A text that reads as a MAC is taken as a cloud device first, so its
// colons are not searched for a port.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectString,
    ::testing::Values(ConnectCase{"192.168.1.10:34567", 1, "192.168.1.10", 34567, ""},
                      ConnectCase{"192.168.1.10", 1, "192.168.1.10", 0, ""},
                      ConnectCase{"a:b:80", 1, "a:b", 80, ""}, ConnectCase{"cam-01", 1, "cam-01", 0, ""},
                      ConnectCase{"host:", 1, "host:", 0, ""}, ConnectCase{":80", 1, ":80", 0, ""},
                      ConnectCase{"host:8x", 1, "host:8x", 0, ""},
                      ConnectCase{"host:99999999999", 1, "host:99999999999", 0, ""},
                      ConnectCase{"00:1A:2B:3C:4D:5E", 2, "", 0, "00:1A:2B:3C:4D:5E"},
                      ConnectCase{"001A2B3C4D5E", 2, "", 0, "001A2B3C4D5E"}, ConnectCase{"", 1, "", 0, ""}));

} // namespace
