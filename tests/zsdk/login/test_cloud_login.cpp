/*
 * Logs in through ZSDK_login with a MAC address as the connect string, against simulated cloud
 * services and scripted login backends. A test installs the backends and queues the relay replies
 * it needs, logs in, and then compares the ZSDK_Result with two records: the shared log of what
 * the backends were asked, and the services' journal of HTTP requests. The journal shows which
 * device port the relay was asked for, while the log shows the address handed on to a backend. The
 * last test swaps the fixture's services for its own, so that a real listener stands behind the
 * relay.
 */
#include "../cloud/CloudFixture.h"
#include "../support/ScriptedBackend.h"

#include <sys/socket.h>
#include <thread>

using nlohmann::json;
using zsdk::testing::BackendLog;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;
using zsim::services::HttpReply;

namespace {

constexpr int32_t kProtocols[] = {1, 3, 6, 7, 4, 9};

class CloudLoginTest : public LayerOnServices
{
protected:
    // Every family logs in with the given answer, except those in the overrides.
    void installBackends(std::map<int32_t, LoginScript> overrides = {})
    {
        for (const int32_t protocol : kProtocols) {
            const auto it = overrides.find(protocol);
            // A backend scripted with {false, 15, 0} refuses with code 15, while a default
            // LoginScript accepts. Overriding family 1 alone therefore leaves the other five
            // refusing.
            backends.push_back(std::make_unique<ScopedBackend>(
                protocol, it != overrides.end() ? it->second : LoginScript{false, 15, 0}, log));
        }
    }

    bool login(ZSDK_LoginInfo& info, ZSDK_Result& result)
    {
        info.user = "admin";
        info.password = "devpw";
        return ZSDK_login(&info, &result);
    }

    // Reads the port out of the JSON text in each request's "json" form field; at() throws if the
    // port is missing, which fails the test.
    std::vector<uint16_t> relayPortsAsked() const
    {
        std::vector<uint16_t> ports;
        for (const auto& entry : services->journal().forPath("/accessDevice"))
            ports.push_back(json::parse(entry.request.formField("json")).at("port").get<uint16_t>());
        return ports;
    }

