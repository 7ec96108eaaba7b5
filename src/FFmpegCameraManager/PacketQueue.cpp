/*
 * Hands packets from a producer to a waiting consumer under one mutex, discarding what could not
 * be decoded. push applies the key-frame gate first and the capacity second, then stamps the entry
 * with the current serial; pop waits on the condition that push and abort signal. Nothing is
 * accepted until start is called.
 */
#include "PacketQueue.h"

#include <chrono>

PacketQueue::PacketQueue(size_t capacity, Overflow overflow) : m_capacity(capacity), m_overflow(overflow) {}

void PacketQueue::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = true;
    m_waitKeyFrame = gated();
}

void PacketQueue::abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_cond.notify_all();
}

// A refused packet is freed when the parameter goes out of scope. Refusals while stopped are not
// counted as dropped.
bool PacketQueue::push(PacketPtr packet, bool keyFrame, int codec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
        return false;
    if (gated()) {
        // A picture of another codec, or one after a gap, would decode from references it lacks.
        if (codec != m_codec && !keyFrame)
            m_waitKeyFrame = true;
        if (m_waitKeyFrame && !keyFrame) {
            ++m_dropped;
            return false;
        }
        m_waitKeyFrame = false;
        m_codec = codec;
    }
    if (m_entries.size() >= m_capacity) {
        if (m_overflow == Overflow::DropOldest) {
            m_entries.pop_front();
            ++m_dropped;
        } else {
            // The queued packets go even when a key frame arrives, which then becomes the sole
            // entry. With a capacity of 3, a fourth packet that is no key frame raises the drop
            // count by 4.
            dropQueuedLocked();
            if (!keyFrame) {
                m_waitKeyFrame = true;
                ++m_dropped;
                return false;
            }
        }
    }
    m_entries.push_back(Entry{std::move(packet), m_serial.load(), codec, keyFrame});
    m_cond.notify_one();
    return true;
}

PacketQueue::PopResult PacketQueue::pop(Entry& out, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [this] { return !m_running || !m_entries.empty(); };
    if (timeoutMs < 0)
        m_cond.wait(lock, ready);
    else
        m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // Tested before the entries, so after an abort the packets still queued are not handed out.
    if (!m_running)
        return PopResult::Aborted;
    if (m_entries.empty())
        return PopResult::TimedOut;
    out = std::move(m_entries.front());
    m_entries.pop_front();
    return PopResult::Packet;
}

// Clearing and advancing the serial happen under one lock, so no push can slip in between with the
// old serial. Flushed packets are not counted as dropped.
void PacketQueue::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_waitKeyFrame = gated();
    ++m_serial;
}

size_t PacketQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

void PacketQueue::dropQueuedLocked()
{
    m_dropped += m_entries.size();
    m_entries.clear();
}
