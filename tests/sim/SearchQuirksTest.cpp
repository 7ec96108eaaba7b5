// What a device's "search" object adds to the LAN search: a second answer with its MAC address in
// another letter case, and going offline after each answer (for a while, then back as it was).
#include "DeviceClient.h"
#include "LibrarySearch.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "zsim/discovery/Answers.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zwire/Families.h"
#include "zwire/Wire.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zsim::testing::RunningSite;
using zsim::testing::searchAnswers;
using Clock = std::chrono::steady_clock;

// Ends in a hexadecimal letter so that another spelling of the same address exists: 0a and 0A.
constexpr char kQuirkyMac[] = "00:12:41:00:00:0a";
constexpr char kPlainMac[] = "00:12:41:00:00:0b";

// Two cameras, the first with the search object given.
json siteWith(const json& search)
{
    // The last argument becomes the final part of the address. The address change test relies on
    // this device ending in 2.
    json quirky = zsim::testing::smallDevice("quirky", 1, "camera", 1, 2);
    quirky["mac"] = kQuirkyMac;
    quirky["search"] = search;
    json plain = zsim::testing::smallDevice("plain", 1, "camera", 1, 3);
    plain["mac"] = kPlainMac;
    // Port 0 lets the system pick a free one; discoveryPort() finds out which it was.
    return {{"devices", json::array({quirky, plain})}, {"discovery", {{"port", 0}}}};
}

std::uint16_t discoveryPort(RunningSite& running)
{
    // The cast gives null both for a missing service and for one of another type; the port is then
    // 0 and searches on it fail.
    auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(running.site().service("discovery"));
    return discovery ? discovery->port() : 0;
}

using testsupport::waitFor;

bool answersLogin(RunningSite& running, const std::string& id)
{
    return zsim::testing::DeviceSession(running.host(id), running.port(id)).loggedIn();
}

std::vector<std::string> macsAnswered(const std::vector<json>& answers, const std::string& key)
{
    std::vector<std::string> macs;
    for (const json& answer : answers)
        macs.push_back(answer.value(key, ""));
    return macs;
}

TEST(SearchQuirks, AreCheckedWhenTheSiteIsRead)
{
    // A repeated MAC must be the device's own address, though letter case and separators may
    // differ. The absence needs "seconds", accepted here at 0.5 and 3600 but refused at 0 and
    // 3601. "delayMs" may be left out, but when given it must be a whole number that is not
    // negative.
    const struct
    {
        json search;
        bool valid;
    } table[] = {
        {{{"repeatMac", "00:12:41:00:00:0A"}}, true},
        {{{"repeatMac", "00-12-41-00-00-0A"}}, true},
        {{{"repeatMac", kPlainMac}}, false}, // another device's address
        {{{"repeatMac", 10}}, false},
        {{{"offlineAfterAnswer", {{"seconds", 0.5}}}}, true},
        {{{"offlineAfterAnswer", {{"delayMs", 200}, {"seconds", 3600}}}}, true},
        {{{"offlineAfterAnswer", {{"delayMs", 200}}}}, false},
        {{{"offlineAfterAnswer", {{"seconds", 0}}}}, false},
        {{{"offlineAfterAnswer", {{"seconds", 3601}}}}, false},
        {{{"offlineAfterAnswer", {{"delayMs", -1}, {"seconds", 1}}}}, false},
        {{{"offlineAfterAnswer", {{"delayMs", 1.5}, {"seconds", 1}}}}, false},
        {{{"offlineAfterAnswer", 3}}, false},
    };
    for (const auto& row : table) {
        // Parsing stands outside the expectations, so it has to accept every row; the search
        // object is judged when the discovery service is built from the site.
        const zsim::SiteConfig site = zsim::SiteConfig::fromJson(siteWith(row.search));
        if (row.valid)
            EXPECT_NO_THROW(zsim::discovery::makeDiscoveryService(site)) << row.search;
        else
            EXPECT_THROW(zsim::discovery::makeDiscoveryService(site), std::runtime_error) << row.search;
    }
}

