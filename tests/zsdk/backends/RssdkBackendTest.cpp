// RSNet backend through the exported functions against a simulated site: the connection and its
// statuses, device information and features, live video, and every settings round trip.
#include "Decode.h"
#include "RSNet.h"
#include "RssdkLayerFixture.h"
#include "backend/BackendFactory.h"
#include "backend/BaseSdkInterface.h"
#include "common/LiveStreams.h"
#include "core/Utils.h"

#include <algorithm>
#include <ctime>

namespace {

using namespace rssdktest;
using zsdk::backends::LiveStreams;

// --- Connection --------------------------------------------------------------------------------

struct LoginCase
{
    const char* name;
    const char* user;
    const char* password;
    std::optional<int> injectedStatus; // the device answers the login with this status
    // Takes the device off the network before the login, so the refusal comes from the connection
    // itself and no status has to be injected.
    bool offline;
    // Expected result code; 0 also means that ZSDK_login itself must return true.
    int32_t code;
    // Expected vendorCode: the connection status behind the result, 0 for a login that succeeds.
    int32_t vendor;
};

class RssdkLogin : public RssdkLayer, public ::testing::WithParamInterface<LoginCase>
{};

// Each row sets up the device first, then logs in once and checks three things together: the
// return value, the mapped code and the vendor status passed through beside it.
TEST_P(RssdkLogin, MapsTheConnectionStatus)
{
    const LoginCase& c = GetParam();
    // The fault is spent by one request: the first field is a delay, here 0, the second is the
    // status to answer with and the last is how many requests it applies to.
    if (c.injectedStatus)
        site->device("nvr7").faults().setOperation("login", zsim::OperationFault{0, c.injectedStatus, 1});
    if (c.offline)
        site->device("nvr7").setOnline(false);
    // The password comes before the user in this helper, the reverse of their order in LoginCase.
    ZSDK_LoginInfo info = loginRequest("nvr7", 7, c.password, c.user);
    ZSDK_Result result;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ZSDK_login(&info, &result), c.code == 0);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.vendorCode, c.vendor);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s)
        << "a refused login does not wait for the deadline";
    // Only a login that succeeded has a session to close.
    if (c.code == 0) {
        EXPECT_TRUE(ZSDK_logout(info.loginId, nullptr));
    }
}

// Several statuses share one code while vendorCode keeps them apart: 102, 103 and 106 give 17, and
// 105, 2 and 4 give 16. The wrong password, the unknown user and the offline device inject
// nothing, so there the simulated site has to produce the status itself.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RssdkLogin,
    ::testing::Values(LoginCase{"Connected", "admin", "secret", std::nullopt, false, 0, 0},
                      LoginCase{"WrongPassword", "admin", "wrong", std::nullopt, false, 17, 102},
                      LoginCase{"UnknownUser", "nobody", "secret", std::nullopt, false, 17, 103},
                      LoginCase{"NoSession", "admin", "secret", 105, false, 16, 105},
                      LoginCase{"NotAllowed", "admin", "secret", 106, false, 17, 106},
                      LoginCase{"Disconnected", "admin", "secret", 2, false, 16, 2},
                      LoginCase{"Offline", "admin", "secret", std::nullopt, true, 16, 4}),
    [](const auto& info) { return std::string(info.param.name); });

using RssdkConnection = RssdkLayer;

// The parameter is the raw status that the device answers the login with.
class RssdkUnkeptStatus : public RssdkLayer, public ::testing::WithParamInterface<int>
{};

// Statuses the backend does not keep (3 "still trying", numbers it does not know) leave the login
// waiting until its deadline.
TEST_P(RssdkUnkeptStatus, EndsAtTheDeadline)
{
    // Shortens the login deadline to 600 ms, which keeps the test quick and gives the lower bound
    // below a known value.
    ASSERT_TRUE(ZSDK_setTimeout(2, 600, nullptr));
    site->device("nvr7").faults().setOperation("login", zsim::OperationFault{0, GetParam(), 1});
    ZSDK_LoginInfo info = loginRequest("nvr7");
    ZSDK_Result result;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZSDK_login(&info, &result));
    const auto took = std::chrono::steady_clock::now() - started;
    // 18 is the code for running out of time, distinct from the 16 and 17 that a status which ends
    // the login gives.
    EXPECT_EQ(result.code, 18);
    // Returning before 600 ms would mean that the status had ended the wait. The upper bound is
    // loose to leave room for a slow host.
    EXPECT_GE(took, 600ms);
    EXPECT_LT(took, 5s);
    // The next login is not answered by the old connection's status.
    ZSDK_LoginInfo again = loginRequest("nvr7");
    // The fault applied to one request and is used up, so this login gets the device's real
    // answer. A failure here would point to a status left over from the first connection.
    EXPECT_TRUE(ZSDK_login(&again, &result)) << result.code;
    ZSDK_logout(again.loginId, nullptr);
}

// 107 is one past 106, the highest status that the login table above maps to a code.
INSTANTIATE_TEST_SUITE_P(Statuses, RssdkUnkeptStatus, ::testing::Values(3, 107));

