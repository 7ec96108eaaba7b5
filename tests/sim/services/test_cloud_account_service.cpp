/*
 * Checks over raw HTTP how the account and management services answer logins, folder listings,
 * device probes and relay requests. The tests post JSON in a form field and compare the fields of
 * the reply, above all its error_code. SignedInTest logs in first and keeps the cookie for its
 * folder requests. RelayTest places two devices on a local echo server, so that bytes can be
 * followed through the port a relay answer names. The journal of received requests and the refusal
 * of bad configurations are covered last.
 */
#include "RawHttp.h"
#include "ServicesFixture.h"

#include <thread>

using nlohmann::json;
using zsim::services::UniqueFd;

namespace {

// Must equal the entry in clientKeys of servicesTestConfig. The login table keeps pointers into
// this string, so it has to be defined before the table and stay unchanged.
const std::string kKey = "0123456789abcdef0123456789abcdef";

json loginJson(const std::string& key, const std::string& email, const std::string& password)
{
    return {{"api_version", "2.0"},
            {"client_key", key},
            {"email", email},
            {"password", password},
            {"remember_me", false}};
}

// Throws when the body is not JSON or has no error_code, so a failed exchange with its empty body
// also fails the test.
int errorCodeOf(const RawReply& reply)
{
    return json::parse(reply.body).at("error_code").get<int>();
}

struct LoginCase
{
    const char* key;
    const char* email;
    const char* password;
    int expectedCode;
};

class LoginTable : public ServicesTest, public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(LoginTable, AnswersTheAccountState)
{
    const LoginCase& c = GetParam();
    const RawReply reply = rawPost(services->accountPort(), "/rest/securityLogin", "json",
                                   loginJson(c.key, c.email, c.password).dump());
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(errorCodeOf(reply), c.expectedCode);
    // A cookie is expected exactly when the login succeeds; a refusal must not set one.
    EXPECT_EQ(reply.header("Set-Cookie").empty(), c.expectedCode != 0);
}

// The first row is the accepted login, and the next three each change one part of it: key, email
// or password. The last two give the right password for accounts marked disabled and inactive, so
// their codes come from the account state and not from the password check.
INSTANTIATE_TEST_SUITE_P(Accounts, LoginTable,
                         ::testing::Values(LoginCase{kKey.c_str(), "user@example.test", "s3cret", 0},
                                           LoginCase{"ffff", "user@example.test", "s3cret", 209},
                                           LoginCase{kKey.c_str(), "nobody@example.test", "s3cret", 204},
                                           LoginCase{kKey.c_str(), "user@example.test", "wrong", 205},
                                           LoginCase{kKey.c_str(), "off@example.test", "x", 210},
                                           LoginCase{kKey.c_str(), "new@example.test", "x", 202}));

TEST_F(ServicesTest, LoginAnswersRootFolderAndRole)
{
    const RawReply reply = rawPost(services->accountPort(), "/rest/securityLogin", "json",
                                   loginJson(kKey, "user@example.test", "s3cret").dump());
    const json body = json::parse(reply.body);
    EXPECT_EQ(body.at("root_group_id"), 17);
    EXPECT_EQ(body.at("user_role"), "owner");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(reply.header("Set-Cookie").rfind("SID=", 0), 0u);
    EXPECT_EQ(reply.body.find('\n'), std::string::npos) << "the object must be on one line";
}

class SignedInTest : public ServicesTest
{
protected:
    // The base SetUp has to run first, because it creates and starts the services that the login
    // needs.
    void SetUp() override
    {
        ServicesTest::SetUp();
        const RawReply reply = rawPost(services->accountPort(), "/rest/securityLogin", "json",
                                       loginJson(kKey, "user@example.test", "s3cret").dump());
        const std::string setCookie = reply.header("Set-Cookie");
        ASSERT_FALSE(setCookie.empty());
        // The client sends the whole stored value back, attributes included.
        cookie = "Cookie: " + setCookie + "\r\n";
    }

    // The group id goes out as text, which lets a test send "abc". The caller passes the headers,
    // so the same request can be made with a valid cookie, a forged one or none.
    RawReply folder(const std::string& groupId, const std::string& headers)
    {
        return rawPost(services->accountPort(), "/restProtected/getUserDeviceListDirContent", "json",
                       json{{"group_id", groupId}}.dump(), headers);
    }

