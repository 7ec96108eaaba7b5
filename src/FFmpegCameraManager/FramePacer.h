#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <atomic>

class QQuickItem;
class QQuickWindow;

// Gathers the update requests of a window's video items into at most one scene update per display
// frame. Each new picture would otherwise ask for a frame of its own: with many cameras at their own
// pace, and no blocking buffer swap (software rendering, a virtual display), the scene would be rendered
// far more often than the screen shows it. A request after a quiet spell is passed on at once.
//
// With a window, the requests also wait while a frame they asked for is still being rendered: with the
// threaded render loop the GUI thread blocks in the next synchronisation until the render thread has
// finished its current frame, and a software rasteriser drawing several windows takes tens of
// milliseconds per frame. The swap of a frame synchronised after the requests ends the wait (or, should
// no frame come, a bound).
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // The pacer of the item's window (made on first use, owned by the window); null without a window.
    static FramePacer* forWindow(QQuickWindow* window);

    // How long a requested frame is waited for before the requests go on anyway: a window that is not
    // exposed renders nothing, and a synchronisation that finds nothing new (a grab took the pictures
    // first) renders no frame. At least this long, and twice the window's last frame when that took
    // longer (an overloaded software rasteriser), so that the bound never cuts a frame short.
    static constexpr int kFrameWaitLimitMs = 100;

    explicit FramePacer(int intervalMs, QObject* parent = nullptr);
    // Paces the window's frames: requests wait while a frame they asked for is being rendered, at most
    // `frameWaitLimitMs`.
    FramePacer(int intervalMs, QQuickWindow* window, int frameWaitLimitMs = kFrameWaitLimitMs);

    // GUI thread: the item gets update() at the next frame's turn (once, however often it asks).
    void requestUpdate(QQuickItem* item);

    int intervalMs() const { return m_intervalMs; }
    bool hasPending() const { return !m_pending.isEmpty(); }
    // How many times the gathered requests were passed on.
    int flushes() const { return m_flushes; }
    // Whether a frame asked for is still being rendered.
    bool frameInFlight() const { return m_inFlight; }

private:
    FramePacer(int intervalMs, QObject* parent, bool waitsForFrames, int frameWaitLimitMs);
    void flush();
    void frameSwapped();
    void startTimer();

    const int m_intervalMs;
    const bool m_waitsForFrames;
    const int m_frameWaitLimitMs;
    QVector<QPointer<QQuickItem>> m_pending;
    QTimer m_timer;
    QElapsedTimer m_sinceFlush;
    int m_flushes = 0;
    bool m_inFlight = false;
    std::atomic<quint64> m_flushed{0};    // flushes that updated an item
    std::atomic<quint64> m_synced{0};     // of those, how many the last synchronisation saw
    std::atomic<quint64> m_swapped{0};    // ... and the last swapped frame's
    QElapsedTimer m_renderClock;          // render thread: the frame's start
    std::atomic<qint64> m_lastFrameMs{0}; // render thread: its last frame, rendering to swap
};
