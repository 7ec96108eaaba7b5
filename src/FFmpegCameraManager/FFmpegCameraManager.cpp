#include "FFmpegCameraManager.h"

#include "DeviceTree/Enums.h"
#include "OpenGLRenders/OpenGLVideoStreamView.h"
#include "VideoNotifier.h"
#include "VideoStreamView.h"

#include <QDebug>

FFmpegCameraManager::FFmpegCameraManager(QObject* parent)
    : FFmpegCameraManager(DevicePort::library(), ZentravoH264Decoder::AudioOutput{}, parent)
{}

FFmpegCameraManager::FFmpegCameraManager(std::shared_ptr<DevicePort> port,
                                         ZentravoH264Decoder::AudioOutput audio, QObject* parent)
    : QObject(parent), m_port(std::move(port)), m_audio(std::move(audio))
{
    qDebug() << "FFmpegCameraManager::FFmpegCameraManager(QObject *parent)";
    connect(this, &FFmpegCameraManager::currentChannelChanged, this,
            &FFmpegCameraManager::onCurrentChannelChanged);
    // Exports start and end on camera and layer threads; the property changes on the manager's.
    connect(&VideoNotifier::instance(), &VideoNotifier::exportRunningChanged, this,
            &FFmpegCameraManager::exportRunningChanged, Qt::QueuedConnection);
    connect(
        &VideoNotifier::instance(), &VideoNotifier::resumeArchivePlayback, this,
        [this](int windowId) {
            if (windowId == this->windowId())
                emit resumeArchivePlayback();
        },
        Qt::QueuedConnection);
}

FFmpegCameraManager::~FFmpegCameraManager()
{
    waitForWorker();
    // Whoever owns the manager cleans it first; cameras left over still stop before they go.
    std::unique_lock<std::mutex> lock(m_mutex);
    for (auto& camera : m_cameras)
        camera->setVideoOutput(nullptr);
    auto cameras = std::move(m_cameras);
    lock.unlock();
    for (auto& camera : cameras)
        retire(*camera);
}

void FFmpegCameraManager::setWindowId(int windowId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windowId = windowId;
    for (auto& camera : m_cameras)
        camera->setWindowId(windowId);
}

int FFmpegCameraManager::windowId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_windowId;
}

void FFmpegCameraManager::startInit(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins,
                                    bool flag)
{
    clean();
    // The cameras belong to the window as it is after this clean: a camera appended meanwhile
    // (queued behind this job) is kept, a later clean drops them.
    int generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        generation = m_generation;
    }
    m_worker.post([this, sources, knownLogins, generation] {
        makeCameras(sources, knownLogins, generation);
        // Queued: delivered on the manager's thread, and dropped if the manager is gone by then.
        QMetaObject::invokeMethod(
            this, [this] { emit initFinished(); }, Qt::QueuedConnection);
    });
}

void FFmpegCameraManager::waitForWorker()
{
    m_worker.waitForIdle();
}

bool FFmpegCameraManager::waitForWorker(std::chrono::milliseconds timeout)
{
    return m_worker.waitForIdle(timeout);
}

ZSDK_LoginId FFmpegCameraManager::connectToDevice(const ConnectionInfo& source)
{
    ZSDK_LoginInfo info = source.loginRecord();
    ZSDK_Result result;
    if (!m_port->login(&info, &result) || result.code != ZSDK_OK) {
        qDebug() << "ZSDK_login() error:" << result.code << result.vendorCode;
        return nullptr;
    }
    return info.loginId;
}

std::unique_ptr<FFmpegCamera> FFmpegCameraManager::makeCamera(ZSDK_LoginId login,
                                                              const ConnectionInfo& source, int index)
{
    auto camera = std::make_unique<FFmpegCamera>(m_port, m_audio);
    // Cameras made on a worker belong to the manager's thread, which outlives the worker.
    camera->moveToThread(thread());
    camera->setLoginId(login);
    camera->setChannel(source.channel);
    camera->setIndex(index);
    connect(camera.get(), &FFmpegCamera::message, this, &FFmpegCameraManager::message);
    // Received by the manager, which outlives the reports still queued when a camera goes.
    connect(camera.get(), &FFmpegCamera::positionReported, this, &FFmpegCameraManager::onPositionReported);
    connect(camera.get(), &FFmpegCamera::playBackMapReady, this, &FFmpegCameraManager::playBackMapReady);
    connect(camera.get(), &FFmpegCamera::StopExport, this, &FFmpegCameraManager::StopExport);
    connect(camera.get(), &FFmpegCamera::Error, this, &FFmpegCameraManager::Error);
    connect(camera.get(), &FFmpegCamera::waitCursor, this, &FFmpegCameraManager::waitCursor);
    camera->startThread();
    return camera;
}

