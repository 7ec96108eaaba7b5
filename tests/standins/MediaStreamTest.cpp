#include "zstandin/MediaStream.h"

#include "Poll.h"
#include "StreamSite.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::waitFor;
using vendortest::StreamSite;
using zstandin::MediaFrame;
using zstandin::MediaStream;
using zstandin::StreamEnd;
using zwire::Millis;
namespace wire = zwire;

class MediaStreamContract : public StreamSite
{
protected:
    std::shared_ptr<MediaStream> open(int channel = 0)
    {
        auto opened = MediaStream::open(host(), port(), openRequest(channel), Millis(5000));
        EXPECT_TRUE(opened.stream) << opened.reply.dump();
        return opened.stream;
    }
};

TEST_F(MediaStreamContract, StopWaitsForARunningHandlerAndNoCallFollows)
{
    auto stream = open();
    std::atomic<int> inside{0}, calls{0};
    std::atomic<bool> stopped{false}, calledAfterStop{false};
    stream->setFrameHandler([&](const MediaFrame&) {
        ++inside;
        if (stopped)
            calledAfterStop = true;
        std::this_thread::sleep_for(30ms); // a slow consumer
        ++calls;
        --inside;
    });
    ASSERT_TRUE(waitFor([&] { return inside.load() == 1; }));
    stream->stop();
    EXPECT_EQ(inside.load(), 0); // the running call had ended when stop returned
    stopped = true;
    const int callsAtStop = calls;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(calls.load(), callsAtStop);
    EXPECT_FALSE(calledAfterStop);
}

TEST_F(MediaStreamContract, StopFromInsideTheHandlerReturnsAtOnce)
{
    auto stream = open();
    std::atomic<int> calls{0};
    std::promise<void> stopReturned;
    std::weak_ptr<MediaStream> weak = stream;
    stream->setFrameHandler([&, weak](const MediaFrame&) {
        if (++calls == 3) {
            if (auto self = weak.lock())
                self->stop();
            stopReturned.set_value();
        }
    });
    stream.reset(); // the delivery thread keeps the stream alive while it runs
    ASSERT_EQ(stopReturned.get_future().wait_for(5s), std::future_status::ready);
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(calls.load(), 3);
}

TEST_F(MediaStreamContract, ClearingTheHandlerWaitsAndEndsDelivery)
{
    auto stream = open();
    std::atomic<int> inside{0}, calls{0};
    stream->setFrameHandler([&](const MediaFrame&) {
        ++inside;
        // A slow consumer: it keeps a call running while the handler is cleared.
        std::this_thread::sleep_for(20ms);
        ++calls;
        --inside;
    });
    ASSERT_TRUE(waitFor([&] { return inside.load() == 1; }));
    stream->clearFrameHandler();
    EXPECT_EQ(inside.load(), 0);
    const int callsAtClear = calls;
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(calls.load(), callsAtClear);
    stream->stop();
}

TEST_F(MediaStreamContract, PauseAndResumeFromInsideTheHandlerDoNotWait)
{
    zsim::Device& device = running.device("nvr");
    const std::uint64_t sentBefore = device.videoFramesSent();
    auto stream = open();
    std::atomic<int> calls{0};
    std::atomic<bool> paused{false}, resumed{false};
    stream->setFrameHandler([&](const MediaFrame& frame) {
        if (frame.header.mediaKind != wire::MediaKind::Video)
            return;
        if (++calls == 2) {
            EXPECT_TRUE(stream->pause());
            paused = true;
        }
    });
    ASSERT_TRUE(waitFor([&] { return paused.load(); }));
    // The device has read the pause once it counts the stream paused. Every picture it sent before is
    // delivered (those were on their way), and nothing after them.
    ASSERT_TRUE(waitFor([&] { return device.pausedStreams() == 1; })) << "the pause reached the device";
    const int sent = static_cast<int>(device.videoFramesSent() - sentBefore);
    ASSERT_TRUE(waitFor([&] { return calls.load() == sent; }))
        << calls.load() << " of the " << sent << " pictures sent before the pause";
    std::this_thread::sleep_for(200ms); // an interval in which nothing may arrive: the sleep is the check
    EXPECT_EQ(calls.load(), sent);
    const int whilePaused = calls;
    EXPECT_TRUE(stream->resume());
    resumed = true;
    EXPECT_TRUE(waitFor([&] { return calls.load() > whilePaused + 3; }));
    stream->stop();
}

