#include "PreviewRegistry.h"

#include "FFmpegCamera.h"
#include "IVideoStreamView.h"

#include <QDebug>
#include <QThreadPool>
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
    QPointer<QObject> item;
    int channel = 0;
    ZSDK_LoginId login = nullptr;
    std::unique_ptr<FFmpegCamera> camera;
};

PreviewRegistry::PreviewRegistry(std::shared_ptr<DevicePort> port, QThreadPool* pool, QObject* parent)
    : QObject(parent), m_port(std::move(port)), m_pool(pool ? pool : QThreadPool::globalInstance())
{}

PreviewRegistry::~PreviewRegistry()
{
    stopAll();
    waitForDeviceWork(30000);
}

std::string PreviewRegistry::connectString(const ConnectionInfo& source)
{
    std::string text = source.address.toStdString();
    if (source.mediaPort >= 1)
        text += ":" + std::to_string(source.mediaPort);
    return text;
}

void PreviewRegistry::runTask(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        ++m_tasks;
    }
    m_pool->start([this, task = std::move(task)] {
        task();
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        if (--m_tasks == 0)
            m_tasksDone.notify_all();
    });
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
    const Key key(windowID, index);
    // The camera that plays there now stops, and its login ends, before another takes its place.
    // Its device work (stop, logout) runs before this login, on the same task.
    std::function<void()> previous;
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        previous = release(found->second);
        m_entries.erase(found);
    }

    Entry& entry = m_entries[key];
    entry.ticket = std::make_shared<Ticket>();
    entry.item = item;
    entry.channel = source.channel;

    ZSDK_LoginInfo info;
    info.protocol = source.udid;
    info.connectString = connectString(source);
    info.user = source.login.toStdString();
    info.password = source.password.toStdString();
    info.connectionCount = 1;
    runTask([this, key, info, ticket = entry.ticket, previous]() mutable {
        if (previous)
            previous();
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
        return;
    }
    entry.login = login;
    auto* view = dynamic_cast<IVideoStreamView*>(entry.item.data());
    if (!view) {
        // The preview's item went while the login ran.
        logoutLater(login);
        m_entries.erase(found);
        return;
    }
    entry.camera = std::make_unique<FFmpegCamera>(m_port);
    entry.camera->startThread();
    entry.camera->setLoginId(login);
    entry.camera->setChannel(entry.channel);
    entry.camera->setIndex(0);
    entry.camera->setVideoOutput(view);
    // The camera's own thread makes the blocking play call.
    entry.camera->addCommand(Command{Command::PlayLive, {false}});
    emit started(key.first, key.second);
}

std::function<void()> PreviewRegistry::release(Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(entry.ticket->mutex);
        entry.ticket->cancelled = true;
        // A login that finished but was not taken over yet is ended here.
        if (!entry.camera && entry.ticket->loggedIn && !entry.login)
            entry.login = entry.ticket->login;
    }
    // The item hears nothing more from now on; the stop and the logout wait for the layer, which runs
    // one login at a time, so they leave the GUI thread, in their order.
    std::shared_ptr<FFmpegCamera> camera(std::move(entry.camera));
    const ZSDK_LoginId login = std::exchange(entry.login, nullptr);
    if (camera) {
        camera->setVideoOutput(nullptr);
        camera->stopThread();
    }
    if (!camera && !login)
        return {};
    return [port = m_port, camera, login]() mutable {
        if (camera) {
            camera->wait();
            camera->stopStream();
            camera.reset();
        }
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
    return found != m_entries.end() && found->second.camera;
}

bool PreviewRegistry::isStarting(int windowID, int index) const
{
    const auto found = m_entries.find(Key(windowID, index));
    return found != m_entries.end() && !found->second.camera;
}

const FFmpegCamera* PreviewRegistry::camera(int windowID, int index) const
{
    const auto found = m_entries.find(Key(windowID, index));
    return found == m_entries.end() ? nullptr : found->second.camera.get();
}
