// The protocol-3 backend: its frame converter and frame routes in isolation, and the backend through
// the exported functions and libP2PSDKClient against an in-process site of two recorders: pictures of
// two devices (and of two streams of one channel) never mix, a stream serves several plays and
// closes with the last, and protocol detection finds the family.
#include "Families.h"
#include "LivePacketLog.h"
#include "P2PSDKClient.h"
#include "SiteFixture.h"
#include "common/LiveStreams.h"
#include "kp2p/Kp2pFrames.h"
#include "kp2p/Kp2pRoutes.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using namespace backendtest;
using nlohmann::json;
using zsdk::backends::LiveStreams;
using zsdk::backends::kp2p::Kp2pRoutes;
namespace kp2p = zsdk::backends::kp2p;

struct FrameCase
{
    int32_t type;
    const char* codec;
    bool audio;
    int32_t codecOut;
    int32_t kind;
};

class Kp2pFrameConversion : public ::testing::TestWithParam<FrameCase>
{};

TEST_P(Kp2pFrameConversion, FillsThePacketOfAFrame)
{
    const FrameCase& c = GetParam();
    const uint8_t bytes[4] = {0, 0, 0, 1};
    const kp2p::Frame frame{c.type, bytes, sizeof bytes, 640, 360, c.codec};
    zsdk::PacketClock clock;
    ZSDK_MediaPacket packet;
    kp2p::fillMediaPacket(frame, *zsdk::backends::findFamilyDescriptor(3), clock, packet);
    EXPECT_EQ(packet.data, bytes);
    EXPECT_EQ(packet.size, sizeof bytes);
    EXPECT_EQ(packet.audio, c.audio ? 1 : 0);
    EXPECT_EQ(packet.codec, c.codecOut);
    EXPECT_EQ(packet.frameKind, c.kind);
    EXPECT_EQ(packet.width, c.audio ? 0 : 640);
    EXPECT_EQ(packet.height, c.audio ? 0 : 360);
    EXPECT_EQ(packet.playTimestamp, c.audio ? 0u : 40u) << "video moves the clock by one frame at 25/s";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Kp2pFrameConversion,
    ::testing::Values(FrameCase{KP2P_FRAME_KEY, "h264", false, ZSDK_CODEC_H264, ZSDK_FRAME_KEY},
                      FrameCase{KP2P_FRAME_OTHER, "H264", false, ZSDK_CODEC_H264, ZSDK_FRAME_OTHER},
                      FrameCase{KP2P_FRAME_KEY, "H265", false, ZSDK_CODEC_HEVC, ZSDK_FRAME_KEY},
                      FrameCase{KP2P_FRAME_KEY, "Jpeg", false, ZSDK_CODEC_MJPEG, ZSDK_FRAME_KEY},
                      FrameCase{5, "vp8", false, ZSDK_CODEC_NONE, ZSDK_FRAME_NONE},
                      FrameCase{KP2P_FRAME_OTHER, nullptr, false, ZSDK_CODEC_NONE, ZSDK_FRAME_OTHER},
                      FrameCase{KP2P_FRAME_AUDIO, "h264", true, ZSDK_CODEC_NONE, ZSDK_FRAME_NONE}));

TEST(Kp2pFrames, TypeFifteenCarriesNothingForAPlay)
{
    EXPECT_FALSE(kp2p::isDelivered(kp2p::Frame{KP2P_FRAME_IGNORED, nullptr, 0, 0, 0, nullptr}));
    EXPECT_TRUE(kp2p::isDelivered(kp2p::Frame{KP2P_FRAME_AUDIO, nullptr, 0, 0, 0, nullptr}));
}