TEST_F(RssdkConnection, DeviceInformationAndFeatures)
{
    const ZSDK_LoginId recorder = loginTo("nvr7");
    ZSDK_DeviceInfo info;
    ASSERT_TRUE(ZSDK_getDeviceInfo(recorder, &info, nullptr));
    EXPECT_EQ(info.deviceType, 1);
    EXPECT_EQ(info.typeName, "DVR");
    EXPECT_EQ(info.firmwareStamp, "U.7.B.V4.2");
    // The total is the sum of the two kinds below it: 2 analog and 2 digital channels make 4.
    EXPECT_EQ(info.totalChannels, 4);
    EXPECT_EQ(info.analogChannels, 2);
    EXPECT_EQ(info.digitalChannels, 2);
    const ZSDK_LoginId camera = loginTo("cam7");
    // The same structure is filled again, so the camera's type and firmware stamp must replace the
    // recorder's.
    ASSERT_TRUE(ZSDK_getDeviceInfo(camera, &info, nullptr));
    EXPECT_EQ(info.deviceType, 2);
    EXPECT_EQ(info.firmwareStamp, "U.7.B.ABC");

    struct Feature
    {
        int32_t number;
        bool recorder, camera;
    };
    // One table checks both devices, so a feature that belongs to recorders alone (13, 14, 16) is
    // seen to be true for one and false for the other. Numbers 0 and 17 lie on either side of the
    // numbers asked about and must answer false. Features 2, 7, 8, 10 and 11 are not pinned here.
    for (const Feature& f :
         {Feature{1, true, true}, Feature{3, true, true}, Feature{4, true, true}, Feature{5, false, false},
          Feature{6, true, true}, Feature{9, false, false}, Feature{12, true, true}, Feature{13, true, false},
          Feature{14, true, false}, Feature{15, false, false}, Feature{16, true, false},
          Feature{0, false, false}, Feature{17, false, false}}) {
        EXPECT_EQ(ZSDK_getSupported(recorder, f.number), f.recorder) << "feature " << f.number;
        EXPECT_EQ(ZSDK_getSupported(camera, f.number), f.camera) << "feature " << f.number;
    }
    // Starts as true so that the false expected for the camera must have been written by the call.
    // Having no disks is an answer and not an error, which is why the call itself still returns
    // true.
    bool available = true;
    ZSDK_Result result;
    EXPECT_TRUE(ZSDK_getArchiveAvailable(camera, &available, &result));
    EXPECT_FALSE(available) << "a camera without disks";
    EXPECT_TRUE(ZSDK_getArchiveAvailable(recorder, &available, &result));
    EXPECT_TRUE(available);
    ZSDK_logout(recorder, nullptr);
    ZSDK_logout(camera, nullptr);
}

// --- Live video --------------------------------------------------------------------------------

struct StreamCase
{
    const char* name;
    const char* device;
    // Counted from 0.
    uint16_t channel;
    // 173 stands for HEVC and 27 for H.264; the test picks its decoder by this number.
    int32_t codec;
    // Whether the channel carries sound. Where this is false, a single audio packet fails the
    // test.
    bool audio;
};

class RssdkLiveStream : public RssdkLayer, public ::testing::WithParamInterface<StreamCase>
{};

