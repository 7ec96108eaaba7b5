// NetSDK backend: live video through the exported functions (packets, their clock and date-time,
// decoding), the plays' ends (stop while frames flow, logout, a device that goes away) and PTZ.
#include "Decode.h"
#include "HttpGet.h"
#include "NetsdkLayerFixture.h"
#include "backend/BaseSdkInterface.h"
#include "common/LiveStreams.h"
#include "core/Utils.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayHandles.h"
#include "playback/PlayRegistries.h"

#include <ctime>

namespace {

using namespace netsdktest;
using zsdk::backends::LiveStreams;
using zwire::Codec;

// One row of the stream table: which stream to play and what each of its packets must then report.
// The codec numbers follow the packets: 27 goes with H.264 and 173 with HEVC.
struct StreamCase
{
    const char* name;
    const char* device;
    uint8_t streamKind;
    int32_t codec;
    int32_t width, height, rate;
    bool audio;
    int frames; // video frames to receive
};

class NetsdkLiveStream : public NetsdkLayer, public ::testing::WithParamInterface<StreamCase>
{};

// Compares the leading NAL unit types with the parameter sets a decoder needs first: VPS, SPS, PPS
// (32, 33, 34) for HEVC, SPS and PPS (7, 8) for H.264.
bool startsWithParameterSets(const std::vector<uint8_t>& bytes, int32_t codec)
{
    const bool hevc = codec == 173;
    const std::vector<int> types = zsim::testing::nalTypes(bytes.data(), bytes.size(), hevc);
    const std::vector<int> expected = hevc ? std::vector<int>{32, 33, 34} : std::vector<int>{7, 8};
    // The strict comparison asks for at least one more unit after the parameter sets, so sets
    // without a picture do not pass. It also keeps std::equal from reading past the end of types.
    return types.size() > expected.size() && std::equal(expected.begin(), expected.end(), types.begin());
}

TEST_P(NetsdkLiveStream, StartsAtAKeyFrameKeepsThePlayClockAndDecodes)
{
    const StreamCase& c = GetParam();
    const ZSDK_LoginId login = loginTo(c.device);
    PacketLog log;
    ZSDK_Result result;
    // Read before the play starts, as the lower bound for the last picture's time; its counterpart
    // is read after the stop.
    const std::time_t playedFrom = std::time(nullptr);
    const int32_t handle = play(login, log, 0, c.streamKind, &result);
    ASSERT_NE(handle, 0) << "code " << result.code << " vendor " << result.vendorCode;
    EXPECT_EQ(result.code, ZSDK_OK);
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= c.frames; }));
    EXPECT_TRUE(ZSDK_liveVideoStop(login, handle, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    const std::time_t now = std::time(nullptr);
    const std::vector<PacketLog::Packet> packets = log.snapshot();

    std::size_t firstVideo = 0;
    // The log may begin with audio. The loop needs no bound of its own, because the wait above
    // ended only after video packets had arrived.
    while (packets[firstVideo].fields.audio)
        ++firstVideo;
    EXPECT_EQ(packets[firstVideo].fields.frameKind, 1);
    EXPECT_TRUE(startsWithParameterSets(packets[firstVideo].bytes, c.codec));

    zsim::testing::FrameDecoder decoder(c.codec == 173 ? Codec::HEVC : Codec::H264);
    // Milliseconds per picture: 1000 / 25 = 40 for the main streams and 1000 / 10 = 100 for the
    // sub stream. Both rates divide 1000 evenly, so the clock gathers no rounding error.
    const uint64_t interval = 1000 / static_cast<uint64_t>(c.rate);
    uint64_t videoFrames = 0;
    int audioFrames = 0, errors = 0;
    for (const PacketLog::Packet& packet : packets) {
        const ZSDK_MediaPacket& p = packet.fields;
        EXPECT_EQ(packet.playHandle, handle);
        if (p.audio) {
            ++audioFrames;
            // With 40 ms per picture, audio after the third picture must carry 120, and audio
            // ahead of the first picture 0.
            EXPECT_EQ(p.playTimestamp, videoFrames * interval)
                << "audio carries the clock of the video before it";
            EXPECT_EQ(p.codec, 0);
            continue;
        }
        // Counted before the comparison, because the play clock starts at one interval and not at
        // zero: the first picture of a 25 per second stream carries 40.
        ++videoFrames;
        EXPECT_EQ(p.playTimestamp, videoFrames * interval);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.frameRate, c.rate);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        // A picture is either a key frame (1) or of kind 3; no other kind may come out of these
        // streams.
        EXPECT_TRUE(p.frameKind == 1 || p.frameKind == 3) << p.frameKind;
        // Pictures go to the decoder in the order received, since later ones refer to earlier
        // ones; a lost or reordered frame would show up as an error.
        if (!decoder.decode(packet.bytes.data(), packet.bytes.size()))
            ++errors;
    }
    EXPECT_EQ(errors, 0);
    // The decoder may still hold up to two pictures when the packets run out, so the count may
    // trail by that much.
    EXPECT_GE(decoder.framesDecoded(), static_cast<int>(videoFrames) - 2);
    EXPECT_EQ(decoder.width(), c.width);
    // Checks both directions: a stream with audio must have delivered some, and the camera, whose
    // audio is switched off in the site, none.
    EXPECT_EQ(audioFrames > 0, c.audio);

    // The devices of the site keep UTC as their wall clock: the last picture's time lies between the
    // host's readings taken around the play (a second either way for the whole seconds both are cut to).
    const int64_t last = zsdk::netTimeToTime(packets.back().fields.dateTime);
    EXPECT_GE(last, playedFrom - 1);
    EXPECT_LE(last, now + 1);
    EXPECT_TRUE(ZSDK_logout(login, nullptr));
}

