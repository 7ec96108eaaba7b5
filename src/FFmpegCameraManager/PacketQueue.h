#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <memory>

struct AVPacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;

// Packet queue between the delivery thread and one worker thread. It has a bound, and a serial
// number that a flush advances, so that a packet taken before the flush is known to be stale.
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
    // Accepts the packet or frees it; answers whether it was queued.
    bool push(PacketPtr packet, bool keyFrame);
    // Waits for a packet; a negative time-out waits until one arrives or the queue is aborted.
    PopResult pop(Entry& out, int timeoutMs = -1);
    void flush();

    int serial() const { return m_serial.load(); }
    size_t size() const;
    size_t capacity() const { return m_capacity; }
    uint64_t dropped() const { return m_dropped.load(); }

private:
    void dropQueuedLocked();

    const size_t m_capacity;
    const Overflow m_overflow;
    mutable QMutex m_mutex;
    QWaitCondition m_cond;
    std::deque<Entry> m_entries;
    bool m_running = false;
    bool m_waitKeyFrame = false;
    std::atomic<int> m_serial{0};
    std::atomic<uint64_t> m_dropped{0};
};
