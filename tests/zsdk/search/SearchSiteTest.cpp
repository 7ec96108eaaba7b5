// The LAN search end to end: the layer, the stand-in libraries and a simulated site with its
// discovery service, all on loopback addresses.
#include "Poll.h"
#include "SiteFixture.h"
#include "core/LayerSettings.h"
#include "zsdk/zsdk.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zwire/Socket.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zsim::discovery::DiscoveryService;

// Describes three devices, one each for protocols 1, 7 and 6. The discovery port is given as 0, so
// SetUp asks the running service for its address instead of assuming one.
json siteDocument()
{
    json nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 1, 2);
    nvr["mac"] = "00:12:41:00:00:11";
    json rs = zsim::testing::smallDevice("rs", 7, "camera", 1, 3);
    rs["mac"] = "00:12:41:00:00:12";
    // Keeps this device out of the library's answers, so that only a vendor search can find it.
    rs["search"] = {{"library", false}};
    json zl = zsim::testing::smallDevice("zl", 6, "camera", 1, 4);
    zl["mac"] = "00:12:41:00:00:13";
    // Short enough for a quick test, yet long enough for the reboot test to see the device offline
    // by polling.
    zl["rebootSeconds"] = 0.3;
    return {{"devices", json::array({nvr, rs, zl})}, {"discovery", {{"port", 0}}}};
}

struct Found
{
    int event;
    ZSDK_Search_DeviceInfo device;
};

class Events
{
public:
    // Runs while waitFinished() may be waiting, so the list is changed under the lock. An event
    // without a device gets a default record.
    static void callback(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device, void* userData)
    {
        auto* self = static_cast<Events*>(userData);
        std::lock_guard lock(self->mutex_);
        self->events_.push_back({event, device ? *device : ZSDK_Search_DeviceInfo{}});
        self->changed_.notify_all();
    }

    // Looks at the last event only, as FINISHED ends a search. After 20 s it returns whatever has
    // come, so a missing end shows up as a wrong trail and not as a hanging test.
    std::vector<Found> waitFinished()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [this] { return !events_.empty() && events_.back().event == FINISHED; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Found> events_;
};

class SearchSite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        discovery_ = dynamic_cast<DiscoveryService*>(site_.site().service("discovery"));
        // Ends the setup before the next line would use a null pointer, if the site has no
        // discovery service.
        ASSERT_NE(discovery_, nullptr);
        // Set before ZSDK_init, so the address is already in the environment when the layer comes
        // up.
        setenv("ZENTRAVO_DISCOVERY", discovery_->address().c_str(), 1);
        ASSERT_TRUE(ZSDK_init(nullptr));
        // Two seconds for each kind of search keep a whole scan well within the 20 s of
        // waitFinished().
        ZSDK_setTimeout(ZSDK_TIMEOUT_LAN_SCAN, 2000, nullptr);
        ZSDK_setTimeout(ZSDK_TIMEOUT_VENDOR_SEARCH, 2000, nullptr);
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    // The search reports into a local object, so this method has to wait for the end event;
    // returning right after the start would leave the callback with a dead pointer.
    std::vector<Found> scan(bool noLogin)
    {
        Events events;
        ZSDK_Search_ScanInfo request;
        request.user = "admin";
        request.password = "secret";
        request.callback = &Events::callback;
        request.userData = &events;
        request.noLogin = noLogin;
        EXPECT_TRUE(ZSDK_search_startScan(&request, nullptr));
        return events.waitFinished();
    }

    // Like the event kinds of the API, but with MAC and IP address after each 2, so one comparison
    // checks the order, the devices and their addresses.
    static std::vector<std::string> trail(const std::vector<Found>& events)
    {
        std::vector<std::string> list;
        for (const Found& f : events) {
            list.push_back(f.event == DEVICE_FOUND ? "2 " + f.device.mac + " " + f.device.ip
                                                   : std::to_string(f.event));
        }
        return list;
    }

    // Returns the error code alone, as the tests compare just that; both DNS servers are left
    // empty.
    ZSDK_Error setNet(const std::string& mac, const std::string& password, const std::string& ip)
    {
        const ZSDK_Search_DeviceAuth auth{mac, "admin", password};
        const ZSDK_Search_NetworkConfig config{ip, "255.0.0.0", "127.0.0.1", "", ""};
        ZSDK_Result result;
        ZSDK_search_setNetworkConfig(&auth, &config, &result);
        return result.code;
    }

    std::string host(const std::string& id) { return site_.host(id); }
    // Another address in the site's own 127.x.y.0/24.
    std::string sibling(const std::string& id, int last)
    {
        const std::string address = host(id);
        return address.substr(0, address.rfind('.') + 1) + std::to_string(last);
    }

    // As a member the site is up before SetUp and goes away after TearDown, so the layer is shut
    // down while its devices still exist.
    zsim::testing::RunningSite site_{siteDocument(), {zsim::discovery::makeDiscoveryService}};
    // Points to the service inside site_ and is not deleted here.
    DiscoveryService* discovery_ = nullptr;
};

TEST_F(SearchSite, WithoutLoginsTheDescribedDevicesAreReportedInOrder)
{
    const auto events = scan(true);
    // The device "rs" is missing: the library doesn't describe it, and without logins the finds of
    // the vendor searches are not reported.
    EXPECT_EQ(trail(events), (std::vector<std::string>{"0", "2 00:12:41:00:00:11 " + host("nvr"),
                                                       "2 00:12:41:00:00:13 " + host("zl"), "1", "3"}));
    ASSERT_GE(events.size(), 3u);
    const ZSDK_Search_DeviceInfo& nvr = events[1].device;
    EXPECT_EQ(nvr.udid, 1);
    EXPECT_EQ(nvr.port, site_.port("nvr"));
    EXPECT_EQ(nvr.deviceType, 1);
    EXPECT_EQ(nvr.model, "TEST-recorder");
    EXPECT_EQ(nvr.fwVersion, "U.1.B.TEST-recorder.C..S.V1.2.3.4.5");
    EXPECT_TRUE(nvr.isZentravoDevice);
    // Types follow the kind of device: the recorder above has 1, this camera has 2.
    EXPECT_EQ(events[2].device.deviceType, 2);
}