// The frame counts keep each play short: 40 pictures at 25 a second take about 1.6 seconds, 15 at
// 10 a second about 1.5.
INSTANTIATE_TEST_SUITE_P(
    Streams, NetsdkLiveStream,
    ::testing::Values(StreamCase{"RecorderMainStreamWithAudio", "nvr", 0, 27, 160, 96, 25, true, 40},
                      StreamCase{"RecorderSubStream", "nvr", 1, 27, 160, 96, 10, true, 15},
                      StreamCase{"CameraHevcMainStream", "cam", 0, 173, 320, 180, 25, false, 40}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

using NetsdkLive = NetsdkLayer;

// Works on the backend directly instead of the exported functions, because the test has to stand
// between starting the vendor's stream and entering the play in the registry.
TEST_F(NetsdkLive, FramesBeforeThePlayIsRegisteredAreDropped)
{
    const std::unique_ptr<BaseSdkInterface> backend = BaseSdkInterface::createSdkInterface(1);
    ZSDK_Result result;
    ASSERT_TRUE(backend->login(std::make_shared<ZSDK_LoginInfoInternal>(loginRequest("nvr", 1)), &result));
    PacketLog log;
    ZSDK_LivePlayInfo request;
    request.packetCallback = &PacketLog::callback;
    request.userData = &log;
    auto livePlay = std::make_shared<LivePlayInfo>(request, backend.get(), zsdk::issuePlayHandle());
    ASSERT_TRUE(backend->doLiveVideoPlay(livePlay.get(), &result));

    const uint64_t sentBefore = site->device("nvr").videoFramesSent();
    // The device's own counter proves that pictures really were sent in the meantime. Without it,
    // an empty log could just mean that the stream had not started yet.
    ASSERT_TRUE(waitFor([&] { return site->device("nvr").videoFramesSent() >= sentBefore + 30; }));
    EXPECT_EQ(log.count.load(), 0) << "the vendor delivered, the play was not registered";

    // Registered now, past the stream's first key frame: the pictures start at the next one, with
    // the clock of a first frame.
    backend->livePlays().insert(livePlay->playHandle(), livePlay);
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 3; }));
    // Taking the play removes it from the registry and hands its ownership to the test, which then
    // stops it at the vendor.
    std::shared_ptr<LivePlayInfo> taken = backend->livePlays().take(livePlay->playHandle());
    ASSERT_TRUE(backend->doLiveVideoStop(taken.get(), &result));
    const std::vector<PacketLog::Packet> packets = log.snapshot();
    const auto firstVideo =
        std::find_if(packets.begin(), packets.end(), [](const auto& p) { return !p.fields.audio; });
    ASSERT_NE(firstVideo, packets.end());
    EXPECT_EQ(firstVideo->fields.frameKind, 1);
    EXPECT_TRUE(startsWithParameterSets(firstVideo->bytes, 27));
    // One interval at 25 pictures a second. The frames dropped before registration must not have
    // advanced the clock; thirty of them would have added 1200.
    EXPECT_EQ(firstVideo->fields.playTimestamp, 40u);
    EXPECT_TRUE(backend->logout(&result));
}

TEST_F(NetsdkLive, StoppingOnePlayLeavesTheOthersRunning)
{
    const ZSDK_LoginId login = loginTo("nvr");
    PacketLog first, second;
    const int32_t a = play(login, first, 0);
    const int32_t b = play(login, second, 1);
    ASSERT_TRUE(waitFor([&] { return first.videoCount.load() >= 3 && second.videoCount.load() >= 3; }));
    ASSERT_TRUE(ZSDK_liveVideoStop(login, a, nullptr));
    // The baseline is read only after the first play has been stopped, so the five further
    // pictures must have arrived without it.
    const int stopped = second.videoCount;
    EXPECT_TRUE(waitFor([&] { return second.videoCount.load() >= stopped + 5; }));
    // Two plays share one login here, so each packet must carry the handle of its own play and not
    // that of its neighbour.
    for (const auto& packet : second.snapshot())
        EXPECT_EQ(packet.playHandle, b);
    ASSERT_TRUE(ZSDK_liveVideoStop(login, b, nullptr));
    ZSDK_logout(login, nullptr);
}

