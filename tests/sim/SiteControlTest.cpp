/*
 * Runs a site inside the test process and talks to it in two ways: HTTP requests to the control
 * interface and framed JSON messages to the devices. Several tests change a device through the
 * control side, by a fault or by switching it off, and then check the effect on the device's own
 * port. A fixture starts a new site for each of its tests, so such changes do not carry over. The
 * last test works without the fixture, because there the start has to fail.
 */
#include "HttpGet.h"
#include "SiteFixture.h"
#include "zwire/Socket.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using zsim::testing::httpRequest;
using zsim::testing::RunningSite;
using zwire::Millis;
namespace wire = zwire;

json twoDeviceSite()
{
    return {{"devices", json::array({zsim::testing::smallDevice("nvr", 1, "recorder", 2),
                                     zsim::testing::smallDevice("cam", 1, "camera", 1, 3)})}};
}

// One request on a fresh connection to a device; the parsed reply, or null.
json ask(const std::string& host, std::uint16_t port, const json& request)
{
    // A connection per request also means that a login in one call does not carry over to the
    // next.
    zwire::Socket socket = zwire::Socket::connectTo(host, port, Millis(2000));
    if (!socket.valid())
        return nullptr;
    socket.sendAll(wire::encodeJson(wire::Kind::Request, 7, request), Millis(2000));
    zwire::Message message;
    if (zwire::readMessage(socket, message, Millis(5000)) != zwire::IoResult::Ok)
        return nullptr;
    // The reply has to repeat the id of the request it answers.
    EXPECT_EQ(message.header.id, 7u);
    return wire::decodeJson(message.payload.data(), message.payload.size()).value_or(json());
}

class SiteControl : public ::testing::Test
{
protected:
    // Must stay the first member: the two below are initialised from the running site, and members
    // are set up in the order they are declared.
    RunningSite running{twoDeviceSite()};
    std::string controlHost = running.site().controlAddress();
    std::uint16_t controlPort = running.site().controlPort();
};

TEST_F(SiteControl, EveryEndpointIsOnLoopback)
{
    const auto endpoints = running.site().endpoints();
    ASSERT_EQ(endpoints.size(), 3u); // control + two devices
    for (const auto& endpoint : endpoints) {
        EXPECT_TRUE(zwire::isLoopbackAddress(endpoint.address)) << endpoint.name << " " << endpoint.address;
        // Port 0 asks the system for a free port, so the record has to show the one really bound.
        EXPECT_NE(endpoint.port, 0) << endpoint.name;
    }
    // The fixture puts the devices on their own random 127.x.y.z addresses.
    EXPECT_NE(running.host("nvr"), running.host("cam"));
    EXPECT_NE(running.host("nvr"), "127.0.0.2");
}

TEST_F(SiteControl, ListsDevicesAndDumpsState)
{
    const auto list = httpRequest(controlHost, controlPort, "GET", "/devices");
    ASSERT_EQ(list.status, 200);
    const json devices = json::parse(list.body);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["id"], "nvr");
    // The list gives the port in use, the same one the fixture reports.
    EXPECT_EQ(devices[0]["port"], running.port("nvr"));
    const auto state = httpRequest(controlHost, controlPort, "GET", "/devices/cam");
    ASSERT_EQ(state.status, 200);
    const json dump = json::parse(state.body);
    EXPECT_EQ(dump["online"], true);
    EXPECT_EQ(dump["sections"]["channels"].size(), 1u);
    // An unknown device and an unknown path get the same status.
    EXPECT_EQ(httpRequest(controlHost, controlPort, "GET", "/devices/nothing").status, 404);
    EXPECT_EQ(httpRequest(controlHost, controlPort, "GET", "/elsewhere").status, 404);
}

