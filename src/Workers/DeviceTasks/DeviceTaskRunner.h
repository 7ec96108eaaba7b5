#pragma once

// Runs device calls off the GUI thread and hands each answer back on the runner's (GUI) thread,
// only while the device it was started for is still the current one: a device change (a new
// generation) drops the answers of the calls started before it. A call runs either on the
// runner's ordered queue (one at a time, in the order asked: a device's reads and writes) or on
// the thread pool (calls that may overlap). While waited calls run, the wait popup is shown: one
// showWait when the first starts, one closeWait when the last has ended, whether its answer was
// used, dropped or told of a failure. A call without a wait may also be started from another
// thread (a device's own callback, a task that starts the next): its answer still comes back on
// the runner's thread.

#include "DeviceCallQueue.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace DeviceTasks {

enum class Lane
{
    Ordered, // the runner's queue: after every call asked before
    Pool     // the thread pool: beside the others
};

struct TaskOptions
{
    Lane lane = Lane::Ordered;
    bool wait = true; // the wait popup while it runs
    QString waitText; // the popup's text (the first waited call's while several run)
    // The answer is applied even after a device change: the outcome of a write that may have
    // reached the device belongs to that device (its entry, found by its identity), whatever is
    // connected now. `apply` then checks for itself what it may still touch.
    bool answerAfterDeviceChange = false;

    // A call that shows no wait of the runner's: its caller shows its own progress.
    static TaskOptions unwaited(Lane lane)
    {
        TaskOptions options;
        options.lane = lane;
        options.wait = false;
        return options;
    }
};

class DeviceTaskRunner : public QObject
{
    Q_OBJECT

public:
    explicit DeviceTaskRunner(QObject* parent = nullptr, QThreadPool* pool = QThreadPool::globalInstance());
    // Waits for the calls still running or queued; their answers are dropped.
    ~DeviceTaskRunner() override;

    // The device the answers are for. A new generation (another device, or none) drops the
    // answers of every call started before it.
    quint64 generation() const { return m_generation; }
    void newGeneration() { ++m_generation; }

    // Runs `call` off this thread and `apply` with its answer on this thread, unless the
    // generation changed meanwhile. Answer must be copyable.
    template <typename Answer>
    void run(std::function<Answer()> call, std::function<void(const Answer&)> apply,
             TaskOptions options = {});

    // Returns once every call started so far has run (their answers may still be queued).
    void waitForIdle();
    // The same, for at most `timeoutMs`; false when calls still run then.
    bool waitForIdle(int timeoutMs);
    // How many waited calls run now (the popup is shown while it is above 0).
    int openWaits() const { return m_openWaits; }

signals:
    void showWait(const QString& text);
    void closeWait();

private:
    // A call's answer, written by the worker and read here under a lock that thread checkers see.
    template <typename Answer> struct Slot
    {
        std::mutex mutex;
        Answer answer;
    };

    void start(const TaskOptions& options, std::function<void()> task);
    void finish(bool waited);
    void taskEnded();

    std::atomic<quint64> m_generation{0};
    int m_openWaits = 0;
    QThreadPool* m_pool;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_running = 0;
    DeviceCallQueue m_queue; // last: its thread ends before the members the calls use
};

template <typename Answer>
void DeviceTaskRunner::run(std::function<Answer()> call, std::function<void(const Answer&)> apply,
                           TaskOptions options)
{
    const quint64 generation = m_generation;
    const bool waited = options.wait;
    const bool answerAfterDeviceChange = options.answerAfterDeviceChange;
    auto slot = std::make_shared<Slot<Answer>>();
    start(options, [this, generation, waited, answerAfterDeviceChange, slot, call = std::move(call),
                    apply = std::move(apply)] {
        {
            Answer answer = call();
            std::lock_guard<std::mutex> lock(slot->mutex);
            slot->answer = std::move(answer);
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, waited, answerAfterDeviceChange, slot, apply] {
                // The wait closes first: what the answer shows (a message, a page) comes after it.
                finish(waited);
                if (generation != m_generation && !answerAfterDeviceChange)
                    return;
                std::unique_lock<std::mutex> lock(slot->mutex);
                const Answer answer = std::move(slot->answer);
                lock.unlock();
                apply(answer);
            },
            Qt::QueuedConnection);
        taskEnded();
    });
}

} // namespace DeviceTasks
