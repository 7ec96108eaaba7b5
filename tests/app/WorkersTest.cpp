// The network workers: ICMP echo, the free-address search and the address application, the last
// against a simulated site with its discovery service on loopback addresses.
#include "ApplyIpWorker.h"
#include "DeviceCallQueue.h"
#include "FindFreeIpWorker.h"
#include "LockedSpy.h"
#include "PingIP.h"
#include "SiteFixture.h"
#include "Utils.h"
#include "WaitUntil.h"
#include "ZsdkErrorText.h"
#include "platform/Pinger.h"
#include "zsim/discovery/DiscoveryService.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <zsdk/zsdk.h>

namespace {

using Echo = platform::Pinger::Echo;

// Answers from a table by address; records every address it is asked about.
class ScriptedPinger : public platform::Pinger
{
public:
    // The answer for an address without an entry in the table. Tests write it and the table
    // without the lock, so both must be set before a worker starts asking.
    Echo otherwise = Echo::Reply;
    std::map<std::string, Echo> answers;

    // Goes through echo, so the address is recorded here too, and Failed counts as false just like
    // NoReply.
    bool ping(const std::string& address, int timeoutMs) const override
    {
        return echo(address, timeoutMs) == Echo::Reply;
    }
    // Ignores the timeout and answers at once. The list of asked addresses is mutable because the
    // interface makes this method const.
    Echo echo(const std::string& address, int) const override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_asked.push_back(address);
        const auto it = answers.find(address);
        return it != answers.end() ? it->second : otherwise;
    }
    // Hands out a copy made under the lock, so a test can walk through it while a worker thread
    // may still be adding addresses.
    std::vector<std::string> asked() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_asked;
};