// Records a short play, stops it and then checks the recorded packets in order: the first picture,
// the play clock, the codec, whether the pictures decode and the time of the last packet.
TEST_P(RssdkLiveStream, StartsAtAKeyFrameAndDecodes)
{
    const StreamCase& c = GetParam();
    const ZSDK_LoginId login = loginTo(c.device);
    PacketLog log;
    ZSDK_Result result;
    // Taken before the play starts, as stoppedAt is taken after the stop, so that the two readings
    // enclose the time of every recorded packet whatever the start and stop cost.
    const std::time_t playedFrom = std::time(nullptr);
    const int32_t handle = play(login, log, c.channel, 0, &result);
    ASSERT_NE(handle, 0) << result.code << " " << result.vendorCode;
    // Thirty pictures at 40 per picture take the play clock to 1200, enough to show a clock that
    // drifts or skips.
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 30; }));
    ASSERT_TRUE(ZSDK_liveVideoStop(login, handle, &result));
    const std::time_t stoppedAt = std::time(nullptr);
    const auto packets = log.snapshot();
    // Audio may come ahead of the first picture, so it is skipped here; the rule is that the first
    // picture is a key frame, since a decoder cannot start from another kind.
    const auto firstVideo =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(firstVideo, packets.end());
    EXPECT_EQ(firstVideo->fields.frameKind, 1);
    // The clock moves on before it stamps a picture, so the first one carries 40 and not 0.
    EXPECT_EQ(firstVideo->fields.playTimestamp, 40u);
    zsim::testing::FrameDecoder decoder(c.codec == 173 ? zwire::Codec::HEVC : zwire::Codec::H264);
    int errors = 0, audio = 0;
    // Follows the play clock that the packets should show. Each picture adds 40 and audio repeats
    // the last picture's value: picture 40, audio 40, picture 80. Audio ahead of the first picture
    // would carry 0.
    uint64_t lastClock = 0;
    for (const auto& packet : packets) {
        if (packet.fields.audio) {
            ++audio;
            EXPECT_EQ(packet.fields.playTimestamp, lastClock);
            EXPECT_EQ(packet.fields.audioParam1, 8000);
            continue;
        }
        EXPECT_EQ(packet.fields.codec, c.codec);
        EXPECT_EQ(packet.fields.playTimestamp, lastClock + 40);
        lastClock = packet.fields.playTimestamp;
        // Every picture goes through the one decoder in the order received, because later pictures
        // depend on earlier ones and a lost or reordered packet would show up as an error.
        if (!decoder.decode(packet.bytes.data(), packet.bytes.size()))
            ++errors;
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(audio > 0, c.audio);
    // The devices keep UTC: the last picture's time lies between the host's readings taken around
    // the play (a second either way for the whole seconds both are cut to).
    const int64_t lastTime = zsdk::netTimeToTime(packets.back().fields.dateTime);
    EXPECT_GE(lastTime, playedFrom - 1);
    EXPECT_LE(lastTime, stoppedAt + 1);
    ZSDK_logout(login, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Streams, RssdkLiveStream,
                         ::testing::Values(StreamCase{"RecorderH264WithAudio", "nvr7", 0, 27, true},
                                           StreamCase{"RecorderHevc", "nvr7", 1, 173, false},
                                           StreamCase{"CameraHevc", "cam7", 0, 173, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Settings ----------------------------------------------------------------------------------

using RssdkSettings = RssdkLayer;

// Writes go through the exported functions and are checked twice: in the state the device itself
// holds, and by reading them back into a fresh structure. A conversion that is wrong in the same
// way in both directions would pass the second check but not the first.
TEST_F(RssdkSettings, NetworkAndDhcpRoundTrip)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    ZSDK_DeviceIpInfo info;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(login, &info, nullptr));
    EXPECT_EQ(info.netmask.octets[0], 255);
    EXPECT_EQ(info.dns2.octets[3], 2);
    // Changes two fields of the structure just read and sends the rest back as they were, since
    // the setter takes the whole record.
    info.gateway = ZSDK_IPv4{{127, 0, 0, 254}};
    info.dns1 = ZSDK_IPv4{{127, 0, 0, 53}};
    ASSERT_TRUE(ZSDK_setDeviceIpInfo(login, &info, nullptr));
    EXPECT_EQ(section("nvr7", "network")["gateway"], "127.0.0.254");
    ZSDK_DeviceIpInfo again;
    ASSERT_TRUE(ZSDK_getDeviceIpInfo(login, &again, nullptr));
    EXPECT_EQ(again.dns1.octets[3], 53);

    // Starts as the opposite of the expected answer, so a getter that leaves it untouched is
    // noticed.
    bool dhcp = true;
    ASSERT_TRUE(ZSDK_getDhcpState(login, &dhcp, nullptr));
    EXPECT_FALSE(dhcp);
    ASSERT_TRUE(ZSDK_setDhcpState(login, true, nullptr));
    ASSERT_TRUE(ZSDK_getDhcpState(login, &dhcp, nullptr));
    EXPECT_TRUE(dhcp);
    ASSERT_TRUE(ZSDK_setDhcpState(login, false, nullptr));
    EXPECT_EQ(section("nvr7", "network")["dhcp"], false);

    // Fails the next settings read with status 55. The code names the operation that failed, and
    // the device's own status is kept in vendorCode.
    site->device("nvr7").faults().setOperation("settings.get", zsim::OperationFault{0, 55, 1});
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_getDhcpState(login, &dhcp, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DHCP_READ);
    EXPECT_EQ(result.vendorCode, 55);
    ZSDK_logout(login, nullptr);
}

TEST_F(RssdkSettings, MacAddressAndWifi)
{
    const ZSDK_LoginId recorder = loginTo("nvr7");
    std::string mac;
    ASSERT_TRUE(ZSDK_getAddressMAC(recorder, &mac, nullptr));
    EXPECT_EQ(mac, "00:12:41:00:07:01");
    ZSDK_WIFIsettings wifi;
    ZSDK_Result result;
    // A device without Wi-Fi is not an error: the call succeeds with nothing to read. The camera
    // below has Wi-Fi, so there a refused read does count as a failure.
    EXPECT_TRUE(ZSDK_getWIFIsettings(recorder, &wifi, &result)) << "no Wi-Fi: nothing read";
    const ZSDK_LoginId camera = loginTo("cam7");
    site->device("cam7").faults().setOperation("settings.get", zsim::OperationFault{0, 9, 1});
    EXPECT_FALSE(ZSDK_getWIFIsettings(camera, &wifi, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_WIFI);
    // The fault covered one read, so the same call now succeeds: the earlier failure leaves
    // nothing behind on the login.
    EXPECT_TRUE(ZSDK_getWIFIsettings(camera, &wifi, &result));
    ZSDK_logout(recorder, nullptr);
    ZSDK_logout(camera, nullptr);
}

TEST_F(RssdkSettings, ChannelNamesRoundTripAndLongNamesAreCut)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    std::vector<std::string> names;
    ASSERT_TRUE(ZSDK_getChannelsInfo(login, &names, nullptr));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Channel 1");
    names[1] = "Yard";
    // 45 characters, 5 more than are kept; the name is cut to its first 40 and the write still
    // succeeds.
    names[3] = std::string(45, 'x');
    ASSERT_TRUE(ZSDK_setChannelsInfo(login, &names, nullptr));
    // The old entry shows that the list is replaced and not added to: the size must come out as 4,
    // not 5.
    std::vector<std::string> again{"stale"};
    ASSERT_TRUE(ZSDK_getChannelsInfo(login, &again, nullptr));
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[1], "Yard");
    EXPECT_EQ(again[3], std::string(40, 'x'));
    // The list must hold a name for each of the 4 channels; a shorter one is refused instead of
    // changing just the first names.
    std::vector<std::string> tooFew{"one"};
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_setChannelsInfo(login, &tooFew, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_CHANNEL_NAMES);
    // A read the device refuses leaves no names behind, not the caller's old ones.
    site->device("nvr7").faults().setOperation("settings.get", zsim::OperationFault{0, 55, 1});
    EXPECT_FALSE(ZSDK_getChannelsInfo(login, &again, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_CHANNEL_NAMES);
    EXPECT_EQ(result.vendorCode, 55);
    EXPECT_TRUE(again.empty());
    ZSDK_logout(login, nullptr);
}

// Clock readings cannot be compared exactly, so both halves of the test enclose the device's time
// between host readings taken before and after the call.
TEST_F(RssdkSettings, TimeRoundTripKeepsTheSeconds)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    ZSDK_TimeSettings time;
    const std::time_t askedAt = std::time(nullptr);
    ASSERT_TRUE(ZSDK_GetTimeAndTimeSettings(login, &time, nullptr));
    const std::time_t answeredAt = std::time(nullptr);
    EXPECT_EQ(time.timeZone, 14) << "zone 40 is out of the table";
    EXPECT_EQ(time.daylightSaving, 1);
    EXPECT_EQ(time.ntp, 1);
    EXPECT_EQ(time.ntpServer, 2) << "vendor server 0";
    // The device's clock, read between the host's readings taken around the question.
    EXPECT_GE(zsdk::netTimeToTime(time.deviceTime), askedAt - 1);
    EXPECT_LE(zsdk::netTimeToTime(time.deviceTime), answeredAt + 1);

    time.timeZone = 20;
    time.ntpServer = 1;
    time.daylightSaving = 0;
    // Clears the time that was read, so that no field left from it goes back with the new date.
    time.deviceTime = ZSDK_DateTime{};
    time.deviceTime.year = 2024;
    time.deviceTime.month = 3;
    time.deviceTime.day = 5;
    time.deviceTime.hour = 10;
    time.deviceTime.minute = 20;
    // With 59 seconds, a conversion that drops the seconds lands 59 too low, far outside the one
    // second allowed below.
    time.deviceTime.second = 59;
    // Taken before the setting, and readBy after the reading, so the span between them is at least
    // as long as the device's clock has run. The steady clock keeps a change of the host's time
    // out of the measure.
    const auto setAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZSDK_SetTimeAndTimeSettings(login, &time, nullptr));
    ZSDK_TimeSettings again;
    ASSERT_TRUE(ZSDK_GetTimeAndTimeSettings(login, &again, nullptr));
    const auto readBy = std::chrono::steady_clock::now();
    EXPECT_EQ(again.timeZone, 20);
    EXPECT_EQ(again.ntpServer, 1);
    EXPECT_EQ(again.daylightSaving, 0);
    // The clock set runs on from the time given: read back, it has moved on no more than the host's
    // clock between the setting and the reading (a second either way for the whole seconds).
    const int64_t wanted = zsdk::netTimeToTime(time.deviceTime);
    const int64_t ranFor = std::chrono::duration_cast<std::chrono::seconds>(readBy - setAt).count();
    EXPECT_GE(zsdk::netTimeToTime(again.deviceTime), wanted - 1);
    EXPECT_LE(zsdk::netTimeToTime(again.deviceTime), wanted + ranFor + 1);

    // A server number that cannot be mapped fails the whole setting with the time error.
    time.ntpServer = 7;
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_SetTimeAndTimeSettings(login, &time, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_TIME);
    ZSDK_logout(login, nullptr);
}

