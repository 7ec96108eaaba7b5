#include "FFmpegCameraManager.h"

#include "CameraErrors.h"
#include "DeviceTree/Enums.h"
#include "DeviceTree/Items.h"
#include "OpenGLRenders/OpenGLVideoStreamView.h"
#include "SnapshotFile.h"
#include "VideoNotifier.h"
#include "VideoStreamView.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

namespace {

// Whether two sources name one device (and so share one login).
bool sameDevice(const ConnectionInfo& a, const ConnectionInfo& b)
{
    return !(a < b) && !(b < a);
}

} // namespace

FFmpegCameraManager::FFmpegCameraManager(QObject* parent)
    : FFmpegCameraManager(DevicePort::library(), ZentravoH264Decoder::AudioOutput{}, parent)
{}

FFmpegCameraManager::FFmpegCameraManager(std::shared_ptr<DevicePort> port,
                                         ZentravoH264Decoder::AudioOutput audio, QObject* parent)
    : QObject(parent), m_port(std::move(port)),
      m_loginChecks(std::make_shared<LoginChecks>(m_port, FFmpegCamera::steadyMilliseconds)),
      m_audio(std::move(audio))
{
    qDebug() << "FFmpegCameraManager::FFmpegCameraManager(QObject *parent)";
    // A camera's lost login reaches the manager through its thread's queue.
    qRegisterMetaType<ZSDK_LoginId>("ZSDK_LoginId");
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

void FFmpegCameraManager::startInit(const QList<ConnectionInfo>& given, const LoginMap& knownLogins,
                                    bool flag)
{
    // The view may be older than the device's account: each device logs in with the tree's.
    QList<ConnectionInfo> sources;
    for (const ConnectionInfo& source : given)
        sources.append(withTreeAccount(source));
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

void FFmpegCameraManager::setLiveSilenceLimit(int milliseconds)
{
    m_liveSilenceLimitMs = milliseconds;
}

void FFmpegCameraManager::onConnectionLost(const FFmpegCamera* camera, int generation, ZSDK_LoginId lost,
                                           bool asked)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation)
        return;
    const auto found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                    [camera](const auto& own) { return own.get() == camera; });
    const int position = int(found - m_cameras.begin());
    if (found == m_cameras.end() || position >= m_connections.size())
        return;
    const ConnectionInfo& device = m_connections[position];
    // A camera that lost an older login has the device's new one on its way already.
    if (m_logins.value(device, nullptr) != lost)
        return;
    Relogin& relogin = m_relogins[device];
    // A login refused for its credentials is asked again only by the operator (or a new account): an
    // account may lock after a few such refusals.
    if (relogin.refused && !asked)
        return;
    // An operator's play goes at once; a watch waits for its turn.
    scheduleRelogin(device, relogin, asked);
}

void FFmpegCameraManager::scheduleRelogin(const ConnectionInfo& device, Relogin& relogin, bool now)
{
    if (relogin.running)
        return; // its login reaches every camera of the device
    const int64_t wait = now ? 0
                             : std::max(relogin.pacing.waitBeforeNext(FFmpegCamera::steadyMilliseconds()),
                                        m_loginChecks->pauseBeforeNewLogin(m_logins.value(device, nullptr)));
    if (wait <= 0) {
        startRelogin(device, relogin);
        return;
    }
    if (relogin.timerArmed)
        return;
    relogin.timerArmed = true;
    QTimer::singleShot(int(wait), this, [this, device, generation = m_generation, ticket = relogin.ticket] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_generation)
            return;
        Relogin& due = m_relogins[device];
        if (ticket != due.ticket)
            return; // a login started meanwhile
        due.timerArmed = false;
        if (deviceWantsPicture(device))
            scheduleRelogin(device, due, false);
    });
}

