#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <mutex>

// Records a signal's arguments from whichever thread emits it. A QThread worker emits from its own
// thread, where QSignalSpy appends to its list unguarded while the test reads it; here the list is
// guarded by a mutex the sanitizers see (a queued hand-over would go through Qt's event queue, whose
// lock ThreadSanitizer cannot see).
class LockedSpy : public QObject
{
public:
    template <class Sender, class... Args> LockedSpy(Sender* sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) {
                const QVariantList call{QVariant::fromValue(args)...};
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.append(call);
            },
            Qt::DirectConnection);
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }
    QVariantList value(int i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.value(i);
    }
    QVariantList operator[](int i) const { return value(i); }

private:
    mutable std::mutex m_mutex;
    QList<QVariantList> m_calls;
};
