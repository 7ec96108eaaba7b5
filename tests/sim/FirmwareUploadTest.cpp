/*
 * Uploads firmware packages to a simulated recorder and follows it through uploading, upgrading,
 * finished and rebooting. Each test opens a stream with a login's token and the package size,
 * sends base64 chunks and reads replies and progress events from the same connection. The outcome
 * is then checked by a new login and by the device's state on the site's HTTP control interface,
 * which is also where faults are planted before the operation they are to disturb. The tests share
 * one fixture type with short reboot and upgrade times, and several waits are chosen to fit those
 * times.
 */
#include "DeviceClient.h"
#include "HttpGet.h"
#include "Poll.h"
#include "SiteFixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zsim::testing::base64;
using zsim::testing::DeviceSession;
using zsim::testing::httpRequest;
using zsim::testing::RunningSite;
using zsim::testing::StreamClient;
using Item = StreamClient::Item;

// A site with a single small recorder called "nvr". Its upgrade takes 0.2 s and its reboot 0.3 s;
// the fixed waits and the minimum time in the tests below are worked out from these, so changing
// them means checking those too.
json upgradeSite()
{
    json nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 1);
    nvr["rebootSeconds"] = 0.3;
    nvr["upgradeSeconds"] = 0.2;
    return {{"devices", json::array({nvr})}};
}

// Makes a repeatable byte pattern of the wanted size. Multiplying by 131 alone would repeat every
// 256 bytes, so the block number is added: byte 1 is 131 and byte 257 is 132, and a chunk put in
// the wrong place changes the content.
std::vector<std::uint8_t> package(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return bytes;
}

// Starts the one-recorder site and logs in to it. Members are initialised in the order they are
// declared, and host, port and session each need what comes before them, so that order must stay.
class FirmwareUpload : public ::testing::Test
{
protected:
    RunningSite running{upgradeSite()};
    std::string host = running.host("nvr");
    std::uint16_t port = running.port("nvr");
    DeviceSession session{host, port};

    // Builds the request that opens an upload. The token of the fixture's session ties it to a
    // login, and size announces the total number of raw bytes, not their base64 length. Without a
    // version the field is left out entirely.
    json openRequest(std::int64_t size, const char* version = nullptr)
    {
        json request{{"op", "firmware.upload"}, {"session", session.token()}, {"size", size}};
        if (version)
            request["version"] = version;
        return request;
    }
    // Sends the package in chunks; the events seen until the connection ends.
    std::vector<json> upload(StreamClient& client, const std::vector<std::uint8_t>& bytes, std::size_t chunk)
    {
        std::vector<json> events;
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            // The last part is cut at the end of the package: 100000 bytes in chunks of 40000 go
            // out as 40000, 40000 and 20000.
            const std::vector<std::uint8_t> part(bytes.begin() + at,
                                                 bytes.begin() + std::min(bytes.size(), at + chunk));
            // A failed send means the connection is gone. Breaking out, and not returning, still
            // lets the loop at the end collect events that had already arrived.
            if (!client.send({{"op", "firmware.chunk"}, {"data", base64(part)}}))
                break;
            Item item;
            // Progress events can arrive ahead of the reply to the chunk. They are taken off first
            // so that item ends up holding that reply.
            while ((item = client.next()).kind == Item::Event)
                events.push_back(item.body);
            // A refusal, a close or a timeout ends the upload early and hands back what was seen
            // so far. The caller judges those events.
            if (item.kind != Item::Reply || !item.body.value("ok", false))
                return events;
            // "received" is a running total, so it must equal the offset plus this part, for
            // example 40000 + 40000 = 80000 after the second chunk. EXPECT is used because an
            // ASSERT can't stand in a function that returns a value.
            EXPECT_EQ(item.body["received"], at + part.size());
        }
        Item item;
        // After the last chunk there are no more replies to wait for: the remaining states come as
        // events, and the device then has to close the connection.
        while ((item = client.next()).kind == Item::Event)
            events.push_back(item.body);
        EXPECT_EQ(item.kind, Item::Closed);
        return events;
    }
    // Reads the device's state over the control interface, without needing a login. If the request
    // fails the result is null, and a field looked up in it is null too, which does not equal the
    // texts and booleans the tests expect.
    json state()
    {
        const auto answer =
            httpRequest(running.site().controlAddress(), running.site().controlPort(), "GET", "/devices/nvr");
        return answer.status == 200 ? json::parse(answer.body) : json();
    }
    // Plants faults for later operations and returns the HTTP status, so a test can check for 200
    // or for a refusal such as 400.
    int postFaults(const json& faults)
    {
        return httpRequest(running.site().controlAddress(), running.site().controlPort(), "POST",
                           "/devices/nvr/faults", faults.dump())
            .status;
    }
    // Waits until the device has restarted (the site's device had not before) and takes logins again.
    bool waitBack()
    {
        return testsupport::waitFor(
            [&] {
                // Checking for a restart comes first for a reason: just after the upload the
                // device may still be online and accept logins before it goes down, which would
                // end the wait too early.
                zsim::Device& device = running.device("nvr");
                return device.stateJson()["restarts"].get<int>() > 0 && device.online() &&
                       DeviceSession(host, port).loggedIn();
            },
            5s, 100ms);
    }
};

