// The search library and the vendor searches as their callers see them: records and texts, the
// family each search finds, the end report, stop, the search by MAC address and the commands.
#include "NetSDK.h"
#include "Poll.h"
#include "RSNet.h"
#include "SiteFixture.h"
#include "ZSDKSearchR.h"
#include "zlnetsdk.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zstandin/Discovery.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The protocol number decides which vendor search finds the device: in these tests 1 answers to
// H264_DVR, 7 to RSNet and 6 to ZLNET. The MAC address is what the commands select a device by.
json device(const std::string& id, int protocol, int host, const std::string& mac)
{
    json object = zsim::testing::smallDevice(id, protocol, "camera", 1, host);
    object["mac"] = mac;
    return object;
}

// The site is a plain member, so each test gets fresh devices, and an address changed or a device
// restarted in one test is not seen by the next.
class StandInSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        discovery_ = dynamic_cast<zsim::discovery::DiscoveryService*>(site_.site().service("discovery"));
        ASSERT_NE(discovery_, nullptr);
        // The libraries find the service through this environment variable. The site asks for port
        // 0, so the real address is known only now. The last argument makes setenv replace a value
        // left by an earlier test.
        setenv(zwire::discovery::kEndpointVariable, discovery_->address().c_str(), 1);
    }

    zsim::testing::RunningSite site_{json{{"devices", json::array({device("n1", 1, 2, "00:12:41:00:01:01"),
                                                                   device("r1", 7, 3, "00:12:41:00:01:02"),
                                                                   device("z1", 6, 4, "00:12:41:00:01:03"),
                                                                   device("z2", 6, 5, "00:12:41:00:01:04")})},
                                          {"discovery", {{"port", 0}}}},
                                     {zsim::discovery::makeDiscoveryService}};
    zsim::discovery::DiscoveryService* discovery_ = nullptr;
};

TEST(DiscoveryEndpoint, OnlyLoopbackAddressesAreTaken)
{
    // Accepted is a numeric address in 127.x.x.x with a port from 1 to 65535. Port 0, 70000, a
    // missing part, a host name and trailing text such as "12x" are each turned down.
    const struct
    {
        const char* text;
        bool valid;
    } table[] = {{"127.0.0.1:18602", true}, {"127.9.8.7:1", true},      {"10.0.0.1:18602", false},
                 {"127.0.0.1:0", false},    {"127.0.0.1:70000", false}, {"127.0.0.1", false},
                 {":18602", false},         {"localhost:18602", false}, {"127.0.0.1:12x", false}};
    for (const auto& row : table) {
        EXPECT_EQ(zwire::discovery::parseEndpoint(row.text).has_value(), row.valid) << row.text;
    }
}

TEST_F(StandInSearch, NetsdkFindsItsOwnFamilyWithAddressesLowestByteFirst)
{
    std::vector<NetsdkSearchRecord> found;
    ASSERT_NE(H264_DVR_SearchDevice_V2(
                  [](const NetsdkSearchRecord* record, void* user) {
                      static_cast<std::vector<NetsdkSearchRecord>*>(user)->push_back(*record);
                  },
                  &found, 2000),
              0);
    // The results are read with no wait or lock, as the search makes its callbacks before it
    // returns.
    ASSERT_EQ(found.size(), 1u);
    const std::string host = site_.host("n1");
    const auto bytes = reinterpret_cast<const uint8_t*>(&found[0].ip);
    EXPECT_EQ(std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) +
                  "." + std::to_string(bytes[3]),
              host);
    EXPECT_EQ(found[0].port, site_.port("n1"));
    EXPECT_STREQ(found[0].mac, "00:12:41:00:01:01");
}

