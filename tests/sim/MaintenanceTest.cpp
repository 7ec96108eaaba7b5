/*
 * Runs maintenance operations against a simulated site of one recorder and two cameras, and checks
 * both the answer and what the device holds afterwards. Most tests share a fixture that starts a
 * site and logs in to the recorder; a request goes out as JSON with an "op" member. Effects are
 * read back through a session, through the site's HTTP control address, or from the device object
 * in the same process. GoogleTest builds a new fixture for each test, so a changed password,
 * address or clock does not reach the next one. Tables of cases cover the refusals, which must
 * also leave the stored value as it was.
 */
#include "DeviceClient.h"
#include "HttpGet.h"
#include "Poll.h"
#include "SiteFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using nlohmann::json;
using zsim::testing::DeviceSession;
using zsim::testing::httpRequest;
using zsim::testing::RunningSite;

// The recorder has one analog and one digital channel, numbered 0 and 1; the channel numbers used
// throughout the tests rest on these two counts.
json maintenanceSite()
{
    json nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 2);
    nvr["analogChannels"] = 1;
    nvr["digitalChannels"] = 1;
    // These durations run in real time, so they are kept short: the restart test waits at most 5
    // seconds for the recorder to come back.
    nvr["rebootSeconds"] = 0.3;
    nvr["formatSeconds"] = 0.2;
    nvr["archive"] = {{"plan", json::array({{{"channels", {0, 1}}}})}, {"retentionDays", 2}};
    // No grid is given here. The test of the defaults expects the 4 by 5 area to be answered with
    // each cell set.
    nvr["settings"] = {{"operatingMode", {{"current", 0}, {"modes", {"Normal", "Quiet"}}}},
                       {"motion", {{"enabled", true}, {"level", 3}, {"rows", 4}, {"cols", 5}}}};
    json cam = zsim::testing::smallDevice("cam", 1, "camera", 1, 3);
    // One network with a key and one without, so that a join can be tried with a right key, a
    // wrong key and no key.
    cam["wifiNetworks"] =
        json::array({{{"ssid", "Office"}, {"signal", 80}, {"security", "wpa2"}, {"key", "k3y"}},
                     {{"ssid", "Guest"}, {"signal", 40}, {"security", "none"}}});
    json other = zsim::testing::smallDevice("cam7", 7, "camera", 1, 4);
    // With these two values the search test expects this camera under "all", but neither under
    // "native" nor under "onvif".
    other["onvif"] = false;
    other["port"] = 0;
    return {{"devices", json::array({nvr, cam, other})}};
}

class Maintenance : public ::testing::Test
{
protected:
    // The order of these members matters: host, port and session are initialised from the running
    // site, so it must be declared first. Destruction goes the other way round, so the session
    // ends before the site does.
    RunningSite running{maintenanceSite()};
    std::string host = running.host("nvr");
    std::uint16_t port = running.port("nvr");
    DeviceSession session{host, port};

    // Reads the device's state through the control address, which needs no device login and so
    // still works after a test has changed the password. Any status but 200 gives a null value;
    // indexing that result directly by name gives null again, so an expectation fails as a
    // mismatch.
    json state(const std::string& id)
    {
        const auto answer = httpRequest(running.site().controlAddress(), running.site().controlPort(), "GET",
                                        "/devices/" + id);
        return answer.status == 200 ? json::parse(answer.body) : json();
    }
    // Returns the HTTP status so the caller can assert 200; without that check a test could go on
    // with no fault in place.
    int postFaults(const std::string& id, const json& faults)
    {
        return httpRequest(running.site().controlAddress(), running.site().controlPort(), "POST",
                           "/devices/" + id + "/faults", faults.dump())
            .status;
    }
};

struct PasswordCase
{
    const char* name;
    // Holds the members without "op", which the test adds to its own copy.
    json request;
    const char* error; // nullptr: accepted
};

