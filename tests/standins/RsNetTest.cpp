// libRSNet's connection contract against a simulated device: the status arrives on a thread of the
// library, a broken connection reports 2, nothing is reported after RSNetConnectionStop, and the
// release ends every connection, also one started while it runs.
#include "RSNet.h"

#include "Poll.h"
#include "SiteFixture.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct StatusLog
{
    std::mutex mutex;
    std::vector<int32_t> statuses;
    std::vector<std::thread::id> threads;
    std::atomic<int> count{0};

    static void callback(int32_t status, void* user)
    {
        auto* log = static_cast<StatusLog*>(user);
        {
            std::lock_guard lock(log->mutex);
            log->statuses.push_back(status);
            log->threads.push_back(std::this_thread::get_id());
        }
        ++log->count;
    }
};

using testsupport::waitFor;

class RsNetConnection : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        site = new zsim::testing::RunningSite(nlohmann::json{
            {"devices", nlohmann::json::array({zsim::testing::smallDevice("dev", 7, "recorder", 2)})}});
    }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        site->device("dev").setOnline(true);
        ASSERT_NE(RSNetInit(), 0);
    }
    void TearDown() override { RSNetRelease(); }

    RSHANDLE start(StatusLog& log, const char* password = "secret")
    {
        const std::string host = site->host("dev");
        RssdkConnectRecord record{};
        record.host = host.c_str();
        record.port = site->port("dev");
        record.user = "admin";
        record.password = password;
        record.userValue = &log;
        record.one = 1;
        record.statusCallback = &StatusLog::callback;
        return RSNetConnectionStart(&record);
    }

    static zsim::testing::RunningSite* site;
};

zsim::testing::RunningSite* RsNetConnection::site = nullptr;

TEST_F(RsNetConnection, StatusArrivesOnALibraryThreadAndABreakReportsTwo)
{
    StatusLog log;
    RSHANDLE handle = start(log);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(waitFor([&] { return log.count.load() >= 1; }));
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.statuses[0], RSNET_STATUS_CONNECTED);
        EXPECT_NE(log.threads[0], std::this_thread::get_id());
    }
    RssdkDeviceRecord device{};
    ASSERT_NE(RSNetGetDevInfo(handle, &device, sizeof device), 0);
    EXPECT_EQ(device.totalChannels, 2);
    EXPECT_EQ(device.kind & 0x0F, RSNET_KIND_RECORDER);
    site->device("dev").setOnline(false);
    ASSERT_TRUE(waitFor([&] { return log.count.load() >= 2; }));
    {
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.statuses[1], RSNET_STATUS_DISCONNECTED);
    }
    EXPECT_EQ(RSNetGetDevInfo(handle, &device, sizeof device), 0);
    EXPECT_EQ(RSNetGetLastError(), static_cast<uint32_t>(RSNET_ERR_NOT_CONNECTED));
    RSNetConnectionStop(&handle);
    EXPECT_EQ(handle, 0u);
}

TEST_F(RsNetConnection, NothingIsReportedAfterTheStop)
{
    for (int round = 0; round < 5; ++round) {
        StatusLog log;
        RSHANDLE handle = start(log, round % 2 ? "wrong" : "secret");
        ASSERT_NE(handle, 0u);
        if (round >= 2) {
            ASSERT_TRUE(waitFor([&] { return log.count.load() >= 1; }));
        }
        RSNetConnectionStop(&handle);
        const int reported = log.count;
        site->device("dev").setOnline(false);
        site->device("dev").setOnline(true);
        // An interval in which nothing may arrive: the sleep is the check.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(log.count.load(), reported) << "round " << round;
        if (round >= 2) {
            std::lock_guard lock(log.mutex);
            EXPECT_EQ(log.statuses[0], round % 2 ? RSNET_STATUS_BAD_PASSWORD : RSNET_STATUS_CONNECTED);
        }
    }
}

TEST_F(RsNetConnection, RefusesBadRecordsAndUnknownHandles)
{
    EXPECT_EQ(RSNetConnectionStart(nullptr), 0u);
    EXPECT_EQ(RSNetGetLastError(), static_cast<uint32_t>(RSNET_ERR_BAD_ARGUMENT));
    RssdkDeviceRecord device{};
    EXPECT_EQ(RSNetGetDevInfo(12345, &device, sizeof device), 0);
    EXPECT_EQ(RSNetGetDevInfo(12345, &device, 100), 0);
    RssdkParamExQuery query{};
    query.kind = 999;
    query.record = &device;
    query.size = sizeof device;
    EXPECT_EQ(RSNetQueryParamEx(12345, &query), 0);
    RSHANDLE none = 0;
    RSNetConnectionStop(&none);
    RSNetConnectionStop(nullptr);
}

// Connections started on many threads while the library is released and initialised again, round
// after round: a release joins the login thread of every connection it ends, also of one whose start
// came in while it ran, so each start that gave a handle has its status report when the last
// release returns, and no thread of the library is left to end the process.
TEST_F(RsNetConnection, ConnectionsStartedDuringTheReleaseAreEndedByIt)
{
    constexpr int kStarters = 6;
    constexpr int kRounds = 60;
    struct Start
    {
        RSHANDLE handle = 0;
        StatusLog log;
    };
    std::mutex startsMutex;
    std::deque<Start> starts; // outlives every connection: the last release ends their reports
    std::atomic<bool> stop{false};
    std::atomic<int> startsDuringRounds{0};
    std::vector<std::thread> starters;
    for (int i = 0; i < kStarters; ++i) {
        starters.emplace_back([&] {
            while (!stop) {
                Start* entry = nullptr;
                {
                    std::lock_guard lock(startsMutex);
                    entry = &starts.emplace_back();
                }
                entry->handle = start(entry->log);
                ++startsDuringRounds;
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        // Each round waits for starts under way, so that every release meets some.
        const int before = startsDuringRounds;
        if (!waitFor([&] { return startsDuringRounds - before >= kStarters; })) {
            ADD_FAILURE() << "no starts in round " << round;
            break;
        }
        RSNetRelease();
        EXPECT_NE(RSNetInit(), 0);
    }
    stop = true;
    for (std::thread& starter : starters)
        starter.join();
    RSNetRelease();
    std::lock_guard lock(startsMutex);
    int handed = 0;
    for (const Start& entry : starts) {
        if (entry.handle == 0) {
            EXPECT_EQ(entry.log.count.load(), 0) << "a refused start reported a status";
            continue;
        }
        ++handed;
        EXPECT_GE(entry.log.count.load(), 1)
            << "connection " << entry.handle << " was not ended by a release";
    }
    EXPECT_GT(handed, 0);
}

} // namespace