TEST(Kp2pRoutes, RoutesByConnectionChannelAndStream)
{
    int64_t now = 1000; // no time passes: every stream delivers
    Kp2pRoutes routes([&now] { return now; });
    const Kp2pRoutes::Stream a{1, 0, KP2P_STREAM_MAIN}, b{2, 0, KP2P_STREAM_MAIN},
        aSub{1, 0, KP2P_STREAM_SUB};
    const auto [playA, firstA] = routes.reserve(a);
    routes.opened(a, true);
    const auto [playA2, firstA2] = routes.reserve(a);
    const auto [playB, firstB] = routes.reserve(b);
    routes.opened(b, true);
    EXPECT_TRUE(firstA);
    EXPECT_FALSE(firstA2) << "the stream is open already";
    EXPECT_TRUE(firstB) << "another connection's channel 0 is a stream of its own";
    EXPECT_TRUE(routes.routesOf(a).empty()) << "no frame before the play wants them";
    ASSERT_TRUE(routes.route(playA, 11));
    ASSERT_TRUE(routes.route(playA2, 12));
    ASSERT_TRUE(routes.route(playB, 21));
    EXPECT_FALSE(routes.route(999, 1));

    const auto ofA = routes.routesOf(a);
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA[0].key, 11u) << "in the order the plays started";
    EXPECT_EQ(ofA[1].key, 12u);
    ASSERT_EQ(routes.routesOf(b).size(), 1u);
    EXPECT_EQ(routes.routesOf(b)[0].key, 21u);
    EXPECT_TRUE(routes.routesOf(aSub).empty());

    const auto first = routes.remove(playA);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->second) << "a play of the stream remains";
    const auto last = routes.remove(playA2);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->second);
    EXPECT_EQ(last->first.connection, 1u);
    routes.closed(a);
    EXPECT_FALSE(routes.remove(playA2)) << "removed once";
    EXPECT_TRUE(routes.routesOf(a).empty());
    EXPECT_EQ(routes.routesOf(b).size(), 1u);
}

// The library never tells that the device ended a stream. A stop that finds its shared stream
// silent closes it, and the next play opens it again for the plays that go on; a stop beside a
// stream that delivers closes nothing, and one that failed to open leaves it for the next play.
TEST(Kp2pRoutes, AStopClosesASilentSharedStreamAndTheNextPlayOpensIt)
{
    int64_t now = 1000;
    Kp2pRoutes routes([&now] { return now; });
    const Kp2pRoutes::Stream a{1, 0, KP2P_STREAM_MAIN};
    const auto [first, openFirst] = routes.reserve(a);
    ASSERT_TRUE(openFirst);
    routes.opened(a, true);
    const auto [second, openSecond] = routes.reserve(a);
    EXPECT_FALSE(openSecond);
    ASSERT_TRUE(routes.route(first, 11));
    ASSERT_TRUE(routes.route(second, 12));

    // Delivering: a stop of one play leaves the stream to the other.
    now += Kp2pRoutes::kSilentMs - 1;
    const auto delivering = routes.remove(first);
    ASSERT_TRUE(delivering);
    EXPECT_FALSE(delivering->second) << "a stream that delivers was closed under its other play";
    const auto [again, openAgain] = routes.reserve(a);
    EXPECT_FALSE(openAgain);
    ASSERT_TRUE(routes.route(again, 13));
    EXPECT_EQ(routes.frameArrived(a).size(), 2u);

    // The device ended it: the next stop closes it though a play goes on.
    now += Kp2pRoutes::kSilentMs;
    const auto silent = routes.remove(again);
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->second) << "a silent shared stream stays open in the library";
    routes.closed(a);
    ASSERT_EQ(routes.routesOf(a).size(), 1u) << "the play that goes on keeps its route";
    EXPECT_EQ(routes.routesOf(a)[0].key, 12u);

    // The next play opens it; when that fails the one after tries again.
    const auto [failing, openFailing] = routes.reserve(a);
    EXPECT_TRUE(openFailing) << "a closed stream was not opened again";
    routes.opened(a, false);
    routes.release(failing);
    const auto [reopened, openReopened] = routes.reserve(a);
    EXPECT_TRUE(openReopened);
    routes.opened(a, true);
    ASSERT_TRUE(routes.route(reopened, 14));
    const auto frames = routes.frameArrived(a);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].key, 12u) << "the play that went on gets the reopened stream's frames";
    EXPECT_EQ(frames[1].key, 14u);

    // Freshly opened, it is not silent yet; the last play closes it whatever it delivered.
    const auto fresh = routes.remove(second);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->second);
    const auto last = routes.remove(reopened);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->second);
    routes.closed(a);
    EXPECT_TRUE(routes.reserve(a).second) << "a stream closed with its last play opens with the next";
}