class PasswordChange : public Maintenance, public ::testing::WithParamInterface<PasswordCase>
{};

// Checks the outcome by new logins as well as by the reply, because the fixture's session was
// logged in before the change and proves nothing about the password now in force.
TEST_P(PasswordChange, OnlyTheRightOldPasswordChangesIt)
{
    ASSERT_TRUE(session.loggedIn());
    const PasswordCase& c = GetParam();
    json request = c.request;
    request["op"] = "users.setPassword";
    const json reply = session.ask(request);
    // The password that must work afterwards: a refused change leaves "secret", an accepted one
    // puts "n3w-pass" in its place.
    const std::string now = c.error ? "secret" : "n3w-pass";
    if (c.error) {
        EXPECT_EQ(reply["error"], c.error);
    } else {
        EXPECT_EQ(reply["ok"], true) << reply;
        EXPECT_FALSE(DeviceSession(host, port, "admin", "secret").loggedIn());
    }
    EXPECT_TRUE(DeviceSession(host, port, "admin", now).loggedIn());
    EXPECT_EQ(state("nvr")["sections"]["users"][0]["password"], now);
}

// Each refused case breaks one thing and keeps the rest valid, so the error can be tied to it. The
// last two give the right old password, so it is the new one that is refused: 65 characters, then
// a JSON number instead of a string.
const PasswordCase kPasswordCases[] = {
    {"Accepted", {{"user", "admin"}, {"old", "secret"}, {"password", "n3w-pass"}}, nullptr},
    {"WrongOldPassword", {{"user", "admin"}, {"old", "guess"}, {"password", "n3w-pass"}}, "bad_password"},
    {"UnknownUser", {{"user", "root"}, {"old", "secret"}, {"password", "n3w-pass"}}, "unknown_user"},
    {"NewPasswordTooLong",
     {{"user", "admin"}, {"old", "secret"}, {"password", std::string(65, 'x')}},
     "bad_new_password"},
    {"NewPasswordNotText", {{"user", "admin"}, {"old", "secret"}, {"password", 1234}}, "bad_new_password"},
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordChange, ::testing::ValuesIn(kPasswordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Maintenance, FormatReportsProgressFreesTheDiskAndErasesTheArchive)
{
    // The device clock counts microseconds while searches take whole seconds, hence the division.
    // It is read before the format, so it can serve as the dividing line afterwards.
    const std::int64_t now = running.device("nvr").deviceTimeUs() / 1000000;
    // Looks one day back, which lies within the two days of retention set for the recorder.
    const json search{{"op", "archive.search"}, {"channel", 0}, {"begin", now - 86400}, {"end", now + 60}};
    // Guards the check at the end: if nothing had been recorded before the format, finding nothing
    // old after it would prove nothing.
    ASSERT_FALSE(session.ask(search)["ranges"].empty());
    const json reply = session.ask({{"op", "storage.format"}, {"disk", 1}});
    ASSERT_EQ(reply["ok"], true) << reply;
    std::vector<int> percents;
    // The progress events have been collected by the session while it waited for the final reply.
    for (const auto& event : session.events()) {
        EXPECT_EQ(event["event"], "format");
        EXPECT_EQ(event["disk"], 1);
        percents.push_back(event["percent"]);
    }
    // Eleven reports that never fall and end at 100. Equal neighbours would still pass, since the
    // sort check allows them.
    ASSERT_EQ(percents.size(), 11u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    const json partition = state("nvr")["sections"]["disks"][0]["partitions"][0];
    EXPECT_EQ(partition["freeMB"], partition["totalMB"]);
    // The same search as before. The recorder may have recorded again since the format, so ranges
    // are allowed as long as none begins before it; an empty answer passes too.
    const json after = session.ask(search);
    for (const auto& range : after["ranges"])
        EXPECT_GE(range["begin"].get<std::int64_t>(), now) << "nothing recorded before the format survives";
    EXPECT_EQ(session.ask({{"op", "storage.format"}, {"disk", 9}})["error"], "no_disk");
}

TEST(MaintenanceOffline, AFormatEndsWhenTheDeviceGoesAway)
{
    json nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 1);
    // Long enough that the format is still running when the device goes offline; the fixture's 0.2
    // seconds would leave too little room, so this test builds its own site.
    nvr["formatSeconds"] = 30;
    RunningSite running{{{"devices", json::array({nvr})}}};
    DeviceSession session(running.host("nvr"), running.port("nvr"));
    ASSERT_TRUE(session.loggedIn());
    const auto started = std::chrono::steady_clock::now();
    // The device goes away once the format runs.
    std::thread away([&running] {
        // A second thread is needed because the main one is blocked in the request. It polls every
        // 5 ms for up to 10 seconds, and takes the device offline even if the format was never
        // seen running.
        testsupport::waitFor([&running] { return running.device("nvr").stateJson()["formatting"] == true; },
                             std::chrono::seconds(10), std::chrono::milliseconds(5));
        running.device("nvr").setOnline(false);
    });
    const json reply = session.ask({{"op", "storage.format"}, {"disk", 1}}, 20000);
    // Must come before the end of the test: destroying a thread that is still joinable terminates
    // the program, and this one refers to the local site.
    away.join();
    EXPECT_TRUE(reply.is_null()) << "the connection ended with the device";
    // 15 seconds is half of the format's 30, so a request that merely sat through the whole format
    // fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    const json dump = running.device("nvr").stateJson();
    EXPECT_EQ(dump["formatting"], false);
    EXPECT_EQ(dump["sections"]["disks"][0]["partitions"][0]["freeMB"], 512) << "the disk keeps what it had";
}

// Changes the password, the operating mode and the network settings first, so that each restored
// value differs from what was there just before the reset.
TEST_F(Maintenance, ResetRestoresTheFactoryStateButKeepsTheDisk)
{
    ASSERT_EQ(
        session.ask(
            {{"op", "users.setPassword"}, {"user", "admin"}, {"old", "secret"}, {"password", "x"}})["ok"],
        true);
    // Done before the reset so that the archive has a start time to compare; the number check
    // further down keeps the comparison from passing as null against null.
    ASSERT_EQ(session.ask({{"op", "storage.format"}, {"disk", 1}})["ok"], true);
    json mode{{"current", 1}, {"modes", {"Normal", "Quiet"}}};
    ASSERT_EQ(
        session.ask({{"op", "settings.set"}, {"section", "operatingMode"}, {"value", mode}})["restartNeeded"],
        true);
    // The section is written as a whole, so it is read first and only one member is changed. The
    // address stays the same and the session remains usable.
    json network = session.ask({{"op", "settings.get"}, {"section", "network"}})["value"];
    network["dhcp"] = false;
    ASSERT_EQ(session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}})["ok"], true);
    const json since = state("nvr")["sections"]["archive"]["since"];
    ASSERT_TRUE(since.is_number());
    ASSERT_EQ(session.ask({{"op", "control"}, {"action", "reset"}})["ok"], true);
    const json dump = state("nvr");
    EXPECT_EQ(dump["sections"]["network"]["dhcp"], true) << "a factory-fresh device asks DHCP";
    EXPECT_EQ(dump["sections"]["operatingMode"]["current"], 0);
    // The mode change had left a restart pending, and the reset must clear that as well.
    EXPECT_EQ(dump["restartNeeded"], false);
    EXPECT_EQ(dump["sections"]["archive"]["since"], since);
    EXPECT_TRUE(DeviceSession(host, port, "admin", "").loggedIn()) << "factory credentials";
    EXPECT_FALSE(DeviceSession(host, port, "admin", "x").loggedIn());
}