void FFmpegCameraManager::startRelogin(const ConnectionInfo& device, Relogin& relogin)
{
    relogin.running = true;
    relogin.timerArmed = false;
    relogin.refused = false;
    ++relogin.ticket;
    relogin.pacing.tried(FFmpegCamera::steadyMilliseconds());
    qDebug() << "Logging in again, attempt" << relogin.pacing.tries();
    // The login reads the device's account as the tree holds it now: the window's sources of it may
    // be older (a password changed in the tree's device edit).
    if (m_accounts) {
        if (const auto account = m_accounts(device.cloudAccount, [&device](const DeviceTree::Device& entry) {
                return device.isOf(entry);
            }))
            setAccount([&device](const ConnectionInfo& source) { return sameDevice(source, device); },
                       account->login, account->password);
    }
    m_worker.post([this, device, generation = m_generation] { reloginOnWorker(device, generation); });
}

void FFmpegCameraManager::reloginOnWorker(const ConnectionInfo& device, int generation)
{
    // The device's account as the window knows it now: it may have changed since the ask.
    ConnectionInfo account = device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_generation)
            return;
        const auto source =
            std::find_if(m_connections.begin(), m_connections.end(),
                         [&device](const ConnectionInfo& s) { return sameDevice(s, device); });
        if (source != m_connections.end())
            account = *source;
    }
    int code = ZSDK_OK;
    const ZSDK_LoginId login = connectToDevice(account, &code);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (generation != m_generation) {
        lock.unlock();
        if (login) {
            LoginMap orphan;
            orphan.insert(device, login);
            logoutAll(orphan);
        }
        return;
    }
    Relogin& relogin = m_relogins[device];
    relogin.running = false;
    if (code == ZSDK_ERR_BAD_CREDENTIALS) {
        // Asking again with the same password only counts against the account; Play or a new
        // account asks again. The tiles say why they stay dark.
        qDebug() << "Login refused for its credentials: no more tries";
        relogin.refused = true;
        const auto source =
            std::find_if(m_connections.begin(), m_connections.end(),
                         [&device](const ConnectionInfo& s) { return sameDevice(s, device); });
        if (source != m_connections.end() &&
            (source->login != account.login || source->password != account.password)) {
            // A new account came while the old one was being refused: it is tried at once.
            lock.unlock();
            reloginFromManagerThread(device, generation, true);
            return;
        }
        std::vector<int> tiles;
        for (size_t i = 0; i < m_cameras.size() && int(i) < m_connections.size(); ++i)
            if (sameDevice(m_connections[int(i)], device))
                tiles.push_back(m_cameras[i]->index());
        lock.unlock();
        for (int tile : tiles)
            emit message(tile, CameraErrors::BAD_CREDENTIALS);
        return;
    }
    if (!login) {
        // Still away: tried again after a pause while a tile of it wants a picture.
        lock.unlock();
        reloginFromManagerThread(device, generation, false);
        return;
    }
    const ZSDK_LoginId dropped = m_logins.value(device, nullptr);
    m_logins.insert(device, login);
    for (size_t i = 0; i < m_cameras.size() && int(i) < m_connections.size(); ++i)
        if (sameDevice(m_connections[int(i)], device))
            m_cameras[i]->addCommand(
                Command{Command::Reconnect, {qulonglong(reinterpret_cast<quintptr>(login))}});
    lock.unlock();
    if (!dropped)
        return;
    // The holders of the old login live on the manager's thread: they move there, and only then is
    // the old login logged out (the device dropped it; the layer still keeps it).
    QMetaObject::invokeMethod(
        this, [this, device, dropped, login] { handOver(device, dropped, login); }, Qt::QueuedConnection);
}

void FFmpegCameraManager::reloginFromManagerThread(const ConnectionInfo& device, int generation, bool now)
{
    // The relogin's timers belong to the manager's thread.
    QMetaObject::invokeMethod(
        this,
        [this, device, generation, now] {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (generation == m_generation && deviceWantsPicture(device))
                scheduleRelogin(device, m_relogins[device], now);
        },
        Qt::QueuedConnection);
}

void FFmpegCameraManager::handOver(const ConnectionInfo& device, ZSDK_LoginId dropped, ZSDK_LoginId login)
{
    emit loginReplaced(dropped, login);
    LoginMap old;
    old.insert(device, dropped);
    m_worker.post([this, old] { logoutAll(old); });
}

