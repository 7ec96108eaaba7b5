// The protocol-4 backend through the exported functions and libVideoNetAPI against an in-process
// site: device information, network, DHCP, MAC, restart, reset, password, and the person database
// over the device's HTTP service.
#include "Poll.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"
#include "zsim/persons/PersonDatabaseService.h"
#include "zsim/persons/PersonStore.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using nlohmann::json;

// Makes one entry of a person list for the site description; only the id and the name differ
// between entries. The photo is just switched on with true, yet ServesThePersonDatabase gets a
// non-empty PersonPhoto for "Bo", so no image text has to be written here.
json person(const std::string& id, const std::string& name)
{
    return {{"PersonId", id}, {"PersonName", name}, {"Sex", 1},      {"IDCard", ""},   {"Nation", ""},
            {"Birthday", ""}, {"Phone", ""},        {"Address", ""}, {"LimitTime", 0}, {"StartTime", ""},
            {"EndTime", ""},  {"Label", ""},        {"photo", true}};
}

// Describes the two protocol-4 devices of the suite. Nearly all tests use "face"; "nvr" is there
// for its different device record. The tests compare against these literals, so a value changed
// here has to change there too.
json site()
{
    json camera = zsim::testing::smallDevice("face", 4, "camera", 1, 21);
    camera["mac"] = "00:12:41:00:04:09";
    // Keeps a restart short against the 5 s for which connect() tries again: the SetUp after a
    // restarting test has to get its login within that time.
    camera["rebootSeconds"] = 0.2;
    // A factory reset keeps the account the tests log in with.
    camera["factoryCredentials"] = camera["credentials"];
    // No address is given here: the tests expect the device to report the host it runs on. The
    // dns2 value is used twice, as the first one read and as the one a factory reset brings back.
    camera["network"] = {{"mask", "255.0.0.0"},
                         {"gateway", "127.0.0.1"},
                         {"dns1", "127.0.0.1"},
                         {"dns2", "127.0.0.53"},
                         {"dhcp", false}};
    // Two persons on the white list make the expected count of 2, and the single attendance time
    // lies inside the January 2026 range that the test asks for.
    camera["persons"] = {
        {"white", json::array({person("w1", "Ada"), person("w2", "Bo")})},
        {"attendance",
         json::array(
             {{{"UserID", "w1"}, {"Name", "Ada"}, {"Time", "2026-01-05 08:01:02"}, {"PersonType", 2}}})}};
    // Differs from the camera where the device information does: a firmware of only two parts,
    // another device type and two analog channels.
    auto recorder = zsim::testing::smallDevice("nvr", 4, "recorder", 2, 22);
    recorder["analogChannels"] = 2;
    recorder["firmware"] = "1.2";
    return {{"devices", json::array({camera, recorder})}};
}

ZSDK_IPv4 ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    ZSDK_IPv4 address;
    address.octets[0] = a, address.octets[1] = b, address.octets[2] = c, address.octets[3] = d;
    return address;
}

std::string dotted(const ZSDK_IPv4& address)
{
    return std::to_string(address.octets[0]) + "." + std::to_string(address.octets[1]) + "." +
           std::to_string(address.octets[2]) + "." + std::to_string(address.octets[3]);
}