TEST_F(Maintenance, WifiScanAndJoin)
{
    // The fixture's session belongs to the recorder, so the camera needs one of its own.
    DeviceSession camera(running.host("cam"), running.port("cam"));
    const json scan = camera.ask({{"op", "wifi.scan"}});
    ASSERT_EQ(scan["ok"], true);
    ASSERT_EQ(scan["networks"].size(), 2u);
    EXPECT_EQ(scan["networks"][0]["ssid"], "Office");
    EXPECT_FALSE(scan["networks"][0].contains("key")) << "a scan never shows keys";
    EXPECT_EQ(camera.ask({{"op", "wifi.join"}, {"ssid", "Office"}, {"key", "wrong"}})["error"], "bad_key");
    EXPECT_EQ(camera.ask({{"op", "wifi.join"}, {"ssid", "Nowhere"}})["error"], "no_network");
    // Checked after the two refused joins and before the good one: a refusal must not leave a
    // restart pending.
    EXPECT_EQ(state("cam")["restartNeeded"], false);
    const json joined = camera.ask({{"op", "wifi.join"}, {"ssid", "Office"}, {"key", "k3y"}});
    EXPECT_EQ(joined["ok"], true);
    EXPECT_EQ(joined["restartNeeded"], true);
    const json dump = state("cam");
    EXPECT_EQ(dump["sections"]["network"]["wifi"]["ssid"], "Office");
    EXPECT_EQ(dump["sections"]["network"]["wifi"]["enabled"], true);
    EXPECT_EQ(dump["restartNeeded"], true);
    // This network has no security, so the join is accepted without a key.
    EXPECT_EQ(camera.ask({{"op", "wifi.join"}, {"ssid", "Guest"}})["ok"], true);
    // The recorder has no Wi-Fi.
    EXPECT_EQ(session.ask({{"op", "wifi.scan"}})["error"], "no_wifi");
}