// The full good case: the order of the states, progress within each state, and the new version
// after the reboot.
TEST_F(FirmwareUpload, RunsThroughItsStatesAndComesBackWithTheNewFirmware)
{
    const auto bytes = package(100000);
    StreamClient client(host, port, openRequest(static_cast<std::int64_t>(bytes.size()), "V9.9.9"));
    ASSERT_EQ(client.reply()["ok"], true) << client.reply();
    const std::vector<json> events = upload(client, bytes, 40000);
    std::vector<std::string> states;
    int lastPercent = -1;
    for (const auto& event : events) {
        EXPECT_EQ(event["event"], "firmware");
        const std::string state = event["state"];
        // Repeated events of one state count once in the list. The percentage starts again at -1
        // with each new state, so it must rise strictly within a state but may drop between two,
        // and 0 is a valid first value.
        if (states.empty() || states.back() != state) {
            states.push_back(state);
            lastPercent = -1;
        }
        if (event.contains("percent")) {
            EXPECT_GT(event["percent"].get<int>(), lastPercent) << state;
            lastPercent = event["percent"];
        }
        if (state == "finished") {
            EXPECT_EQ(event["firmware"], "V9.9.9");
        }
    }
    EXPECT_EQ(states, (std::vector<std::string>{"uploading", "upgrading", "finished", "rebooting"}));
    // The first chunk is 40000 of 100000 bytes, which is 40 percent.
    EXPECT_EQ(events.front()["percent"], 40);
    EXPECT_EQ(events.front()["sent"], 40000);
    // The last event announces how long the device will be away, which is the site's
    // rebootSeconds.
    EXPECT_EQ(events.back()["seconds"], 0.3);
    ASSERT_TRUE(waitBack());
    EXPECT_EQ(DeviceSession(host, port).loginReply()["device"]["firmware"], "V9.9.9");
    EXPECT_EQ(state()["lastUpgrade"], "rebooting");
    EXPECT_EQ(state()["upgrading"], false);
}

// Sends no version, so the device has to make up the new firmware name itself.
TEST_F(FirmwareUpload, WithoutAVersionTheStampIsDerivedFromThePackage)
{
    const auto bytes = package(5000);
    StreamClient client(host, port, openRequest(5000));
    ASSERT_EQ(client.reply()["ok"], true);
    upload(client, bytes, 5000);
    ASSERT_TRUE(waitBack());
    const std::string stamp = DeviceSession(host, port).loginReply()["device"]["firmware"];
    EXPECT_EQ(stamp.rfind("V1.2.3.4.5.u", 0), 0u) << stamp;
    // The old firmware name and ".u" make 12 characters, followed by 8 derived ones, so the whole
    // stamp is 20 long.
    EXPECT_EQ(stamp.size(), std::string("V1.2.3.4.5.u").size() + 8);
}

// One injected failure: the state it strikes at and the different states the client must see
// before the error event.
struct FailureCase
{
    const char* name;
    const char* state;
    std::vector<std::string> statesBefore;
};