TEST(SearchQuirks, ARepeatedMacIsASecondLibraryAnswerOfTheSameDevice)
{
    RunningSite running(siteWith({{"repeatMac", "00:12:41:00:00:0A"}}),
                        {zsim::discovery::makeDiscoveryService});
    const auto answers = searchAnswers(discoveryPort(running));
    // Two answers for the quirky device and one for the plain one.
    ASSERT_EQ(answers.size(), 3u);
    // The order counts: the repeat comes directly after the answer it copies.
    EXPECT_EQ(macsAnswered(answers, "DEVICE_MAC_ADDR"),
              (std::vector<std::string>{kQuirkyMac, "00:12:41:00:00:0A", kPlainMac}));
    // Both answers must lead to the same host and port, as they stand for one device under two
    // spellings.
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(answers[i]["DEVICE_IP_ADDR"], running.host("quirky"));
        EXPECT_EQ(answers[i]["SUPPORTED_SDK"][0]["DATA"]["PORT"], running.port("quirky"));
    }
    EXPECT_EQ(answers[0]["DEVICE_CONFIG"], answers[1]["DEVICE_CONFIG"]);

    // The vendor search of the family reports the device once, as before.
    const auto vendor = searchAnswers(discoveryPort(running), zwire::findFamily(1)->name);
    EXPECT_EQ(macsAnswered(vendor, "mac"), (std::vector<std::string>{kQuirkyMac, kPlainMac}));
}

TEST(SearchQuirks, OfflineAfterEachAnswerThenBackAsItWas)
{
    // With no delay the device is already gone when the search returns. With 1500 ms it is still
    // online at that point and leaves later. Both rows use an absence of 1.5 seconds.
    const struct
    {
        int delayMs;
        bool onlineWhenTheSearchEnds;
    } table[] = {{0, false}, {1500, true}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.delayMs);
        RunningSite running(siteWith({{"offlineAfterAnswer", {{"delayMs", row.delayMs}, {"seconds", 1.5}}}}),
                            {zsim::discovery::makeDiscoveryService});
        zsim::Device& quirky = running.device("quirky");
        // Noted before the absence, so that the end of the test can show the device returned to
        // the same address and port.
        const std::string host = running.host("quirky");
        const auto port = running.port("quirky");
        // This search starts the absence: the device answers it first and goes offline afterwards.
        ASSERT_EQ(macsAnswered(searchAnswers(discoveryPort(running)), "DEVICE_MAC_ADDR"),
                  (std::vector<std::string>{kQuirkyMac, kPlainMac}));
        EXPECT_EQ(quirky.online(), row.onlineWhenTheSearchEnds);
        if (!row.onlineWhenTheSearchEnds) {
            EXPECT_FALSE(answersLogin(running, "quirky")) << "nobody listens any more";
        }
        ASSERT_TRUE(waitFor([&] { return !quirky.online(); }, 10s));
        // Has to run within the 1.5 seconds of absence. The plain device in the result shows that
        // the service itself still answers.
        EXPECT_EQ(macsAnswered(searchAnswers(discoveryPort(running)), "DEVICE_MAC_ADDR"),
                  (std::vector<std::string>{kPlainMac}))
            << "an offline device is not found";
        EXPECT_TRUE(answersLogin(running, "plain"));

        // The quirky device did not answer the second search, so no new absence follows and it
        // stays up for the login below.
        ASSERT_TRUE(waitFor([&] { return quirky.online(); }, 10s));
        EXPECT_EQ(quirky.address(), host);
        EXPECT_EQ(quirky.port(), port);
        EXPECT_TRUE(answersLogin(running, "quirky"));
    }
}

TEST(DeviceAbsence, KeepsWhatWaitsForARestartUnlikeARestart)
{
    RunningSite running(siteWith(json::object()));
    zsim::Device& device = running.device("quirky");
    const std::string host = device.address();
    // Keeps the first three parts of the address and replaces the last, so 127.x.y.2 becomes
    // 127.x.y.77.
    const std::string moved = host.substr(0, host.rfind('.') + 1) + "77";
    {
        zsim::testing::DeviceSession session(host, device.port());
        ASSERT_TRUE(session.loggedIn());
        // The whole section is read, changed in one field and sent back, which leaves the other
        // network settings as they were.
        json network = device.networkSettings();
        network["address"] = moved;
        const json reply = session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}});
        // The new address is stored but not yet in use; the rest of the test depends on this
        // pending state.
        ASSERT_TRUE(reply.value("restartNeeded", false)) << reply;
    }
    device.goAway(0ms, 1s);
    EXPECT_FALSE(device.online()) << "offline at once";
    // If this call replaced the first, the device would stay away for about 10 seconds, as long as
    // the wait below allows.
    device.goAway(0ms, 10s); // away already: nothing
    ASSERT_TRUE(waitFor([&] { return device.online(); }, 10s));
    // The device is back on its old address and the change is still pending, so an absence does
    // not count as a restart.
    EXPECT_EQ(device.address(), host);
    EXPECT_TRUE(device.restartNeeded());

    device.reboot();
    // Waiting for offline comes first. Otherwise the next wait could succeed at once on a device
    // that has not yet gone down.
    ASSERT_TRUE(waitFor([&] { return !device.online(); }, 10s));
    ASSERT_TRUE(waitFor([&] { return device.online(); }, 20s));
    EXPECT_EQ(device.address(), moved);
    EXPECT_FALSE(device.restartNeeded());
}

} // namespace