// A stream that sends a frame every 600 ms is alive between two frames: a stop of one of its plays
// there leaves it to the other. Silent for several of its gaps, it was ended by the device and closed.
TEST(Kp2pRoutes, AStopLeavesASlowSharedStreamOpenBetweenTwoFrames)
{
    int64_t now = 1000;
    Kp2pRoutes routes([&now] { return now; });
    const Kp2pRoutes::Stream a{1, 0, KP2P_STREAM_SUB};
    const int32_t first = routes.reserve(a).first;
    routes.opened(a, true);
    ASSERT_TRUE(routes.route(first, 11));
    constexpr int64_t kGapMs = 600;
    for (int frame = 0; frame < 5; ++frame) {
        now += kGapMs;
        ASSERT_EQ(routes.frameArrived(a).size(), 1u);
    }
    for (int stop = 0; stop < 3; ++stop) {
        const int32_t other = routes.reserve(a).first;
        ASSERT_TRUE(routes.route(other, 12));
        now += kGapMs - 1; // just before the next frame
        const auto between = routes.remove(other);
        ASSERT_TRUE(between);
        EXPECT_FALSE(between->second) << "a slow stream was closed under its other play between two frames";
        now += 1;
        ASSERT_EQ(routes.frameArrived(a).size(), 1u);
    }
    const int32_t other = routes.reserve(a).first;
    now += 4 * kGapMs;
    const auto ended = routes.remove(other);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->second) << "a slow stream silent for four of its gaps stays open in the library";
    routes.closed(a);

    // Its pace fades once it sends fast again: a fast stream's silence is told as before.
    const int32_t next = routes.reserve(a).first;
    routes.opened(a, true);
    ASSERT_TRUE(routes.route(next, 13));
    now += 40;
    routes.frameArrived(a);
    now += 2 * kGapMs;
    routes.frameArrived(a); // one late frame
    for (int frame = 0; frame < 50; ++frame) {
        now += 40;
        routes.frameArrived(a);
    }
    const int32_t fast = routes.reserve(a).first;
    now += Kp2pRoutes::kSilentMs;
    const auto fastEnded = routes.remove(fast);
    ASSERT_TRUE(fastEnded);
    EXPECT_TRUE(fastEnded->second) << "a fast stream's silence was taken for its pace";
}