TEST_F(Maintenance, CameraSearchFindsTheSiteCameras)
{
    // The ids are compared as an ordered list, so the order of the answer counts as well as its
    // content.
    struct Case
    {
        const char* protocol;
        std::vector<std::string> ids;
    } cases[] = {{"all", {"cam", "cam7"}}, {"native", {"cam"}}, {"onvif", {"cam"}}};
    for (const auto& c : cases) {
        const json reply = session.ask({{"op", "cameras.search"}, {"protocol", c.protocol}});
        ASSERT_EQ(reply["ok"], true) << c.protocol;
        std::vector<std::string> ids;
        for (const auto& camera : reply["cameras"]) {
            ids.push_back(camera["id"]);
            EXPECT_EQ(camera["address"], running.host(camera["id"]));
            EXPECT_EQ(camera["port"], running.port(camera["id"]));
        }
        EXPECT_EQ(ids, c.ids) << c.protocol;
    }
    EXPECT_EQ(session.ask({{"op", "cameras.search"}, {"protocol", "x"}})["error"], "bad_request");
    // An offline camera is not found.
    running.device("cam").setOnline(false);
    // The same search found one camera above, so an empty list shows that the answer follows the
    // present state of the site.
    EXPECT_EQ(session.ask({{"op", "cameras.search"}, {"protocol", "native"}})["cameras"].size(), 0u);
}

// A null error means the link is accepted, and only then is the state read; the refused cases can
// therefore leave it null.
struct LinkCase
{
    const char* name;
    json value; // merged over a link to "cam" with its credentials
    bool camOnline;
    const char* error;
    const char* state;
};

class DigitalChannels : public Maintenance, public ::testing::WithParamInterface<LinkCase>
{};

