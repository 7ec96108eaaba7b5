/*
 * Plays live streams from the simulated devices through the library's C functions and checks what
 * the callback receives. The shared path is startPlay, which logs in, starts a play and registers
 * collect; collect copies each frame into a Collected while the test's own thread polls the
 * counters. The tests cover the frames' content, stopping from outside and inside the callback,
 * streams ended by the device or a logout, and refused starts. A Collected must outlive its play's
 * last callback, since the library is given only its address.
 */
#include "Decode.h"
#include "NetSdkFixture.h"
#include "Poll.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vendortest::NetSdkSite;

// What the callback gathered for one play. The mutex guards the two vectors; the counters are
// atomic so that a test can poll them without it. The play handle is a plain integer and has to be
// set before the callback is registered.
struct Collected
{
    std::mutex mutex;
    std::vector<NetsdkFrameRecord> records; // data pointers are not kept valid
    // Copies of the frame bytes. Both vectors grow under one lock, so payloads[i] belongs to
    // records[i].
    std::vector<std::vector<std::uint8_t>> payloads;
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> delayMs{0};
    std::atomic<int> wrongHandle{0};
    std::int32_t play = 0;

    int videoFrames()
    {
        // Key frames and other pictures both count, so the result can be compared with the
        // device's count of pictures sent.
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count_if(records.begin(), records.end(), [](const NetsdkFrameRecord& r) {
            return r.frameType != NETSDK_FRAME_AUDIO;
        }));
    }
};

int32_t collect(int32_t play, const NetsdkFrameRecord* frame, uintptr_t user)
{
    auto* collected = reinterpret_cast<Collected*>(user);
    // Raised first and lowered last, after the count of calls. A test that sees it back at 0 with
    // the callback removed can therefore take the number of calls as final.
    ++collected->inside;
    if (play != collected->play)
        ++collected->wrongHandle;
    {
        std::lock_guard lock(collected->mutex);
        collected->records.push_back(*frame);
        collected->payloads.emplace_back(frame->data, frame->data + frame->size);
    }
    if (collected->delayMs > 0)
        // A slow consumer, as the test asks: it paces the callback, decides nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(collected->delayMs.load()));
    ++collected->calls;
    --collected->inside;
    return 1;
}

using testsupport::waitFor;

class NetSdkLive : public NetSdkSite
{
protected:
    std::int32_t startPlay(const std::string& id, Collected& collected, int channel = 0, int stream = 0)
    {
        loginHandle = login(id);
        EXPECT_GT(loginHandle, 0);
        NetsdkClientRecord request{channel, stream, {0, 0, 0}};
        const std::int32_t play = NetSdk_RealPlay(loginHandle, &request);
        EXPECT_GE(play, 0);
        // Stored before the callback is registered: collect compares each call's handle with it,
        // and a frame could arrive as soon as registration is done.
        collected.play = play;
        EXPECT_TRUE(NetSdk_SetRealDataCallback(play, collect, reinterpret_cast<uintptr_t>(&collected)));
        return play;
    }
    std::int32_t loginHandle = 0;
};

struct StreamCase
{
    const char* device;
    int stream;
    std::int32_t coding;
    zwire::Codec codec;
    int width, height, rate;
    bool audio;
};

class NetSdkLiveStreams : public NetSdkLive, public ::testing::WithParamInterface<StreamCase>
{};

