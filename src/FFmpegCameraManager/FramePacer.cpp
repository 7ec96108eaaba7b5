/*
 * Collects items that want a repaint and calls update() on them together when a single-shot timer
 * fires. requestUpdate fills the list and starts the timer; flush empties it. With a window, three
 * counters link the GUI and render threads: flush raises m_flushed, synchronisation copies it to
 * m_synced, and the swap copies that to m_swapped, which frameSwapped compares to end the wait.
 */
#include "FramePacer.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <cmath>

namespace {

constexpr qreal kFallbackRefreshRate = 60.0;

int frameIntervalMs(const QQuickWindow* window)
{
    qreal rate = window && window->screen() ? window->screen()->refreshRate() : kFallbackRefreshRate;
    // Written as a negation so that NaN falls back too.
    if (!(rate >= 1.0))
        rate = kFallbackRefreshRate;
    // 60 Hz gives 16 ms; above 1000 Hz the floor is 0, raised to 1.
    return std::max(1, int(std::floor(1000.0 / rate)));
}

} // namespace

FramePacer* FramePacer::forWindow(QQuickWindow* window)
{
    if (!window)
        return nullptr;
    if (auto* pacer = window->findChild<FramePacer*>(QString(), Qt::FindDirectChildrenOnly))
        return pacer;
    return new FramePacer(frameIntervalMs(window), window);
}

FramePacer::FramePacer(int intervalMs, QObject* parent)
    : FramePacer(intervalMs, parent, false, kFrameWaitLimitMs)
{}

FramePacer::FramePacer(int intervalMs, QObject* parent, bool waitsForFrames, int frameWaitLimitMs)
    : QObject(parent), m_intervalMs(std::max(1, intervalMs)), m_waitsForFrames(waitsForFrames),
      m_frameWaitLimitMs(std::max(1, frameWaitLimitMs))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::flush);
}

FramePacer::FramePacer(int intervalMs, QQuickWindow* window, int frameWaitLimitMs)
    : FramePacer(intervalMs, window, window != nullptr, frameWaitLimitMs)
{
    if (!window)
        return;
    // Both on the render thread. A synchronisation runs with the GUI thread blocked, so it sees every
    // flush made before it; a frame swapped ends the wait only for the flushes its synchronisation saw
    // (a frame already being rendered when the requests went on is not theirs).
    connect(
        window, &QQuickWindow::beforeSynchronizing, this, [this] { m_synced = m_flushed.load(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::beforeRendering, this, [this] { m_renderClock.start(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_renderClock.isValid())
                m_lastFrameMs = m_renderClock.elapsed();
            m_swapped = m_synced.load();
            QMetaObject::invokeMethod(this, &FramePacer::frameSwapped, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void FramePacer::requestUpdate(QQuickItem* item)
{
    if (!item)
        return;
    for (const QPointer<QQuickItem>& pending : qAsConst(m_pending)) {
        if (pending == item)
            return;
    }
    m_pending.append(item);
    if (!m_timer.isActive())
        startTimer();
}

void FramePacer::startTimer()
{
    // Before the first flush a whole interval counts as elapsed, so the wait is 0. Later, with a
    // 16 ms interval and no frame in flight, a request 5 ms after a flush waits 11 ms.
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : m_intervalMs;
    // While a frame is in flight, its frameSwapped restarts the timer; this is only the bound.
    const int wait =
        m_inFlight ? int(std::max<qint64>(m_frameWaitLimitMs, 2 * m_lastFrameMs.load())) : m_intervalMs;
    m_timer.start(int(std::max<qint64>(0, wait - since)));
}

void FramePacer::flush()
{
    m_sinceFlush.start();
    ++m_flushes;
    // Taken out before the loop, so a request made during update() joins the next batch.
    const QVector<QPointer<QQuickItem>> pending = std::move(m_pending);
    m_pending.clear();
    bool updated = false;
    for (const QPointer<QQuickItem>& item : pending) {
        if (item) {
            item->update();
            updated = true;
        }
    }
    // With every item gone, no frame was asked for, so none is awaited.
    if (m_waitsForFrames && updated) {
        ++m_flushed;
        m_inFlight = true;
    }
}

void FramePacer::frameSwapped()
{
    // With five flushes counted and four in the swapped frame, the wait goes on for the fifth.
    if (!m_inFlight || m_swapped.load() < m_flushed.load())
        return;
    m_inFlight = false;
    if (!m_pending.isEmpty()) {
        // The running timer was set with the in-flight bound; restarted now, it counts only the
        // interval since the last flush.
        m_timer.stop();
        startTimer();
    }
}