TEST_F(RssdkSettings, DigitalChannelsRoundTripAndSearch)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    ZSDK_DigitalChannelList list;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(login, &list, nullptr));
    // The analog channels are only counted here. The list holds just the digital ones, so index 0
    // is the recorder's first digital channel and not its channel 0.
    EXPECT_EQ(list.analogChannelCount, 2);
    ASSERT_EQ(list.channels.size(), 2u);
    EXPECT_EQ(list.channels[0].enabled, 1);
    EXPECT_EQ(list.channels[0].user, "admin") << "cut at its first NUL";
    EXPECT_EQ(list.channels[0].password, "cam");
    EXPECT_EQ(list.channels[0].protocol, 1);
    EXPECT_EQ(list.channels[0].port, 34567);
    EXPECT_EQ(list.channels[0].configName, "Garage");
    EXPECT_EQ(list.channels[0].connectionState, 1) << "nothing answers at its address";
    EXPECT_EQ(list.channels[0].address.octets[3], 3);
    EXPECT_EQ(list.channels[1].enabled, 0);
    EXPECT_TRUE(list.channels[1].user.empty());

    // The second channel linked to a camera of the site: the recorder connects it.
    const std::string cameraHost = site->host("cam7");
    std::string parsed = cameraHost; // parsing cuts the text
    ZSDK_IPv4 cameraAddress{};
    ASSERT_TRUE(zsdk::parseIpv4(parsed, cameraAddress.octets));
    list.channels[1].enabled = 1;
    list.channels[1].address = cameraAddress;
    list.channels[1].port = site->port("cam7");
    list.channels[1].user = "admin";
    list.channels[1].password = "secret";
    // Protocol 0 is what the device stores as "native"; the channel read above with 1 uses another
    // one.
    list.channels[1].protocol = 0;
    ASSERT_TRUE(ZSDK_setDigitalChannelSettings(login, &list, nullptr));
    const auto stored = section("nvr7", "digital");
    EXPECT_EQ(stored[1]["address"], cameraHost);
    EXPECT_EQ(stored[1]["user"], "admin");
    EXPECT_EQ(stored[1]["protocol"], "native");
    EXPECT_EQ(stored[0]["name"], "Garage") << "a name the records do not carry is kept";
    // Fetched only to explain a failure: the state as the device reports it is printed if the
    // channel is not connected.
    const auto states = site->device("nvr7").stateJson().value("digitalState", nlohmann::json());
    ZSDK_DigitalChannelList again;
    ASSERT_TRUE(ZSDK_getDigitalChannelSettings(login, &again, nullptr));
    EXPECT_EQ(again.channels[1].password, "secret");
    EXPECT_EQ(again.channels[1].connectionState, 0) << "connected: " << states.dump();
    // Unlike a long channel name, a user name that does not fit is refused and not cut, since a
    // shortened one would name another user.
    list.channels[0].user = std::string(37, 'u');
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_setDigitalChannelSettings(login, &list, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DIGITAL_CHANNELS);
    // A port the device cannot take is its refusal, and nothing changes.
    again.channels[0].port = 70000;
    EXPECT_FALSE(ZSDK_setDigitalChannelSettings(login, &again, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_DIGITAL_CHANNELS);
    EXPECT_EQ(section("nvr7", "digital")[0]["port"], 34567);

    // The search lists the site's cameras found within its wait; one the recorder cannot take is not
    // listed.
    ZSDK_DigitalChannelDecorderConfig found;
    ASSERT_TRUE(ZSDK_digitChannelConfig_SearchDevice(login, &found, nullptr));
    ASSERT_EQ(found.size(), 2u);
    // The order in which cameras answer a search is not fixed, so the list is sorted by MAC before
    // entries are checked by index. As text, "00:12:41:00:00:08" comes before "00:12:41:00:07:02",
    // which puts the ONVIF camera first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.mac < b.mac; });
    EXPECT_EQ(found[0].name, "ONVIF-CA") << "cut to its field";
    EXPECT_EQ(found[0].protocol, 1);
    EXPECT_EQ(found[0].mac, "00:12:41:00:00:08");
    EXPECT_EQ(found[0].port, site->port("onvif1"));
    EXPECT_EQ(found[1].mac, "00:12:41:00:07:02");
    EXPECT_EQ(found[1].protocol, 0);
    // A device that answers after the wait: what it finds never reaches the returned list. The device
    // answers the requests of a connection one after another, so a second search's answer comes
    // after the late one: once the second search has listed its cameras, the late answer's cameras
    // have reached the library too.
    site->device("nvr7").faults().setOperation("cameras.search", zsim::OperationFault{2500, std::nullopt, 1});
    ZSDK_DigitalChannelDecorderConfig late;
    // Finding nothing in time is still a success, with an empty list.
    ASSERT_TRUE(ZSDK_digitChannelConfig_SearchDevice(login, &late, nullptr));
    EXPECT_TRUE(late.empty());
    ZSDK_DigitalChannelDecorderConfig next;
    ASSERT_TRUE(ZSDK_digitChannelConfig_SearchDevice(login, &next, nullptr));
    EXPECT_EQ(next.size(), 2u) << "the search after the late answer";
    EXPECT_TRUE(late.empty()) << "the late answer's cameras reached a list already returned";
    ZSDK_logout(login, nullptr);
}