// The running site is shared by the whole suite, while the layer's start and the login are made
// anew for each test. What a test writes to the device stays for the next one, so a test that
// changes the password, DHCP or the person list puts it back. ReadsAndWritesTheWiredNetwork
// expects the DNS servers of site(), so a test that leaves others behind must not run before it.
class HhsdkBackend : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The person database comes from the service factory passed here; the person tests depend
        // on it.
        running_ = new zsim::testing::RunningSite(site(), {zsim::persons::makePersonDatabaseService});
    }
    static void TearDownTestSuite()
    {
        delete running_;
        running_ = nullptr;
    }
    void SetUp() override
    {
        // A fault that an earlier test set and did not use up would otherwise hit the login below
        // or the first call of this test.
        device().faults().clear();
        ASSERT_TRUE(ZSDK_init(nullptr));
        // A test before may have restarted the device.
        id_ = connect();
        ASSERT_NE(id_, nullptr);
    }
    void TearDown() override
    {
        // Not checked: id_ is null after LogsOutOnce, and other tests end while the device is
        // still restarting. The logout comes before the cleanup, in the reverse order of SetUp.
        ZSDK_logout(id_, nullptr);
        ZSDK_cleanup(nullptr);
    }

    static zsim::Device& device(const std::string& name = "face") { return running_->device(name); }
    // Leaves loginId unset. A login fills it in; the password tests set it themselves to name the
    // session whose password is to change.
    static ZSDK_LoginInfo request(const std::string& name, const std::string& password = "secret")
    {
        ZSDK_LoginInfo info;
        info.connectString = running_->host(name) + ":" + std::to_string(running_->port(name));
        info.user = "admin";
        info.password = password;
        info.protocol = 4;
        return info;
    }
    static ZSDK_LoginId login(const std::string& name)
    {
        ZSDK_LoginInfo info = request(name);
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code;
        return info.loginId;
    }
    // Logs in once the device answers (it may be restarting); null after 5 s without a login.
    static ZSDK_LoginId connect()
    {
        ZSDK_LoginId id = nullptr;
        testsupport::waitFor(
            [&] {
                // Each attempt starts from a fresh request, so nothing of a failed login is
                // carried into the next. A failure sets id to null again, which is also what the
                // caller gets when the time runs out.
                ZSDK_LoginInfo info = request("face");
                id = ZSDK_login(&info, nullptr) ? info.loginId : nullptr;
                return id != nullptr;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(50));
        return id;
    }
    // Waits until the device has gone away for a restart; false when it did not within 2 s.
    static bool restarting()
    {
        // Has to follow the restarting call directly: the device comes back by itself, and this
        // wait can only notice it while it is offline.
        return testsupport::waitFor([] { return !device().online(); }, std::chrono::seconds(2));
    }
    // Makes the next operation of this kind fail with the given vendor error. The last value, 1,
    // limits the fault to one use, so the same call succeeds when it is repeated, and two refusals
    // need two calls of failNext.
    static void failNext(const std::string& op, int vendorError)
    {
        device().faults().setOperation(op, {0, vendorError, 1});
    }

    ZSDK_LoginId id_ = nullptr;
    static inline zsim::testing::RunningSite* running_ = nullptr;
};

TEST_F(HhsdkBackend, DescribesTheDeviceFromItsRecord)
{
    ZSDK_DeviceInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceInfo(id_, &info, &result));
    EXPECT_EQ(info.firmwareStamp, "U.4.B.V1.2.3.4") << "five parts keep four";
    EXPECT_EQ(info.deviceType, 2);
    EXPECT_EQ(info.typeName, "IP Camera");

    const ZSDK_LoginId nvr = login("nvr");
    ASSERT_TRUE(ZSDK_getDeviceInfo(nvr, &info, &result));
    // Fewer than four parts are all kept, with nothing filled in: "1.2" becomes "U.4.B.1.2".
    EXPECT_EQ(info.firmwareStamp, "U.4.B.1.2");
    EXPECT_EQ(info.deviceType, 1);
    EXPECT_EQ(info.typeName, "DVR");
    EXPECT_EQ(info.analogChannels, 2);
    EXPECT_EQ(info.totalChannels, 2);
    EXPECT_TRUE(ZSDK_logout(nvr, &result));
}

TEST_F(HhsdkBackend, AnotherFamilysLibraryFindsNoDeviceAndDetectionFindsProtocolFour)
{
    ZSDK_LoginInfo other = request("face");
    other.protocol = 1;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&other, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_LOGIN_FAILED_3);
    // The library's own error is passed on beside the layer's code, so a caller can see both.
    EXPECT_EQ(result.vendorCode, -10005);

    ZSDK_LoginInfo detect = request("face");
    // With protocol 0 the layer has to find the family itself; it writes the one it found back
    // into the login info, where the test reads 4.
    detect.protocol = 0;
    ASSERT_TRUE(ZSDK_login(&detect, &result)) << result.code;
    EXPECT_EQ(detect.protocol, 4);
    EXPECT_TRUE(ZSDK_logout(detect.loginId, nullptr));
}

TEST_F(HhsdkBackend, ReadsAndWritesTheWiredNetwork)
{
    ZSDK_DeviceIpInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(id_, &info, &result)) << result.code;
    EXPECT_EQ(dotted(info.address), running_->host("face"));
    EXPECT_EQ(dotted(info.netmask), "255.0.0.0");
    EXPECT_EQ(dotted(info.dns2), "127.0.0.53");

    info.dns1 = ip(127, 0, 0, 9);
    info.dns2 = ip(127, 0, 0, 10);
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id_, &info, &result)) << result.code;
    // Looks at the simulated device's own state instead of asking through the layer again, so the
    // check proves that the values reached the device. The write sends back the whole record read
    // before, which is why the address must still be the same.
    const json network = device().stateJson()["sections"]["network"];
    EXPECT_EQ(network["dns1"], "127.0.0.9");
    EXPECT_EQ(network["dns2"], "127.0.0.10");
    EXPECT_EQ(network["address"], running_->host("face"));
}