TEST_P(DigitalChannels, LinkStateFollowsTheCamera)
{
    const LinkCase& c = GetParam();
    json link{{"enabled", true}, {"address", running.host("cam")}, {"port", running.port("cam")},
              {"user", "admin"}, {"password", "secret"},           {"name", "Gate"}};
    // Replaces only the members named by the case: {"password": "nope"} changes the password and
    // leaves address, port and user pointing at the camera. An empty object changes nothing.
    link.update(c.value);
    // Set before the link is stored, so the recorder already meets the camera in this condition
    // when it gets the link.
    running.device("cam").setOnline(c.camOnline);
    const json reply = session.ask({{"op", "digital.set"}, {"index", 0}, {"value", link}});
    if (c.error) {
        EXPECT_EQ(reply["error"], c.error);
        // The link starts out disabled, so any other state here would mean that part of the
        // refused value was kept.
        EXPECT_EQ(session.ask({{"op", "digital.get"}})["channels"][0]["state"], "disabled")
            << "nothing stored";
        return;
    }
    ASSERT_EQ(reply["ok"], true) << reply;
    // Asked at once, with no polling: the link's state must be settled by the time this answer is
    // given.
    const json channels = session.ask({{"op", "digital.get"}})["channels"];
    ASSERT_EQ(channels.size(), 1u);
    // Digital channels are numbered after the analog ones: one analog channel plus index 0 gives
    // channel 1.
    EXPECT_EQ(channels[0]["channel"], 1);
    EXPECT_EQ(channels[0]["name"], "Gate");
    EXPECT_EQ(channels[0]["state"], c.state);
    EXPECT_EQ(state("nvr")["digitalState"][0]["state"], c.state);
}

// A link that cannot come up, through a wrong password or an absent camera, is still stored and
// shows as "offline". Only malformed values are refused, such as port 70000, which is above the
// 16-bit limit of 65535.
const LinkCase kLinkCases[] = {
    {"Connected", json::object(), true, nullptr, "connected"},
    {"WrongPassword", {{"password", "nope"}}, true, nullptr, "offline"},
    {"CameraOffline", json::object(), false, nullptr, "offline"},
    {"Disabled", {{"enabled", false}}, true, nullptr, "disabled"},
    {"OnvifLink", {{"protocol", "onvif"}, {"stream", "sub"}}, true, nullptr, "connected"},
    {"BadPort", {{"port", 70000}}, true, "bad_value", nullptr},
    {"BadProtocol", {{"protocol", "telnet"}}, true, "bad_value", nullptr},
    {"AddressNotText", {{"address", 5}}, true, "bad_value", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, DigitalChannels, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The recorder has a single digital channel, so 1 is the first index past the end and -1 the first
// below the start.
TEST_F(Maintenance, DigitalChannelIndexIsChecked)
{
    EXPECT_EQ(session.ask({{"op", "digital.set"}, {"index", 1}, {"value", json::object()}})["error"],
              "bad_channel");
    EXPECT_EQ(session.ask({{"op", "digital.set"}, {"index", -1}, {"value", json::object()}})["error"],
              "bad_channel");
}

TEST_F(Maintenance, TimeSetMovesTheDeviceClock)
{
    const std::int64_t wanted = 1893456000; // 2030-01-01 00:00:00 local
    // The clock runs on from the time set: each reading lies between the time set and that time
    // moved on by the host's clock since (a second either way for the whole seconds).
    const auto setAt = std::chrono::steady_clock::now();
    // Whole seconds of host time since just before the clock was set. It is called after a reading
    // has been taken, so the bound covers the time the requests themselves took.
    const auto ranOn = [&setAt] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - setAt)
            .count();
    };
    ASSERT_EQ(session.ask({{"op", "time.set"}, {"zoneMinutes", -300}, {"time", wanted}})["ok"], true);
    const json time = session.ask({{"op", "time.get"}});
    std::int64_t bound = ranOn();
    EXPECT_GE(time["time"].get<std::int64_t>(), wanted - 1);
    EXPECT_LE(time["time"].get<std::int64_t>(), wanted + bound + 1);
    EXPECT_EQ(time["zoneMinutes"], -300);
    // Only the zone: local time moves with it.
    ASSERT_EQ(session.ask({{"op", "time.set"}, {"zoneMinutes", -240}})["ok"], true);
    // Moving the zone from -300 to -240 minutes adds 60 minutes, so local time must jump by 3600
    // seconds: from 1893456000 to 1893459600, plus the time that has passed.
    const std::int64_t local = session.ask({{"op", "time.get"}})["time"].get<std::int64_t>();
    const std::int64_t device = running.device("nvr").deviceTimeUs() / 1000000;
    bound = ranOn();
    // The session's time and the device's own clock are both local time, so the same bounds hold
    // for both.
    for (const std::int64_t reading : {local, device}) {
        EXPECT_GE(reading, wanted + 3600 - 1);
        EXPECT_LE(reading, wanted + 3600 + bound + 1);
    }
    // 900 minutes would be 15 hours from UTC.
    EXPECT_EQ(session.ask({{"op", "time.set"}, {"zoneMinutes", 900}})["error"], "bad_zone");
    EXPECT_EQ(session.ask({{"op", "time.set"}, {"time", 12}})["error"], "bad_time");
}

