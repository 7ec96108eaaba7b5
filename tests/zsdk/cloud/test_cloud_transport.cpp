/*
 * Puts the cloud client through refused, dropped and stalled connections, first through ApiCloud
 * directly and then through the exported functions. A failing reply is pushed for a path before
 * the request that should meet it, and later requests to that path are answered normally again.
 * The stall is much longer than the client's time-out, so elapsed time shows whether the time-out
 * ended the wait.
 */
#include "CloudFixture.h"
#include "Poll.h"

#include <future>
#include <thread>

using namespace std::chrono;
using zsdk::cloud::ApiCloud;
using zsim::services::HttpReply;

namespace {

// The same credentials serve the failing and the succeeding logins, so a failure here comes from
// the transport and not from the account.
ZSDK_CloudLoginInfo demoLogin()
{
    ZSDK_CloudLoginInfo login;
    login.clientKey = "0123456789abcdef0123456789abcdef";
    login.login = "user@example.test";
    login.password = "s3cret";
    return login;
}

// A loopback port with nothing listening on it.
uint16_t closedPort()
{
    // Port 0 lets the system pick a free port; its number is read while the listener is still in
    // scope.
    auto listener = zsim::services::listenOnLoopback("127.0.0.1", 0);
    return zsim::services::boundPort(listener.get());
}

HttpReply failing(HttpReply::Delivery delivery)
{
    HttpReply reply;
    reply.delivery = delivery;
    // Set for either delivery, and well above the 700 ms and 2500 ms time-outs used below.
    reply.stallMs = 20000;
    return reply;
}

class TransportTest : public ServicesTest
{
protected:
    // Three stalled requests take about 3 x 700 ms = 2.1 s, within the 10 s the test allows, while
    // a single full stall of 20 s would exceed it.
    static constexpr milliseconds kTimeout{700};
};

TEST_F(TransportTest, RefusedConnectionIsAFailureWithACode)
{
    auto settings = cloudSettingsFor(*services, kTimeout);
    settings.cloudLoginBaseUrl = "http://127.0.0.1:" + std::to_string(closedPort());
    ApiCloud api(settings);
    ZSDK_CloudUserInfo user;
    ZSDK_Error error = 0;
    EXPECT_FALSE(api.login(user, demoLogin(), &error));
    EXPECT_EQ(error, 69);
    EXPECT_NE(api.lastError(), 0);
}

struct TransportCase
{
    const char* name;
    HttpReply::Delivery delivery;
};

class TransportFailures : public TransportTest, public ::testing::WithParamInterface<TransportCase>
{};

TEST_P(TransportFailures, EveryOperationFailsWithinTheBound)
{
    ApiCloud api(cloudSettingsFor(*services, kTimeout));
    const auto begin = steady_clock::now();

    services->script().push("/rest/securityLogin", failing(GetParam().delivery));
    ZSDK_CloudUserInfo user;
    ZSDK_Error error = 0;
    EXPECT_FALSE(api.login(user, demoLogin(), &error));
    EXPECT_EQ(error, 69);

    services->script().push("/accessDevice", failing(GetParam().delivery));
    zsdk::cloud::CloudRelayAddress address;
    EXPECT_FALSE(api.accessDevice(address, {1, 34567, 1, 0}));
    EXPECT_NE(api.lastError(), 0);
    EXPECT_TRUE(address.serverAddress.empty());

    services->script().push(zsim::services::FirmwareInfoService::kInfoPath, failing(GetParam().delivery));
    ZSDK_FirmwareVersionInfo info;
    // A marker value set beforehand: finding 8 again after the call shows that a failed request
    // leaves the caller's status untouched.
    info.status = 8;
    EXPECT_FALSE(api.getLastFirmwareVersion(info, "U.1"));
    EXPECT_EQ(info.status, 8);
    EXPECT_TRUE(info.url.empty());

    EXPECT_LT(steady_clock::now() - begin, seconds(10)) << "three requests, each bounded by the time-out";
    // The client is usable afterwards.
    EXPECT_TRUE(api.login(user, demoLogin(), &error));
    // The variable still held 69 from the failed login, so 0 shows that a success resets it.
    EXPECT_EQ(error, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransportFailures,
                         ::testing::Values(TransportCase{"closed_without_reply",
                                                         HttpReply::Delivery::CloseWithoutReply},
                                           TransportCase{"stalled", HttpReply::Delivery::Stall}),
                         [](const auto& info) { return std::string(info.param.name); });

class StalledLayerTest : public LayerOnServices
{
protected:
    // Far below the stall (20 s), and long enough for the ordinary login after it on a loaded machine
    // (a sanitizer build beside the whole suite took over a second for it).
    milliseconds timeout() const override { return milliseconds(2500); }
};

TEST_F(StalledLayerTest, StalledServiceDoesNotHoldTheLayer)
{
    services->script().push("/rest/securityLogin", failing(HttpReply::Delivery::Stall));
    const auto asked = [this] { return services->journal().forPath("/rest/securityLogin").size(); };
    // Growth over this count is what signals the new request, so logins already in the journal do
    // not matter.
    const std::size_t askedBefore = asked();
    const auto begin = steady_clock::now();
    // The lambda captures nothing and returns its outcome by value. If the ASSERT below fails, the
    // future's destructor still waits for this login to end.
    auto stalled = std::async(std::launch::async, [] {
        const ZSDK_CloudLoginInfo login = demoLogin();
        ZSDK_CloudUserInfo user;
        ZSDK_Result result;
        const bool ok = ZSDK_cloud_login(&login, &user, &result);
        return std::make_pair(ok, result.code);
    });
    // The login is inside its request once the service has it.
    ASSERT_TRUE(testsupport::waitFor([&] { return asked() > askedBefore; }, seconds(5)))
        << "the login's request reached the service";
    // The next exported call waits at most for the bounded request.
    int32_t value = 0;
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_getTimeout(0, &value, &result));
    // Measured from before the stalled login: 5 s leaves room for the 2.5 s time-out but not for
    // the 20 s stall.
    EXPECT_LT(steady_clock::now() - begin, seconds(5));
    const auto [ok, code] = stalled.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, 69);

    // Runs after get() has joined the stalled login, so the two logins never overlap.
    const ZSDK_CloudLoginInfo login = demoLogin();
    ZSDK_CloudUserInfo user;
    EXPECT_TRUE(ZSDK_cloud_login(&login, &user, &result));
    EXPECT_EQ(result.code, 0);
}

} // namespace