class FirmwareFailure : public FirmwareUpload, public ::testing::WithParamInterface<FailureCase>
{};

// Plants an error at one state, uploads a package and checks that the error comes last, names that
// state and carries the planted code. It then checks which firmware the device reports.
TEST_P(FirmwareFailure, ReportsTheErrorAndKeepsTheOldFirmware)
{
    const FailureCase& c = GetParam();
    ASSERT_EQ(
        postFaults({{"operations", {{"firmware.upload", {{"vendorError", -11207}, {"atState", c.state}}}}}}),
        200);
    const auto bytes = package(30000);
    StreamClient client(host, port, openRequest(30000, "V9.9.9"));
    ASSERT_EQ(client.reply()["ok"], true);
    // The package goes out in three chunks of 10000, so there is some progress to report before a
    // failure during uploading.
    const std::vector<json> events = upload(client, bytes, 10000);
    ASSERT_FALSE(events.empty());
    std::vector<std::string> states;
    for (const auto& event : events) {
        if (states.empty() || states.back() != event["state"])
            states.push_back(event["state"]);
    }
    const json& last = events.back();
    EXPECT_EQ(last["state"], "error");
    EXPECT_EQ(last["failedAt"], c.state);
    EXPECT_EQ(last["vendorError"], -11207);
    // The closing "error" was checked just above and is removed here, which leaves only the states
    // that came before it.
    states.pop_back();
    EXPECT_EQ(states, c.statesBefore);
    // No reboot, old firmware unless the failure came after it was written.
    EXPECT_TRUE(running.device("nvr").online());
    // By the rebooting state the new firmware is already in place, so that case expects V9.9.9. A
    // failure at "finished" still leaves the old one.
    const std::string expected = std::string(c.state) == "rebooting" ? "V9.9.9" : "V1.2.3.4.5";
    EXPECT_EQ(DeviceSession(host, port).loginReply()["device"]["firmware"], expected);
    EXPECT_EQ(state()["lastUpgrade"], std::string("error at ") + c.state);
}

// The failing state itself is listed for uploading and upgrading, since those report progress
// before they fail. For finished and rebooting the error comes instead of the state, so these are
// missing from their own lists.
const FailureCase kFailures[] = {
    {"Uploading", "uploading", {"uploading"}},
    {"Upgrading", "upgrading", {"uploading", "upgrading"}},
    {"Finished", "finished", {"uploading", "upgrading"}},
    {"Rebooting", "rebooting", {"uploading", "upgrading", "finished"}},
};

// Uses the row's name in the test name in place of a number. GoogleTest wants such names unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, FirmwareFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the reasons an upload can be refused when it is opened, before a chunk is sent.
TEST_F(FirmwareUpload, RefusalsAtTheStart)
{
    EXPECT_EQ(StreamClient(host, port, openRequest(0)).reply()["error"], "bad_size");
    // The shift is done on a 64-bit value because 2 to the power of 40 does not fit in a 32-bit
    // int.
    EXPECT_EQ(StreamClient(host, port, openRequest(1ll << 40)).reply()["error"], "bad_size");
    // Everything but the token is valid here, so the refusal can come only from the login check.
    json forged = openRequest(10);
    forged["session"] = "forged";
    EXPECT_EQ(StreamClient(host, port, forged).reply()["error"], "not_logged_in");
    // With a count of 1 the fault is used up by the next request, so the uploads opened after that
    // one are not hit by it.
    ASSERT_EQ(postFaults({{"operations", {{"firmware.upload", {{"vendorError", -11208}, {"count", 1}}}}}}),
              200);
    EXPECT_EQ(StreamClient(host, port, openRequest(10)).reply()["vendorError"], -11208);
    // One upgrade at a time.
    StreamClient first(host, port, openRequest(10));
    // This upload is accepted but gets no data, and its client stays in scope, so the device is
    // still occupied when the second request arrives.
    ASSERT_EQ(first.reply()["ok"], true);
    EXPECT_EQ(StreamClient(host, port, openRequest(10)).reply()["error"], "busy");
}

// One unacceptable message and the error it must cause. The message is made by a function, so it
// is built while the test runs, when the session token exists.
struct ChunkCase
{
    const char* name;
    std::function<json(const std::string& session)> chunk;
    const char* error;
};

