#include "PreviewRegistry.h"

#include "DeviceCallQueue.h"
#include "FFmpegCamera.h"
#include "IVideoStreamView.h"

#include <QDebug>
#include <chrono>
#include <utility>

// What a running login hands back: the login id once it is there, or the news that nobody wants it.
struct PreviewRegistry::Ticket
{
    std::mutex mutex;
    bool cancelled = false;
    bool loggedIn = false;
    ZSDK_LoginId login = nullptr;
};

struct PreviewRegistry::Entry
{
    std::shared_ptr<Ticket> ticket;
    std::vector<QPointer<QObject>> items;
    int channel = 0;
    ZSDK_LoginId login = nullptr;
    std::vector<std::shared_ptr<FFmpegCamera>> cameras;
};

PreviewRegistry::PreviewRegistry(std::shared_ptr<DevicePort> port, QObject* parent)
    : QObject(parent), m_port(std::move(port)), m_queue(std::make_unique<DeviceCallQueue>())
{}

PreviewRegistry::~PreviewRegistry()
{
    stopAll();
    waitForDeviceWork(30000);
}

void PreviewRegistry::runTask(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        ++m_tasks;
    }
    auto counted = [this, task = std::move(task)] {
        task();
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        if (--m_tasks == 0)
            m_tasksDone.notify_all();
    };
    m_queue->post(std::move(counted));
}

bool PreviewRegistry::waitForDeviceWork(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_tasksMutex);
    if (timeoutMs < 0) {
        m_tasksDone.wait(lock, [this] { return m_tasks == 0; });
        return true;
    }
    return m_tasksDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_tasks == 0; });
}

void PreviewRegistry::play(int windowID, int index, const ConnectionInfo& source, QObject* item)
{
    play(windowID, index, source, QList<QObject*>{item});
}

void PreviewRegistry::play(int windowID, int index, const ConnectionInfo& source,
                           const QList<QObject*>& items)
{
    const Key key(windowID, index);
    // The camera that plays there now stops, and its login ends, before another takes its place.
    // Its device work (stop, logout) runs before this login, on the same task.
    std::function<void()> previous;
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        previous = release(found->second);
        m_entries.erase(found);
    }
    if (items.isEmpty()) {
        if (previous)
            runTask(std::move(previous));
        return;
    }

    Entry& entry = m_entries[key];
    entry.ticket = std::make_shared<Ticket>();
    for (QObject* item : items)
        entry.items.emplace_back(item);
    entry.channel = source.channel;

    ZSDK_LoginInfo info = source.loginRecord(int(items.size()));
    runTask([this, key, info, ticket = entry.ticket, previous]() mutable {
        if (previous)
            previous();
        {
            // Stopped before its turn came: nobody waits for this login, and it would hold the
            // layer's one login lock for every login queued after it.
            std::lock_guard<std::mutex> lock(ticket->mutex);
            if (ticket->cancelled)
                return;
        }
        ZSDK_Result result;
        const bool ok = m_port->login(&info, &result) && result.code == ZSDK_OK && info.loginId;
        if (!ok)
            qDebug() << "Preview login failed:" << result.code << result.vendorCode;
        {
            std::lock_guard<std::mutex> lock(ticket->mutex);
            if (ok && ticket->cancelled) {
                // Stopped while logging in: the login is ended here and never handed over.
                ZSDK_Result ignored;
                m_port->logout(info.loginId, &ignored);
                return;
            }
            ticket->loggedIn = ok;
            ticket->login = ok ? info.loginId : nullptr;
        }
        QMetaObject::invokeMethod(
            this, [this, key, ticket] { onLoggedIn(key, ticket); }, Qt::QueuedConnection);
    });
}

