/*
 * Drives ApiCloud against the simulated account, device management and firmware services and
 * checks both directions: the requests that reach a service, and how replies become results and
 * error codes. The fixture gives each test running services and a new client pointed at them. A
 * test either lets a simulated service answer by itself or pushes a scripted reply for a path
 * before the call that is to receive it, and then reads the services' journal to see what was
 * sent. The client keeps its login cookie and last error between calls, so the order of calls
 * inside a test matters.
 */
#include "CloudFixture.h"
#include "cloud/CloudReply.h"

using nlohmann::json;
using zsdk::cloud::ApiCloud;
using zsdk::cloud::CloudRelayAddress;
using zsdk::cloud::CloudRelayRequest;
using zsim::services::HttpReply;

namespace {

// The simulated account accepts these credentials. They also appear, encoded, in the body expected
// by LoginSendsTheExactFormBody, so a change here must be made there too.
ZSDK_CloudLoginInfo demoLogin()
{
    ZSDK_CloudLoginInfo login;
    login.clientKey = "0123456789abcdef0123456789abcdef";
    login.login = "user@example.test";
    login.password = "s3cret";
    return login;
}

// An empty setCookie adds no header, which gives a reply that must leave the client's cookie
// alone. The header name is a parameter so that a test can vary its letter case.
HttpReply replyWith(const std::string& body, int status = 200, const std::string& setCookie = {},
                    const std::string& cookieHeaderName = "Set-Cookie")
{
    HttpReply reply = HttpReply::json(body, status);
    if (!setCookie.empty())
        reply.headers.emplace_back(cookieHeaderName, setCookie);
    return reply;
}

class ApiCloudTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, since cloudSettingsFor dereferences services to read the
        // addresses.
        ServicesTest::SetUp();
        api = std::make_unique<ApiCloud>(cloudSettingsFor(*services));
    }

    bool signIn()
    {
        ZSDK_CloudUserInfo user;
        // Starts at a value other than 0, so the check below proves that a successful login writes
        // the code too.
        ZSDK_Error error = -1;
        return api->login(user, demoLogin(), &error) && error == 0;
    }

    std::string lastCookieSentTo(const std::string& path)
    {
        const auto entries = services->journal().forPath(path);
        // The placeholder keeps a request that was never made apart from one sent without a
        // cookie. With several requests to the path, the last one in the journal counts.
        return entries.empty() ? "<no request>" : entries.back().request.header("Cookie");
    }

    std::unique_ptr<ApiCloud> api;
};