TEST_P(NetSdkLiveStreams, FirstFrameIsAKeyFrameWithParameterSetsAndAllDecode)
{
    const StreamCase c = GetParam();
    Collected collected;
    const std::int32_t play = startPlay(c.device, collected, 0, c.stream);
    // Frames sent before the callback was set are not delivered, so the stream may start inside a
    // group of pictures; what counts is that a key frame follows and decodes with what comes after.
    const auto firstKeyFrame = [&] {
        // Takes no lock itself, so the caller must hold the mutex. Without a key frame it returns
        // the number of records.
        std::size_t index = 0;
        while (index < collected.records.size() && collected.records[index].frameType != NETSDK_FRAME_KEY)
            ++index;
        return index;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(collected.mutex);
            // With 5 records and no key frame yet this asks for 5 >= 65 and goes on waiting. Once
            // a key frame stands at index 5, it is met at 65 records, audio included.
            return collected.records.size() >= firstKeyFrame() + 60;
        },
        10s));
    // The callback goes first, so the records no longer change while they are checked below.
    ASSERT_TRUE(NetSdk_DelRealDataCallback(play, collect, 0));
    ASSERT_TRUE(NetSdk_StopRealPlay(play, 0));

    std::lock_guard lock(collected.mutex);
    EXPECT_EQ(collected.wrongHandle.load(), 0);
    const std::size_t firstVideo = firstKeyFrame();
    ASSERT_LT(firstVideo, collected.records.size());
    for (std::size_t i = 0; i < firstVideo; ++i)
        EXPECT_TRUE(collected.records[i].frameType == NETSDK_FRAME_AUDIO ||
                    collected.records[i].frameType == NETSDK_FRAME_OTHER);
    const auto& firstBytes = collected.payloads[firstVideo];
    const auto types =
        zsim::testing::nalTypes(firstBytes.data(), firstBytes.size(), c.codec == zwire::Codec::HEVC);
    // NAL types 32, 33 and 34 are the HEVC video, sequence and picture parameter sets; 7 and 8 are
    // the H.264 sequence and picture sets. A decoder needs them ahead of the first picture.
    if (c.codec == zwire::Codec::HEVC)
        EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 3), (std::vector<int>{32, 33, 34}));
    else
        EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 2), (std::vector<int>{7, 8}));

    // Decoding starts at the key frame because earlier pictures refer to ones that were not
    // delivered.
    zsim::testing::FrameDecoder decoder(c.codec);
    int audioFrames = 0, errors = 0;
    for (std::size_t i = firstVideo; i < collected.records.size(); ++i) {
        const auto& record = collected.records[i];
        if (record.frameType == NETSDK_FRAME_AUDIO) {
            ++audioFrames;
            EXPECT_EQ(record.size, 328u);
            continue;
        }
        EXPECT_TRUE(record.frameType == NETSDK_FRAME_KEY || record.frameType == NETSDK_FRAME_OTHER);
        EXPECT_EQ(record.coding, c.coding);
        EXPECT_EQ(record.frameRate, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        EXPECT_GE(record.year, 2024);
        EXPECT_TRUE(record.month >= 1 && record.month <= 12 && record.second >= 0 && record.second <= 60);
        if (!decoder.decode(collected.payloads[i].data(), collected.payloads[i].size()))
            ++errors;
    }
    EXPECT_EQ(errors, 0);
    // The 60 or more records from the key frame on may include audio, so the bound for decoded
    // pictures is set well below 60.
    EXPECT_GT(decoder.framesDecoded(), 20);
    EXPECT_EQ(audioFrames > 0, c.audio);
}

// The device id becomes the test's name, so a second case for the same device would need another
// naming rule.
INSTANTIATE_TEST_SUITE_P(
    Streams, NetSdkLiveStreams,
    ::testing::Values(StreamCase{"nvr", 0, NETSDK_CODING_H264, zwire::Codec::H264, 160, 96, 25, true},
                      StreamCase{"cam", 0, NETSDK_CODING_HEVC, zwire::Codec::HEVC, 320, 180, 25, false}),
    [](const auto& info) { return std::string(info.param.device); });

TEST_F(NetSdkLive, StopWhileDeliveringLeavesNoCallbackRunning)
{
    Collected collected;
    // Keeps each call running for a while, so that the removal below can meet one in progress.
    collected.delayMs = 15;
    const std::int32_t play = startPlay("nvr", collected);
    ASSERT_TRUE(waitFor([&] { return collected.inside.load() == 1; }));
    ASSERT_TRUE(NetSdk_DelRealDataCallback(play, collect, 0));
    EXPECT_EQ(collected.inside.load(), 0);
    ASSERT_TRUE(NetSdk_StopRealPlay(play, 0));
    const int calls = collected.calls;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(collected.calls.load(), calls);
    EXPECT_FALSE(NetSdk_StopRealPlay(play, 0)); // the handle is gone
}