TEST_F(SiteControl, LoginChecksCredentials)
{
    const auto host = running.host("nvr");
    const auto port = running.port("nvr");
    // Later calls vary one field of this valid login, so a wrong password and an unknown user can
    // be told apart by their errors.
    const json good = ask(host, port, {{"op", "login"}, {"user", "admin"}, {"password", "secret"}});
    EXPECT_EQ(good["ok"], true);
    // value() supplies an empty string if the field is missing, so the check fails without an
    // exception.
    EXPECT_FALSE(good.value("session", "").empty());
    EXPECT_EQ(good["device"]["analogChannels"], 2);
    EXPECT_EQ(ask(host, port, {{"op", "login"}, {"user", "admin"}, {"password", "wrong"}})["error"],
              "bad_password");
    EXPECT_EQ(ask(host, port, {{"op", "login"}, {"user", "root"}, {"password", "secret"}})["error"],
              "unknown_user");
    // Nothing but a login is served before one.
    EXPECT_EQ(ask(host, port, {{"op", "device.info"}})["error"], "not_logged_in");
    // A stream needs a live session.
    EXPECT_EQ(ask(host, port, {{"op", "stream.open"}, {"session", "forged"}, {"channel", 0}})["error"],
              "not_logged_in");
}

TEST_F(SiteControl, InjectedOperationFaultAnswersTheVendorCode)
{
    // One login is to fail with the given code. The count of 1 limits the fault to the first
    // attempt, and the second login at the end must succeed.
    const auto injected = httpRequest(controlHost, controlPort, "POST", "/devices/nvr/faults",
                                      R"({"operations":{"login":{"vendorError":-11350,"count":1}}})");
    // Asserted because without the fault the refusal expected below would have no cause.
    ASSERT_EQ(injected.status, 200);
    const auto host = running.host("nvr");
    const auto port = running.port("nvr");
    const json refused = ask(host, port, {{"op", "login"}, {"user", "admin"}, {"password", "secret"}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["vendorError"], -11350);
    // The count used it up.
    EXPECT_EQ(ask(host, port, {{"op", "login"}, {"user", "admin"}, {"password", "secret"}})["ok"], true);
}

TEST_F(SiteControl, RejectsMalformedFaults)
{
    // Three kinds of bad body: text that is not JSON, a negative delay in valid JSON, and a string
    // where a boolean belongs. Each must be answered with 400.
    EXPECT_EQ(httpRequest(controlHost, controlPort, "POST", "/devices/nvr/faults", "{not json").status, 400);
    EXPECT_EQ(httpRequest(controlHost, controlPort, "POST", "/devices/nvr/faults",
                          R"({"operations":{"login":{"delayMs":-5}}})")
                  .status,
              400);
    EXPECT_EQ(
        httpRequest(controlHost, controlPort, "POST", "/devices/nvr/online", R"({"online":"yes"})").status,
        400);
}

TEST_F(SiteControl, OfflineDeviceRefusesConnectionsUntilOnlineAgain)
{
    // Read before the device goes offline; the login at the end uses the same values, so the
    // device has to come back on its old address and port.
    const auto host = running.host("cam");
    const auto port = running.port("cam");
    ASSERT_EQ(
        httpRequest(controlHost, controlPort, "POST", "/devices/cam/online", R"({"online":false})").status,
        200);
    int error = 0;
    EXPECT_FALSE(zwire::Socket::connectTo(host, port, Millis(1000), &error).valid());
    // A refusal means that nobody listens on the port; a device that was merely silent would show
    // up as a timeout.
    EXPECT_EQ(error, ECONNREFUSED);
    ASSERT_EQ(
        httpRequest(controlHost, controlPort, "POST", "/devices/cam/online", R"({"online":true})").status,
        200);
    EXPECT_EQ(ask(host, port, {{"op", "login"}, {"user", "admin"}, {"password", "secret"}})["ok"], true);
}

TEST(SiteStart, RefusesToListenOutsideLoopback)
{
    zsim::SiteConfig config =
        zsim::SiteConfig::fromJson({{"devices", json::array({zsim::testing::smallDevice("a")})}});
    // Set after parsing, because fromJson already refuses addresses outside loopback. This way the
    // check made by start() is the one under test.
    config.devices[0].address = "0.0.0.0";
    // With port 0 the start cannot fail over a port already in use, which would hide the reason
    // being tested.
    config.devices[0].port = 0;
    zsim::SiteOptions options;
    options.controlPortFromSite = false;
    zsim::Site site(config, options);
    // The site is built outside the expectation, so construction has to succeed and the refusal
    // has to come from start().
    EXPECT_THROW(site.start(), std::runtime_error);
    EXPECT_TRUE(site.endpoints().size() == 1); // only the control record; nothing listens
}

} // namespace
