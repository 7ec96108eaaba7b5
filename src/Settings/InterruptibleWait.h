#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A sleep that another thread can end early (shutdown, restart).
class InterruptibleWait
{
public:
    // False when stopped before the time was up (or already stopped).
    bool waitFor(std::chrono::milliseconds duration)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_wake.wait_for(lock, duration, [this] { return m_stopped; });
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
    }
    bool stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};