TEST_F(RssdkSettings, PasswordChangeWritesTheUser)
{
    ZSDK_LoginInfo info = loginRequest("nvr7");
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_login(&info, &result));
    ASSERT_TRUE(ZSDK_changePassword(&info, "n3w-secret", &result)) << result.code;
    EXPECT_EQ(section("nvr7", "users")[0]["password"], "n3w-secret");
    // A copy with the same open login, so the unknown user name is the only reason left for the
    // refusal.
    ZSDK_LoginInfo stranger = info;
    stranger.user = "nobody";
    EXPECT_FALSE(ZSDK_changePassword(&stranger, "x", &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    // 33 characters do not fit. The password is refused and not cut, and the device must still
    // hold the earlier one afterwards.
    EXPECT_FALSE(ZSDK_changePassword(&info, std::string(33, 'p'), &result));
    EXPECT_EQ(result.code, ZSDK_ERR_PASSWORD);
    EXPECT_EQ(section("nvr7", "users")[0]["password"], "n3w-secret");
    ASSERT_TRUE(ZSDK_changePassword(&info, "secret", &result));
    ZSDK_logout(info.loginId, nullptr);
}

TEST_F(RssdkSettings, StorageListAndFormat)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    ZSDK_StorageList storage;
    ASSERT_TRUE(ZSDK_getStorageInfo(login, &storage, nullptr));
    ASSERT_EQ(storage.size(), 2u) << "a disk without partitions is not listed";
    EXPECT_EQ(storage[0].diskNumber, 1);
    // Sizes are in gigabytes while the device counts megabytes: 2048 MB reads as 2.0 and 512 MB as
    // 0.5.
    EXPECT_DOUBLE_EQ(storage[0].totalSize, 2.0);
    EXPECT_DOUBLE_EQ(storage[0].freeSize, 0.5);
    EXPECT_EQ(storage[0].error, 0);
    // A position in the list is not a disk number: the second entry is disk 3.
    EXPECT_EQ(storage[1].diskNumber, 3);
    EXPECT_EQ(storage[1].error, 1);

    ZSDK_Result result;
    // The argument is a position in the list and not a disk number. With two entries the valid
    // positions are 0 and 1, so 2 is refused.
    EXPECT_FALSE(ZSDK_formatStorage(login, &storage, 2, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_STORAGE);
    ASSERT_TRUE(ZSDK_formatStorage(login, &storage, 0, &result)) << result.code;
    // After the format the free space equals the whole 2 GB of the disk, up from the 512 MB read
    // above.
    EXPECT_EQ(section("nvr7", "disks")[0]["partitions"][0]["freeMB"], 2048);
    EXPECT_EQ(section("nvr7", "disks")[1]["partitions"][0]["freeMB"], 0) << "only the asked disk";
    // A device that cannot run the format reports it failed: the call does not wait for an end.
    site->device("nvr7").faults().setOperation("storage.format", zsim::OperationFault{0, 31, 1});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ZSDK_formatStorage(login, &storage, 1, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_STORAGE);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // A later format is not ended early by what the earlier ones reported.
    ASSERT_TRUE(ZSDK_formatStorage(login, &storage, 1, &result));
    EXPECT_EQ(section("nvr7", "disks")[1]["partitions"][0]["freeMB"], 1024);
    ZSDK_logout(login, nullptr);
}

// --- Recording and motion ----------------------------------------------------------------------

ZSDK_SchedulePeriod period(int bh, int bm, int eh, int em, bool regular, bool motion)
{
    // Builds a period without checking it, so that tests can also make invalid ones. The end of
    // the day is written as hour 24, minute 0.
    ZSDK_SchedulePeriod p;
    p.begin.hour = static_cast<uint8_t>(bh);
    p.begin.minute = static_cast<uint8_t>(bm);
    p.end.hour = static_cast<uint8_t>(eh);
    p.end.minute = static_cast<uint8_t>(em);
    p.regular = regular;
    p.motion = motion;
    return p;
}

// The exported periods have minutes, but the device keeps half-hour slots and joins equal
// neighbours into runs. The test compares the stored runs exactly, then covers the recording mode,
// which is one setting for the whole device, and input that must be refused.
TEST_F(RssdkSettings, RecordingSlotsRoundTripBitExact)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    ZSDK_RecordSettingsMap settings;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getRecordSettings(login, &settings, &result)) << result.code;
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0].recordMode, 2);
    EXPECT_EQ(settings[0].fileLengthClass, 1);
    EXPECT_EQ(settings[0].redundancy, 1);
    EXPECT_EQ(settings[0].preRecord, 1);
    ASSERT_EQ(settings[0].schedule[3].size(), 1u);

    // The two periods touch at 18:00 but differ in kind, so they must stay two runs. In seconds of
    // the day they are 28800 to 64800 with kind 2 (motion) and 64800 to 86400 with kind 1
    // (regular).
    settings[1].schedule[2] = {period(8, 0, 18, 0, false, true), period(18, 0, 24, 0, true, false)};
    // 8:10 lies inside the slot from 8:00 to 8:30, and a slot covered only in part is left out.
    // The run therefore starts at 8:30, which is 30600, and ends at 9:00, which is 32400.
    settings[1].schedule[5] = {period(8, 10, 9, 0, true, false)};
    settings[2].recordMode = 0;
    settings[3].preRecord = 0;
    ASSERT_TRUE(ZSDK_setRecordSettings(login, &settings, &result)) << result.code;
    // The device holds the periods the slots make: runs of equal slots, in seconds of the day.
    using nlohmann::json;
    const auto stored = section("nvr7", "schedules");
    EXPECT_EQ(stored[1]["days"][2], json::parse(R"([{"begin": 28800, "end": 64800, "kinds": 2},
                                                    {"begin": 64800, "end": 86400, "kinds": 1}])"));
    EXPECT_EQ(stored[1]["days"][5], json::parse(R"([{"begin": 30600, "end": 32400, "kinds": 1}])"));
    EXPECT_EQ(stored[2]["record"], false);
    EXPECT_EQ(stored[3]["preRecord"], false);
    ZSDK_RecordSettingsMap again;
    ASSERT_TRUE(ZSDK_getRecordSettings(login, &again, &result));
    ASSERT_EQ(again[1].schedule[2].size(), 2u);
    EXPECT_EQ(again[1].schedule[2][0].motion, 1);
    EXPECT_EQ(again[1].schedule[5][0].begin.minute, 30) << "stored at half-hour resolution";
    EXPECT_EQ(again[2].recordMode, 0);
    EXPECT_EQ(again[3].preRecord, 0);

    // Manual recording stays manual; it cannot be mixed with recording by schedule.
    for (auto& [channel, entry] : again)
        entry.recordMode = 1;
    ASSERT_TRUE(ZSDK_setRecordSettings(login, &again, &result));
    EXPECT_EQ(section("nvr7", "recording")["mode"], "manual");
    ZSDK_RecordSettingsMap manual;
    ASSERT_TRUE(ZSDK_getRecordSettings(login, &manual, &result));
    EXPECT_EQ(manual[0].recordMode, 1);
    // Channel 0 now asks for the schedule while the other three stay manual. The device has a
    // single mode, so the mixture is refused.
    manual[0].recordMode = 2;
    EXPECT_FALSE(ZSDK_setRecordSettings(login, &manual, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RECORD_SETTINGS);
    for (auto& [channel, entry] : manual)
        entry.recordMode = 2;
    ASSERT_TRUE(ZSDK_setRecordSettings(login, &manual, &result));
    EXPECT_EQ(section("nvr7", "recording")["mode"], "schedule");

    // An end after midnight and a missing channel write nothing.
    const auto before = section("nvr7", "schedules");
    // Copied from settings that were just accepted, so the changed period alone can cause the
    // refusal. It ends at 24:30, past the latest valid end of 24:00.
    ZSDK_RecordSettingsMap bad = manual;
    bad[0].schedule[1] = {period(22, 0, 24, 30, true, false)};
    EXPECT_FALSE(ZSDK_setRecordSettings(login, &bad, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RECORD_SETTINGS);
    // Starts again from the accepted settings, otherwise the bad period would still be there and
    // hide whether the missing channel is noticed.
    bad = manual;
    bad.erase(3);
    EXPECT_FALSE(ZSDK_setRecordSettings(login, &bad, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_RECORD_SETTINGS);
    EXPECT_EQ(section("nvr7", "schedules"), before);

    ZSDK_logout(login, nullptr);
}

TEST_F(RssdkSettings, MotionBitmapsAndRecordChannelsRoundTrip)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    std::vector<ZSDK_VideoMotionSettings> motion;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(login, &motion, &result)) << result.code;
    ASSERT_EQ(motion.size(), 4u);
    EXPECT_EQ(motion[0].regionRows, 18);
    EXPECT_EQ(motion[0].regionColumns, 22);
    EXPECT_EQ(motion[0].sensitivity, 3);
    EXPECT_EQ(motion[0].region[11], 0xFFFFFFFFu);
    // 18 rows of 22 make 396 cells, and 396 = 12 * 32 + 12, so word 12 uses its lowest 12 bits and
    // the words after it stay 0.
    EXPECT_EQ(motion[0].region[12], 0x0FFFu) << "396 cells: 12 words and 12 bits";
    EXPECT_EQ(motion[0].region[13], 0u);
    EXPECT_EQ(motion[2].recordChannels[2], 1);

    // The packing pinned by hand: cell 22 r + c is bit (22 r + c) % 32 of word (22 r + c) / 32, lowest
    // bit first. Cells 0, 1, 31, 32, 100 and 395 on, every other cell off.
    std::fill(std::begin(motion[1].region), std::end(motion[1].region), 0u);
    // Bits 0, 1 and 31 of word 0 are cells 0, 1 and 31. Bit 0 of word 1 is cell 32, bit 4 of word
    // 3 is cell 100 (96 + 4) and bit 11 of word 12 is cell 395 (384 + 11).
    motion[1].region[0] = 0x80000003u;
    motion[1].region[1] = 0x00000001u;
    motion[1].region[3] = 0x00000010u;
    motion[1].region[12] = 0x00000800u;
    ASSERT_TRUE(ZSDK_setVideoMotionSettings(login, &motion, &result)) << result.code;
    // The same cells by row and column: 31 and 32 are row 1, columns 9 and 10; 100 is row 4,
    // column 12 (88 + 12); 395 is row 17, column 21 (374 + 21).
    std::vector<std::string> grid(18, std::string(22, '0'));
    grid[0] = "1100000000000000000000";
    grid[1] = "0000000001100000000000";
    grid[4] = "0000000000001000000000";
    grid[17] = "0000000000000000000001";
    EXPECT_EQ(section("nvr7", "motionAreas")[1]["grid"], nlohmann::json(grid));

    // Gives each word a different value, so words that are swapped or shifted show up. The
    // unsigned product wraps around, which is well defined. Word 12 also gets bits above its 12
    // cells, and those must be gone when it is read back.
    for (int w = 0; w < 13; ++w)
        motion[1].region[w] = 0x9E3779B9u * static_cast<uint32_t>(w + 1);
    motion[1].sensitivity = 5;
    motion[1].sendEmail = 1;
    // The flags are indexed by channel, and the device stores the numbers of those that are set:
    // flags 0 and 3 become the list [0, 3].
    motion[1].recordChannels[0] = 1;
    motion[1].recordChannels[3] = 1;
    motion[1].recordChannels[1] = 0;
    ASSERT_TRUE(ZSDK_setVideoMotionSettings(login, &motion, &result)) << result.code;
    const auto stored = section("nvr7", "motionAreas")[1];
    // The device keeps sensitivity on a scale of its own: 5 is stored as level 1 and must come
    // back as 5.
    EXPECT_EQ(stored["level"], 1);
    EXPECT_EQ(stored["record"], nlohmann::json::array({0, 3}));
    ASSERT_EQ(stored["grid"].size(), 18u);
    // The first row holds the lowest 22 bits of the first word, 0x...779B9 from bit 0 up.
    EXPECT_EQ(stored["grid"][0], "1001110110011110111011");
    std::vector<ZSDK_VideoMotionSettings> again;
    ASSERT_TRUE(ZSDK_getVideoMotionSettings(login, &again, &result));
    for (int w = 0; w < 12; ++w)
        EXPECT_EQ(again[1].region[w], motion[1].region[w]) << "word " << w;
    EXPECT_EQ(again[1].region[12], motion[1].region[12] & 0x0FFFu) << "396 cells: twelve bits of word 12";
    EXPECT_EQ(again[1].region[13], 0u);
    EXPECT_EQ(again[1].sensitivity, 5);
    EXPECT_EQ(again[1].sendEmail, 1);
    EXPECT_EQ(again[1].recordChannels[3], 1);
    EXPECT_EQ(again[1].recordChannels[1], 0);
    EXPECT_EQ(again[0].region[0], motion[0].region[0]) << "other channels as they were";

    std::vector<ZSDK_VideoMotionSettings> tooFew(1);
    EXPECT_FALSE(ZSDK_setVideoMotionSettings(login, &tooFew, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_MOTION);
    ZSDK_logout(login, nullptr);
}

TEST_F(RssdkSettings, ResetRestoresTheSiteState)
{
    const ZSDK_LoginId login = loginTo("nvr7");
    // Gives the reset something to undo; without it the name check at the end would pass even if
    // nothing had been reset.
    std::vector<std::string> names{"a", "b", "c", "d"};
    ASSERT_TRUE(ZSDK_setChannelsInfo(login, &names, nullptr));
    ZSDK_Result result;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZSDK_resetDevice(login, &result)) << result.code;
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5s) << "the device is given time to settle";
    EXPECT_EQ(section("nvr7", "channels")[0]["name"], "Channel 1");
    ZSDK_logout(login, nullptr);
}

} // namespace

