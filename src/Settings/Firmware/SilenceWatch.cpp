/*
 * Runs a single-shot countdown that reports restart: heard() only posts the restart, because a
 * QTimer may be started only from its own thread.
 */
#include "SilenceWatch.h"

SilenceWatch::SilenceWatch(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultLimitMs);
    connect(&m_timer, &QTimer::timeout, this, &SilenceWatch::silent);
}

void SilenceWatch::heard()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A report still queued when the watch stops or fires finds the timer inactive and
            // does not start it again.
            if (m_timer.isActive())
                m_timer.start();
        },
        Qt::QueuedConnection);
}