TEST_F(StandInSearch, RsnetReportsEachDeviceThenExactlyOneEndOnItsOwnThread)
{
    struct Collected
    {
        std::mutex mutex;
        std::condition_variable ended;
        std::vector<RSNetSearchRecord> records;
        int ends = 0;
        std::thread::id thread;
    } collected;
    const RSNetSearchParam param{[](const RSNetSearchRecord* record, void* user) -> int32_t {
                                     auto* c = static_cast<Collected*>(user);
                                     std::lock_guard lock(c->mutex);
                                     c->thread = std::this_thread::get_id();
                                     // A null record is the end report, not a device, so it must
                                     // be told apart before the record is read.
                                     if (!record) {
                                         ++c->ends;
                                         c->ended.notify_all();
                                         return 0;
                                     }
                                     c->records.push_back(*record);
                                     return 1;
                                 },
                                 &collected, 0};
    EXPECT_EQ(RSNetSearchDev(&param), 0);
    std::unique_lock lock(collected.mutex);
    // The predicate also covers an end that was reported before this wait began, and the wait
    // gives up the mutex so that the callback can take it.
    ASSERT_TRUE(collected.ended.wait_for(lock, std::chrono::milliseconds(RSNET_SEARCH_TIME_MS + 2000),
                                         [&] { return collected.ends > 0; }));
    EXPECT_NE(collected.thread, std::this_thread::get_id());
    ASSERT_EQ(collected.records.size(), 1u);
    EXPECT_STREQ(collected.records[0].ip, site_.host("r1").c_str());
    EXPECT_STREQ(collected.records[0].mac, "00-12-41-00-01-02");
    EXPECT_EQ(collected.records[0].port, site_.port("r1"));
    // The mutex must be free during the sleep. Held, it would block a late callback, and a second
    // end would go uncounted.
    lock.unlock();
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(100ms);
    lock.lock();
    EXPECT_EQ(collected.ends, 1);
    EXPECT_EQ(RSNetSearchDev(nullptr), -1);
}

TEST_F(StandInSearch, ZlnetsdkFillsWholeRecordsOnly)
{
    std::vector<char> buffer(39936, 0);
    int32_t length = -1;
    ASSERT_NE(ZLNET_SearchDevices(buffer.data(), static_cast<int32_t>(buffer.size()), &length, 2000), 0);
    // The length is in bytes, not records: z1 and z2 are the two devices of this family.
    ASSERT_EQ(length, 2 * static_cast<int32_t>(sizeof(ZlnetSearchRecord)));
    ZlnetSearchRecord second;
    std::memcpy(&second, buffer.data() + sizeof second, sizeof second);
    EXPECT_STREQ(second.ip, site_.host("z2").c_str());
    EXPECT_STREQ(second.mac, "00:12:41:00:01:04");
    EXPECT_STREQ(second.netmask, "255.0.0.0");

    // Room for one record and 100 bytes more. The call still succeeds and reports just the record
    // that fits.
    std::vector<char> small(sizeof(ZlnetSearchRecord) + 100, 0);
    ASSERT_NE(ZLNET_SearchDevices(small.data(), static_cast<int32_t>(small.size()), &length, 2000), 0);
    EXPECT_EQ(length, static_cast<int32_t>(sizeof(ZlnetSearchRecord))) << "no partial record";
    EXPECT_EQ(ZLNET_SearchDevices(nullptr, 10, &length, 100), 0);
    EXPECT_EQ(ZLNET_GetLastError(), ZLNET_ERR_BAD_ARGUMENT);
}

TEST_F(StandInSearch, VendorSearchesFailWithTheirLastErrorWhenNoServiceAnswers)
{
    // Replaces the address set in SetUp, so the calls below look for a service where none answers.
    // Each library has its own error code for that.
    setenv(zwire::discovery::kEndpointVariable, "127.0.0.1:1", 1);
    std::vector<char> buffer(39936, 0);
    int32_t length = -1;
    EXPECT_EQ(ZLNET_SearchDevices(buffer.data(), static_cast<int32_t>(buffer.size()), &length, 500), 0);
    EXPECT_EQ(ZLNET_GetLastError(), ZLNET_ERR_NETWORK);
    EXPECT_EQ(H264_DVR_SearchDevice_V2([](const NetsdkSearchRecord*, void*) {}, nullptr, 500), 0);
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_CONNECT);
    EXPECT_EQ(change_config("00:12:41:00:01:01", "admin", "secret", "127.0.0.9", "255.0.0.0", "", "", ""),
              ZSDKSEARCHR_NETWORK_ERROR);
}

TEST_F(StandInSearch, TheLibraryDescribesEveryDeviceOnce)
{
    std::vector<std::string> descriptions;
    start_scan(2000, &descriptions, [](const char* text, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(text);
    });
    // The scan has ended when start_scan returns, and it covers all families. The checks below
    // expect n1, the first device of the site, to be described first.
    ASSERT_EQ(descriptions.size(), 4u);
    const json first = json::parse(descriptions[0]);
    EXPECT_EQ(first["DEVICE_MAC_ADDR"], "00:12:41:00:01:01");
    EXPECT_EQ(first["DEVICE_IP_ADDR"], site_.host("n1"));
    EXPECT_EQ(first["UDID"], 1);
    EXPECT_EQ(first["SUPPORTED_SDK"][0]["DATA"]["PORT"], site_.port("n1"));
    EXPECT_EQ(first["DEVICE_CONFIG"]["DEVICE_TYPE"], 2);
}