void FFmpegCameraManager::takeAccount(const DeviceTree::Device& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::optional<ConnectionInfo> changed =
        setAccount([&device](const ConnectionInfo& source) { return source.isOf(device); }, device.login,
                   device.password);
    if (!changed)
        return;
    const auto relogin = m_relogins.find(*changed);
    if (relogin != m_relogins.end() && relogin->refused && deviceWantsPicture(*changed)) {
        qDebug() << "A new account for a device whose login was refused: logging in again";
        scheduleRelogin(*changed, *relogin, true);
    }
}

std::optional<ConnectionInfo>
FFmpegCameraManager::setAccount(const std::function<bool(const ConnectionInfo&)>& isDevice,
                                const QString& login, const QString& password)
{
    std::optional<ConnectionInfo> changed;
    for (ConnectionInfo& source : m_connections) {
        if (!isDevice(source))
            continue;
        source.login = login;
        source.password = password;
        changed = source;
    }
    if (!changed)
        return changed;
    // The login cache's key is the device's source too: it carries the account the next login uses.
    const auto cached = m_logins.find(*changed);
    if (cached != m_logins.end()) {
        const ZSDK_LoginId cachedLogin = cached.value();
        m_logins.erase(cached);
        m_logins.insert(*changed, cachedLogin);
    }
    return changed;
}

void FFmpegCameraManager::setAccountLookup(DeviceTree::AccountLookup lookup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accounts = std::move(lookup);
}

ConnectionInfo FFmpegCameraManager::withTreeAccount(const ConnectionInfo& source) const
{
    DeviceTree::AccountLookup accounts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        accounts = m_accounts;
    }
    return source.withTreeAccount(accounts);
}

bool FFmpegCameraManager::deviceWantsPicture(const ConnectionInfo& device) const
{
    for (size_t i = 0; i < m_cameras.size() && int(i) < m_connections.size(); ++i)
        if (sameDevice(m_connections[int(i)], device) && m_cameras[i]->wantsPicture())
            return true;
    return false;
}

bool FFmpegCameraManager::waitForWorker(std::chrono::milliseconds timeout)
{
    return m_worker.waitForIdle(timeout);
}

ZSDK_LoginId FFmpegCameraManager::connectToDevice(const ConnectionInfo& source, int* code)
{
    ZSDK_LoginInfo info = source.loginRecord();
    ZSDK_Result result;
    const bool done = m_port->login(&info, &result);
    if (code)
        *code = result.code;
    if (!done || result.code != ZSDK_OK) {
        qDebug() << "ZSDK_login() error:" << result.code << result.vendorCode;
        return nullptr;
    }
    return info.loginId;
}

std::unique_ptr<FFmpegCamera>
FFmpegCameraManager::makeCamera(ZSDK_LoginId login, const ConnectionInfo& source, int index, int generation)
{
    auto camera = std::make_unique<FFmpegCamera>(m_port, m_audio);
    camera->setLiveSilenceLimit(m_liveSilenceLimitMs);
    camera->setLoginChecks(m_loginChecks);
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
    // Only compared with the cameras of the window, never followed: the camera may be gone by then.
    const FFmpegCamera* reporter = camera.get();
    connect(camera.get(), &FFmpegCamera::connectionLost, this,
            [this, reporter, generation](ZSDK_LoginId lost, bool asked) {
                onConnectionLost(reporter, generation, lost, asked);
            });
    camera->startThread();
    return camera;
}

void FFmpegCameraManager::adopt(FFmpegCamera& camera)
{
    // The window's settings as they are when the camera joins its list: the GUI thread may have
    // changed them while the logins ran, and changes them later under the same lock.
    camera.setWindowId(m_windowId);
    camera.setSavedPath(m_savedPath);
    if (m_pace != 0)
        camera.addCommand(Command{Command::PlaybackPace, {int(m_pace)}});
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
    makeCameras(sources, knownLogins, *cleanFrom(std::nullopt));
}

int FFmpegCameraManager::generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

