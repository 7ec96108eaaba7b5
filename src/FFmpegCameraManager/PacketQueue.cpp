#include "PacketQueue.h"

#include <QDeadlineTimer>

PacketQueue::PacketQueue(size_t capacity, Overflow overflow) : m_capacity(capacity), m_overflow(overflow) {}

void PacketQueue::start()
{
    QMutexLocker lock(&m_mutex);
    m_running = true;
    m_waitKeyFrame = false;
}

void PacketQueue::abort()
{
    QMutexLocker lock(&m_mutex);
    m_running = false;
    m_cond.wakeAll();
}

bool PacketQueue::push(PacketPtr packet, bool keyFrame)
{
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return false;
    if (m_waitKeyFrame) {
        if (!keyFrame) {
            ++m_dropped;
            return false;
        }
        m_waitKeyFrame = false;
    }
    if (m_entries.size() >= m_capacity) {
        if (m_overflow == Overflow::DropOldest) {
            m_entries.pop_front();
            ++m_dropped;
        } else {
            // Pictures after a gap would decode from missing references; resume at a key frame.
            dropQueuedLocked();
            if (!keyFrame) {
                m_waitKeyFrame = true;
                ++m_dropped;
                return false;
            }
        }
    }
    m_entries.push_back(Entry{std::move(packet), m_serial.load()});
    m_cond.wakeOne();
    return true;
}

PacketQueue::PopResult PacketQueue::pop(Entry& out, int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (m_running && m_entries.empty()) {
        if (!m_cond.wait(&m_mutex, deadline))
            break;
    }
    if (!m_running)
        return PopResult::Aborted;
    if (m_entries.empty())
        return PopResult::TimedOut;
    out = std::move(m_entries.front());
    m_entries.pop_front();
    return PopResult::Packet;
}

void PacketQueue::flush()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    ++m_serial;
}

size_t PacketQueue::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

void PacketQueue::dropQueuedLocked()
{
    m_dropped += m_entries.size();
    m_entries.clear();
}