// Builds a schedule in which the days differ, so mixed-up days or fields show in a comparison. Day
// d has d periods, from none on day 0 to six on day 6. For d = 3 and k = 2 the period runs from
// 3603 to 4500 with kinds 5.
json oddSchedule()
{
    json days = json::array();
    for (int d = 0; d < 7; ++d) {
        json periods = json::array();
        for (int k = 0; k < d; ++k)
            periods.push_back({{"begin", 1800 * k + d}, {"end", 1800 * k + 900}, {"kinds", (k + d) % 16}});
        days.push_back(periods);
    }
    return {{"days", days}, {"preRecordSeconds", 7}, {"vendorBytes", "00ff10"}};
}

// Builds an area whose rows differ: the ones stand five columns apart and shift right by one with
// each row, at columns 0, 5, 10, then 1, 6, 11, then 2, 7, 12. With 33 columns a row does not fit
// in 32 bits.
json oddMotion()
{
    json grid = json::array();
    for (int r = 0; r < 3; ++r) {
        std::string row;
        for (int c = 0; c < 33; ++c)
            row.push_back(((r * 7 + c * 3) % 5 == 0) ? '1' : '0');
        grid.push_back(row);
    }
    return {{"enabled", false}, {"level", 6}, {"rows", 3}, {"cols", 33}, {"grid", grid}, {"email", true}};
}

// Writes to channel 1 and then reads channel 0 too, which must differ; otherwise a store shared by
// the channels would pass.
TEST_F(Maintenance, ScheduleAndMotionAreaComeBackExactly)
{
    for (const auto& [op, value] :
         {std::pair{"recording", oddSchedule()}, std::pair{"motion", oddMotion()}}) {
        ASSERT_EQ(session.ask({{"op", std::string(op) + ".set"}, {"channel", 1}, {"value", value}})["ok"],
                  true)
            << op;
        EXPECT_EQ(session.ask({{"op", std::string(op) + ".get"}, {"channel", 1}})["value"], value) << op;
        EXPECT_NE(session.ask({{"op", std::string(op) + ".get"}, {"channel", 0}})["value"], value) << op;
    }
    // The dump keeps both lists by channel number, so index 1 is the channel just written.
    const json dump = state("nvr")["sections"];
    EXPECT_EQ(dump["schedules"][1], oddSchedule());
    EXPECT_EQ(dump["motionAreas"][1], oddMotion());
}

TEST_F(Maintenance, DefaultScheduleAndMotionAreaComeFromTheSite)
{
    const json schedule = session.ask({{"op", "recording.get"}, {"channel", 0}})["value"];
    ASSERT_EQ(schedule["days"].size(), 7u);
    // A full day ends at 86400, the largest end allowed; the table of bad values tries 86401.
    EXPECT_EQ(schedule["days"][3], json::array({{{"begin", 0}, {"end", 86400}, {"kinds", 1}}}));
    const json motion = session.ask({{"op", "motion.get"}, {"channel", 0}})["value"];
    EXPECT_EQ(motion["rows"], 4);
    EXPECT_EQ(motion["grid"], json::array({"11111", "11111", "11111", "11111"}));
}