void FFmpegCameraManager::adopt(FFmpegCamera& camera)
{
    // The window's settings as they are when the camera joins its list: the GUI thread may have
    // changed them while the logins ran, and changes them later under the same lock.
    camera.setWindowId(m_windowId);
    camera.setSavedPath(m_savedPath);
}

void FFmpegCameraManager::retire(FFmpegCamera& camera)
{
    camera.stopThread();
    camera.waitForThreadEnd();
    qDebug() << "DELETE camera";
    disconnect(&camera, nullptr, this, nullptr);
}

void FFmpegCameraManager::createCameras(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins,
                                        bool)
{
    clean();
    int generation;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        generation = m_generation;
    }
    makeCameras(sources, knownLogins, generation);
}

void FFmpegCameraManager::makeCameras(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins,
                                      int generation)
{
    if (!isGeneration(generation))
        return; // cleaned before its turn came: nobody waits for these cameras
    LoginMap logins;
    for (const ConnectionInfo& source : sources)
        logins.insert(source, nullptr);
    for (auto it = logins.begin(); it != logins.end(); ++it) {
        const auto known = knownLogins.find(it.key());
        if (known != knownLogins.end()) {
            it.value() = known.value();
            continue;
        }
        // Looked at before each login: a window cleaned (closed, or given another view) meanwhile
        // waits for none of these cameras, and each login holds the layer's one login lock.
        if (!isGeneration(generation)) {
            qDebug() << "The window's logins end: it was cleaned before their turn came";
            while (it != logins.end())
                it = logins.erase(it);
            logoutAll(logins); // as when the clean comes after the logins
            return;
        }
        it.value() = connectToDevice(it.key());
    }
    std::vector<std::unique_ptr<FFmpegCamera>> cameras;
    for (int i = 0; i < sources.size(); ++i)
        cameras.push_back(makeCamera(logins.value(sources[i]), sources[i], i));
    std::unique_lock<std::mutex> lock(m_mutex);
    if (generation != m_generation) {
        // The window was cleaned while these logins ran: nobody wants these cameras any more.
        lock.unlock();
        qDebug() << "Cameras made after a clean are released";
        for (auto& camera : cameras)
            retire(*camera);
        cameras.clear();
        logoutAll(logins);
        return;
    }
    m_connections = sources;
    m_logins = logins;
    m_cameras = std::move(cameras);
    for (auto& camera : m_cameras)
        adopt(*camera);
    if (!m_cameras.empty()) {
        m_cameras.front()->setCurrent(true);
        m_currentChannel = 0;
    }
}

bool FFmpegCameraManager::isGeneration(int generation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return generation == m_generation;
}

void FFmpegCameraManager::logoutAll(const LoginMap& logins)
{
    for (auto it = logins.cbegin(); it != logins.cend(); ++it) {
        FFmpegCamera::stopExportsOf(*m_port, it.value());
        ZSDK_Result result;
        if (!m_port->logout(it.value(), &result) || result.code != ZSDK_OK)
            qDebug() << "ZSDK_logout() error:" << result.code << result.vendorCode;
        else
            qDebug() << "ZSDK_logout() success";
    }
}

void FFmpegCameraManager::clean()
{
    m_currentChannel = -1;
    emit currentChannelChanged(-1);
    LoginMap logins;
    std::vector<std::unique_ptr<FFmpegCamera>> cameras;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
        for (auto& camera : m_cameras)
            camera->setCurrent(false);
        logins = std::move(m_logins);
        m_logins.clear();
        m_connections.clear();
        cameras = std::move(m_cameras);
        m_cameras.clear();
    }
    // The pictures stop reaching the window's items now; the device calls and joins wait for the
    // layer, which runs one login at a time: they go to the worker, in the order they always had, so
    // that neither the window nor readers of the manager wait behind another window's login.
    for (auto& camera : cameras) {
        camera->setVideoOutput(nullptr);
        camera->stopThread();
    }
    m_worker.post([this, logins, cameras = std::make_shared<decltype(cameras)>(std::move(cameras))] {
        logoutAll(logins);
        for (auto& camera : *cameras)
            retire(*camera);
        cameras->clear(); // their destructors stop what still plays
        qDebug() << "CLEANED!";
    });
}

void FFmpegCameraManager::qmlInit(const QVariantList& viewChannels)
{
    QList<ConnectionInfo> sources;
    for (const QVariant& element : viewChannels) {
        const std::optional<ConnectionInfo> source = ConnectionInfo::fromViewChannel(element);
        if (source && (source->connectionType == DeviceTree::ConnectionType::IP ||
                       source->connectionType == DeviceTree::ConnectionType::MAC)) {
            sources.append(*source);
        } else {
            qDebug() << "Unsupported connection type:"
                     << QMetaEnum::fromType<DeviceTree::ConnectionType::Enum>().valueToKey(
                            source ? source->connectionType : 0);
        }
    }
    startInit(sources, {}, true);
}