std::optional<int> FFmpegCameraManager::createCamerasFor(int askedAt, const QList<ConnectionInfo>& sources,
                                                         const LoginMap& knownLogins)
{
    const std::optional<int> generation = cleanFrom(askedAt);
    if (!generation) {
        qDebug() << "Window" << windowId() << "changed since its connection was asked: no cameras made";
        logoutAll(knownLogins);
        return std::nullopt;
    }
    if (!makeCameras(sources, knownLogins, *generation))
        return std::nullopt;
    return generation;
}

bool FFmpegCameraManager::makeCameras(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins,
                                      int generation)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (generation != m_generation) {
            // Cleaned before its turn came: nobody waits for these cameras or their logins.
            lock.unlock();
            logoutAll(knownLogins);
            return false;
        }
    }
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
            // As when the clean comes after the logins: the handed-over ones and those made so far.
            LoginMap dropped = knownLogins;
            for (auto made = logins.begin(); made != it; ++made)
                if (made.value())
                    dropped.insert(made.key(), made.value());
            logoutAll(dropped);
            return false;
        }
        it.value() = connectToDevice(it.key());
    }
    std::vector<std::unique_ptr<FFmpegCamera>> cameras;
    for (int i = 0; i < sources.size(); ++i)
        cameras.push_back(makeCamera(logins.value(sources[i]), sources[i], i, generation));
    std::unique_lock<std::mutex> lock(m_mutex);
    if (generation != m_generation) {
        // The window was cleaned while these logins ran: nobody wants these cameras any more.
        lock.unlock();
        qDebug() << "Cameras made after a clean are released";
        for (auto& camera : cameras)
            retire(*camera);
        cameras.clear();
        logoutAll(logins);
        return false;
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
    return true;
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
        m_loginChecks->forget(it.value());
    }
}

void FFmpegCameraManager::clean()
{
    cleanFrom(std::nullopt);
}

std::optional<int> FFmpegCameraManager::cleanFrom(std::optional<int> expected)
{
    LoginMap logins;
    std::vector<std::unique_ptr<FFmpegCamera>> cameras;
    int generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (expected && *expected != m_generation)
            return std::nullopt;
        generation = ++m_generation;
        m_relogins.clear();
        for (auto& camera : m_cameras)
            camera->setCurrent(false);
        logins = std::move(m_logins);
        m_logins.clear();
        m_connections.clear();
        cameras = std::move(m_cameras);
        m_cameras.clear();
    }
    m_currentChannel = -1;
    emit currentChannelChanged(-1);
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
    return generation;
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
    const ConnectionInfo source =
        withTreeAccount(ConnectionInfo::fromViewChannel(camera).value_or(ConnectionInfo{}));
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
    m_cameras.push_back(makeCamera(login, source, index, generation));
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

void FFmpegCameraManager::fastUpPlayback()
{
    setPlaybackPace(m_pace + 1);
}

void FFmpegCameraManager::slowDownPlayback()
{
    setPlaybackPace(m_pace - 1);
}

void FFmpegCameraManager::setPlaybackPace(int level)
{
    // The layer's speed levels.
    level = std::clamp(level, -4, 4);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pace == level)
            return;
        m_pace = level;
        for (auto& camera : m_cameras)
            camera->addCommand(Command{Command::PlaybackPace, {level}});
    }
    emit playbackPaceChanged();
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
    if (!camera)
        return SnapshotFile::report(m_windowId, SnapshotFile::noPicture());
    return camera->getSnapshot(path, fullPath);
}

bool FFmpegCameraManager::getSnapshot(int channel, const QString& path)
{
    return getSnapshot(channel, path, false);
}

void FFmpegCameraManager::exportArchive(const QString& start, const QString& end)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (FFmpegCamera* camera = cameraAt(m_currentChannel))
        camera->askExport(start, end);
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& camera : m_cameras)
            camera->addCommand(Command{Command::HoldArchive});
    }
    emit stopAllVideo();
}

void FFmpegCameraManager::resumeArchive(int pos)
{
    queue(pos, Command::ResumeArchive, {int(m_currentMinutes), int(m_currentSeconds)});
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