void PreviewRegistry::onLoggedIn(Key key, std::shared_ptr<Ticket> ticket)
{
    ZSDK_LoginId login = nullptr;
    {
        std::lock_guard<std::mutex> lock(ticket->mutex);
        if (ticket->cancelled)
            return; // the stop took the login over
        login = ticket->login;
    }
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second.ticket != ticket)
        return;
    Entry& entry = found->second;
    if (!login) {
        // A failed login leaves the preview black; nothing stays registered.
        m_entries.erase(found);
        emit loginEnded(key.first, key.second, false);
        return;
    }
    entry.login = login;
    std::vector<IVideoStreamView*> views;
    for (const QPointer<QObject>& item : entry.items) {
        auto* view = dynamic_cast<IVideoStreamView*>(item.data());
        if (!view) {
            // The preview's items went while the login ran.
            logoutLater(login);
            m_entries.erase(found);
            emit loginEnded(key.first, key.second, true);
            return;
        }
        views.push_back(view);
    }
    for (size_t i = 0; i < views.size(); ++i) {
        auto camera = std::make_shared<FFmpegCamera>(m_port);
        camera->startThread();
        camera->setLoginId(login);
        camera->setChannel(entry.channel + int(i));
        camera->setIndex(int(i));
        camera->setVideoOutput(views[i]);
        // The camera's own thread makes the blocking play call.
        camera->addCommand(Command{Command::PlayLive, {false}});
        entry.cameras.push_back(std::move(camera));
    }
    emit started(key.first, key.second);
    emit loginEnded(key.first, key.second, true);
}

std::function<void()> PreviewRegistry::release(Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(entry.ticket->mutex);
        entry.ticket->cancelled = true;
        // A login that finished but was not taken over yet is ended here.
        if (entry.cameras.empty() && entry.ticket->loggedIn && !entry.login)
            entry.login = entry.ticket->login;
    }
    // The items hear nothing more from now on; the stops and the logout wait for the layer, which runs
    // one login at a time, so they leave the GUI thread, in their order.
    std::vector<std::shared_ptr<FFmpegCamera>> cameras = std::move(entry.cameras);
    entry.cameras.clear();
    const ZSDK_LoginId login = std::exchange(entry.login, nullptr);
    for (const auto& camera : cameras) {
        camera->setVideoOutput(nullptr);
        camera->stopThread();
    }
    if (cameras.empty() && !login)
        return {};
    return [port = m_port, cameras = std::move(cameras), login]() mutable {
        for (const auto& camera : cameras) {
            camera->waitForThreadEnd();
            camera->stopStream();
        }
        cameras.clear();
        ZSDK_Result result;
        if (login && !port->logout(login, &result))
            qDebug() << "Preview logout failed:" << result.code << result.vendorCode;
    };
}

void PreviewRegistry::runRelease(Entry& entry)
{
    if (std::function<void()> work = release(entry))
        runTask(std::move(work));
}

void PreviewRegistry::logoutLater(ZSDK_LoginId login)
{
    runTask([port = m_port, login] {
        ZSDK_Result result;
        if (!port->logout(login, &result))
            qDebug() << "Preview logout failed:" << result.code << result.vendorCode;
    });
}

void PreviewRegistry::stop(int windowID, int index)
{
    const auto found = m_entries.find(Key(windowID, index));
    if (found == m_entries.end())
        return;
    runRelease(found->second);
    m_entries.erase(found);
}

void PreviewRegistry::stopWindow(int windowID)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->first.first == windowID) {
            runRelease(it->second);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void PreviewRegistry::stopAll()
{
    for (auto& [key, entry] : m_entries)
        runRelease(entry);
    m_entries.clear();
}

bool PreviewRegistry::isPlaying(int windowID, int index) const
{
    const auto found = m_entries.find(Key(windowID, index));
    return found != m_entries.end() && !found->second.cameras.empty();
}

bool PreviewRegistry::isStarting(int windowID, int index) const
{
    const auto found = m_entries.find(Key(windowID, index));
    return found != m_entries.end() && found->second.cameras.empty();
}

const FFmpegCamera* PreviewRegistry::camera(int windowID, int index, int view) const
{
    const auto found = m_entries.find(Key(windowID, index));
    if (found == m_entries.end() || view < 0 || view >= int(found->second.cameras.size()))
        return nullptr;
    return found->second.cameras[size_t(view)].get();
}

int PreviewRegistry::cameraCount(int windowID, int index) const
{
    const auto found = m_entries.find(Key(windowID, index));
    return found == m_entries.end() ? 0 : int(found->second.cameras.size());
}
