#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

// Records a signal's arguments on the thread that made the spy. A QThread worker emits from its own
// thread, where QSignalSpy (a direct connection) would append to its list while the test reads it;
// here each emission is queued and recorded when the test's event loop runs (waitUntil).
class QueuedSpy : public QObject
{
public:
    template <class Sender, class... Args> QueuedSpy(Sender* sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { m_calls.append(QVariantList{QVariant::fromValue(args)...}); },
            Qt::QueuedConnection);
    }

    int count() const { return m_calls.size(); }
    QVariantList value(int i) const { return m_calls.value(i); }
    QVariantList operator[](int i) const { return m_calls.at(i); }

private:
    QList<QVariantList> m_calls;
};