// Calls run one at a time, in the order posted, on one thread that is not the caller's; the
// queue's end runs what is still queued.
TEST(DeviceCallQueue, RunsCallsInOrderOnItsOwnThreadAndFinishesThemAtItsEnd)
{
    // These three stand outside the inner block because the queued calls hold references to them,
    // and the queue still runs a call while it is being destroyed.
    std::mutex mutex;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    {
        DeviceCallQueue queue;
        for (int i = 0; i < 50; ++i) {
            // The number is captured by value, so each call keeps its own; by reference it would
            // be read after the loop had moved on.
            queue.post([&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
                threads.insert(std::this_thread::get_id());
            });
        }
        // After this no call is running or queued, so the size can be read without the mutex.
        queue.waitForIdle();
        EXPECT_EQ(order.size(), 50u);
        queue.post([&] {
            // A slow last call: the queue's end waits for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(50);
        });
    }
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    // The last call does not record its thread, so this speaks for the first fifty calls.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(PingIP, LoopbackAnswers)
{
    EXPECT_TRUE(PingIP::ping("127.0.0.1", 2000));
}

TEST(PingIP, TextsThatAreNotFourNumbersAnswerFalseWithoutAnEcho)
{
    ScriptedPinger pinger;
    for (const char* text : {"1.2.3", "a.b.c.d", "1.2.3.4.5", "", "1..2.3", "-1.2.3.4"})
        EXPECT_FALSE(PingIP::ping(text, 100, pinger)) << text;
    EXPECT_TRUE(pinger.asked().empty());
}

TEST(PingIP, EachPartIsCutToItsLowByte)
{
    // 300 is 0x12C, whose low byte 0x2C is 44; 257 is 0x101, which leaves 1. Spaces around the
    // text are dropped.
    EXPECT_EQ(PingIP::destination("300.1.1.1"), "44.1.1.1");
    EXPECT_EQ(PingIP::destination(" 127.0.0.257 "), "127.0.0.1");
    ScriptedPinger pinger;
    // Other addresses would get the default Reply, so a false result can only come from asking for
    // the cut address.
    pinger.answers["127.0.0.1"] = Echo::NoReply;
    EXPECT_FALSE(PingIP::ping("127.0.0.257", 100, pinger));
    EXPECT_EQ(pinger.asked(), std::vector<std::string>{"127.0.0.1"});
}

// One row of the range table. `any` tells whether a range is expected at all; without one,
// lastHost is not looked at.
struct RangeCase
{
    const char* address;
    const char* mask;
    const char* gateway;
    bool any;
    quint32 lastHost;
};

class FreeAddressRange : public testing::TestWithParam<RangeCase>
{};

TEST_P(FreeAddressRange, NeverTheNetworkBroadcastOrAnUnknownNetwork)
{
    const RangeCase& c = GetParam();
    const auto range = FindFreeIpWorker::candidates(
        Utils::ipFromString(c.address), Utils::ipFromString(c.mask), Utils::ipFromString(c.gateway));
    ASSERT_EQ(range.has_value(), c.any);
    if (!range)
        return;
    // The range is kept as a network address plus host numbers. Host 0 is the network itself, and
    // the search starts at 2, so host 1 is not proposed either.
    EXPECT_EQ(range->base, Utils::ipFromString(c.address) & Utils::ipFromString(c.mask));
    EXPECT_EQ(range->firstHost, 2u);
    EXPECT_EQ(range->lastHost, c.lastHost);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeAddressRange,
                         testing::Values(RangeCase{"192.168.7.33", "255.255.255.0", "192.168.7.1", true, 254},
                                         RangeCase{"10.1.2.3", "255.255.0.0", "10.1.0.1", true, 65534},
                                         RangeCase{"10.0.0.5", "255.255.255.252", "10.0.0.5", true, 2},
                                         RangeCase{"10.0.0.5", "255.255.255.252", "10.0.0.6", false, 0},
                                         RangeCase{"10.0.0.9", "255.255.255.248", "10.0.0.9", true, 6},
                                         RangeCase{"10.0.0.5", "255.255.255.254", "10.0.0.4", false, 0},
                                         RangeCase{"10.0.0.5", "255.255.255.255", "", false, 0},
                                         RangeCase{"0.0.0.7", "255.255.255.0", "", false, 0},
                                         RangeCase{"0.0.0.0", "0.0.0.0", "", false, 0}),
                         [](const auto& info) { return std::to_string(info.index); });

class FreeAddressSearch : public testing::Test
{
protected:
    // Runs one search in 192.168.7.0/24 (gateway .1) and answers the address it reported.
    QString run(quint32 seed)
    {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress("192.168.7.33"));
        entry.setNetmask(QHostAddress("255.255.255.0"));
        auto* worker = new FindFreeIpWorker("192.168.7.", entry, "192.168.7.1", "host", true);
        worker->setPinger(&pinger);
        worker->setSeed(seed);
        // The spy is connected before the start, so a quick result cannot be missed.
        LockedSpy found(worker, &FindFreeIpWorker::foundFreeIp);
        worker->start();
        // The signal also comes when no address was found, with an empty text, so the wait ends in
        // both cases.
        EXPECT_TRUE(waitUntil([&] { return found.count() == 1; }));
        const QList<QVariant> args = found.value(0);
        // Mask, gateway, host text and flag must come back as they were given to the worker,
        // whatever the search finds.
        EXPECT_EQ(args.value(1).toString(), "255.255.255.0");
        EXPECT_EQ(args.value(2).toString(), "192.168.7.1");
        EXPECT_EQ(args.value(3).toString(), "host");
        EXPECT_TRUE(args.value(4).toBool());
        return args.value(0).toString();
    }

    // The worker gets only a pointer to it, so it lives in the fixture, beyond the end of run. Its
    // list grows over several runs within one test.
    ScriptedPinger pinger;
};

TEST_F(FreeAddressSearch, ProposesTheFirstCandidateWithoutAReply)
{
    pinger.otherwise = Echo::NoReply;
    const QString ip = run(7);
    // Exactly one ping: the search stops at the first address that stays silent.
    ASSERT_EQ(pinger.asked().size(), 1u);
    EXPECT_EQ(ip.toStdString(), pinger.asked().front());
}

