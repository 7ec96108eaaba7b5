#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest gap between the turns of a 5 ms timer on the GUI thread, minus its period: how long
// the GUI thread was kept from its event loop.
class StallMeter : public QObject
{
public:
    void start();
    void record(bool on);
    qint64 maxMs() const { return m_max; }
    // The longest stall since the last call (or the start); the next phase starts from zero.
    qint64 takeMaxMs();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_recording = false;
    qint64 m_max = 0;
};
