#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Device calls that must not hold up the GUI thread (PTZ steps, the archive check): run one at a
// time, in the order asked, on a thread of their own. A call that waits on the device layer's lock
// behind another thread's login delays only the calls after it, never the window.
class DeviceCallQueue
{
public:
    DeviceCallQueue();
    // Runs what is still queued, then ends the thread.
    ~DeviceCallQueue();
    DeviceCallQueue(const DeviceCallQueue&) = delete;
    DeviceCallQueue& operator=(const DeviceCallQueue&) = delete;

    void post(std::function<void()> call);
    // Returns once every call posted before has run.
    void waitForIdle();
    // The same, for at most `timeout`; false when calls still run or wait then.
    bool waitForIdle(std::chrono::milliseconds timeout);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_calls;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the members above exist
};
