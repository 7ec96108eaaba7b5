#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

struct AVPacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;

// Packet queue between the delivery thread and one worker thread. It has a bound, a serial number
// that a flush advances (a packet taken before the flush is known to be stale), and the stream's one
// key-frame gate: after a start, a flush, an overflow or a codec change nothing passes until a key frame.
class PacketQueue
{
public:
    // What happens to a packet that finds the queue full.
    enum class Overflow
    {
        DropUntilKeyFrame, // video: drop the queue and every packet up to the next key frame
        DropOldest,        // audio: the oldest queued packet makes room
    };

    struct Entry
    {
        PacketPtr packet;
        int serial = 0;
        int codec = 0; // the layer's codec number of the packet
        bool keyFrame = false;
    };

    enum class PopResult
    {
        Packet,
        TimedOut,
        Aborted,
    };

    PacketQueue(size_t capacity, Overflow overflow);

    void start();
    void abort();
    // Accepts the packet or frees it; answers whether it was queued. A video queue takes a packet of
    // another codec than the last one only as a key frame.
    bool push(PacketPtr packet, bool keyFrame, int codec = 0);
    // Waits for a packet; a negative time-out waits until one arrives or the queue is aborted.
    PopResult pop(Entry& out, int timeoutMs = -1);
    // Empties the queue; the next packet taken must be a key frame again.
    void flush();
    // Advances the serial without emptying the queue: the packets queued so far still decode (the
    // next ones refer to them), but are known to be of what came before.
    void advanceSerial() { ++m_serial; }

    int serial() const { return m_serial.load(); }
    size_t size() const;
    size_t capacity() const { return m_capacity; }
    uint64_t dropped() const { return m_dropped.load(); }

private:
    bool gated() const { return m_overflow == Overflow::DropUntilKeyFrame; }
    void dropQueuedLocked();

    const size_t m_capacity;
    const Overflow m_overflow;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Entry> m_entries;
    bool m_running = false;
    bool m_waitKeyFrame = true;
    int m_codec = 0;
    std::atomic<int> m_serial{0};
    std::atomic<uint64_t> m_dropped{0};
};
