#pragma once
// What the backend tests keep of a live play: copies of its packets with the timing of its callback,
// and the bounded poll the backend tests wait with.

#include "Poll.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace backendtest {

using namespace std::chrono_literals;

// Copies of the packets a play delivered, with what the test needs to check its callback's timing.
struct PacketLog
{
    struct Packet
    {
        int32_t playHandle;
        std::vector<uint8_t> bytes;
        ZSDK_MediaPacket fields; // data points nowhere useful after the callback
    };

    std::mutex mutex;
    std::vector<Packet> packets;
    std::atomic<int> count{0};
    std::atomic<int> videoCount{0};
    std::atomic<int> audioCount{0};
    std::atomic<int> inside{0};
    std::atomic<int> delayMs{0};

    static void callback(int32_t playHandle, const ZSDK_MediaPacket* packet, void* user)
    {
        auto* log = static_cast<PacketLog*>(user);
        ++log->inside;
        {
            std::lock_guard lock(log->mutex);
            log->packets.push_back(
                {playHandle, std::vector<uint8_t>(packet->data, packet->data + packet->size), *packet});
        }
        if (log->delayMs > 0)
            // A slow consumer, as the test asks: it paces the callback, decides nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(log->delayMs.load()));
        if (!packet->audio)
            ++log->videoCount;
        else
            ++log->audioCount;
        ++log->count;
        --log->inside;
    }

    std::vector<Packet> snapshot()
    {
        std::lock_guard lock(mutex);
        return packets;
    }
};

using testsupport::waitFor;

} // namespace backendtest