class BadChunks : public FirmwareUpload, public ::testing::WithParamInterface<ChunkCase>
{};

// Opens an upload of 100 bytes and sends one bad message. The device must answer with the matching
// error, close the connection, keep its old firmware and accept another upload straight away.
TEST_P(BadChunks, EndTheUploadAndFreeTheDevice)
{
    StreamClient client(host, port, openRequest(100));
    ASSERT_EQ(client.reply()["ok"], true);
    ASSERT_TRUE(client.send(GetParam().chunk(session.token())));
    const Item answer = client.next();
    ASSERT_EQ(answer.kind, Item::Reply);
    EXPECT_EQ(answer.body["error"], GetParam().error);
    EXPECT_EQ(client.next().kind, Item::Closed);
    EXPECT_EQ(state()["lastUpgrade"], "aborted");
    EXPECT_EQ(state()["firmware"], "V1.2.3.4.5");
    EXPECT_EQ(StreamClient(host, port, openRequest(10)).reply()["ok"], true)
        << "the device takes a new upload";
}

// Each row breaks one rule of the chunk message, so the error can be traced to that rule.
const ChunkCase kBadChunks[] = {
    {"NotBase64",
     [](const std::string&) {
         return json{{"op", "firmware.chunk"}, {"data", "%%%%"}};
     },
     "bad_chunk"},
    {"BadPadding",
     [](const std::string&) {
         // The length of four is right for base64, but padding may stand only at the end, so a "="
         // in second place makes it invalid.
         return json{{"op", "firmware.chunk"}, {"data", "A=AA"}};
     },
     "bad_chunk"},
    {"Empty",
     [](const std::string&) {
         return json{{"op", "firmware.chunk"}, {"data", ""}};
     },
     "bad_chunk"},
    {"OtherOp",
     [](const std::string&) {
         // This is a request of another kind. Once an upload is open, the stream takes chunks and
         // nothing else.
         return json{{"op", "device.info"}};
     },
     "bad_chunk"},
    {"TooMuch",
     [](const std::string&) {
         // The data is proper base64, but it holds 101 bytes where the upload announced 100. That
         // is why it has an error of its own.
         return json{{"op", "firmware.chunk"}, {"data", base64(package(101))}};
     },
     "too_much"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadChunks, ::testing::ValuesIn(kBadChunks),
                         [](const auto& info) { return std::string(info.param.name); });

// The login is checked again for a chunk, not just when the upload is opened: after the logout the
// first half of the package is refused and the firmware stays as it was.
TEST_F(FirmwareUpload, LogoutEndsAnUnfinishedUpload)
{
    StreamClient client(host, port, openRequest(100));
    ASSERT_EQ(client.reply()["ok"], true);
    ASSERT_EQ(session.ask({{"op", "logout"}})["ok"], true);
    ASSERT_TRUE(client.send({{"op", "firmware.chunk"}, {"data", base64(package(50))}}));
    EXPECT_EQ(client.next().body["error"], "not_logged_in");
    EXPECT_EQ(state()["firmware"], "V1.2.3.4.5");
}

} // namespace