    std::string cookie;
};

// The folder is the same each time and only the header differs. A missing session and an unknown
// one get the same code, 2.
TEST_F(SignedInTest, FolderNeedsTheSessionCookie)
{
    EXPECT_EQ(errorCodeOf(folder("17", "")), 2);
    EXPECT_EQ(errorCodeOf(folder("17", "Cookie: SID=forged\r\n")), 2);
    EXPECT_EQ(errorCodeOf(folder("17", cookie)), 0);
}

// Folder 17 is the root itself, so its own id and the root id are equal. Only its direct content
// is listed: the sub-folder 18 appears as a group, and the NVR is the device at index 0.
TEST_F(SignedInTest, RootFolderListsGroupsDevicesAndSharedCameras)
{
    const json body = json::parse(folder("17", cookie).body);
    EXPECT_EQ(body.at("cameras_group_id"), 17);
    EXPECT_EQ(body.at("cameras_group_root_id"), 17);
    EXPECT_EQ(body.at("cameras_group_full_path"), "/Root");
    ASSERT_EQ(body.at("cameras_groups").size(), 1u);
    EXPECT_EQ(body.at("cameras_groups")[0].at("id"), 18);
    const json& device = body.at("user_devices").at(0);
    // The hardware id is the mac read as one hexadecimal number, with the leading zero byte
    // dropping out.
    EXPECT_EQ(device.at("device_hwid"), 0x1A2B3C4D5EULL);
    EXPECT_EQ(device.at("device_udid"), 1);
    EXPECT_EQ(device.at("device_password"), "devpw");
    EXPECT_EQ(device.at("device_channels"), 8);
    EXPECT_EQ(device.at("device_cameras")[0].at("camera_is_armed"), true);
    EXPECT_EQ(body.at("shared_access")[0].at("camera_id"), 40);
    EXPECT_EQ(body.at("shared_access")[0].at("share_archive"), true);
}

// The path joins the folder names from the root down. The value 9 is the protocol from the device
// list, found through the mac in the folder entry. A group id that is not a number is answered
// like one that doesn't exist, with code 3.
TEST_F(SignedInTest, SubFolderAndUnknownFolder)
{
    const json shop = json::parse(folder("18", cookie).body);
    EXPECT_EQ(shop.at("cameras_group_full_path"), "/Root/Shop");
    EXPECT_EQ(shop.at("user_devices")[0].at("device_udid"), 9);
    EXPECT_EQ(errorCodeOf(folder("99", cookie)), 3);
    EXPECT_EQ(errorCodeOf(folder("abc", cookie)), 3);
}

// 112394521950 is 0x1A2B3C4D5E, the first device of the configuration. Its type comes back as text
// although the configuration has a number, while device_udid stays a number. For an unknown device
// the whole reply is compared, so it may hold nothing besides the error code.
TEST_F(ServicesTest, ProbeAnswersKnownDevicesOnly)
{
    const json known = json::parse(
        rawPost(services->accountPort(), "/probeDevice", "json", R"({"device_hwid":112394521950})").body);
    EXPECT_EQ(known.at("device_udid"), 1);
    EXPECT_EQ(known.at("device_model"), "NVR-8");
    EXPECT_EQ(known.at("device_type"), "1");
    EXPECT_EQ(known.at("firmware_stamp"), "S7");
    const json unknown =
        json::parse(rawPost(services->accountPort(), "/probeDevice", "json", R"({"device_hwid":5})").body);
    EXPECT_EQ(unknown, json({{"error_code", 2}}));
}

// Covers a body that is not JSON, a hardware id that is not a number, and a request with only a
// hardware id. All three get an answer with code 1001, on both services.
TEST_F(ServicesTest, MalformedBodiesAreRefusedNotCrashed)
{
    EXPECT_EQ(errorCodeOf(rawPost(services->accountPort(), "/rest/securityLogin", "json", "{not json")),
              1001);
    EXPECT_EQ(
        errorCodeOf(rawPost(services->accountPort(), "/accessDevice", "json", R"({"hwid":"x","port":1})")),
        1001);
    EXPECT_EQ(errorCodeOf(rawPost(services->managementPort(), "/mapi/", "getDevice", R"({"hwid":"1"})")),
              1001);
}

// A loopback server that echoes what it receives: stands in for a device behind the relay.
class EchoServer
{
public:
    // Port 0 lets the system pick a free port. It is read back before the thread starts, so port()
    // is valid as soon as the object exists.
    EchoServer() : listener_(zsim::services::listenOnLoopback("127.0.0.1", 0))
    {
        port_ = zsim::services::boundPort(listener_.get());
        // Accepts a single connection, echoes until the peer closes it and then ends, so one
        // EchoServer serves one echoThrough call.
        thread_ = std::thread([this] {
            UniqueFd client(::accept(listener_.get(), nullptr, nullptr));
            char buffer[256];
            ssize_t n;
            while (client.valid() && (n = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0)
                zsim::services::sendAll(client.get(), buffer, static_cast<size_t>(n));
        });
    }
    // If no client ever connected, the thread is still waiting in accept. On Linux the shutdown
    // wakes it with an error; without that, join would never return.
    ~EchoServer()
    {
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }
    uint16_t port() const { return port_; }

private:
    UniqueFd listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

std::string echoThrough(const std::string& host, uint16_t port)
{
    UniqueFd fd = zsim::services::connectToLoopback(host, port, 2000);
    if (!fd.valid() || !zsim::services::sendAll(fd.get(), "ping", 4))
        return {};
    std::string answer(4, '\0');
    size_t got = 0;
    // TCP may deliver the four bytes in pieces, so reading goes on until all are there. A close or
    // an error before that gives an empty string, which can't equal "ping".
    while (got < 4) {
        const ssize_t n = ::recv(fd.get(), answer.data() + got, 4 - got, 0);
        if (n <= 0)
            return {};
        got += static_cast<size_t>(n);
    }
    return answer;
}

// Devices are placed after construction and before start, a step for which ServicesTest::SetUp has
// no room, so this fixture sets up the services itself. placeDevice puts the echo server's port in
// place of port 1 from the configuration.
class RelayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services = std::make_unique<zsim::services::SiteServices>(servicesTestConfig());
        services->placeDevice("00:1A:2B:3C:4D:5E", "127.0.0.1", echo.port());
        // This mac is in lower case while the configuration has it in upper case;
        // ManagementServiceAnswersCustomRequests relies on both meaning the same device.
        services->placeDevice("00:1a:2b:3c:4d:5f", "127.0.0.1", echo.port());
        ASSERT_TRUE(services->start());
    }