namespace {

// One command of the search library to the discovery service; its reply, or null.
json command(std::uint16_t port, const json& request)
{
    // A failed connection or read gives null. Indexing a null result yields null again, so a
    // caller's comparison fails instead of throwing.
    zwire::Socket socket = zwire::Socket::connectTo("127.0.0.1", port, zwire::Millis(2000));
    if (!socket.valid())
        return nullptr;
    socket.sendAll(zwire::encodeJson(zwire::Kind::Request, 3, request), zwire::Millis(2000));
    zwire::Message message;
    if (zwire::readMessage(socket, message, zwire::Millis(5000)) != zwire::IoResult::Ok)
        return nullptr;
    return zwire::decodeJson(message.payload.data(), message.payload.size()).value_or(json());
}

TEST(SearchCommands, AddressChangeByMacChecksCredentialsAndTakenAddresses)
{
    json site = siteWith(json::object());
    // A restart of 0.3 seconds fits easily into the 5 second wait at the end.
    site["devices"][0]["rebootSeconds"] = 0.3;
    RunningSite running(site, {zsim::discovery::makeDiscoveryService});
    const std::uint16_t port = discoveryPort(running);
    // The site runs on addresses chosen at run time, so the wanted addresses are built from the
    // first three parts of the current one.
    const std::string prefix = running.host("quirky").substr(0, running.host("quirky").rfind('.') + 1);
    // A complete request that would succeed; each case below spoils one field of it.
    const json change{{"op", "changeConfig"},   {"mac", kQuirkyMac},   {"user", "admin"},
                      {"password", "secret"},   {"ip", prefix + "60"}, {"mask", "255.255.255.0"},
                      {"gateway", prefix + "1"}};
    struct Case
    {
        const char* what;
        json patch;
        int result;
    };
    const Case cases[] = {
        {"wrong password", {{"password", "nope"}}, zsim::discovery::kBadCredentials},
        {"outside loopback", {{"ip", "192.0.2.7"}}, zsim::discovery::kRefused},
        {"unknown device", {{"mac", "00:12:41:00:00:ff"}}, zsim::discovery::kNoAnswer},
    };
    for (const Case& c : cases) {
        json request = change;
        // update() overwrites the patched key in the copy and leaves the shared request intact for
        // the next case.
        request.update(c.patch);
        EXPECT_EQ(command(port, request)["result"], c.result) << c.what;
        // Checked after every refusal, because a request could report an error and still have
        // moved the device.
        EXPECT_EQ(running.host("quirky"), prefix + "2") << c.what << ": nothing moved";
    }
    ASSERT_EQ(command(port, change)["result"], zsim::discovery::kDone);
    // The new address applies by the time the reply arrives, with no restart, unlike the
    // settings.set operation above.
    EXPECT_EQ(running.host("quirky"), prefix + "60");
    EXPECT_TRUE(answersLogin(running, "quirky"));
    EXPECT_EQ(running.device("quirky").stateJson()["sections"]["network"]["dhcp"], false);

    // While it restarts a lookup by its MAC address finds nothing; once back, it does.
    const json lookup{{"op", "scanByMac"}, {"mac", kQuirkyMac}};
    // Shows that the lookup works beforehand, so the failure below can be put down to the restart.
    EXPECT_EQ(command(port, lookup)["ok"], true);
    running.device("quirky").reboot();
    ASSERT_TRUE(waitFor([&] { return !running.device("quirky").online(); }, 2s));
    EXPECT_EQ(command(port, lookup)["ok"], false);
    ASSERT_TRUE(waitFor([&] { return running.device("quirky").online(); }, 5s));
    EXPECT_EQ(command(port, lookup)["ok"], true);
}

} // namespace