TEST_F(ApiCloudTest, LoginSendsTheExactFormBody)
{
    ZSDK_CloudUserInfo user;
    ZSDK_Error error = -1;
    ASSERT_TRUE(api->login(user, demoLogin(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(user.groupId, "17");
    EXPECT_EQ(user.userRole, "owner");
    const auto entries = services->journal().forPath("/rest/securityLogin");
    ASSERT_EQ(entries.size(), 1u);
    const auto& request = entries[0].request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // No earlier reply has set a cookie on this new client, so the header must be missing
    // altogether, not just empty.
    EXPECT_FALSE(request.hasHeader("Cookie"));
    // The body is one form field holding compact JSON with its keys in alphabetical order.
    // Reserved characters become lower-case hex escapes, so { turns into %7b and @ into %40, while
    // the dot in 2.0 and the underscores stay as they are.
    EXPECT_EQ(request.body, "json=%7b%22api_version%22%3a%222.0%22%2c%22client_key%22%3a%22"
                            "0123456789abcdef0123456789abcdef%22%2c%22email%22%3a%22user%40example.test%22%2c"
                            "%22password%22%3a%22s3cret%22%2c%22remember_me%22%3afalse%7d");
}

TEST_F(ApiCloudTest, CookieIsTakenFromStatus200AndSentVerbatim)
{
    // The lower-case header name shows that the lookup ignores case. The value keeps its
    // attributes: Path and HttpOnly are not cut off before the cookie goes back to the service.
    services->script().push("/rest/securityLogin",
                            replyWith(R"({"error_code":0,"root_group_id":17,"user_role":"owner"})", 200,
                                      "SID=first; Path=/; HttpOnly", "set-cookie"));
    ASSERT_TRUE(signIn());
    EXPECT_EQ(api->interaction().loginCookie(), "SID=first; Path=/; HttpOnly");
    ZSDK_CloudUserDeviceList list;
    // The result of the listing is not checked; the call is there to make the client send its
    // cookie.
    api->getUserDeviceList(list, {"", "17"});
    EXPECT_EQ(lastCookieSentTo("/restProtected/getUserDeviceListDirContent"), "SID=first; Path=/; HttpOnly");
}

TEST_F(ApiCloudTest, CookieLifecycle)
{
    ASSERT_TRUE(signIn());
    const std::string signedIn = api->interaction().loginCookie();
    // A search with rfind from position 0 can match only at the beginning, so this is a prefix
    // test.
    ASSERT_EQ(signedIn.rfind("SID=", 0), 0u);

    ZSDK_GeneralDeviceInfo info;
    // A status other than 200 never sets the cookie.
    services->script().push("/probeDevice", replyWith(R"({"error_code":2})", 500, "SID=from500"));
    api->probeDevice(info, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(api->interaction().loginCookie(), signedIn);
    // A reply without the header keeps it.
    api->probeDevice(info, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(api->interaction().loginCookie(), signedIn);
    EXPECT_EQ(lastCookieSentTo("/probeDevice"), signedIn);
    // A later 200 with the header replaces it.
    services->script().push("/probeDevice", replyWith(R"({"error_code":2})", 200, "SID=second"));
    // The body reports error 2, yet the cookie is replaced: the HTTP status and the header decide,
    // not the outcome of the probe.
    api->probeDevice(info, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(api->interaction().loginCookie(), "SID=second");
    api->probeDevice(info, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(lastCookieSentTo("/probeDevice"), "SID=second");
}

TEST_F(ApiCloudTest, CookieNeverGoesToDeviceManagement)
{
    ASSERT_TRUE(signIn());
    // Code 4000 from the account service makes accessDevice turn to device management, which is
    // what brings a request to /mapi/ here.
    services->script().push("/accessDevice", replyWith(R"({"error_code":4000})"));
    services->script().push("/mapi/", replyWith(R"({"error_code":4000})", 200, "SID=management"));
    CloudRelayAddress address;
    // True although both services report 4000: the return value says that a readable answer came,
    // while lastError holds its code.
    EXPECT_TRUE(api->accessDevice(address, CloudRelayRequest{1, 34567, 112394521950ULL, 5000}));
    const auto entries = services->journal().forPath("/mapi/");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].request.hasHeader("Cookie"));
    // The management reply has status 200 and a Set-Cookie header, which would replace the cookie
    // if it came from the account service. The check shows that the two services are kept apart.
    EXPECT_NE(api->interaction().loginCookie(), "SID=management");
}

// One login reply and what it must lead to; in the table signedIn is true only together with error
// 0.
struct LoginReplyCase
{
    std::string body;
    ZSDK_Error error;
    bool signedIn;
};

// ApiCloudTest already derives from the test base class, so only the parameter interface is added.
// TestWithParam would bring that base in a second time.
class LoginReplyTable : public ApiCloudTest, public ::testing::WithParamInterface<LoginReplyCase>
{};

TEST_P(LoginReplyTable, MapsToLayerError)
{
    services->script().push("/rest/securityLogin", replyWith(GetParam().body));
    ZSDK_CloudUserInfo user;
    ZSDK_Error error = -1;
    EXPECT_EQ(api->login(user, demoLogin(), &error), GetParam().signedIn);
    EXPECT_EQ(error, GetParam().error) << GetParam().body;
}

// The layer codes do not follow the numeric order of the service codes: 2001 gives 71 and 2000
// gives 72. Code 206 and text that is not JSON both end at 69. Code 0 alone is no login: without
// user_role the result is 69 and false, while the last entry has both fields and succeeds.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoginReplyTable,
    ::testing::Values(
        LoginReplyCase{R"({"error_code":202})", 61, false},
        LoginReplyCase{R"({"error_code":204})", 62, false},
        LoginReplyCase{R"({"error_code":205})", 63, false},
        LoginReplyCase{R"({"error_code":208})", 64, false},
        LoginReplyCase{R"({"error_code":209})", 65, false},
        LoginReplyCase{R"({"error_code":210})", 66, false}, LoginReplyCase{R"({"error_code":2})", 67, false},
        LoginReplyCase{R"({"error_code":3})", 68, false}, LoginReplyCase{R"({"error_code":206})", 69, false},
        LoginReplyCase{"not json at all", 69, false}, LoginReplyCase{R"({"error_code":1001})", 70, false},
        LoginReplyCase{R"({"error_code":2001})", 71, false},
        LoginReplyCase{R"({"error_code":2000})", 72, false},
        LoginReplyCase{R"({"error_code":4000})", 73, false},
        LoginReplyCase{R"({"error_code":4001})", 74, false},
        LoginReplyCase{R"({"error_code":4002})", 75, false},
        // Failures that would otherwise read as code 0.
        LoginReplyCase{"", 69, false}, LoginReplyCase{R"({"error_code":0,"root_group_id":1})", 69, false},
        LoginReplyCase{R"({"error_code":0,"root_group_id":17,"user_role":"viewer"})", 0, true}));

TEST_F(ApiCloudTest, FolderContentOfTheService)
{
    ASSERT_TRUE(signIn());
    ZSDK_CloudUserDeviceList list;
    ASSERT_TRUE(api->getUserDeviceList(list, {"", "17"}));
    EXPECT_EQ(list.groupId, 17);
    EXPECT_EQ(list.groupName, "Root");
    EXPECT_EQ(list.fullPath, "/Root");
    ASSERT_EQ(list.groups.size(), 1u);
    EXPECT_EQ(list.groups.front().id, 18);
    ASSERT_EQ(list.devices.size(), 1u);
    const CloudDeviceRecord& device = list.devices.front();
    // The same number as the address 00:1A:2B:3C:4D:5E in the probe tests, 112394521950 in
    // decimal. It takes 37 bits, so a 32-bit field would cut it.
    EXPECT_EQ(device.hwid, 0x1A2B3C4D5ELL);
    EXPECT_EQ(device.password, "devpw");
    EXPECT_EQ(device.udid, 1);
    EXPECT_TRUE(device.isOnline);
    ASSERT_EQ(device.cameras.size(), 1u);
    EXPECT_TRUE(device.cameras.front().isArmed);
    ASSERT_EQ(list.sharedCameras.size(), 1u);
    EXPECT_EQ(list.sharedCameras.front().cameraId, 40);

    // A second request replaces the lists.
    ASSERT_TRUE(api->getUserDeviceList(list, {"", "18"}));
    EXPECT_EQ(list.fullPath, "/Root/Shop");
    EXPECT_TRUE(list.groups.empty());
    ASSERT_EQ(list.devices.size(), 1u);
    EXPECT_EQ(list.devices.front().udid, 9);
}

// The three arrays are inserted as raw JSON text, so a caller can pass a wrong type, such as {}
// for the devices. The second default group has the id 4294967296, which is 2 to the power of 32
// and would become 0 in 32 bits.
std::string
folderReply(const std::string& devices, const std::string& shared = "[]",
            const std::string& groups = R"([{"id":18,"name":"Shop"},{"id":4294967296,"name":"Big"}])")
{
    return R"({"error_code":0,"cameras_group_id":17,"cameras_group_name":"Root","cameras_group_root_id":17,)"
           R"("cameras_group_full_path":"/Root","cameras_groups":)" +
           groups + R"(,"user_devices":)" + devices + R"(,"shared_access":)" + shared + "}";
}

// With withOnline false the entry is still valid JSON but lacks a field that the reader requires.
std::string deviceJson(const std::string& name, const std::string& camera, bool withOnline = true)
{
    return R"({"device_hwid":"112394521950","device_name":")" + name +
           R"(","device_login":"admin","device_password":"pw","device_udid":1,"device_type":1,"device_channels":8,)" +
           (withOnline ? R"("is_online":true,)" : "") + R"("is_credentials_valid":true,"device_cameras":[)" +
           camera + "]}";
}

// Both arguments are inserted as they come, so the caller chooses the JSON type: bare digits give
// a number, and digits passed with their quotes give text.
std::string cameraJson(const std::string& id, const std::string& armed)
{
    return R"({"camera_id":)" + id +
           R"(,"camera_channel":0,"camera_name":"Cam","camera_is_active":true,)"
           R"("camera_is_armed":)" +
           armed + R"(,"camera_has_cloud_recording":false,"camera_has_cloud_streaming":true})";
}

TEST_F(ApiCloudTest, FolderReadingRules)
{
    // There is no sign-in first: ApiCloud sends the request without a session and reads the reply
    // it gets.
    ZSDK_CloudUserDeviceList list;
    // The camera id is text and the armed flag is the number 2. The checks below expect 12 and
    // true, so digits in text pass for this id and a non-zero number passes for the flag.
    const std::string goodCamera = cameraJson(R"("12")", "2");
    services->script().push("/restProtected/getUserDeviceListDirContent",
                            replyWith(folderReply("[" + deviceJson("A", goodCamera) + "]")));
    ASSERT_TRUE(api->getUserDeviceList(list, {"", "17"}));
    EXPECT_EQ(list.devices.front().cameras.front().id, 12);
    EXPECT_TRUE(list.devices.front().cameras.front().isArmed);
    EXPECT_EQ(list.groups.back().id, 4294967296LL) << "group identifiers keep 64 bits";

    // The second device lacks "is_online": the first stays, the shared cameras are not reached.
    services->script().push(
        "/restProtected/getUserDeviceListDirContent",
        replyWith(
            folderReply("[" + deviceJson("A", goodCamera) + "," + deviceJson("B", goodCamera, false) + "]",
                        R"([{"camera_id":40,"camera_name":"D","device_tzname":"UTC",)"
                        R"("is_online":1,"is_credentials_valid":true,"share_live":true,)"
                        R"("share_archive":false}])")));
    // Reading stops at the first bad device, but what was read before it stays in the list. A
    // false result therefore does not mean an empty list.
    EXPECT_FALSE(api->getUserDeviceList(list, {"", "17"}));
    ASSERT_EQ(list.devices.size(), 1u);
    EXPECT_EQ(list.devices.front().name, "A");
    EXPECT_EQ(list.groups.size(), 2u);
    EXPECT_TRUE(list.sharedCameras.empty());

    // In turn: text for the armed flag, text for a shared camera's id, an object in place of the
    // device array, and text for a group id. Digits in text are accepted for a device's camera id
    // but not for the other two ids.
    const std::string badReplies[] = {
        folderReply("[" + deviceJson("A", cameraJson("12", R"("true")")) + "]"),
        folderReply("[]", R"([{"camera_id":"40","camera_name":"D","device_tzname":"UTC","is_online":1,)"
                          R"("is_credentials_valid":true,"share_live":true,"share_archive":false}])"),
        folderReply("{}"),
        folderReply("[]", "[]", R"([{"id":"18","name":"Shop"}])"),
    };
    for (const auto& reply : badReplies) {
        services->script().push("/restProtected/getUserDeviceListDirContent", replyWith(reply));
        EXPECT_FALSE(api->getUserDeviceList(list, {"", "17"})) << reply;
    }

    services->script().push("/restProtected/getUserDeviceListDirContent",
                            replyWith(folderReply("[]", "[]", "[]")));
    // Empty arrays are a valid folder, not a failure, and nothing from the earlier reads may be
    // left among the devices.
    ASSERT_TRUE(api->getUserDeviceList(list, {"", "17"}));
    EXPECT_TRUE(list.devices.empty());
    EXPECT_EQ(list.fullPath, "/Root");
}

TEST_F(ApiCloudTest, ProbeOfAKnownDevice)
{
    ZSDK_GeneralDeviceInfo info;
    ASSERT_TRUE(api->probeDevice(info, "00:1A:2B:3C:4D:5E"));
    EXPECT_EQ(info.udid, 1);
    EXPECT_EQ(info.deviceType, 1);
    EXPECT_EQ(info.model, "NVR-8");
    EXPECT_EQ(info.firmwareStamp, "S7");
    EXPECT_EQ(info.cloudModuleName, "M");
    const auto entries = services->journal().forPath("/probeDevice");
    ASSERT_EQ(entries.size(), 1u);
    // The address goes out as one JSON number, its hex digits 001A2B3C4D5E read as 112394521950.
    // Folder and relay messages carry the same identifier as text.
    EXPECT_EQ(entries[0].request.formField("json"), R"({"device_hwid":112394521950})");
}

TEST_F(ApiCloudTest, ProbeReadingRules)
{
    // Both parameters are inserted as raw JSON, so the table can try several types in one field.
    // The reply carries error_code 8 and still counts as read when its fields are good.
    const auto probeReply = [](const std::string& type, const std::string& latest) {
        return R"({"cloud_module_is_latest":)" + latest +
               R"(,"cloud_module_name":"M","cloud_protocol":"2",)"
               R"("device_model":"IPC","device_type":)" +
               type +
               R"(,"device_udid":9,"error_code":8,"firmware_board":"B1","firmware_date":"2021-03-15",)"
               R"("firmware_stamp":"S7"})";
    };
    // A device type may be a number, or text that starts with one after optional spaces, so " 2ab"
    // gives 2. Text without leading digits fails, and so does 99999999999, which is above the
    // 32-bit limit of 2147483647. For cloud_module_is_latest the number 1 passes but the text
    // "false" does not.
    struct Case
    {
        std::string reply;
        bool read;
        int32_t deviceType;
        int32_t udid;
    } cases[] = {
        {probeReply("2", "true"), true, 2, 9},        {probeReply(R"("2")", "true"), true, 2, 9},
        {probeReply(R"(" 2ab")", "1"), true, 2, 9},   {probeReply(R"("ab")", "true"), false, 0, 0},
        {probeReply("2", R"("false")"), false, 2, 9}, {probeReply(R"("99999999999")", "true"), false, 0, 0},
        {R"({"error_code":2})", false, 0, 0},
    };
    for (const auto& c : cases) {
        services->script().push("/probeDevice", replyWith(c.reply));
        ZSDK_GeneralDeviceInfo info;
        EXPECT_EQ(api->probeDevice(info, "00:1A:2B:3C:4D:5E"), c.read) << c.reply;
        // A failed probe can leave info partly filled: with a bad cloud_module_is_latest the type
        // 2 and udid 9 are already stored, whereas a bad device type leaves both at 0.
        EXPECT_EQ(info.deviceType, c.deviceType) << c.reply;
        EXPECT_EQ(info.udid, c.udid) << c.reply;
        if (!c.read && c.udid == 0) {
            EXPECT_EQ(info.firmwareDate, "2000-01-01") << "fields after the failure keep their defaults";
        }
    }
}

TEST_F(ApiCloudTest, RelayRequestAndReplies)
{
    // Being answered does not mean that a relay was granted: code 2 is answered, with an empty
    // address and port 0. With code 0 a port is required, as a number or as digits in text; it
    // must not be 0 and must fit 16 bits, so 70000 fails. Among these cases only 4000 leads on to
    // the management service, whose code then replaces it in lastError.
    struct Case
    {
        std::string accountReply;
        std::string managementReply; // empty: no fallback expected
        bool answered;
        int32_t lastError;
        std::string address;
        uint16_t port;
    } cases[] = {
        {R"({"error_code":0,"server_addr":"127.0.0.9","server_port":40001})", "", true, 0, "127.0.0.9",
         40001},
        {R"({"error_code":0,"server_addr":"127.0.0.9","server_port":"40002"})", "", true, 0, "127.0.0.9",
         40002},
        {R"({"error_code":2})", "", true, 2, "", 0},
        {R"({"error_code":0,"server_addr":"127.0.0.9"})", "", false, 0, "", 0},
        {R"({"error_code":0,"server_addr":"127.0.0.9","server_port":70000})", "", false, 0, "", 0},
        {R"({"error_code":0,"server_addr":"127.0.0.9","server_port":0})", "", false, 0, "", 0},
        {R"({"error_code":4000})", R"({"error_code":0,"server_addr":"127.0.0.8","server_port":91})", true, 0,
         "127.0.0.8", 91},
        {R"({"error_code":4000})", R"({"error_code":4000})", true, 4000, "", 0},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so that the request counts below refer to this case alone.
        services->journal().clear();
        services->script().push("/accessDevice", replyWith(c.accountReply));
        if (!c.managementReply.empty())
            services->script().push("/mapi/", replyWith(c.managementReply));
        CloudRelayAddress address;
        EXPECT_EQ(api->accessDevice(address, CloudRelayRequest{1, 34567, 112394521950ULL, 5000}), c.answered)
            << c.accountReply;
        EXPECT_EQ(api->lastError(), c.lastError) << c.accountReply;
        // With a missing or unusable port the address stays empty as well, although server_addr
        // was readable.
        EXPECT_EQ(address.serverAddress, c.address) << c.accountReply;
        EXPECT_EQ(address.serverPort, c.port) << c.accountReply;
        const auto account = services->journal().forPath("/accessDevice");
        ASSERT_EQ(account.size(), 1u);
        // The text must match exactly: hwid is quoted, while the count and the port are numbers.
        // The last value of the request, 5000, appears in neither service's body.
        EXPECT_EQ(account[0].request.formField("json"),
                  R"({"connection_count":1,"hwid":"112394521950","port":34567})");
        const auto management = services->journal().forPath("/mapi/");
        // An account reply that settles the matter must not cause a second request.
        ASSERT_EQ(management.size(), c.managementReply.empty() ? 0u : 1u);
        if (!management.empty()) {
            EXPECT_EQ(management[0].request.body.rfind("getDevice=", 0), 0u);
            // Management gets the same three values plus a type, in the field getDevice instead of
            // json.
            EXPECT_EQ(management[0].request.formField("getDevice"),
                      R"({"connection_count":1,"hwid":"112394521950","port":34567,"type":"CUSTOM"})");
        }
    }
}

TEST_F(ApiCloudTest, LatestFirmwareOfTheService)
{
    ZSDK_FirmwareVersionInfo info;
    // A version that is found leaves status as the caller set it, and an unknown one changes it to
    // 2. The start value must differ from 2 to show this.
    info.status = 8;
    ASSERT_TRUE(api->getLastFirmwareVersion(info, "U.1.B.B1.C.M.S.S7"));
    EXPECT_EQ(info.status, 8);
    EXPECT_EQ(info.id, 7);
    EXPECT_EQ(info.version, "1.2.3");
    EXPECT_EQ(info.hash.size(), 32u);
    // Only the first 22 characters are compared, so the download address must begin like the info
    // address but may have another path.
    EXPECT_EQ(info.url.rfind(services->firmwareInfoUrl().substr(0, 22), 0), 0u);
    const auto entries = services->journal().forPath(zsim::services::FirmwareInfoService::kInfoPath);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].request.target, "/api/firmwares/public/info/latest?code=U.1.B.B1.C.M.S.S7");

    ZSDK_FirmwareVersionInfo unknown;
    unknown.status = 8;
    EXPECT_FALSE(api->getLastFirmwareVersion(unknown, "U.9 x"));
    EXPECT_EQ(unknown.status, 2);
    // The space in the code reaches the service as %20, not as a plus sign.
    EXPECT_EQ(services->journal().all().back().request.target,
              "/api/firmwares/public/info/latest?code=U.9%20x");
}