void FFmpegCameraManager::appendCamera(const QVariant& camera)
{
    const ConnectionInfo source = ConnectionInfo::fromViewChannel(camera).value_or(ConnectionInfo{});
    int generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        generation = m_generation;
    }
    m_worker.post([this, source, generation] { appendOnWorker(source, generation); });
}

void FFmpegCameraManager::appendOnWorker(const ConnectionInfo& source, int generation)
{
    ZSDK_LoginId login = nullptr;
    bool known;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        known = m_logins.contains(source);
        if (known)
            login = m_logins.value(source);
    }
    if (!known) {
        if (!isGeneration(generation))
            return; // cleaned before its turn came
        login = connectToDevice(source);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (generation != m_generation) {
        lock.unlock();
        if (!known) {
            LoginMap orphan;
            orphan.insert(source, login);
            logoutAll(orphan);
        }
        return;
    }
    if (!known)
        m_logins.insert(source, login);
    const int index = int(m_cameras.size());
    m_cameras.push_back(makeCamera(login, source, index));
    adopt(*m_cameras.back());
    // The connection list stays in step with the cameras: position i names camera i's source.
    m_connections.append(source);
    lock.unlock();
    QMetaObject::invokeMethod(
        this, [this, index] { emit cameraAppended(index); }, Qt::QueuedConnection);
}

void FFmpegCameraManager::removeCamera(int position)
{
    std::unique_ptr<FFmpegCamera> camera;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (position < 0 || position >= int(m_cameras.size()))
            return;
        camera = std::move(m_cameras[size_t(position)]);
        m_cameras.erase(m_cameras.begin() + position);
        if (position < m_connections.size())
            m_connections.removeAt(position);
    }
    camera->setVideoOutput(nullptr);
    camera->stopThread();
    m_worker.post([this, camera = std::shared_ptr<FFmpegCamera>(std::move(camera))]() mutable {
        retire(*camera);
        camera.reset(); // its destructor stops what still plays
    });
}

ZSDK_LoginId FFmpegCameraManager::getLoginID(int pos) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (pos < 0 || pos >= m_connections.size())
        return nullptr;
    return m_logins.value(m_connections[pos], nullptr);
}

const FFmpegCamera* FFmpegCameraManager::camera(int pos) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return cameraAt(pos);
}

FFmpegCamera* FFmpegCameraManager::cameraAt(int pos) const
{
    return pos >= 0 && pos < int(m_cameras.size()) ? m_cameras[size_t(pos)].get() : nullptr;
}

FFmpegCamera* FFmpegCameraManager::currentCamera() const
{
    return cameraAt(m_currentChannel);
}

void FFmpegCameraManager::setVideoOutput(int pos, OpenGLVideoStreamView* item)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = cameraAt(pos))
        camera->setVideoOutput(item);
}

void FFmpegCameraManager::setVideoOutput2(int pos, VideoStreamView* item)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = cameraAt(pos))
        camera->setVideoOutput(item);
}

void FFmpegCameraManager::queue(int pos, int id, QVariantList args)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = cameraAt(pos))
        camera->addCommand(Command{id, std::move(args)});
}

void FFmpegCameraManager::playLive(int pos, bool quality)
{
    queue(pos, Command::PlayLive, {quality});
}

void FFmpegCameraManager::stopLive(int pos)
{
    queue(pos, Command::StopLive);
}

void FFmpegCameraManager::pauseLive(int pos, bool pause)
{
    queue(pos, Command::PauseLive, {pause});
}

void FFmpegCameraManager::switchSound(int pos, bool audio)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (auto& camera : m_cameras)
        camera->switchSound(false);
    if (FFmpegCamera* camera = cameraAt(pos))
        camera->switchSound(audio);
}

int FFmpegCameraManager::getChannelsCount() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return int(m_cameras.size());
}

int FFmpegCameraManager::getChannel(int pos) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return pos >= 0 && pos < m_connections.size() ? m_connections[pos].channel : -1;
}

void FFmpegCameraManager::initPlayback(int pos, const QDate& date, int fileType)
{
    queue(pos, Command::InitPlayback, {date, fileType, int(m_currentMinutes), m_useCurrentMinutes});
}

void FFmpegCameraManager::stopPlayback(int pos)
{
    queue(pos, Command::StopPlayback);
}

void FFmpegCameraManager::pausePlayback(int pos)
{
    queue(pos, Command::PausePlayback);
}

void FFmpegCameraManager::fastUpPlayback(int pos)
{
    queue(pos, Command::FastUpPlayback);
}

void FFmpegCameraManager::slowDownPlayback(int pos)
{
    queue(pos, Command::SlowDownPlayback);
}

void FFmpegCameraManager::continuePlayback(int pos)
{
    queue(pos, Command::ContinuePlayback);
}

