#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

class QQuickItem;
class QQuickWindow;

// Gathers the update requests of a window's video items into at most one scene update per display
// frame. Each new picture would otherwise ask for a frame of its own: with many cameras at their own
// pace, and no blocking buffer swap (software rendering, a virtual display), the scene would be rendered
// far more often than the screen shows it. A request after a quiet spell is passed on at once.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // The pacer of the item's window (made on first use, owned by the window); null without a window.
    static FramePacer* forWindow(QQuickWindow* window);

    explicit FramePacer(int intervalMs, QObject* parent = nullptr);

    // GUI thread: the item gets update() at the next frame's turn (once, however often it asks).
    void requestUpdate(QQuickItem* item);

    int intervalMs() const { return m_intervalMs; }
    bool hasPending() const { return !m_pending.isEmpty(); }
    // How many times the gathered requests were passed on.
    int flushes() const { return m_flushes; }

private:
    void flush();

    const int m_intervalMs;
    QVector<QPointer<QQuickItem>> m_pending;
    QTimer m_timer;
    QElapsedTimer m_sinceFlush;
    int m_flushes = 0;
};