TEST_F(StandInSearch, StopScanEndsARunningSearchPromptly)
{
    // With answers held back for 10 s and a scan time of 30 s, a search that returns within the 5
    // s allowed below can only have been ended by stop_scan.
    discovery_->setAnswerDelay("library", 10s);
    const int asked = discovery_->searchesAsked();
    // start_scan blocks until its search ends, so it needs a thread of its own for stop_scan to be
    // called meanwhile.
    auto search = std::async(std::launch::async, [] {
        int count = 0;
        start_scan(30000, &count, [](const char*, void* user) { ++*static_cast<int*>(user); });
        return count;
    });
    // The search runs once the service has its request.
    ASSERT_TRUE(testsupport::waitFor([&] { return discovery_->searchesAsked() > asked; }, 5s))
        << "the search reached the service";
    const auto before = Clock::now();
    stop_scan();
    ASSERT_EQ(search.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(search.get(), 0);
    EXPECT_LT(Clock::now() - before, 5s);
    stop_scan(); // with none running: nothing
}

TEST_F(StandInSearch, SearchByMacAcceptsAnyCaseAndWaitsItsTimeOnAMiss)
{
    // The device was set up with colons in its address and is asked for with dashes: the separator
    // makes no difference.
    const std::string text = start_scan_by_mac(1000, "00-12-41-00-01-03");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(json::parse(text)["DEVICE_IP_ADDR"], site_.host("z1"));
    const auto before = Clock::now();
    EXPECT_EQ(start_scan_by_mac(300, "00:12:41:00:01:99"), "");
    EXPECT_GE(Clock::now() - before, 300ms) << "a miss is not answered at once";
}

TEST_F(StandInSearch, CommandsCheckTheCredentialsAndApplyTheSettings)
{
    const std::string moved = site_.host("z1").substr(0, site_.host("z1").rfind('.') + 1) + "66";
    EXPECT_EQ(change_config("00:12:41:00:01:03", "admin", "bad", moved, "255.0.0.0", "", "", ""),
              ZSDKSEARCHR_BAD_CREDENTIALS);
    EXPECT_EQ(change_config("00:12:41:00:01:03", "admin", "secret", moved, "not a mask", "", "", ""),
              ZSDKSEARCHR_REFUSED);
    EXPECT_EQ(
        change_config("00:12:41:00:01:03", "admin", "secret", site_.host("z2"), "255.0.0.0", "", "", ""),
        ZSDKSEARCHR_OK)
        << "another port at that address";
    EXPECT_EQ(change_config("00:12:41:00:01:03", "admin", "secret", moved, "255.255.0.0", "127.0.0.1",
                            "127.0.0.1", ""),
              ZSDKSEARCHR_OK);
    EXPECT_EQ(site_.host("z1"), moved);
    EXPECT_EQ(site_.device("z1").networkSettings().value("mask", ""), "255.255.0.0");
    // The new mask must show in a search too, not only in the device's own settings.
    EXPECT_EQ(json::parse(start_scan_by_mac(1000, "00:12:41:00:01:03"))["DEVICE_IP_MASK"], "255.255.0.0");

    EXPECT_EQ(reboot("00:12:41:00:01:02", "admin", "secret"), ZSDKSEARCHR_OK);
    // The reboot is acknowledged before the device is seen to go offline, hence the poll. The next
    // call relies on it being away still.
    EXPECT_TRUE(testsupport::waitFor([&] { return !site_.device("r1").online(); }, 2s, 10ms));
    EXPECT_EQ(reboot("00:12:41:00:01:02", "admin", "secret"), ZSDKSEARCHR_NO_ANSWER)
        << "away while restarting";
    EXPECT_EQ(enable_dhcp("00:12:41:00:01:01", "admin", "secret"), ZSDKSEARCHR_OK);
    // The same command has just succeeded, so the 3 can only come from the injected result, which
    // reaches the caller unchanged.
    discovery_->injectCommandResult("00:12:41:00:01:01", 3);
    EXPECT_EQ(enable_dhcp("00:12:41:00:01:01", "admin", "secret"), 3);
}

} // namespace