// A play that comes while another opens or closes the stream waits for that call: it neither opens
// the stream a second time nor joins one that is being closed.
TEST(Kp2pRoutes, APlayWaitsWhileTheStreamOpensOrCloses)
{
    int64_t now = 1000;
    Kp2pRoutes routes([&now] { return now; });
    const Kp2pRoutes::Stream a{1, 0, KP2P_STREAM_MAIN};
    const int32_t first = routes.reserve(a).first;
    std::atomic<int> joined{-1};
    std::thread joining([&] { joined = routes.reserve(a).second ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(joined.load(), -1) << "a play joined a stream still opening";
    routes.opened(a, true);
    joining.join();
    EXPECT_EQ(joined.load(), 0) << "the stream was opened twice";

    now += Kp2pRoutes::kSilentMs;
    ASSERT_TRUE(routes.remove(first)->second);
    std::atomic<int> after{-1};
    std::thread reopening([&] { after = routes.reserve(a).second ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(after.load(), -1) << "a play joined a stream being closed";
    routes.closed(a);
    reopening.join();
    EXPECT_EQ(after.load(), 1) << "the play after the close did not open the stream";
}

json recorder(const std::string& id, int host, int mainWidth, int subWidth)
{
    json device = zsim::testing::smallDevice(id, 3, "recorder", 2, host);
    for (json& channel : device["channels"]) {
        channel["main"]["width"] = mainWidth;
        channel["sub"]["width"] = subWidth;
    }
    return device;
}

class Kp2pBackend : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Pictures of a different size per device and stream tell whose frame a play got.
        const json site{
            {"devices", json::array({recorder("east", 31, 160, 128), recorder("west", 32, 320, 96)})}};
        running_ = new zsim::testing::RunningSite(site);
    }
    static void TearDownTestSuite()
    {
        delete running_;
        running_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    static ZSDK_LoginInfo request(const std::string& name, int32_t protocol = 3)
    {
        ZSDK_LoginInfo info;
        info.connectString = running_->host(name) + ":" + std::to_string(running_->port(name));
        info.user = "admin";
        info.password = "secret";
        info.protocol = protocol;
        return info;
    }
    static ZSDK_LoginId login(const std::string& name)
    {
        ZSDK_LoginInfo info = request(name);
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code;
        return info.loginId;
    }
    static int32_t play(ZSDK_LoginId id, PacketLog& log, uint8_t streamKind = 0)
    {
        ZSDK_LivePlayInfo info;
        info.channel = 0;
        info.streamKind = streamKind;
        info.packetCallback = &PacketLog::callback;
        info.userData = &log;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_liveVideoPlay(id, &info, &result)) << "code " << result.code;
        return info.playHandle;
    }
    // The picture widths a play received.
    static std::set<int32_t> widths(PacketLog& log)
    {
        std::set<int32_t> seen;
        for (const PacketLog::Packet& packet : log.snapshot()) {
            if (!packet.fields.audio)
                seen.insert(packet.fields.width);
        }
        return seen;
    }

    static zsim::testing::RunningSite* running_;
};

zsim::testing::RunningSite* Kp2pBackend::running_ = nullptr;

TEST_F(Kp2pBackend, TwoRecordersOnChannelZeroEachGetOnlyTheirOwnPictures)
{
    const ZSDK_LoginId east = login("east");
    const ZSDK_LoginId west = login("west");
    ASSERT_NE(east, nullptr);
    ASSERT_NE(west, nullptr);
    PacketLog eastLog, westLog;
    const int32_t a = play(east, eastLog);
    const int32_t b = play(west, westLog);
    ASSERT_TRUE(waitFor([&] { return eastLog.videoCount.load() >= 20 && westLog.videoCount.load() >= 20; }));
    EXPECT_TRUE(ZSDK_liveVideoStop(east, a, nullptr));
    EXPECT_TRUE(ZSDK_liveVideoStop(west, b, nullptr));
    EXPECT_EQ(widths(eastLog), std::set<int32_t>{160});
    EXPECT_EQ(widths(westLog), std::set<int32_t>{320});
    EXPECT_TRUE(ZSDK_logout(east, nullptr));
    EXPECT_TRUE(ZSDK_logout(west, nullptr));
}

TEST_F(Kp2pBackend, MainAndSubStreamOfOneChannelStaySeparate)
{
    const ZSDK_LoginId id = login("east");
    ASSERT_NE(id, nullptr);
    PacketLog mainLog, subLog;
    play(id, mainLog, 0);
    play(id, subLog, 1);
    ASSERT_TRUE(waitFor([&] { return mainLog.videoCount.load() >= 10 && subLog.videoCount.load() >= 10; }));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
    EXPECT_EQ(widths(mainLog), std::set<int32_t>{160});
    EXPECT_EQ(widths(subLog), std::set<int32_t>{128});
}

TEST_F(Kp2pBackend, OneStreamServesTwoPlaysAndClosesWithTheLast)
{
    const ZSDK_LoginId id = login("west");
    ASSERT_NE(id, nullptr);
    zsim::Device& device = running_->device("west");
    PacketLog first, second;
    const int32_t a = play(id, first);
    const int32_t b = play(id, second);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_TRUE(waitFor([&] { return first.videoCount.load() >= 5 && second.videoCount.load() >= 5; }));
    EXPECT_EQ(device.activeStreams(), 1);
    ASSERT_TRUE(ZSDK_liveVideoStop(id, a, nullptr));
    const int stopped = first.count;
    const int before = second.videoCount;
    ASSERT_TRUE(waitFor([&] { return second.videoCount.load() >= before + 5; })) << "the other play goes on";
    EXPECT_EQ(first.count.load(), stopped);
    ASSERT_TRUE(ZSDK_liveVideoStop(id, b, nullptr));
    EXPECT_TRUE(waitFor([&] { return device.activeStreams() == 0; }));
    EXPECT_EQ(LiveStreams::openCount(), 0u);
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

// The recorder closes every stream for a while; the library keeps the stream it served two plays with
// as if it still ran. One play starts again as a tile does after its silence (stop, then play): the
// stream opens again, and the play that went on gets its frames too.
TEST_F(Kp2pBackend, AStreamTheDeviceEndedOpensAgainForThePlaysThatGoOn)
{
    const ZSDK_LoginId id = login("west");
    ASSERT_NE(id, nullptr);
    zsim::Device& device = running_->device("west");
    PacketLog first, second;
    const int32_t a = play(id, first);
    const int32_t b = play(id, second);
    ASSERT_TRUE(waitFor([&] { return first.videoCount.load() >= 5 && second.videoCount.load() >= 5; }));

    zsim::StreamFault cut;
    cut.cutAfterFrames = 0;
    device.faults().setStream(cut);
    ASSERT_TRUE(waitFor([&] { return device.activeStreams() == 0; })) << "the recorder kept its stream";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    device.faults().setStream({});
    const int beforeSecond = second.videoCount;

    ASSERT_TRUE(ZSDK_liveVideoStop(id, a, nullptr));
    PacketLog restarted;
    const int32_t c = play(id, restarted);
    ASSERT_NE(c, 0);
    EXPECT_TRUE(waitFor([&] { return restarted.videoCount.load() >= 5; }))
        << "the restarted play got no frames: the ended stream was not opened again";
    EXPECT_TRUE(waitFor([&] { return second.videoCount.load() >= beforeSecond + 5; }))
        << "the play that went on got no frames of the reopened stream";
    EXPECT_EQ(device.activeStreams(), 1) << "one stream serves both plays";
    EXPECT_TRUE(ZSDK_liveVideoStop(id, b, nullptr));
    EXPECT_TRUE(ZSDK_liveVideoStop(id, c, nullptr));
    EXPECT_TRUE(waitFor([&] { return device.activeStreams() == 0; }));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

TEST_F(Kp2pBackend, DetectionFindsProtocolThreeAndOtherLibrariesFindNoDevice)
{
    ZSDK_LoginInfo other = request("east", 1);
    ZSDK_Result result;
    EXPECT_FALSE(ZSDK_login(&other, &result));
    EXPECT_NE(result.code, ZSDK_ERR_BAD_CREDENTIALS) << "detection must go on past another family";

    ZSDK_LoginInfo detect = request("east", 0);
    ASSERT_TRUE(ZSDK_login(&detect, &result)) << result.code;
    EXPECT_EQ(detect.protocol, 3);
    EXPECT_TRUE(ZSDK_logout(detect.loginId, nullptr));

    // A wrong password ends detection with code 17.
    ZSDK_LoginInfo wrong = request("east", 0);
    wrong.password = "wrong";
    EXPECT_FALSE(ZSDK_login(&wrong, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_CREDENTIALS);
    EXPECT_EQ(result.vendorCode, KP2P_ERR_PASSWORD);
}

TEST_F(Kp2pBackend, LogoutClosesTheConnection)
{
    zsim::Device& device = running_->device("east");
    const int before = device.stateJson()["sessions"].get<int>();
    const ZSDK_LoginId id = login("east");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(device.stateJson()["sessions"].get<int>(), before + 1);
    PacketLog log;
    play(id, log);
    ASSERT_TRUE(waitFor([&] { return log.videoCount.load() >= 3; }));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
    EXPECT_TRUE(waitFor([&] { return device.stateJson()["sessions"].get<int>() == before; }));
    EXPECT_TRUE(waitFor([&] { return device.activeStreams() == 0; }));
}

} // namespace