// --- Restart -------------------------------------------------------------------------------------

namespace {

// The backend's settling wait after a reboot, here of test length; the devices restart well within it.
constexpr auto kRebootSettle = 3s;

// Two protocol-7 cameras of their own site, and the protocol's backend made with a short settling wait.
class RssdkReboot : public ::testing::Test
{
protected:
    // The order matters: the real factory is fetched before it is replaced, and the replacement is
    // in place before ZSDK_init, so a backend made from then on gets the short wait.
    void SetUp() override
    {
        using zsim::testing::smallDevice;
        auto restarting = smallDevice("restarting", 7, "camera", 1, 2);
        // The camera is back after 0.3 s, a tenth of the settling wait.
        restarting["rebootSeconds"] = 0.3;
        site_ = std::make_unique<zsim::testing::RunningSite>(nlohmann::json{
            {"devices", nlohmann::json::array({restarting, smallDevice("other", 7, "camera", 1, 3)})}});
        layerFactory_ = zsdk::backendFactory(7);
        ASSERT_TRUE(layerFactory_);
        // The wrapper holds its own copy of the real factory and changes one wait in a copy of the
        // context, so the rest of the backend's setup stays as it would be without the test.
        zsdk::setBackendFactory(7, [layer = layerFactory_](const zsdk::BackendContext& context) {
            zsdk::BackendContext shorter = context;
            shorter.fixedWaitsMs["rebootSettle"] =
                static_cast<int32_t>(std::chrono::milliseconds(kRebootSettle).count());
            return layer(shorter);
        });
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override
    {
        // The library is shut down while the site still runs, since site_ is destroyed after
        // TearDown. The real factory is then put back, because the registration outlives this test
        // and others use protocol 7.
        ZSDK_cleanup(nullptr);
        zsdk::setBackendFactory(7, layerFactory_);
    }

    ZSDK_LoginId loginTo(const std::string& id) { return netsdktest::loginToSite(*site_, id, 7); }
    int restarts(const std::string& id) { return site_->device(id).stateJson()["restarts"].get<int>(); }

    std::unique_ptr<zsim::testing::RunningSite> site_;
    zsdk::BackendFactory layerFactory_;
};

TEST_F(RssdkReboot, AnswersSuccessOnceTheDeviceIsBack)
{
    const ZSDK_LoginId login = loginTo("restarting");
    ASSERT_NE(login, nullptr);
    // The restarts are compared with this count, so the check below asks for exactly one more.
    const int before = restarts("restarting");
    ZSDK_Result result;
    // A value that is not success, so ZSDK_OK below must have been written by the call.
    result.code = -1;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZSDK_rebootDevice(login, &result)) << result.code << " " << result.vendorCode;
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - started, kRebootSettle)
        << "the device is given time to settle";
    EXPECT_EQ(restarts("restarting"), before + 1) << "the device restarted and is back";
    EXPECT_TRUE(site_->device("restarting").online());
    // Back means usable: a new login is taken at once.
    const ZSDK_LoginId again = loginTo("restarting");
    EXPECT_NE(again, nullptr);
    ZSDK_logout(again, nullptr);
    ZSDK_logout(login, nullptr);
}