TEST_F(ApiCloudTest, LatestFirmwareAnswerTable)
{
    const std::string entry =
        R"({"date":"2021-03-15","hash":"h","id":"7","url":"http://h/ABCDEFGHIJKLMN1.2.3.x.y.z"})";
    // The first element of an array or object is the one that is read. Object members come in key
    // order, not in the order sent, so the good entry under b loses to the value 5 under a. Text
    // that is not JSON leaves status at 8, while readable JSON without a usable first entry sets
    // it to 2.
    struct Case
    {
        std::string answer;
        bool found;
        int32_t status;
        int logLines;
    } cases[] = {
        {R"({"status":404})", false, 2, 1},
        {"[" + entry + R"(,{"id":1})" + "]", true, 8, 2},
        {R"({"b":)" + entry + R"(,"a":5})", false, 2, 2},
        {R"({"a":)" + entry + "}", true, 8, 2},
        {"[]", false, 2, 2},
        {"{}", false, 2, 2},
        {"[{\"id\":7}]", false, 2, 2},
        {"not json", false, 8, 1},
        {"", false, 8, 1},
    };
    for (const auto& c : cases) {
        // Status 404 goes out even with the good entries, and they are still found: the body
        // decides, not the HTTP status.
        services->script().push(zsim::services::FirmwareInfoService::kInfoPath, replyWith(c.answer, 404));
        ZSDK_FirmwareVersionInfo info;
        info.status = 8;
        int lines = 0;
        // The comparison yields a bool, so a line that contains the marker adds 1 and other lines
        // add 0.
        zsdk::setLogSink([&](const std::string& line) {
            lines += line.find("latestFirmwareResponse = ") != std::string::npos;
        });
        EXPECT_EQ(api->getLastFirmwareVersion(info, "U.1"), c.found) << c.answer;
        // The sink refers to the local counter, so it must be removed before the pass ends.
        zsdk::setLogSink({});
        EXPECT_EQ(info.status, c.status) << c.answer;
        EXPECT_EQ(lines, c.logLines) << c.answer;
        if (c.found) {
            // The id is text in the entry and still becomes 7. The version comes from the last
            // part of the URL: without the 14 letters A to N in front and the three dotted parts
            // at the end, 1.2.3 is left.
            EXPECT_EQ(info.id, 7);
            EXPECT_EQ(info.version, "1.2.3");
        }
    }
}

} // namespace
