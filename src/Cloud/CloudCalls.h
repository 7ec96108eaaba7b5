#pragma once

#include "PoolHandOver.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Runs calls of the cloud service on a thread pool and hands each answer back on the receiver's
// thread while this object lives. Its end waits for none of them: a call still under way runs to its
// end on its own (what it uses, it holds), and its answer goes unseen.
class CloudCalls
{
public:
    explicit CloudCalls(QObject* receiver) : m_state(std::make_shared<State>())
    {
        m_state->receiver = receiver;
    }
    ~CloudCalls()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->receiver = nullptr;
    }
    CloudCalls(const CloudCalls&) = delete;
    CloudCalls& operator=(const CloudCalls&) = delete;

    // Runs `call` on the pool and `apply` with its answer on the receiver's thread.
    template <typename Answer>
    void run(QThreadPool& pool, std::function<Answer()> call, std::function<void(const Answer&)> apply)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            ++m_state->running;
        }
        startWithVisibleHandOver(pool, [state = m_state, call = std::move(call), apply = std::move(apply)] {
            Answer answer = call();
            const std::lock_guard lock(state->mutex);
            // Posted under the lock: the receiver cannot go meanwhile (its end takes the lock first).
            if (state->receiver)
                QMetaObject::invokeMethod(
                    state->receiver, [apply, answer = std::move(answer)] { apply(answer); },
                    Qt::QueuedConnection);
            if (--state->running == 0)
                state->idle.notify_all();
        });
    }

    // Waits at most `msecs` for the calls started so far (their answers may still be queued then);
    // false when one still runs.
    bool waitForIdle(int msecs)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->idle.wait_for(lock, std::chrono::milliseconds(msecs),
                                      [this] { return m_state->running == 0; });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<State> m_state;
};