TEST_F(NetSdkLive, StopFromInsideTheCallbackReturnsAtOnce)
{
    struct Inside
    {
        std::atomic<std::int32_t> play{-1};
        std::atomic<int> calls{0};
        std::promise<bool> stopped;
    } inside;
    loginHandle = login("nvr");
    NetsdkClientRecord request{1, 0, {0, 0, 0}};
    const std::int32_t play = NetSdk_RealPlay(loginHandle, &request);
    inside.play = play;
    // A lambda without captures converts to the C function pointer; its state has to travel
    // through the user value instead.
    auto callback = [](int32_t handle, const NetsdkFrameRecord*, uintptr_t user) -> int32_t {
        auto* state = reinterpret_cast<Inside*>(user);
        // Exactly the second call stops the play. A test for "2 or more" could set the promise
        // twice, which throws.
        if (++state->calls == 2)
            state->stopped.set_value(NetSdk_StopRealPlay(handle, 0));
        return 1;
    };
    ASSERT_TRUE(NetSdk_SetRealDataCallback(play, callback, reinterpret_cast<uintptr_t>(&inside)));
    auto future = inside.stopped.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(future.get());
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(inside.calls.load(), 2);
}

TEST_F(NetSdkLive, DeviceGoingOfflineMidStreamEndsItWithoutACrash)
{
    zsim::Device& device = site->device("nvr");
    // The stream reads nothing before its callback is set: every picture the device sends for it
    // arrives, and the device's count says when the last one has.
    ASSERT_TRUE(waitFor([&] { return device.activeStreams() == 0; })) << "the earlier tests' streams ended";
    // The device's count runs on across the suite's tests, so only the difference belongs to this
    // stream: 40 before and 47 after mean 7 pictures.
    const std::uint64_t sentBefore = device.videoFramesSent();
    Collected collected;
    const std::int32_t play = startPlay("nvr", collected);
    ASSERT_TRUE(waitFor([&] { return collected.calls.load() >= 5; }));
    device.setOnline(false);
    ASSERT_TRUE(waitFor([&] { return device.activeStreams() == 0; })) << "the device's stream ended";
    const int sent = static_cast<int>(device.videoFramesSent() - sentBefore);
    // Compares pictures only, since the device's count leaves out audio. Frames still on their way
    // when the device went offline are waited for here, so the later silence check starts from a
    // settled number.
    ASSERT_TRUE(waitFor([&] { return collected.videoFrames() == sent; }))
        << collected.videoFrames() << " of the " << sent << " pictures sent arrived";
    const int calls = collected.calls;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collected.calls.load(), calls); // no frames after the device went away
    std::int32_t error = 0;
    EXPECT_EQ(login("nvr", "secret", nullptr, &error), 0);
    EXPECT_EQ(error, NETSDK_ERR_CONNECT);
    EXPECT_TRUE(NetSdk_DelRealDataCallback(play, collect, 0));
    EXPECT_TRUE(NetSdk_StopRealPlay(play, 0)); // stopping an ended stream succeeds
    EXPECT_NE(NetSdk_Logout(loginHandle), 0);
}

TEST_F(NetSdkLive, LogoutEndsTheLoginsPlays)
{
    Collected collected;
    const std::int32_t play = startPlay("nvr", collected);
    ASSERT_TRUE(waitFor([&] { return collected.calls.load() >= 3; }));
    // The callback is left registered on purpose: the logout alone must end delivery, and the
    // play's handle must be unknown afterwards.
    ASSERT_NE(NetSdk_Logout(loginHandle), 0);
    const int calls = collected.calls;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(collected.calls.load(), calls);
    EXPECT_FALSE(NetSdk_StopRealPlay(play, 0));
}

TEST_F(NetSdkLive, RefusedStartsFailWithTheirError)
{
    loginHandle = login("nvr");
    NetsdkClientRecord badChannel{5, 0, {0, 0, 0}};
    // A refused play gives a negative value, unlike a refused login, which gives 0; startPlay
    // accepts 0 as a play handle.
    EXPECT_LT(NetSdk_RealPlay(loginHandle, &badChannel), 0);
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_CHANNEL);
    // The request still names the bad channel, so this also shows that the login is checked before
    // the channel.
    EXPECT_LT(NetSdk_RealPlay(loginHandle + 77, &badChannel), 0);
    EXPECT_EQ(NetSdk_GetLastError(), NETSDK_ERR_NOT_LOGGED_IN);
    // The request below is valid, so its refusal can only come from this fault, and the device's
    // code must reach the last error unchanged.
    site->device("nvr").faults().setOperation("stream.open", {0, -11612, 1});
    NetsdkClientRecord good{0, 0, {0, 0, 0}};
    EXPECT_LT(NetSdk_RealPlay(loginHandle, &good), 0);
    EXPECT_EQ(NetSdk_GetLastError(), -11612);
}

} // namespace
