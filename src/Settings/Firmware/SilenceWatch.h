#pragma once

#include <QObject>
#include <QTimer>

// Tells when something that reports from other threads has gone quiet: every report restarts the
// count, and a whole limit without one emits silent() once, on this object's thread.
class SilenceWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultLimitMs = 120000;

    explicit SilenceWatch(QObject* parent = nullptr);

    void setLimit(int milliseconds) { m_timer.setInterval(milliseconds); }
    int limit() const { return m_timer.interval(); }
    // On this object's thread: counts from now; stop() ends the watch.
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    // From any thread: a report came, the count starts again (a stopped watch stays stopped).
    void heard();

signals:
    void silent();

private:
    QTimer m_timer;
};