// The op is only the part before the dot; the test adds ".get" or ".set".
struct BadValueCase
{
    const char* name;
    const char* op;
    json value;
};

class RejectsBadValues : public Maintenance, public ::testing::WithParamInterface<BadValueCase>
{};

// Reads the value before and after the refused write, so a write that was partly applied fails
// even though the error is right.
TEST_P(RejectsBadValues, AndKeepsTheStoredOne)
{
    const BadValueCase& c = GetParam();
    const std::string base = c.op;
    const json before = session.ask({{"op", base + ".get"}, {"channel", 0}})["value"];
    EXPECT_EQ(session.ask({{"op", base + ".set"}, {"channel", 0}, {"value", c.value}})["error"], "bad_value");
    EXPECT_EQ(session.ask({{"op", base + ".get"}, {"channel", 0}})["value"], before);
}

// Puts one changed day into a schedule that is otherwise accepted, as the round-trip test shows,
// so a refusal comes from that day.
json withDay(int day, const json& periods)
{
    json schedule = oddSchedule();
    schedule["days"][day] = periods;
    return schedule;
}

json withMotion(const char* member, const json& value)
{
    json motion = oddMotion();
    motion[member] = value;
    return motion;
}

// Several cases sit just past a limit: an end of 86401, kinds 16 where the lower four bits make at
// most 15, and level 7 where level 6 is accepted elsewhere. In the grid cases the number of rows
// is right; the fault is the row length or the character.
const BadValueCase kBadValues[] = {
    {"SixDays",
     "recording",
     {{"days", json::array({json::array(), json::array(), json::array(), json::array(), json::array(),
                            json::array()})}}},
    {"EndBeforeBegin", "recording", withDay(2, json::array({{{"begin", 900}, {"end", 800}, {"kinds", 1}}}))},
    {"PastMidnight", "recording", withDay(2, json::array({{{"begin", 0}, {"end", 86401}, {"kinds", 1}}}))},
    {"UnknownKindBit", "recording", withDay(0, json::array({{{"begin", 0}, {"end", 60}, {"kinds", 16}}}))},
    {"GridRowTooShort", "motion", withMotion("grid", json::array({"1", "0", "1"}))},
    {"GridNotBits", "motion",
     withMotion("grid", json::array({std::string(33, '2'), std::string(33, '0'), std::string(33, '1')}))},
    {"NoRows", "motion", withMotion("rows", 0)},
    {"LevelTooHigh", "motion", withMotion("level", 7)},
};

INSTANTIATE_TEST_SUITE_P(Cases, RejectsBadValues, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Maintenance, AddressChangeNeedsARestartAndTakesEffectAfterIt)
{
    json network = session.ask({{"op", "settings.get"}, {"section", "network"}})["value"];
    // Passes whether the answer leaves the member out or gives it as false.
    EXPECT_EQ(session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}})
                  .value("restartNeeded", false),
              false)
        << "storing the same address needs no restart";
    // Keeps the first three parts of the device's IPv4 address and changes the last, so the new
    // address stays beside the old one.
    const std::string moved = host.substr(0, host.rfind('.')) + ".77";
    network["address"] = moved;
    const json reply = session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}});
    EXPECT_EQ(reply["restartNeeded"], true);
    EXPECT_EQ(state("nvr")["restartNeeded"], true);
    EXPECT_TRUE(DeviceSession(host, port).loggedIn()) << "still at the old address until the restart";
    ASSERT_EQ(session.ask({{"op", "control"}, {"action", "reboot"}})["ok"], true);
    // A login costs the device something: asked every 100 ms.
    EXPECT_TRUE(testsupport::waitFor([&] { return DeviceSession(moved, running.port("nvr")).loggedIn(); },
                                     std::chrono::seconds(5), std::chrono::milliseconds(100)));
    EXPECT_EQ(state("nvr")["restartNeeded"], false);
    EXPECT_EQ(state("nvr")["address"], moved);
    network["address"] = "10.0.0.5";
    // The fixture's session was opened to the old address, so the remaining requests need a new
    // one.
    DeviceSession again(moved, running.port("nvr"));
    EXPECT_EQ(again.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}})["error"],
              "bad_address");
    // Users cannot be written as a settings section; passwords change through their own operation,
    // which asks for the old one.
    EXPECT_EQ(again.ask({{"op", "settings.set"}, {"section", "users"}, {"value", json::array()}})["error"],
              "read_only");
}