TEST_F(SearchSite, WithLoginsTheVendorSearchesAddTheDevicesTheLibraryMissed)
{
    const auto events = scan(false);
    // The vendor phase adds "rs" alone. "nvr" and "zl" were already reported in the library phase,
    // so their MAC addresses are known.
    EXPECT_EQ(trail(events), (std::vector<std::string>{"0", "2 00:12:41:00:00:11 " + host("nvr"),
                                                       "2 00:12:41:00:00:13 " + host("zl"), "1",
                                                       "2 00:12:41:00:00:12 " + host("rs"), "3"}))
        << "the RSNet MAC keeps its letter case; the others are not reported twice";
    // Index 4 follows the start, two library devices and the start of the vendor phase.
    const ZSDK_Search_DeviceInfo& rs = events[4].device;
    EXPECT_EQ(rs.udid, 7);
    EXPECT_EQ(rs.port, site_.port("rs"));
    EXPECT_EQ(rs.fwVersion, "U.7.B.V1.2.3.4.5") << "the login read the camera's board text";
    // A device known only through a vendor search doesn't get the flag that the library's devices
    // carry.
    EXPECT_FALSE(rs.isZentravoDevice);
}

TEST_F(SearchSite, SetNetMovesTheDeviceToItsNewAddress)
{
    const std::string before = host("nvr");
    const std::string moved = sibling("nvr", 77);
    // Three refusals with a code each: wrong password, an address outside the site's network, and
    // an unknown MAC address.
    EXPECT_EQ(setNet("00:12:41:00:00:11", "wrong", moved), 44);
    EXPECT_EQ(setNet("00:12:41:00:00:11", "secret", "192.168.1.10"), 45) << "the LAN here is loopback";
    EXPECT_EQ(setNet("00:12:41:00:00:99", "secret", moved), 47) << "nobody has that MAC address";
    // None of the refused commands may have moved the device.
    EXPECT_EQ(host("nvr"), before);

    EXPECT_EQ(setNet("00:12:41:00:00:11", "secret", moved), ZSDK_OK);
    EXPECT_EQ(host("nvr"), moved);
    // Checks both sides of the move: the device answers at the new address and no longer at the
    // old one.
    EXPECT_TRUE(zwire::Socket::connectTo(moved, site_.port("nvr"), 2000ms).valid());
    EXPECT_FALSE(zwire::Socket::connectTo(before, site_.port("nvr"), 2000ms).valid());
    EXPECT_EQ(discovery_->commandLog().back().value("mac", ""), "00:12:41:00:00:11") << "sent lower-cased";
    // The service's log must not keep the password that came with the command.
    EXPECT_FALSE(discovery_->commandLog().back().contains("password"));

    // A new scan has to show the changed settings, so the description is made from the device's
    // present state.
    const auto events = scan(true);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1].device.ip, moved);
    EXPECT_EQ(events[1].device.gateway, "127.0.0.1");
}

TEST_F(SearchSite, RebootTakesTheDeviceAwayAndTheSearchByMacFindsItBack)
{
    // The search by MAC address is refused until the cloud functions are on; the reboot itself
    // doesn't need them.
    ZSDK_InitCloud(zsdk::LayerSettings::instance().cloudAccessText.c_str());
    const ZSDK_Search_DeviceAuth auth{"00:12:41:00:00:13", "admin", "secret"};
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_search_reboot(&auth, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    // The reboot command is answered before the device has gone, so the test polls for it. Steps
    // of 10 ms are fine enough for an absence of 0.3 s.
    EXPECT_TRUE(testsupport::waitFor([&] { return !site_.device("zl").online(); }, 1s, 10ms));

    // Far longer than the reboot takes, so the search can outlast it.
    ZSDK_setTimeout(ZSDK_TIMEOUT_SCAN_BY_MAC, 5000, nullptr);
    ZSDK_Search_ScanByMacInfo info;
    info.mac = "00:12:41:00:00:13";
    ASSERT_TRUE(ZSDK_search_startScanByMAC(&info, &result)) << "the search waits for the device";
    EXPECT_EQ(info.device.ip, host("zl"));
    EXPECT_EQ(info.device.udid, 6);
    EXPECT_TRUE(site_.device("zl").online());

    // Nobody will answer for this MAC address, so a short limit keeps the test quick.
    ZSDK_setTimeout(ZSDK_TIMEOUT_SCAN_BY_MAC, 200, nullptr);
    info.mac = "00:12:41:00:00:99";
    EXPECT_FALSE(ZSDK_search_startScanByMAC(&info, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_SCAN_BY_MAC);
}

TEST_F(SearchSite, DhcpAndNumbersOutsideTheTable)
{
    const ZSDK_Search_DeviceAuth auth{"00:12:41:00:00:12", "admin", "secret"};
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_search_enableDHCP(&auth, &result));
    EXPECT_TRUE(site_.device("rs").networkSettings().value("dhcp", false));

    // Makes the service answer the next command for this MAC with 9, a number that has no error
    // code of its own. The caller gets the general failure and finds the 9 in vendorCode.
    discovery_->injectCommandResult("00:12:41:00:00:12", 9);
    EXPECT_FALSE(ZSDK_search_enableDHCP(&auth, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_FAILED);
    EXPECT_EQ(result.vendorCode, 9);
}

} // namespace
