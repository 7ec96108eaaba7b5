// Two devices must never end up on one address and port, and a device that cannot listen where it
// restarts must not take the site down with it.

#include "DeviceClient.h"
#include "HttpGet.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "zwire/Socket.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using nlohmann::json;
using zsim::testing::DeviceSession;
using zsim::testing::httpRequest;

using testsupport::waitFor;

// Both devices on one port (at their own addresses), so moving one onto the other's address collides.
class AddressCollision : public ::testing::Test
{
protected:
    void SetUp() override
    {
        json first = zsim::testing::smallDevice("first", 1, "camera", 1, 2);
        first["rebootSeconds"] = 0.1;
        json second = zsim::testing::smallDevice("second", 1, "camera", 1, 3);
        zsim::SiteConfig config =
            zsim::testing::isolate(zsim::SiteConfig::fromJson({{"devices", json::array({first, second})}}));
        // A port free on the first address is free on the others of this fresh 127.x.y prefix.
        const std::uint16_t shared = zwire::Socket::listenLoopback(config.devices[0].address, 0).localPort();
        for (auto& device : config.devices)
            device.port = shared;
        zsim::SiteOptions options;
        options.controlPortFromSite = false;
        site = std::make_unique<zsim::Site>(config, options);
        site->start();
    }

    zsim::Device& device(const std::string& id) { return *site->device(id); }
    std::string prefix() const
    {
        const std::string address = site->device("first")->address();
        return address.substr(0, address.rfind('.') + 1);
    }
    json state(const std::string& id)
    {
        const auto answer = httpRequest(site->controlAddress(), site->controlPort(), "GET", "/devices/" + id);
        return answer.status == 200 ? json::parse(answer.body) : json();
    }
    json writeAddress(DeviceSession& session, const std::string& address)
    {
        json network = session.ask({{"op", "settings.get"}, {"section", "network"}})["value"];
        network["address"] = address;
        return session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}});
    }

    std::unique_ptr<zsim::Site> site;
};

TEST_F(AddressCollision, AWriteOntoATakenAddressIsRefusedAndNothingIsStored)
{
    DeviceSession second(device("second").address(), device("second").port());
    ASSERT_TRUE(second.loggedIn());
    const std::string pending = prefix() + "40";
    ASSERT_EQ(writeAddress(second, pending)["restartNeeded"], true);

    DeviceSession first(device("first").address(), device("first").port());
    ASSERT_TRUE(first.loggedIn());
    const std::string before = state("first")["sections"]["network"].dump();
    // Where the other device is, and where it goes at its next restart.
    for (const std::string& taken : {device("second").address(), pending}) {
        const json reply = writeAddress(first, taken);
        EXPECT_EQ(reply["ok"], false) << taken;
        EXPECT_EQ(reply["error"], "bad_address") << taken;
        EXPECT_EQ(state("first")["sections"]["network"].dump(), before) << taken;
        EXPECT_EQ(state("first")["restartNeeded"], false) << taken;
    }
    // A free address on the same network is taken.
    EXPECT_EQ(writeAddress(first, prefix() + "41")["restartNeeded"], true);
}

TEST_F(AddressCollision, ARestartThatCannotListenLeavesTheDeviceOfflineAndTheSiteRunning)
{
    const std::string target = prefix() + "50";
    const std::uint16_t port = device("first").port();
    // Someone outside the site holds the address:port the device restarts onto.
    auto squatter = std::make_unique<zwire::Socket>(zwire::Socket::listenLoopback(target, port));
    {
        DeviceSession first(device("first").address(), port);
        ASSERT_TRUE(first.loggedIn());
        ASSERT_EQ(writeAddress(first, target)["restartNeeded"], true);
        ASSERT_EQ(first.ask({{"op", "control"}, {"action", "reboot"}})["ok"], true);
    }
    ASSERT_TRUE(waitFor(
        [&] {
            const json s = state("first");
            return s.is_object() && !s["listenError"].get<std::string>().empty();
        },
        std::chrono::seconds(10)));
    const json away = state("first");
    EXPECT_EQ(away["online"], false);
    EXPECT_EQ(away["address"], target);
    // The rest of the site goes on.
    EXPECT_TRUE(DeviceSession(device("second").address(), device("second").port()).loggedIn());

    // Asked to come online while the address is still held: it stays away and says why.
    const auto refused = httpRequest(site->controlAddress(), site->controlPort(), "POST",
                                     "/devices/first/online", R"({"online":true})");
    ASSERT_EQ(refused.status, 200);
    EXPECT_EQ(json::parse(refused.body)["online"], false);

    squatter.reset();
    const auto back = httpRequest(site->controlAddress(), site->controlPort(), "POST",
                                  "/devices/first/online", R"({"online":true})");
    ASSERT_EQ(back.status, 200);
    EXPECT_EQ(json::parse(back.body)["online"], true);
    EXPECT_EQ(state("first")["listenError"], "");
    EXPECT_TRUE(DeviceSession(target, port).loggedIn());
}

} // namespace