namespace {

// Makes the device fall silent during the upgrade and checks that it keeps the connection open
// without a further event. The upgrade counts as running until the client closes.
TEST_F(FirmwareUpload, ASilentStateSendsNoFinalStateUntilTheClientGivesUp)
{
    ASSERT_EQ(
        postFaults({{"operations", {{"firmware.upload", {{"atState", "upgrading"}, {"silent", true}}}}}}),
        200);
    const auto bytes = package(1000);
    StreamClient client(host, port, openRequest(1000, "V9.9.9"));
    ASSERT_EQ(client.reply()["ok"], true);
    // One chunk carries the whole package, so uploading is complete and the device moves on to the
    // upgrade, where the fault waits.
    ASSERT_TRUE(client.send({{"op", "firmware.chunk"}, {"data", base64(bytes)}}));
    std::vector<std::string> states;
    Item item;
    // Well past the site's upgradeSeconds (0.2 s): nothing after the upgrade's 60 %.
    while ((item = client.next(1500)).kind == Item::Event || item.kind == Item::Reply) {
        // Replies are read and passed over; each event is kept as its state and percentage, such
        // as "upgrading 60", with -1 where it has no percentage.
        if (item.kind == Item::Event)
            states.push_back(item.body["state"].get<std::string>() + " " +
                             std::to_string(item.body.value("percent", -1)));
    }
    // A timeout, and not a close, shows that the device is holding the connection open.
    EXPECT_EQ(item.kind, Item::Timeout);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "upgrading 60");
    EXPECT_EQ(state()["upgrading"], true);
    client.close();
    // The device notices the closed connection a little later and not at once, so the state is
    // polled until the upgrade is given up.
    EXPECT_TRUE(testsupport::waitFor([&] { return state()["upgrading"] == false; }, 10s, 20ms));
    EXPECT_EQ(state()["lastUpgrade"], "silent at upgrading");
    EXPECT_EQ(state()["firmware"], "V1.2.3.4.5");
    EXPECT_EQ(postFaults({{"operations", {{"firmware.upload", {{"silent", true}}}}}}), 400)
        << "silent needs the state it stops at";
}

// Reboots the device with a long starting phase and checks that it is online but refuses logins
// during it, then accepts them once the phase is over.
TEST_F(FirmwareUpload, StillStartingAfterARestartRefusesLoginsForAWhile)
{
    // Long enough that the first login below comes inside it however late a busy machine runs it.
    ASSERT_EQ(postFaults({{"restart", {{"startingSeconds", 3.0}}}}), 200);
    // The count before the reboot is kept for comparison, so the wait below can tell a device that
    // has come back from one that has not left yet.
    const int restarts = running.device("nvr").stateJson()["restarts"];
    const auto rebootAsked = std::chrono::steady_clock::now();
    ASSERT_EQ(session.ask({{"op", "control"}, {"action", "reboot"}})["ok"], true);
    // Back, answering, and refusing logins as not ready.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            zsim::Device& device = running.device("nvr");
            // Being online is not enough, because the device may still be up for a moment after
            // the request. The higher restart count proves that it has been through the reboot.
            return device.online() && device.stateJson()["restarts"].get<int>() > restarts;
        },
        5s, 20ms));
    const DeviceSession early(host, port);
    EXPECT_FALSE(early.loggedIn());
    EXPECT_EQ(early.loginReply()["error"], "starting");
    EXPECT_EQ(state()["starting"], true);
    EXPECT_TRUE(testsupport::waitFor([&] { return DeviceSession(host, port).loggedIn(); }, 15s, 50ms));
    // Away for the site's rebootSeconds (0.3 s), then starting for 3 s: counted from before the
    // reboot was asked, a busy machine can only lengthen it.
    EXPECT_GE(std::chrono::steady_clock::now() - rebootAsked, std::chrono::milliseconds(3300));
    EXPECT_EQ(state()["starting"], false);
}

// Checks that a device told to stay away does not return after its reboot time, and that the
// control interface can bring it back.
TEST_F(FirmwareUpload, NeverBackStaysAwayUntilSetOnlineByHand)
{
    ASSERT_EQ(postFaults({{"restart", {{"neverBack", true}}}}), 200);
    ASSERT_EQ(session.ask({{"op", "control"}, {"action", "reboot"}})["ok"], true);
    // Waits for the device to go offline first, so the pause that follows is spent entirely while
    // it is away.
    ASSERT_TRUE(testsupport::waitFor([&] { return !running.device("nvr").online(); }, std::chrono::seconds(2),
                                     std::chrono::milliseconds(20)));
    // Three times the site's rebootSeconds (0.3 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_FALSE(running.device("nvr").online());
    EXPECT_FALSE(DeviceSession(host, port).loggedIn());
    // The device can't be reached for a login now, so it is switched on through the site's control
    // interface, which runs apart from it.
    const auto back = httpRequest(running.site().controlAddress(), running.site().controlPort(), "POST",
                                  "/devices/nvr/online", R"({"online":true})");
    EXPECT_EQ(back.status, 200);
    EXPECT_TRUE(DeviceSession(host, port).loggedIn());
}

} // namespace