TEST_F(HhsdkBackend, RestartsOnceWhenASettingNeedsIt)
{
    ZSDK_DeviceIpInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(id_, &info, &result));
    // Writing back the values just read needs no restart, so the flag stays 0.
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id_, &info, &result));
    EXPECT_EQ(result.flag, 0);

    // This error is an outright refusal: the call fails. The error used further down stands for a
    // stored value instead, so there the call succeeds and the flag becomes 1.
    failNext("settings.set", -12345);
    EXPECT_FALSE(ZSDK_setDeviceIpInfo(id_, &info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NET_WRITE);

    // The DNS write is stored for after a restart, the address write is accepted: one restart.
    failNext("settings.set", -11401);
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id_, &info, &result)) << result.code;
    EXPECT_EQ(result.flag, 1);
    EXPECT_TRUE(restarting()) << "the device restarts";
}

TEST_F(HhsdkBackend, SwitchesDhcp)
{
    ZSDK_Result result;
    // Starts as true so that the expected false can only come from the call.
    bool enabled = true;
    ASSERT_TRUE(ZSDK_getDhcpState(id_, &enabled, &result));
    EXPECT_FALSE(enabled);
    // Unlike an address write, a DHCP write that the device answers as gone failed.
    failNext("settings.set", -10005);
    EXPECT_FALSE(ZSDK_setDhcpState(id_, true, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DHCP_WRITE);
    failNext("settings.get", -12345);
    EXPECT_FALSE(ZSDK_getDhcpState(id_, &enabled, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DHCP_READ);

    // The device takes the change at its next start: it restarts, and the result says so.
    ASSERT_TRUE(ZSDK_setDhcpState(id_, true, &result));
    EXPECT_EQ(result.flag, 1);
    EXPECT_TRUE(restarting());
    // The login from before the restart is given up and a new one is made once the device answers;
    // reading DHCP through it shows that the change outlived the restart.
    ZSDK_logout(id_, nullptr);
    id_ = connect();
    ASSERT_NE(id_, nullptr);
    ASSERT_TRUE(ZSDK_getDhcpState(id_, &enabled, &result));
    EXPECT_TRUE(enabled);
    // Switches DHCP off again for the tests that follow on the same device. This is a change as
    // well, so it brings a second restart.
    ASSERT_TRUE(ZSDK_setDhcpState(id_, false, &result));
    EXPECT_EQ(result.flag, 1);
    EXPECT_TRUE(restarting());
}

TEST_F(HhsdkBackend, ReadsTheMacAndFailsWithACode)
{
    std::string mac;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getAddressMAC(id_, &mac, &result));
    EXPECT_EQ(mac, "00:12:41:00:04:09");
    failNext("settings.get", -12345);
    EXPECT_FALSE(ZSDK_getAddressMAC(id_, &mac, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DEVICE_INFO_2);
}

TEST_F(HhsdkBackend, RestartsResetsAndReportsARefusal)
{
    ZSDK_Result result;
    failNext("control", -12345);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZSDK_resetDevice(id_, &result)) << "a refused reset is no reset";
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    // A refused reset has to return at once. The bound would catch one that still waits as if the
    // device had taken it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    // The first refusal was used up by the reset, so the restart needs its own. The second restart
    // below then meets no fault and goes through.
    failNext("control", -12345);
    EXPECT_FALSE(ZSDK_rebootDevice(id_, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RESTART);
    EXPECT_TRUE(ZSDK_rebootDevice(id_, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_TRUE(restarting()) << "the device goes away for its restart";
}

TEST_F(HhsdkBackend, ResetsToTheFactorySettings)
{
    ZSDK_DeviceIpInfo info;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(id_, &info, &result));
    // Moves dns2 away from the value in site(), so that the reset has something to undo; the check
    // of the device state makes sure that the change arrived first.
    info.dns2 = ip(127, 0, 0, 77);
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(id_, &info, &result));
    ASSERT_EQ(device().stateJson()["sections"]["network"]["dns2"], "127.0.0.77");
    EXPECT_TRUE(ZSDK_resetDevice(id_, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(device().stateJson()["sections"]["network"]["dns2"], "127.0.0.53");
}

TEST_F(HhsdkBackend, RefusesPasswordsThatDoNotFitAndWrongCurrentOnes)
{
    ZSDK_LoginInfo wrong = request("face", "not-the-password");
    // The login id names the session, while user and password are the current credentials to be
    // checked. A wrong password is therefore refused although the session itself is valid.
    wrong.loginId = id_;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_changePassword(&wrong, "new-secret", &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    ZSDK_LoginInfo current = request("face");
    current.loginId = id_;
    // One character too many: the password record takes at most 31. The code is the same as for a
    // wrong current password.
    EXPECT_FALSE(ZSDK_changePassword(&current, std::string(32, 'x'), &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
}

TEST_F(HhsdkBackend, ChangesThePassword)
{
    ZSDK_LoginInfo current = request("face");
    current.loginId = id_;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_changePassword(&current, "n3w-secret", &result)) << result.code;
    ZSDK_LoginInfo again = request("face", "n3w-secret");
    ASSERT_TRUE(ZSDK_login(&again, &result)) << "the new password logs in";
    // Changes the password back through the second session, giving the new one as the current
    // password. Without this every later SetUp would fail, since request() logs in with "secret".
    // TearDown only knows id_, so the second session is logged out here.
    ZSDK_LoginInfo changed = request("face", "n3w-secret");
    changed.loginId = again.loginId;
    EXPECT_TRUE(ZSDK_changePassword(&changed, "secret", &result));
    EXPECT_TRUE(ZSDK_logout(again.loginId, nullptr));
}

TEST_F(HhsdkBackend, ServesThePersonDatabase)
{
    ZSDK_Result result;
    EXPECT_EQ(ZSDK_STD_getPersonsCount(id_, &result, 2), 2);
    EXPECT_EQ(result.code, ZSDK_OK);

    // The array has to hold a full page: its 10 entries match the page size passed to the call.
    std::vector<ZSDK_STD_Person> page(10);
    int32_t count = 0;
    ZSDK_STD_Reply reply = ZSDK_STD_getPersons(id_, &result, page.data(), &count, 2, 1, 10, 1);
    // The two results count differently: a reply reports success as 1, while the layer's code for
    // success is 0.
    EXPECT_EQ(reply.errorCode, 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(page[1].PersonInfo.PersonName, "Bo");
    EXPECT_FALSE(page[1].PersonInfo.PersonPhoto.empty());

    ZSDK_STD_Person added;
    added.id = "w9";
    added.PersonType = ZSDK_STD_PERSON_WHITE_LIST;
    added.PersonInfo.PersonName = "Cy";
    reply = ZSDK_STD_addPerson(id_, &result, added, "/9j/Y3k=");
    EXPECT_EQ(reply.errorCode, 1);
    EXPECT_EQ(result.code, ZSDK_OK);
    ZSDK_STD_Person details;
    reply = ZSDK_STD_getPersonDetails(id_, &result, &details, 2, "w9", 1);
    EXPECT_EQ(details.PersonInfo.PersonPhoto, "/9j/Y3k=");
    // Takes the added person out again, which restores the list for other tests and sets up the
    // refusal below: the same person can't be deleted twice.
    reply = ZSDK_STD_deletePerson(id_, &result, added);
    EXPECT_EQ(reply.errorCode, 1);

    // A refusal of the device: the reply passes unchanged, the layer's code is 5.
    reply = ZSDK_STD_deletePerson(id_, &result, added);
    EXPECT_EQ(reply.errorCode, 0);
    EXPECT_EQ(reply.detailedCode, zsim::persons::kResultNoSuchPerson);
    EXPECT_EQ(result.code, 5);

    std::vector<ZSDK_STD_AttendanceRecord> records(5);
    reply = ZSDK_STD_requestAttendance(id_, &result, records.data(), &count, 2, 1, 5,
                                       ZSDK_DateTime{2026, 1, 1, 0, 0, 0, 0, 0},
                                       ZSDK_DateTime{2026, 2, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(reply.errorCode, 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].name, "Ada");
    // The minute of "2026-01-05 08:01:02", which shows that the time text was split into its
    // fields.
    EXPECT_EQ(records[0].time.minute, 1);
}

TEST_F(HhsdkBackend, ARefusingPersonDatabaseGivesCodeFiveAndNoCount)
{
    device().faults().setOperation("persons", {0, 7, 1});
    ZSDK_Result result;
    // A failed count is 0, just like that of an empty list; only the result code tells them apart.
    EXPECT_EQ(ZSDK_STD_getPersonsCount(id_, &result, 2), 0);
    EXPECT_EQ(result.code, 5);
}

TEST_F(HhsdkBackend, LogsOutOnce)
{
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_logout(id_, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_FALSE(ZSDK_logout(id_, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN);
    // The session has ended, so TearDown must not be handed its id again.
    id_ = nullptr;
}

} // namespace