    // Must stay declared before backends: members are destroyed in reverse order, so the backends
    // go before the log they were given.
    BackendLog log;
    std::vector<std::unique_ptr<ScopedBackend>> backends;
};

TEST_F(CloudLoginTest, ProbeNamesTheFamilyAndTheRelayGivesTheAddress)
{
    installBackends({{1, LoginScript{}}});
    ZSDK_LoginInfo info;
    info.connectString = "00:1A:2B:3C:4D:5E";
    ZSDK_Result result;
    ASSERT_TRUE(login(info, result)) << result.code;
    EXPECT_EQ(info.protocol, 1);
    EXPECT_NE(info.loginId, nullptr);
    ASSERT_EQ(log.loginProtocols, std::vector<int32_t>{1});
    EXPECT_EQ(log.loginHosts[0], "127.0.0.1");
    EXPECT_NE(log.loginPorts[0], 0);
    // 34567 is the device port named to the relay; the port logged above is the relay's answer, so
    // it is only known to be non-zero.
    EXPECT_EQ(relayPortsAsked(), std::vector<uint16_t>{34567});
    EXPECT_EQ(services->journal().forPath("/probeDevice").size(), 1u);
    ZSDK_logout(info.loginId, nullptr);
}

TEST_F(CloudLoginTest, DetectionAsksTheRelayPerFamilyAndStopsAt17)
{
    installBackends({{3, LoginScript{false, 17, 0}}});
    // An unknown device: the probe gives nothing, so every family is tried through the relay.
    for (int i = 0; i < 6; ++i)
        services->script().push(
            "/accessDevice", HttpReply::json(R"({"error_code":0,"server_addr":"127.0.0.1","server_port":4)" +
                                             std::to_string(i) + "001}"));
    ZSDK_LoginInfo info;
    info.connectString = "00:1A:2B:3C:4D:99";
    ZSDK_Result result;
    EXPECT_FALSE(login(info, result));
    EXPECT_EQ(result.code, 17);
    // The family that answered 17 is reported although the login failed.
    EXPECT_EQ(info.protocol, 3);
    EXPECT_EQ(info.loginId, nullptr);
    // Family 1 refuses with 15 and detection goes on; family 3 refuses with 17 and ends it, before
    // 6, 7, 4 and 9 are tried.
    EXPECT_EQ(log.loginProtocols, (std::vector<int32_t>{1, 3}));
    // Queued reply i carries port 4i001, so family 1 got reply 0 (40001) and family 3 got reply 1
    // (41001).
    EXPECT_EQ(log.loginPorts, (std::vector<int32_t>{40001, 41001}));
    EXPECT_EQ(relayPortsAsked(), (std::vector<uint16_t>{34567, 10000}));
}

TEST_F(CloudLoginTest, RelayRefusalsBecomeRelayCodes)
{
    installBackends({{1, LoginScript{}}});
    struct Case
    {
        std::string reply;
        ZSDK_Error code;
    } cases[] = {
        {R"({"error_code":2})", 12},
        {R"({"error_code":3})", 13},
        {R"({"error_code":4001})", 13},
        {R"({"error_code":1001})", 14},
        // A malformed reply or one without an address is a failure, never a login to an empty host.
        {R"({"error_code":0,"server_addr":"127.0.0.1"})", 14},
        {R"({"error_code":0,"server_port":40001})", 14},
        {R"({"error_code":0,"server_addr":"","server_port":40001})", 14},
        {"garbage", 14},
    };
    // Family 1 would accept a login here, so a bad reply taken as good would show up as a success.
    for (const auto& c : cases) {
        services->script().push("/accessDevice", HttpReply::json(c.reply));
        ZSDK_LoginInfo info;
        info.connectString = "00:1A:2B:3C:4D:5E";
        ZSDK_Result result;
        EXPECT_FALSE(login(info, result)) << c.reply;
        EXPECT_EQ(result.code, c.code) << c.reply;
        EXPECT_EQ(info.protocol, 0) << c.reply;
    }
    // The log spans the whole loop, so this one check covers every case.
    EXPECT_TRUE(log.loginProtocols.empty()) << "no backend was asked to log in to an empty host";
}

TEST_F(CloudLoginTest, ClosedOrStalledRelayIsAFailure)
{
    installBackends({{1, LoginScript{}}});
    HttpReply closed;
    closed.delivery = HttpReply::Delivery::CloseWithoutReply;
    services->script().push("/accessDevice", closed);
    ZSDK_LoginInfo info;
    info.connectString = "00:1A:2B:3C:4D:5E";
    ZSDK_Result result;
    EXPECT_FALSE(login(info, result));
    EXPECT_EQ(result.code, 14);
    EXPECT_TRUE(log.loginProtocols.empty());
}

TEST_F(CloudLoginTest, DeviceManagementFallback)
{
    installBackends({{9, LoginScript{}}});
    ZSDK_LoginInfo info;
    info.connectString = "00:1A:2B:3C:4D:5F";
    // The family is set before the login, and the journal must then show a single device
    // management request, sent without a cookie.
    info.protocol = 9;
    ZSDK_Result result;
    ASSERT_TRUE(login(info, result)) << result.code;
    const auto management = services->journal().forPath("/mapi/");
    ASSERT_EQ(management.size(), 1u);
    EXPECT_FALSE(management[0].request.hasHeader("Cookie"));
    EXPECT_EQ(log.loginHosts.back(), "127.0.0.1");
    ZSDK_logout(info.loginId, nullptr);
}

// The relay really carries bytes to the device: a backend that connects through the address it got.
TEST_F(CloudLoginTest, RelayCarriesTheConnection)
{
    // Port 0 lets the system pick a free port, which boundPort then reads back for placeDevice.
    auto listener = zsim::services::listenOnLoopback("127.0.0.1", 0);
    const uint16_t devicePort = zsim::services::boundPort(listener.get());
    services.reset();
    auto config = servicesTestConfig();
    services = std::make_unique<zsim::services::SiteServices>(config);
    services->placeDevice("00:1A:2B:3C:4D:5E", "127.0.0.1", devicePort);
    ASSERT_TRUE(services->start());
    // The layer is shut down before the clients made for the old services are replaced, and
    // started again on the new ones.
    ZSDK_cleanup(nullptr);
    clients.reset();
    clients = std::make_unique<ScopedCloudClients>(cloudSettingsFor(*services));
    ASSERT_TRUE(ZSDK_init(nullptr));

    installBackends({{1, LoginScript{}}});
    ZSDK_LoginInfo info;
    info.connectString = "00:1A:2B:3C:4D:5E";
    ZSDK_Result result;
    ASSERT_TRUE(login(info, result));
    // Connects to the address the backend was given, not to devicePort, so the bytes can reach the
    // listener only through the relay.
    auto connection =
        zsim::services::connectToLoopback(log.loginHosts[0], static_cast<uint16_t>(log.loginPorts[0]), 2000);
    ASSERT_TRUE(connection.valid());
    ASSERT_TRUE(zsim::services::sendAll(connection.get(), "hello", 5));
    zsim::services::UniqueFd device(::accept(listener.get(), nullptr, nullptr));
    char received[5] = {};
    // MSG_WAITALL keeps recv waiting for all five bytes, since TCP may deliver them in pieces.
    ASSERT_EQ(::recv(device.get(), received, 5, MSG_WAITALL), 5);
    EXPECT_EQ(std::string(received, 5), "hello");
    ZSDK_logout(info.loginId, nullptr);
}

} // namespace
