#include "DeviceTaskRunner.h"

#include "PoolHandOver.h"

#include <chrono>

namespace DeviceTasks {

DeviceTaskRunner::DeviceTaskRunner(QObject* parent, QThreadPool* pool) : QObject(parent), m_pool(pool) {}

DeviceTaskRunner::~DeviceTaskRunner()
{
    ++m_generation;
    waitForIdle();
    // The answers still queued go with this object, unseen. Nothing is emitted from here: the
    // receivers may be going too (the wait's owner with them).
}

void DeviceTaskRunner::start(const TaskOptions& options, std::function<void()> task)
{
    if (options.wait && m_openWaits++ == 0)
        emit showWait(options.waitText);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_running;
    }
    if (options.lane == Lane::Pool)
        startWithVisibleHandOver(*m_pool, std::move(task));
    else
        m_queue.post(std::move(task));
}

void DeviceTaskRunner::finish(bool waited)
{
    if (waited && m_openWaits > 0 && --m_openWaits == 0)
        emit closeWait();
}

void DeviceTaskRunner::taskEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_running == 0)
        m_idle.notify_all();
}

void DeviceTaskRunner::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0; });
}

bool DeviceTaskRunner::waitForIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_running == 0; });
}

} // namespace DeviceTasks
