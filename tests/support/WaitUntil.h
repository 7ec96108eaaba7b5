#pragma once
// The bounded poll of tests that own an event loop: queued signals, timers and replies arrive only
// while the loop turns, so the wait turns it between two questions.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

// Runs the event loop until the condition holds or the time is up; answers the condition.
template <class Condition> bool waitUntil(Condition&& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport

using testsupport::waitUntil;
