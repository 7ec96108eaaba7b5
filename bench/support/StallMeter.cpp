/*
 * Times the spacing of a repeating 5 ms timer's ticks; switching recording restarts the clock, so
 * a gap begun earlier is not counted, and taking the maximum resets it.
 */
#include "StallMeter.h"

#include <algorithm>
#include <utility>

void StallMeter::start()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        const qint64 gap = m_clock.restart();
        if (m_recording)
            m_max = std::max(m_max, gap - 5);
    });
    m_clock.start();
    m_timer.start(5);
}

void StallMeter::record(bool on)
{
    m_clock.restart();
    m_recording = on;
}

qint64 StallMeter::takeMaxMs()
{
    return std::exchange(m_max, 0);
}
