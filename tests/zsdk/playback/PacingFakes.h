/*
 * Lets a test run the archive pacing queue without real time or a real play. The tick source only
 * stores the function it is given, and the test fires it through the shared state. The owner
 * records released packets and counts vendor calls, while the two frame builders supply packets of
 * one byte.
 */
#pragma once

#include "playback/ArchivePacingQueue.h"
#include "playback/TickSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zsdk::test {

// A tick source the test drives by hand.
class ManualTicks final : public TickSource
{
public:
    // Held through a shared pointer so the test can keep its own reference and still fire ticks or
    // read the counts once the source itself has been handed over.
    struct State
    {
        int starts = 0;
        bool running = false;
        TickFunction onTick;
    };

    explicit ManualTicks(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void start(TickFunction onTick) override
    {
        ++state_->starts;
        state_->running = true;
        state_->onTick = std::move(onTick);
    }
    // Leaves onTick stored, so a test can still call it after a stop and act out a late tick.
    void stop() override { state_->running = false; }
    bool isRunning() const override { return state_->running; }

private:
    std::shared_ptr<State> state_;
};

struct ReleasedPacket
{
    uint64_t playTimestamp;
    int32_t frameRate;
    bool audio;
    std::vector<uint8_t> bytes;
    ZSDK_DateTime dateTime;
};

// Records what the queue asks of its play.
class RecordingOwner final : public ArchivePacingOwner
{
public:
    void releasePacket(const ZSDK_MediaPacket& packet) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The packet carries only a pointer to its data, so the bytes are copied to stay readable
        // after this call returns.
        released.push_back({packet.playTimestamp, packet.frameRate, packet.audio != 0,
                            std::vector<uint8_t>(packet.data, packet.data + packet.size), packet.dateTime});
    }
    bool pauseVendor() override
    {
        ++pauses;
        return vendorCanPause;
    }
    void resumeVendor() override { ++resumes; }
    void stopVendor() override { ++stops; }
    void restartVendor() override { ++restarts; }

    // Guards released only. The counters are atomic, while vendorCanPause is a plain bool to be
    // set before other threads use the owner.
    std::mutex mutex;
    std::vector<ReleasedPacket> released;
    std::atomic<int> pauses{0};
    std::atomic<int> resumes{0};
    std::atomic<int> stops{0};
    std::atomic<int> restarts{0};
    bool vendorCanPause = true;
};

inline ZSDK_MediaPacket videoFrame(bool key = false, int32_t rate = 25, uint8_t marker = 0)
{
    static uint8_t bytes[256];
    ZSDK_MediaPacket p;
    // Each marker has its own slot in the static array, so the pointer outlives this call and
    // packets with different markers keep their bytes: marker 5 points at bytes[5], which holds 5.
    bytes[marker] = marker;
    p.data = &bytes[marker];
    p.size = 1;
    p.frameKind = key ? 1 : 3;
    p.frameRate = rate;
    p.codec = 27;
    return p;
}

inline ZSDK_MediaPacket audioFrame(int32_t rate = 25)
{
    ZSDK_MediaPacket p = videoFrame(false, rate);
    p.audio = 1;
    p.frameKind = 0;
    return p;
}

} // namespace zsdk::test
