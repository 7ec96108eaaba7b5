#include "PreviewRegistry.h"

#include "DeviceCallQueue.h"
#include "FFmpegCamera.h"
#include "IVideoStreamView.h"

#include <QDebug>
#include <QThreadPool>
#include <chrono>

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

PreviewRegistry::PreviewRegistry(std::shared_ptr<DevicePort> port, QThreadPool* pool, QObject* parent)
    : QObject(parent), m_port(std::move(port)), m_pool(pool ? pool : QThreadPool::globalInstance())
{}

PreviewRegistry::~PreviewRegistry()
{
    stopAll();
    waitForDeviceWork(30000);
    m_queue.reset(); // its thread ends before the counters it reports to
}

std::string PreviewRegistry::connectString(const ConnectionInfo& source)
{
    std::string text = source.address.toStdString();
    if (source.mediaPort >= 1)
        text += ":" + std::to_string(source.mediaPort);
    return text;
}

void PreviewRegistry::useSerialDeviceQueue()
{
    if (!m_queue)
        m_queue = std::make_unique<DeviceCallQueue>();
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
    if (m_queue)
        m_queue->post(std::move(counted));
    else
        m_pool->start(std::move(counted));
}

bool PreviewRegistry::waitForDeviceWork(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_tasksMutex);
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
    stop(windowID, index);
    if (items.isEmpty())
        return;

    Entry& entry = m_entries[key];
    entry.ticket = std::make_shared<Ticket>();
    for (QObject* item : items)
        entry.items.emplace_back(item);
    entry.channel = source.channel;

    ZSDK_LoginInfo info;
    info.protocol = source.udid;
    info.connectString = connectString(source);
    info.user = source.login.toStdString();
    info.password = source.password.toStdString();
    info.connectionCount = uint8_t(qBound(1, int(items.size()), 255));
    runTask([this, key, info, ticket = entry.ticket]() mutable {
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

void PreviewRegistry::release(Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(entry.ticket->mutex);
        entry.ticket->cancelled = true;
        // A login that finished but was not taken over yet is ended here.
        if (entry.cameras.empty() && entry.ticket->loggedIn && !entry.login)
            entry.login = entry.ticket->login;
    }
    if (m_queue) {
        // The items may go as soon as this returns: they are let go here, and the cameras stop,
        // then the login ends, on the queue's thread.
        for (const auto& camera : entry.cameras)
            camera->setVideoOutput(nullptr);
        runTask([cameras = std::move(entry.cameras)]() mutable {
            for (const auto& camera : cameras) {
                camera->stopThread();
                camera->wait();
                camera->stopStream();
            }
            cameras.clear();
        });
    } else {
        for (const auto& camera : entry.cameras) {
            camera->stopThread();
            camera->wait();
            camera->stopStream();
            camera->setVideoOutput(nullptr);
        }
    }
    entry.cameras.clear();
    if (entry.login)
        logoutLater(entry.login);
    entry.login = nullptr;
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
    release(found->second);
    m_entries.erase(found);
}

void PreviewRegistry::stopWindow(int windowID)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->first.first == windowID) {
            release(it->second);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void PreviewRegistry::stopAll()
{
    for (auto& [key, entry] : m_entries)
        release(entry);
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