void FFmpegCameraManager::setPositionPlayback(int pos, int minutes, bool forced)
{
    queue(pos, Command::SetPositionPlayback, {minutes, forced, int(m_currentSeconds)});
}

void FFmpegCameraManager::getPlaybackMap(int pos)
{
    queue(pos, Command::GetPlaybackMap);
}

bool FFmpegCameraManager::getSnapshot(int channel, const QString& path, bool fullPath)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    FFmpegCamera* camera = cameraAt(channel);
    return camera ? camera->getSnapshot(path, fullPath) : false;
}

bool FFmpegCameraManager::getSnapshot(int channel, const QString& path)
{
    return getSnapshot(channel, path, false);
}

void FFmpegCameraManager::exportArchive(const QString& start, const QString& end)
{
    queue(m_currentChannel, Command::ExportArchive, {start, end});
}

void FFmpegCameraManager::stopExport()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = currentCamera())
        camera->stopExport();
}

void FFmpegCameraManager::cancelDownload()
{
    stopExport();
}

void FFmpegCameraManager::stopAll()
{
    emit stopAllVideo();
}

void FFmpegCameraManager::initScreenshot(int pos, const QDate& date)
{
    queue(pos, Command::InitScreenshot, {date, int(m_currentMinutes)});
}

void FFmpegCameraManager::playScreenshot(int pos)
{
    queue(pos, Command::PlayScreenshot);
}

void FFmpegCameraManager::stopScreenshot(int pos)
{
    queue(pos, Command::StopScreenshot);
}

void FFmpegCameraManager::getScreenshotsMap(int pos)
{
    queue(pos, Command::GetScreenshotsMap);
}

void FFmpegCameraManager::setPositionScreenshots(int pos, int minutes, int sec)
{
    queue(pos, Command::SetPositionScreenshots, {minutes, sec});
}

void FFmpegCameraManager::setSavedPath(const QString& savedPath)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_savedPath = savedPath;
    for (auto& camera : m_cameras)
        camera->setSavedPath(savedPath);
}

void FFmpegCameraManager::setBrightness(int percent)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = currentCamera())
        camera->setBrightness(percent);
}

void FFmpegCameraManager::setContrast(int percent)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = currentCamera())
        camera->setContrast(percent);
}

int FFmpegCameraManager::getBrightness() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const FFmpegCamera* camera = currentCamera();
    return camera ? camera->getBrightness() : 50;
}

int FFmpegCameraManager::getContrast() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const FFmpegCamera* camera = currentCamera();
    return camera ? camera->getContrast() : 50;
}

bool FFmpegCameraManager::isExportRunning() const
{
    return FFmpegCamera::exportRunning();
}

bool FFmpegCameraManager::isDeviseDVR() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cameras.size() != 1;
}

void FFmpegCameraManager::setCurrentMinutes(int minutes)
{
    if (m_currentMinutes.exchange(minutes) != minutes)
        emit currentMinutesChanged();
}

void FFmpegCameraManager::setCurrentChannel(int channel)
{
    m_currentChannel = channel;
    emit currentChannelChanged(channel);
}

void FFmpegCameraManager::onPositionReported(quint64 play, int minutes, int secs)
{
    {
        // Only the current camera sets the time: a report posted by the camera that was current a
        // moment ago, or another tile's start, would pull the timeline (and the next sync) to its time.
        std::unique_lock<std::mutex> lock(m_mutex);
        const FFmpegCamera* camera = currentCamera();
        if (!camera || !camera->isLatestPlay(play))
            return;
    }
    minutesChanged(minutes, secs);
}

void FFmpegCameraManager::minutesChanged(int minutes, int secs)
{
    m_currentMinutes = minutes;
    m_currentSeconds = secs;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (auto& camera : m_cameras)
            camera->setMinuteThreshold(minutes, secs);
    }
    emit currentMinutesChanged();
}

void FFmpegCameraManager::onCurrentChannelChanged(int)
{
    qDebug() << "FFmpegCameraManager::onCurrentChannelChanged";
    // The channel as it is now: an announcement queued from a worker may arrive after the worker has
    // already made camera 0 current.
    std::unique_lock<std::mutex> lock(m_mutex);
    const int current = m_currentChannel;
    for (size_t i = 0; i < m_cameras.size(); ++i) {
        FFmpegCamera& camera = *m_cameras[i];
        const bool becomesCurrent = int(i) == current && !camera.isCurrent();
        camera.setCurrent(int(i) == current);
        // A tile's archive plays one minute at a time; chosen as the current one, it must play on from
        // the time shown, for the timeline follows it and syncs the others each minute.
        if (becomesCurrent)
            camera.addCommand(
                Command{Command::FollowAsCurrent, {int(m_currentMinutes), int(m_currentSeconds)}});
    }
}