TEST_F(FreeAddressSearch, WhenEveryCandidateAnswersNothingIsProposed)
{
    pinger.otherwise = Echo::Reply;
    EXPECT_TRUE(run(3).isEmpty());
    // The list counts pings, not different addresses, so the search gives up after kDraws of them.
    EXPECT_EQ(pinger.asked().size(), size_t(FindFreeIpWorker::kDraws));
}

TEST_F(FreeAddressSearch, AFailingPingIsUnknownNotFree)
{
    // An echo that could not be carried out says nothing about the address. Taking it for silence
    // could propose one that is in use.
    pinger.otherwise = Echo::Failed;
    EXPECT_TRUE(run(5).isEmpty());
}

TEST_F(FreeAddressSearch, CandidatesStayInsideTheHostRangeAndSkipTheGateway)
{
    // With a reply from everyone no run stops early, so each of the 60 seeds uses all its draws.
    pinger.otherwise = Echo::Reply;
    for (quint32 seed = 0; seed < 60; ++seed)
        run(seed);
    const std::vector<std::string> asked = pinger.asked();
    const std::set<std::string> seen(asked.begin(), asked.end());
    // The set drops repeats. More than 100 of the 253 hosts from 2 to 254 shows that the seed
    // changes the draws, and gives the range checks below enough addresses to mean something.
    EXPECT_GT(seen.size(), 100u);
    for (const std::string& address : seen) {
        const quint32 n = Utils::ipFromString(QString::fromStdString(address));
        EXPECT_EQ(n & 0xFFFFFF00u, Utils::ipFromString("192.168.7.0")) << address;
        EXPECT_GE(n & 0xFF, 2u) << address;
        EXPECT_LE(n & 0xFF, 254u) << address;
    }
    EXPECT_EQ(seen.count("192.168.7.1"), 0u);
}

TEST(ZsdkErrorText, ResultCodesChooseTheirText)
{
    const std::pair<int, const char*> cases[] = {{2, "devices.errors.device_is_not_supported"},
                                                 {9, "app.errors.initialization_error"},
                                                 {13, "connection.errors.offline"},
                                                 {47, "connection.errors.connection_error"},
                                                 {17, "connection.errors.bad_credentials"},
                                                 {44, "connection.errors.bad_credentials"},
                                                 {22, "devices.settings.config.read_config_error"},
                                                 {23, "devices.settings.config.write_config_error"},
                                                 {90, "connection.errors.cancelled"},
                                                 {30, "devices.settings.config.general_error"},
                                                 {0, "devices.settings.config.general_error"}};
    // Compares the characters, not the pointers; the code is printed to tell which row failed.
    for (const auto& [code, id] : cases)
        EXPECT_STREQ(zsdkErrorTextId(code), id) << code;
}

// Two devices with different MAC addresses, so a test can see that only the one it means is
// changed. Discovery port 0 leaves the choice of a port to the system; SetUp asks the service for
// the resulting address.
nlohmann::json searchSite()
{
    auto nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 2, 2);
    nvr["mac"] = "00:12:41:00:00:21";
    nvr["rebootSeconds"] = 0.2;
    auto cam = zsim::testing::smallDevice("cam", 1, "camera", 1, 3);
    cam["mac"] = "00:12:41:00:00:22";
    return {{"devices", nlohmann::json::array({nvr, cam})}, {"discovery", {{"port", 0}}}};
}

class SiteWorkers : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cast gives null for a service that is absent or of another type. A fatal failure
        // here skips the test body, while TearDown still runs.
        auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(site.site().service("discovery"));
        ASSERT_NE(discovery, nullptr);
        // Set before ZSDK_init, so the library starts with this site's discovery address. The last
        // argument overwrites the value an earlier test left behind.
        setenv("ZENTRAVO_DISCOVERY", discovery->address().c_str(), 1);
        ASSERT_TRUE(ZSDK_init(nullptr));
        ZSDK_setTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, 1000, nullptr);
    }
    // The site is a member and is destroyed after TearDown, so the library shuts down while the
    // devices are still there.
    void TearDown() override { ZSDK_cleanup(nullptr); }

    zsim::testing::RunningSite site{searchSite(), {zsim::discovery::makeDiscoveryService}};
};