TEST_F(MediaStreamContract, FramesWaitForTheFirstHandler)
{
    // A caller that sets its handler late still gets the stream from its opening key frame.
    zsim::Device& device = running.device("nvr");
    const std::uint64_t sentBefore = device.videoFramesSent();
    auto stream = open();
    ASSERT_TRUE(waitFor([&] { return device.videoFramesSent() >= sentBefore + 3; }))
        << "pictures leave the device before there is a handler";
    EXPECT_EQ(stream->framesReceived(), 0u);
    std::atomic<std::uint32_t> firstSequence{UINT32_MAX};
    std::atomic<bool> firstIsKey{false};
    stream->setFrameHandler([&](const MediaFrame& frame) {
        std::uint32_t expected = UINT32_MAX;
        if (firstSequence.compare_exchange_strong(expected, frame.header.sequence))
            firstIsKey = frame.header.frameKind == wire::FrameKind::Key;
    });
    ASSERT_TRUE(waitFor([&] { return firstSequence.load() != UINT32_MAX; }));
    EXPECT_EQ(firstSequence.load(), 0u);
    EXPECT_TRUE(firstIsKey.load());
    stream->stop();
}

TEST_F(MediaStreamContract, StopBeforeAnyHandlerEndsTheStream)
{
    zsim::Device& device = running.device("nvr");
    const std::uint64_t sentBefore = device.videoFramesSent();
    auto stream = open();
    // The stop comes with pictures on their way.
    ASSERT_TRUE(waitFor([&] { return device.videoFramesSent() > sentBefore; }));
    stream->stop();
    EXPECT_FALSE(stream->running());
}

TEST_F(MediaStreamContract, DeviceGoingOfflineEndsTheStream)
{
    auto stream = open();
    std::promise<StreamEnd> ended;
    std::atomic<int> frames{0};
    stream->setEndHandler([&](StreamEnd end) { ended.set_value(end); });
    stream->setFrameHandler([&](const MediaFrame&) { ++frames; });
    ASSERT_TRUE(waitFor([&] { return frames.load() > 3; }));
    running.device("nvr").setOnline(false);
    auto future = ended.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), StreamEnd::DeviceClosed);
    EXPECT_FALSE(stream->running());
    stream->stop(); // stopping an ended stream is harmless
}

TEST_F(MediaStreamContract, CutAfterFramesFault)
{
    running.device("nvr").faults().setStream({7, 0});
    auto stream = open(1); // channel 2 has no audio: only video frames
    std::atomic<int> frames{0};
    std::promise<StreamEnd> ended;
    stream->setEndHandler([&](StreamEnd end) { ended.set_value(end); });
    stream->setFrameHandler([&](const MediaFrame&) { ++frames; });
    auto future = ended.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), StreamEnd::DeviceClosed);
    // The delivery reads nothing before the handler is set: every frame the device sent arrives.
    EXPECT_EQ(frames.load(), 7);
    EXPECT_EQ(stream->framesReceived(), 7u);
    stream->stop();
}

TEST_F(MediaStreamContract, RefusedOpenGivesTheDevicesAnswer)
{
    auto request = openRequest(9);
    auto opened = MediaStream::open(host(), port(), request, Millis(5000));
    EXPECT_FALSE(opened.stream);
    EXPECT_EQ(opened.reply.value("error", ""), "bad_channel");
}

} // namespace