// Reboots one camera on a second thread and starts live video from the other during the settling
// wait. If the two shared a lock or a queue for that wait, the live start would return only after
// the reboot had.
TEST_F(RssdkReboot, HoldsUpNoOtherDevicesLiveStartWhileItSettles)
{
    const ZSDK_LoginId restarting = loginTo("restarting");
    const ZSDK_LoginId other = loginTo("other");
    ASSERT_TRUE(restarting && other);
    // Written by the reboot thread and read by this one, hence atomic.
    std::atomic<bool> rebootReturned{false};
    std::thread reboot([&] {
        // The thread has a result of its own, as this thread fills another one at the same time.
        ZSDK_Result rebootResult;
        EXPECT_TRUE(ZSDK_rebootDevice(restarting, &rebootResult)) << rebootResult.code;
        rebootReturned = true;
    });
    // The device takes the reboot and goes away: the backend is in its settling wait.
    ASSERT_TRUE(waitFor([&] { return !site_->device("restarting").online(); }, 5s))
        << "the reboot reached the device";
    PacketLog log;
    ZSDK_Result result;
    const auto started = std::chrono::steady_clock::now();
    const int32_t playing = netsdktest::playLive(other, log, 0, 0, &result);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(playing, 0) << result.code;
    // Read straight after the start. The flag is set when the reboot call returns, after its 3 s
    // wait, so finding it still false shows that the start did not wait for it.
    EXPECT_FALSE(rebootReturned.load())
        << "the live start waited " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms, for the other device's reboot";
    // The thread uses the restarting login and variables of this test by reference, so it must end
    // before that login is closed and the test returns.
    reboot.join();
    if (playing) {
        EXPECT_TRUE(ZSDK_liveVideoStop(other, playing, &result));
    }
    ZSDK_logout(other, nullptr);
    ZSDK_logout(restarting, nullptr);
}

} // namespace