// The device is addressed by the MAC address its search reported; the address field already holds
// the new address.
TEST_F(SiteWorkers, TheAddressIsAppliedToTheDeviceFoundByItsMac)
{
    const std::string old = site.host("nvr");
    const QString fresh = QString::fromStdString(old.substr(0, old.rfind('.') + 1) + "77");
    DeviceTree::Device device;
    device.udid = DeviceTree::UDID::Enum(1);
    device.address = fresh;
    device.mediaPort = site.port("nvr");
    device.mac = "00:12:41:00:00:21";
    device.login = "admin";
    device.password = "secret";
    device.mask = "255.255.255.0";
    device.gateway = QString::fromStdString(old.substr(0, old.rfind('.') + 1) + "1");
    auto* worker = new ApplyIpWorker(device);
    // Longer than the 0.2 seconds that the site sets as this recorder's rebootSeconds.
    worker->setRetryDelayMs(300);
    LockedSpy done(worker, &ApplyIpWorker::applyIpFinished);
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, 20000));
    EXPECT_EQ(site.host("nvr"), fresh.toStdString());
    // The camera answers on the same site, so an address that went to the wrong device would show
    // here.
    EXPECT_NE(site.host("cam"), fresh.toStdString());
    // The login at the new address worked, switched DHCP off and was ended again.
    EXPECT_EQ(site.device("nvr").stateJson()["sessions"], 0);
    // The first argument is the success flag, the second the error text, printed if the flag is
    // false.
    EXPECT_TRUE(done[0][0].toBool()) << done[0][1].toString().toStdString();
    EXPECT_EQ(site.device("nvr").stateJson()["sections"]["network"]["dhcp"], false);
}

TEST_F(SiteWorkers, AWrongPasswordChangesNothingAndSaysSo)
{
    const std::string old = site.host("nvr");
    DeviceTree::Device device;
    device.udid = DeviceTree::UDID::Enum(1);
    device.address = QString::fromStdString(old.substr(0, old.rfind('.') + 1) + "78");
    // The MAC address is right, so the device can be found and it is the login that is refused.
    device.mac = "00:12:41:00:00:21";
    device.login = "admin";
    device.password = "wrong";
    device.mask = "255.255.255.0";
    auto* worker = new ApplyIpWorker(device);
    worker->setRetryDelayMs(10);
    LockedSpy done(worker, &ApplyIpWorker::applyIpFinished);
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, 10000));
    EXPECT_FALSE(done[0][0].toBool());
    // The same text that result codes 17 and 44 get from zsdkErrorTextId.
    EXPECT_EQ(done[0][1].toString(), "connection.errors.bad_credentials");
    EXPECT_EQ(site.host("nvr"), old);
}

TEST_F(SiteWorkers, ADeviceWithoutAMacIsNotLookedForByItsNewAddress)
{
    const std::string old = site.host("cam");
    DeviceTree::Device device;
    device.udid = DeviceTree::UDID::Enum(1);
    // A camera really runs at this address with this login, so a search by address would have
    // found it. The general error shows that the address does not stand in for the empty MAC.
    device.address = QString::fromStdString(old); // what the old key would have been
    device.login = "admin";
    device.password = "secret";
    auto* worker = new ApplyIpWorker(device);
    worker->setRetryDelayMs(10);
    LockedSpy done(worker, &ApplyIpWorker::applyIpFinished);
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, 10000));
    EXPECT_FALSE(done[0][0].toBool());
    EXPECT_EQ(done[0][1].toString(), "devices.settings.config.general_error");
}

} // namespace