// Sends the whole section each time but changes one member per write. The log must hold just that
// member, and comparing the full list also rules out extra or reordered entries.
TEST_F(Maintenance, NetworkWritesAreLoggedInTheOrderTheyCame)
{
    json network = session.ask({{"op", "settings.get"}, {"section", "network"}})["value"];
    const std::string moved = host.substr(0, host.rfind('.')) + ".78";
    network["dhcp"] = false;
    ASSERT_EQ(session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}})["ok"], true);
    network["address"] = moved;
    ASSERT_EQ(session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}})["ok"], true);
    network["dhcp"] = true;
    ASSERT_EQ(session.ask({{"op", "settings.set"}, {"section", "network"}, {"value", network}})["ok"], true);
    // The address is logged when it is written, without waiting for the restart that puts it into
    // use.
    EXPECT_EQ(state("nvr")["networkWrites"], json::array({{{"via", "session"}, {"dhcp", false}},
                                                          {{"via", "session"}, {"address", moved}},
                                                          {{"via", "session"}, {"dhcp", true}}}));
}

TEST_F(Maintenance, OperatingModeChangeNeedsARestart)
{
    json mode = session.ask({{"op", "settings.get"}, {"section", "operatingMode"}})["value"];
    EXPECT_EQ(session.ask({{"op", "settings.set"}, {"section", "operatingMode"}, {"value", mode}})
                  .value("restartNeeded", false),
              false);
    mode["current"] = 1;
    EXPECT_EQ(
        session.ask({{"op", "settings.set"}, {"section", "operatingMode"}, {"value", mode}})["restartNeeded"],
        true);
    // The new mode is stored at once, although it takes a restart to act on it.
    EXPECT_EQ(state("nvr")["sections"]["operatingMode"]["current"], 1);
}

class NewOperationFaults : public Maintenance, public ::testing::WithParamInterface<const char*>
{};

TEST_P(NewOperationFaults, AnswerTheInjectedVendorError)
{
    const std::string op = GetParam();
    // A count of 1 makes the fault apply to a single request, so the second one below must get
    // past it.
    ASSERT_EQ(postFaults("nvr", {{"operations", {{op, {{"vendorError", -11406}, {"count", 1}}}}}}), 200);
    // One request serves the whole list of operations and lacks members that some need, such as
    // the user for a password change. The injected error must come back all the same.
    const json request{{"op", op}, {"channel", 0}, {"disk", 1}, {"begin", 0}, {"end", 60}};
    const json refused = session.ask(request);
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["vendorError"], -11406);
    // The second answer may still be a refusal for missing members, so only the injected code is
    // ruled out; 0 stands in when the answer has no such member.
    EXPECT_NE(session.ask(request).value("vendorError", 0), -11406) << "used up";
}

INSTANTIATE_TEST_SUITE_P(Ops, NewOperationFaults,
                         ::testing::Values("archive.search", "users.setPassword", "storage.format",
                                           "time.get", "time.set", "digital.get", "digital.set",
                                           "cameras.search", "recording.get", "recording.set", "motion.get",
                                           "motion.set"),
                         [](const auto& info) {
                             // Test names may not contain dots, so "archive.search" becomes
                             // "archive_search".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