// (That its stream ends with it is part of every family's contract, in ConformanceTest.cpp.)
TEST_F(NetsdkLive, ADeviceGoingOfflineFailsTheNextLoginAndItsPlayStopsCleanly)
{
    const ZSDK_LoginId login = loginTo("nvr");
    PacketLog log;
    const int32_t handle = play(login, log);
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 5; }));
    site->device("nvr").setOnline(false);

    // Names protocol 1 outright, so the result is this family's own error and not the outcome of a
    // detection across families.
    ZSDK_LoginInfo again = loginRequest("nvr", 1);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&again, &result));
    EXPECT_EQ(result.code, 18);
    EXPECT_EQ(result.vendorCode, -10005);

    // Waits for the device to drop the stream first, so that the stop below really meets a play
    // whose stream has already ended.
    EXPECT_TRUE(waitFor([&] { return site->device("nvr").activeStreams() == 0; })) << "the stream ended";
    EXPECT_TRUE(ZSDK_liveVideoStop(login, handle, &result)) << "an ended stream stops cleanly";
    EXPECT_TRUE(ZSDK_logout(login, &result));

    site->device("nvr").setOnline(true);
    // The earlier failure must leave nothing behind that blocks a new login once the device is
    // back.
    const ZSDK_LoginId back = loginTo("nvr");
    EXPECT_NE(back, nullptr);
    ZSDK_logout(back, nullptr);
}

TEST_F(NetsdkLive, AFormatOfOneDeviceHoldsUpNoOtherDevicesLiveStart)
{
    // A format keeps its device busy for minutes; a live start of another device in another window
    // meanwhile must not wait for it.
    const ZSDK_LoginId recorder = loginTo("nvr");
    const ZSDK_LoginId camera = loginTo("cam");
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(camera, nullptr);
    ZSDK_StorageList disks;
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_getStorageInfo(recorder, &disks, &result)) << result.code;
    ASSERT_FALSE(disks.empty());
    // The fault delays the next format by 3000 ms, reports no error and applies once. That leaves
    // a window of three seconds for the other device's live start.
    site->device("nvr").faults().setOperation("storage.format", zsim::OperationFault{3000, std::nullopt, 1});
    std::atomic<bool> formatReturned{false};
    std::thread formatting([&] {
        ZSDK_Result formatResult;
        ZSDK_formatStorage(recorder, &disks, 0, &formatResult);
        formatReturned = true;
    });
    // The fault leaves the table when its single use is taken, so its absence shows that the
    // device is now busy with the format. Starting the play earlier could pass without any
    // overlap.
    ASSERT_TRUE(waitFor([] {
        return !site->device("nvr").faults().toJson()["operations"].contains("storage.format");
    })) << "the format reached the device";
    PacketLog log;
    const auto started = std::chrono::steady_clock::now();
    const int32_t handle = play(camera, log, 0, 0, &result);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(handle, 0) << result.code;
    // Read right after the play returned: if the start had queued behind the format, the flag
    // would already be set.
    EXPECT_FALSE(formatReturned.load())
        << "the live start waited " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms, for the other device's format";
    // The recorder's own next call waits for its format and then runs.
    std::vector<std::string> names;
    EXPECT_TRUE(ZSDK_getChannelsInfo(recorder, &names, &result)) << result.code;
    // The thread uses disks and formatReturned by reference, so it has to end before they go out
    // of scope.
    formatting.join();
    EXPECT_TRUE(ZSDK_liveVideoStop(camera, handle, &result));
    ZSDK_logout(camera, nullptr);
    ZSDK_logout(recorder, nullptr);
}

TEST_F(NetsdkLive, RefusedStartsGiveCode26WithTheVendorsError)
{
    const ZSDK_LoginId login = loginTo("nvr");
    PacketLog log;
    ZSDK_Result result;
    // The recorder has two channels, so channel 5 does not exist. A refused start leaves the play
    // handle at 0.
    EXPECT_EQ(play(login, log, 5, 0, &result), 0);
    EXPECT_EQ(result.code, ZSDK_ERR_LIVE_START);
    EXPECT_EQ(result.vendorCode, -11500);

    // This time the channel is valid and the device refuses the stream once with an error of its
    // own. The code stays the same as above, and only the vendor's number tells the two causes
    // apart.
    site->device("nvr").faults().setOperation("stream.open", {0, -11612, 1});
    EXPECT_EQ(play(login, log, 0, 0, &result), 0);
    EXPECT_EQ(result.code, ZSDK_ERR_LIVE_START);
    EXPECT_EQ(result.vendorCode, -11612);
    // A refused start must also take back whatever it had entered for the stream; a leftover entry
    // would show here.
    EXPECT_EQ(LiveStreams::openCount(), 0u);
    EXPECT_EQ(log.count.load(), 0);
    ZSDK_logout(login, nullptr);
}

} // namespace