    // Declared before services, so it is destroyed after them and its port is known when SetUp
    // runs.
    EchoServer echo;
    std::unique_ptr<zsim::services::SiteServices> services;
};

// The port in the request is one on the device, while server_port in the answer is the one to
// connect to. Getting "ping" back through it shows that bytes travel in both directions.
TEST_F(RelayTest, AccessDeviceOpensAForwarderToTheDevice)
{
    const json answer = json::parse(rawPost(services->accountPort(), "/accessDevice", "json",
                                            R"({"connection_count":1,"hwid":"112394521950","port":34567})")
                                        .body);
    ASSERT_EQ(answer.at("error_code"), 0);
    EXPECT_EQ(answer.at("server_addr"), "127.0.0.1");
    EXPECT_EQ(echoThrough("127.0.0.1", answer.at("server_port").get<uint16_t>()), "ping");
}

TEST_F(RelayTest, RelayRefusals)
{
    // The ids end in 50 for the device placed in SetUp, 52 for the one configured with online
    // false, and 51 for the one with relayVia "management". The last is a redirection more than a
    // refusal: the next test sends the same id and port to the management service and gets a
    // forwarder.
    struct Case
    {
        const char* body;
        int code;
    } cases[] = {
        {R"({"connection_count":1,"hwid":"112394521950","port":9988})", 2},  // another family's port
        {R"({"connection_count":1,"hwid":"112394521952","port":34567})", 2}, // offline device
        {R"({"connection_count":1,"hwid":"5","port":34567})", 3},            // unknown device
        {R"({"connection_count":1,"hwid":"112394521951","port":91})", 4000}, // ask the management service
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorCodeOf(rawPost(services->accountPort(), "/accessDevice", "json", c.body)), c.code)
            << c.body;
}

TEST_F(RelayTest, ManagementServiceAnswersCustomRequests)
{
    const json answer =
        json::parse(rawPost(services->managementPort(), "/mapi/", "getDevice",
                            R"({"connection_count":1,"hwid":"112394521951","port":91,"type":"CUSTOM"})")
                        .body);
    ASSERT_EQ(answer.at("error_code"), 0);
    EXPECT_EQ(echoThrough("127.0.0.1", answer.at("server_port").get<uint16_t>()), "ping");
}

// The journal keeps the body as received, still percent-encoded, and formField decodes it on
// demand. The header is sent as "X-Test" and found as "x-test", so its lookup ignores case.
TEST_F(ServicesTest, JournalKeepsRawRequests)
{
    rawPost(services->accountPort(), "/probeDevice", "json", R"({"device_hwid":1})", "X-Test: yes\r\n");
    const auto entries = services->journal().forPath("/probeDevice");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].service, "account");
    EXPECT_EQ(entries[0].request.header("x-test"), "yes");
    EXPECT_EQ(entries[0].request.body, "json=%7b%22device_hwid%22%3a1%7d");
    EXPECT_EQ(entries[0].request.formField("json"), R"({"device_hwid":1})");
}

// The constructor itself must throw, before start is called. Missing keys, values of the wrong
// type and unknown words all have to surface as std::invalid_argument, not as an exception of the
// JSON library.
TEST(ServicesConfig, RejectsBadSections)
{
    const char* bad[] = {
        R"({"cloud": {"devices": [{"mac": "zz", "protocol": 1}]}})",
        R"({"cloud": {"devices": [{"protocol": 1}]}})",
        R"({"cloud": {"accounts": [{"email": "a", "password": "b"}]}})",
        R"({"cloud": {"devices": [{"mac": "00:11:22:33:44:55", "protocol": 1, "relayVia": "x"}]}})",
        R"({"firmware": [{"code": "c", "id": 1, "file": "../x", "package": {"images": []}}]})",
        R"({"firmware": {"code": "c"}})",
        R"({"cloud": {"devices": [{"mac": "00:11:22:33:44:55", "protocol": "one"}]}})",
    };
    for (const char* config : bad)
        EXPECT_THROW(zsim::services::SiteServices(json::parse(config)), std::invalid_argument) << config;
}

} // namespace
