/*
 * Makes one camera manager per window id on first request and keeps it in a map guarded by a
 * mutex. Nothing here removes an entry, so the raw pointers handed out stay valid as long as the
 * list does. Calls meant for every window copy the shared pointers under the mutex and then work
 * on the managers without it, so a slow manager does not hold up lookups.
 */
#include "FFmpegCameraManagerWindowsList.h"

#include "FFmpegCameraManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>

FFmpegCameraManagerWindowsList& FFmpegCameraManagerWindowsList::instance()
{
    static FFmpegCameraManagerWindowsList list;
    return list;
}

FFmpegCameraManager* FFmpegCameraManagerWindowsList::getManager(int windowIndex)
{
    // Device workers ask too: the map is shared, and a manager belongs to the GUI thread wherever it
    // was made.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_managers.find(windowIndex);
    if (it == m_managers.end()) {
        auto manager = std::make_shared<FFmpegCameraManager>();
        manager->setWindowId(windowIndex);
        manager->setAccountLookup(m_accounts);
        if (QCoreApplication* app = QCoreApplication::instance())
            manager->moveToThread(app->thread());
        // The application owns managers; QML must never delete one.
        QQmlEngine::setObjectOwnership(manager.get(), QQmlEngine::CppOwnership);
        it = m_managers.insert(windowIndex, std::move(manager));
    }
    return it.value().get();
}

FFmpegCameraManager* FFmpegCameraManagerWindowsList::getMainManager()
{
    return getManager(0);
}

int FFmpegCameraManagerWindowsList::getWindowsIDByManager(FFmpegCameraManager* manager) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_managers.cbegin(); it != m_managers.cend(); ++it) {
        if (it.value().get() == manager)
            return it.key();
    }
    // Also the answer for a null pointer, since the map holds no null manager.
    return -1;
}

QList<std::shared_ptr<FFmpegCameraManager>> FFmpegCameraManagerWindowsList::managers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_managers.values();
}

void FFmpegCameraManagerWindowsList::takeAccount(const DeviceTree::Device& device)
{
    for (const auto& manager : managers())
        manager->takeAccount(device);
}

void FFmpegCameraManagerWindowsList::setAccountLookup(DeviceTree::AccountLookup lookup)
{
    {
        // Stored before the managers are copied: a window made in between already gets the new
        // lookup from getManager, and an older one is in the copy.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accounts = lookup;
    }
    for (const auto& manager : managers())
        manager->setAccountLookup(lookup);
}

void FFmpegCameraManagerWindowsList::cleanAll()
{
    cleanWindows();
    waitForAll();
}

void FFmpegCameraManagerWindowsList::cleanWindows()
{
    for (const auto& manager : managers())
        manager->clean();
}

bool FFmpegCameraManagerWindowsList::waitForAll(int timeoutMs)
{
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    bool idle = true;
    for (const auto& manager : managers()) {
        // The deadline is shared: with 1000 ms and a first worker that takes 700, the second gets
        // 300. The wait stands left of && so that it runs even after an earlier worker timed out.
        if (deadline.isForever())
            manager->waitForWorker();
        else
            idle = manager->waitForWorker(std::chrono::milliseconds(deadline.remainingTime())) && idle;
    }
    return idle;
}
