#include "FFmpegCamera.h"

#include "ArchiveItem.h"
#include "CameraErrors.h"
#include "VideoNotifier.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QScopeGuard>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Archive plays are numbered across all cameras, so that a report can be told apart by its number alone.
quint64 nextPlayNumber()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

// One running export: the result record the layer writes, and where its popups go. The layer reports
// progress with the result pointer only, so that pointer is the key. A context lives until the layer
// will write its result no more: the export's final stage, or a stop the layer accepted. The camera
// that started it may be gone by then.
struct ExportContext
{
    ZSDK_Result result;
    int windowId = 0;
    std::shared_ptr<DevicePort> port;
    ZSDK_LoginId login = nullptr;
    std::shared_ptr<LoginChecks> checks; // told of the download's progress: the login delivers
    int32_t handle = 0;                  // 0 until the start returned
    bool starting = true;                // the start has not returned yet
    int lastStage = -1;
    int lastPercent = -1;
    uint64_t id = 0; // never reused: a stale key names no later export at the same address
};

QString stageText(int stage)
{
    switch (stage) {
    case ZSDK_EXPORT_DOWNLOADING:
        return qtTrId("gui.elements.playback.download_stages.downloading");
    case ZSDK_EXPORT_CONVERTING:
        return qtTrId("gui.elements.playback.download_stages.converting");
    case ZSDK_EXPORT_FINISHED:
        return qtTrId("gui.elements.playback.download_stages.finished");
    }
    return {};
}

// What the operator can mend: where the file goes has no room, cannot be written, or lies too deep
// for the device's library. Empty for every other code.
QString causeText(int code)
{
    switch (code) {
    case ZSDK_ERR_EXPORT_NO_ROOM:
        return qtTrId("gui.elements.playback.export_errors.no_room");
    case ZSDK_ERR_EXPORT_FOLDER:
        return qtTrId("gui.elements.playback.export_errors.folder_not_writable");
    case ZSDK_ERR_EXPORT_PATH_TOO_LONG:
        return qtTrId("gui.elements.playback.export_errors.path_too_long");
    default:
        return {};
    }
}

QString faultText(int code)
{
    const QString cause = causeText(code);
    return qtTrId("gui.elements.playback.download_stages.fault") + QStringLiteral(": ") +
           (cause.isEmpty() ? QString::number(code) : cause);
}

QString refusalText(const QString& cause)
{
    const QString text = qtTrId("gui.elements.playback.export_archive_error");
    return cause.isEmpty() ? text : text + QStringLiteral(": ") + cause;
}

QString startFailureText(const ZSDK_Result& result)
{
    return refusalText(causeText(result.code));
}

// The exports of the whole program: one at a time, since the wait popup that shows its progress is
// modal and the layer's exports share their device sessions.
class ExportRegistry
{
public:
    static ExportRegistry& instance()
    {
        static ExportRegistry registry;
        return registry;
    }

    // The new export's key and id; a null key while another export runs, whose window is then in
    // *runningWindow.
    ZSDK_Result* add(int windowId, std::shared_ptr<DevicePort> port, ZSDK_LoginId login,
                     std::shared_ptr<LoginChecks> checks, uint64_t* id, int* runningWindow)
    {
        ZSDK_Result* key;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_contexts.empty()) {
                *runningWindow = m_contexts.begin()->second->windowId;
                return nullptr;
            }
            auto context = std::make_unique<ExportContext>();
            context->windowId = windowId;
            context->port = std::move(port);
            context->login = login;
            context->checks = std::move(checks);
            context->id = *id = ++m_lastId;
            key = &context->result;
            m_contexts.emplace(key, std::move(context));
        }
        emit VideoNotifier::instance().exportRunningChanged(true);
        return key;
    }

    // The start returned with this handle: the wait popup shows, unless the export has ended already
    // (a short one may end inside its start). Under the lock, so that the popup shows before the
    // end's closing, whichever thread reports the end.
    void started(const ZSDK_Result* key, uint64_t id, int32_t handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_startReturned.notify_all();
        ExportContext* context = find(key, id);
        if (!context)
            return;
        context->handle = handle;
        context->starting = false;
        emit VideoNotifier::instance().showWait(context->windowId, stageText(ZSDK_EXPORT_DOWNLOADING) + " 0%",
                                                VideoNotifier::ContextDownloading, "white", true);
    }

    // Forgets an export that the layer never took (its start failed).
    void forget(const ZSDK_Result* key, uint64_t id)
    {
        const bool known = take(key, id) != nullptr;
        m_startReturned.notify_all();
        if (known)
            emit VideoNotifier::instance().exportRunningChanged(false);
    }

    // The operator's cancel. The layer writes the result no more once it accepted the stop; a stop it
    // refuses finds the export ended or being converted by the layer's own thread, whose final stage
    // is still to come: the record stays for it, and the wait goes on without a cancel.
    void stop(const ZSDK_Result* key, uint64_t id)
    {
        std::shared_ptr<DevicePort> port;
        ZSDK_LoginId login;
        int32_t handle;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const ExportContext* context = find(key, id);
            if (!context || context->handle == 0)
                return;
            port = context->port;
            login = context->login;
            handle = context->handle;
        }
        ZSDK_Result result;
        if (port->archiveVideoStopExport(login, handle, &result)) {
            end(key, id, QString());
            return;
        }
        qDebug() << "Export not stopped:" << result.code << result.vendorCode;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const ExportContext* context = find(key, id)) {
            const int stage = std::max(context->lastStage, int(ZSDK_EXPORT_DOWNLOADING));
            const int percent = std::max(context->lastPercent, 0);
            emit VideoNotifier::instance().showWait(context->windowId,
                                                    stageText(stage) + " " + QString::number(percent) + "%",
                                                    VideoNotifier::ContextDownloading, "white", false);
        }
    }

    // A logout ends its login's exports without their final stage: each is stopped first, and reported
    // ended without its file.
    void stopAllOf(const DevicePort* port, ZSDK_LoginId login)
    {
        std::vector<std::pair<const ZSDK_Result*, uint64_t>> exports;
        {
            // An export whose start still runs on its camera's thread is waited for (the start is
            // bounded by the layer's time-outs): the logout would end it without its final stage.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_startReturned.wait(lock, [&] {
                return std::none_of(m_contexts.begin(), m_contexts.end(), [&](const auto& entry) {
                    return entry.second->port.get() == port && entry.second->login == login &&
                           entry.second->starting;
                });
            });
            for (const auto& [key, context] : m_contexts)
                if (context->port.get() == port && context->login == login && context->handle != 0)
                    exports.emplace_back(key, context->id);
        }
        for (const auto& [key, id] : exports) {
            ZSDK_Result result;
            std::shared_ptr<DevicePort> owner;
            int32_t handle = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (const ExportContext* context = find(key, id)) {
                    owner = context->port;
                    handle = context->handle;
                }
            }
            if (owner && owner->archiveVideoStopExport(login, handle, &result))
                end(key, id, faultText(ZSDK_ERR_EXPORT));
        }
    }

    bool running() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_contexts.empty();
    }

    void report(ZSDK_ArchiveExportStage stage, uint8_t percent, const ZSDK_Result* key);

private:
    ExportContext* find(const ZSDK_Result* key, uint64_t id) const // under m_mutex
    {
        const auto it = m_contexts.find(key);
        return it == m_contexts.end() || it->second->id != id ? nullptr : it->second.get();
    }

    std::unique_ptr<ExportContext> take(const ZSDK_Result* key, uint64_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_contexts.find(key);
        if (it == m_contexts.end() || it->second->id != id)
            return nullptr;
        std::unique_ptr<ExportContext> context = std::move(it->second);
        m_contexts.erase(it);
        return context;
    }

    // The export ended without its final stage: its wait closes, the grid it paused goes on, and an
    // export that did not end by the operator's wish says so.
    void end(const ZSDK_Result* key, uint64_t id, const QString& text)
    {
        const std::unique_ptr<ExportContext> context = take(key, id);
        if (!context)
            return;
        VideoNotifier& notifier = VideoNotifier::instance();
        emit notifier.exportRunningChanged(false);
        emit notifier.resumeArchivePlayback(context->windowId);
        emit notifier.closeWait(context->windowId);
        if (!text.isEmpty())
            emit notifier.showMessage(context->windowId, text, VideoNotifier::ContextUndefined);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_startReturned;
    std::map<const ZSDK_Result*, std::unique_ptr<ExportContext>> m_contexts;
    uint64_t m_lastId = 0;
};

void ExportRegistry::report(ZSDK_ArchiveExportStage stage, uint8_t percent, const ZSDK_Result* key)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_contexts.find(key);
    if (it == m_contexts.end()) {
        qDebug() << "archive progress of an unknown export";
        return;
    }
    ExportContext& context = *it->second;
    VideoNotifier& notifier = VideoNotifier::instance();
    // Each export remembers its own last report, by stage and percent together.
    if (context.lastStage != int(stage) || context.lastPercent != int(percent)) {
        // The download's data comes from the device on the login (the conversion is the layer's own).
        if (stage == ZSDK_EXPORT_DOWNLOADING && context.checks)
            context.checks->delivered(context.login);
        const bool conversionStarts = stage == ZSDK_EXPORT_CONVERTING && context.lastStage != int(stage);
        context.lastStage = int(stage);
        context.lastPercent = int(percent);
        qDebug() << "archive progress " << percent;
        const QString text = stageText(stage) + " " + QString::number(percent) + "%";
        // The layer's own thread converts the file: no stop reaches it any more, so no cancel is offered.
        if (conversionStarts)
            emit notifier.showWait(context.windowId, text, VideoNotifier::ContextDownloading, "white", false);
        else
            emit notifier.setWaitMessage(context.windowId, text);
    }
    if (stage != ZSDK_EXPORT_FINISHED)
        return;
    // The final text follows the result: a failed export ends with progress 0 or a non-zero code.
    const bool failed = context.result.code != ZSDK_OK || percent == 0;
    // The cause when the operator can mend it, else the device's own error number when it gave
    // one, else the layer's.
    const int code = context.result.vendorCode != 0 && causeText(context.result.code).isEmpty()
                         ? context.result.vendorCode
                         : int(context.result.code);
    const QString text = failed ? faultText(code) : qtTrId("gui.elements.playback.download_stages.finished");
    const int windowId = context.windowId;
    m_contexts.erase(it);
    lock.unlock();
    emit notifier.exportRunningChanged(false);
    emit notifier.resumeArchivePlayback(windowId);
    emit notifier.closeWait(windowId);
    emit notifier.showMessage(windowId, text, VideoNotifier::ContextUndefined);
}

} // namespace

int64_t FFmpegCamera::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FFmpegCamera::FFmpegCamera(std::shared_ptr<DevicePort> port, ZentravoH264Decoder::AudioOutput audio)
    : m_port(std::move(port)), m_decoder(std::move(audio)),
      m_loginChecks(std::make_shared<LoginChecks>(m_port, steadyMilliseconds))
{
    setObjectName(QStringLiteral("zvideo-camera"));
    // Its live reports carry a number of its own too, so no other camera's can match them.
    m_playing = nextPlayNumber();
    m_latestPlay = m_playing;
    // Every report but "OK" clears the tile's picture: a snapshot then has none to save.
    connect(
        this, &FFmpegCamera::message, this,
        [this](int, int code) {
            if (code != CameraErrors::OK)
                m_decoder.forgetPicture();
        },
        Qt::DirectConnection);
    qDebug() << "";
}

FFmpegCamera::~FFmpegCamera()
{
    qDebug() << "";
    stopThread();
    waitForThreadEnd();
    stopStream();
    stopPlayback();
}

void FFmpegCamera::setSilenceClock(MillisecondClock clock)
{
    m_silenceClock = std::move(clock);
    if (m_ownLoginChecks)
        m_loginChecks = std::make_shared<LoginChecks>(m_port, m_silenceClock);
}

void FFmpegCamera::setLoginChecks(std::shared_ptr<LoginChecks> checks)
{
    m_loginChecks = std::move(checks);
    m_ownLoginChecks = false;
}

void FFmpegCamera::setWindowId(int windowId)
{
    m_windowId = windowId;
    m_decoder.setWindowId(windowId);
}

void FFmpegCamera::setSavedPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_savedPath = path;
}

void FFmpegCamera::setCurrent(bool current)
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_current = current;
    m_reportedSecond = -1;
}

bool FFmpegCamera::isCurrent() const
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    return m_current;
}

void FFmpegCamera::setMinuteThreshold(int minutes, int seconds)
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_minuteThreshold = minutes;
    m_storedSecond = seconds;
}

bool FFmpegCamera::getSnapshot(const QString& path, bool fullPath)
{
    QString target = path;
    if (!fullPath)
        target += "/" + QDateTime::currentDateTime().toString("yyyy.MM.dd_hh-mm-ss") + ".jpg";
    return m_decoder.getSnapshot(target);
}

void FFmpegCamera::startThread()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_running = true;
    m_threadRuns = true;
    start();
}

void FFmpegCamera::stopThread()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_running = false;
    m_queueCondition.notify_one();
}

void FFmpegCamera::waitForThreadEnd()
{
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        m_threadEnded.wait(lock, [this] { return !m_threadRuns; });
    }
    wait(); // returns at once: the thread only leaves Qt's run frame now
}

bool FFmpegCamera::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_running;
}

bool FFmpegCamera::isIdle() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.empty() && !m_busy;
}

void FFmpegCamera::addCommand(const Command& command)
{
    qDebug() << "CommandID =" << command.id << "channel =" << m_channel << "index =" << m_index;
    Command queued = command;
    if (command.id == Command::SetPositionPlayback && !command.args.value(1).toBool()) {
        // A position sync is for the other cameras: the current one's play sets the time.
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (m_current)
            return;
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (command.id == Command::InitPlayback || command.id == Command::SetPositionPlayback ||
        command.id == Command::FollowAsCurrent || command.id == Command::ResumeArchive) {
        queued.play = nextPlayNumber();
        m_latestPlay = queued.play;
    }
    m_queue.push_back(std::move(queued));
    m_queueCondition.notify_one();
}

void FFmpegCamera::run()
{
    for (;;) {
        replayIfDue();
        std::unique_lock<std::mutex> lock(m_queueMutex);
        // Between commands the thread looks after its live play now and then, and wakes for a replay.
        auto checkEvery = std::chrono::milliseconds(std::clamp(m_liveSilenceLimitMs.load() / 4, 10, 1000));
        if (m_replayAtMs)
            checkEvery = std::clamp(std::chrono::milliseconds(*m_replayAtMs - m_silenceClock()),
                                    std::chrono::milliseconds(0), checkEvery);
        if (!m_queueCondition.wait_for(lock, checkEvery, [this] { return !m_running || !m_queue.empty(); })) {
            lock.unlock();
            checkLiveSilence();
            checkArchiveSilence();
            checkArchiveFailure();
            continue;
        }
        if (m_queue.empty()) {
            // Stopped, and everything queued before the stop has run.
            m_threadRuns = false;
            m_threadEnded.notify_all();
            break;
        }
        const Command command = m_queue.front();
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        runCommand(command);
        lock.lock();
        m_busy = false;
    }
}

void FFmpegCamera::runCommand(const Command& command)
{
    qDebug() << "";
    const QVariantList& a = command.args;
    switch (command.id) {
    case Command::PauseLive:
        if (a.value(0).toBool())
            stopStream();
        else
            playStream(m_lastQuality);
        break;
    case Command::StopLive:
        stopStream();
        break;
    case Command::PlayLive:
        playStream(a.value(0).toBool());
        break;
    case Command::InitPlayback:
        initPlayback(a.value(0).toDate(), a.value(2).toInt(), a.value(3).toBool(), command.play);
        break;
    case Command::StopPlayback:
        m_archiveOpen = false;
        stopPlayback();
        break;
    case Command::PausePlayback:
        pausePlayback();
        break;
    case Command::SetPositionPlayback:
        setPositionPlayback(a.value(0).toInt(), a.value(1).toBool(), a.value(2).toInt(), command.play);
        break;
    case Command::FollowAsCurrent:
        followAsCurrent(a.value(0).toInt(), a.value(1).toInt(), command.play);
        break;
    case Command::GetPlaybackMap:
        getPlaybackMap();
        break;
    case Command::ExportArchive:
        exportArchive(a.value(0).toString(), a.value(1).toString());
        break;
    case Command::FastUpPlayback:
    case Command::SlowDownPlayback:
        // A step asked of this camera alone becomes its pace.
        if (controlPlayback(command.id == Command::FastUpPlayback ? ZSDK_PLAY_FASTER : ZSDK_PLAY_SLOWER))
            m_pace = m_playPace;
        break;
    case Command::PlaybackPace:
        m_pace = a.value(0).toInt();
        applyPace();
        break;
    case Command::HoldArchive:
        holdArchive();
        break;
    case Command::ResumeArchive:
        resumeArchive(a.value(0).toInt(), a.value(1).toInt(), command.play);
        break;
    case Command::ContinuePlayback:
        continuePlayback();
        break;
    case Command::InitScreenshot:
    case Command::PlayScreenshot:
    case Command::StopScreenshot:
    case Command::GetScreenshotsMap:
    case Command::SetPositionScreenshots:
        break;
    case Command::Reconnect:
        if (a.size() == 1) {
            replay(reinterpret_cast<ZSDK_LoginId>(a[0].toULongLong()), false);
            break;
        }
        qDebug() << "Reconnect without a login";
        break;
    default:
        qDebug() << "Unknown command";
        break;
    }
}

void FFmpegCamera::playStream(bool quality)
{
    qDebug() << "";
    m_lastQuality = quality;
    if (!isRunning())
        return;
    emit message(m_index, CameraErrors::CONNECTING);
    stopStream();
    m_liveWanted = true;
    m_archiveOpen = false;
    stopPlayback();
    ZSDK_LivePlayInfo request;
    request.channel = uint16_t(m_channel);
    request.streamKind = quality ? 0 : 1;
    request.packetCallback = &FFmpegCamera::streamDataCallback;
    request.userData = this;
    m_decoder.start();
    qDebug() << "FFmpegCamera::playStream() currentChannel " << m_channel;
    qDebug() << "FFmpegCamera::playStream() userData " << static_cast<void*>(this);
    ZSDK_Result result;
    const int64_t startedMs = m_silenceClock();
    if (!m_port->liveVideoPlay(m_login, &request, &result)) {
        qDebug() << "ZSDK_liveStreamPlay() error:" << result.code << result.vendorCode;
        m_decoder.reset();
        playLost(true, CameraErrors::NO_CONNECTION, result, true, startedMs);
        return;
    }
    m_replayAtMs.reset();
    m_started = true;
    m_loginChecks->startWorked(m_login);
    m_liveHandle = request.playHandle;
    m_lastLivePacketMs = m_silenceClock();
    m_liveSilenceReported = false;
    m_liveActive = true;
    emit message(m_index, CameraErrors::OK);
}

bool FFmpegCamera::reportLiveSilence()
{
    if (!m_liveActive || m_liveSilenceReported)
        return false;
    // Under the lock a packet's "back again" cannot overtake this report.
    std::lock_guard<std::mutex> lock(m_silenceMutex);
    if (!m_liveActive || m_liveSilenceReported ||
        m_silenceClock() - m_lastLivePacketMs < m_liveSilenceLimitMs)
        return false;
    m_liveSilenceReported = true;
    qDebug() << "Live stream silent, channel" << m_channel;
    emit message(m_index, CameraErrors::NO_CONNECTION);
    return true;
}

void FFmpegCamera::checkLiveSilence()
{
    if (!reportLiveSilence())
        return;
    int64_t sinceMs = m_silenceClock();
    for (;;) {
        std::optional<int64_t> toldAgainMs;
        // Asked outside the lock: the question may take the device's time-out.
        if (judgeLogin(DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None, sinceMs,
                       &toldAgainMs) == LoginChecks::Verdict::Lost) {
            emit connectionLost(m_login, false);
            return;
        }
        // The pictures came back while the login was judged and stopped again: that silence began
        // after the login delivered, and is judged on its own, not by the answer to the one before.
        if (!toldAgainMs || !m_liveSilenceReported)
            break;
        sinceMs = *toldAgainMs;
    }
    // A stream cut, or this channel's camera away: its play alone starts again, unless its pictures
    // came back meanwhile.
    if (m_liveSilenceReported)
        scheduleReplay();
}

void FFmpegCamera::checkArchiveSilence()
{
    // Pictures came after the silence last looked at: a new silence is a doubt of its own.
    if (m_archiveSilenceChecked && m_lastArchivePacketMs != m_archiveSilenceOfPacketMs)
        m_archiveSilenceChecked = false;
    if (!m_archiveOpen || m_archive.playHandle == 0 || m_paused || m_archiveSilenceChecked ||
        m_silenceClock() - m_lastArchivePacketMs < m_liveSilenceLimitMs)
        return;
    m_archiveSilenceChecked = true;
    // A play runs silent at the end of what is recorded, or of its minute: only a device that no
    // longer answers on the login has lost it. A device at its recording's end answers the question
    // at once; one that hangs leaves it waiting for the library's wait (twice): the tile says so
    // meanwhile rather than show its frozen picture as playing.
    const int64_t lastPacketMs = m_lastArchivePacketMs;
    m_archiveSilenceOfPacketMs = lastPacketMs;
    const int64_t askedMs = m_silenceClock();
    const int64_t patienceMs = std::min<int64_t>(kArchiveQuestionPatienceMs, m_liveSilenceLimitMs.load());
    const LoginChecks::Verdict verdict =
        judgeLogin(DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None, askedMs, nullptr,
                   [this, lastPacketMs, askedMs, patienceMs] {
                       if (m_archiveSilenceReported || m_silenceClock() - askedMs < patienceMs)
                           return;
                       // Under the lock a picture's "back again" cannot overtake this report.
                       std::lock_guard<std::mutex> silence(m_silenceMutex);
                       if (m_lastArchivePacketMs != lastPacketMs)
                           return;
                       m_archiveSilenceReported = true;
                       emit message(m_index, CameraErrors::NO_CONNECTION);
                   });
    if (verdict != LoginChecks::Verdict::Lost) {
        // The device answers again: pictures that came back meanwhile said so and play on; a play
        // that stayed silent starts again from where it stopped, unless such a start brought it no
        // further (a slow answer at the end of what is recorded): it stands there.
        if (!m_archiveSilenceReported)
            return;
        const int shown = m_shownArchiveSecond;
        if (shown >= 0 && shown == m_silenceReplaySecond) {
            std::lock_guard<std::mutex> lock(m_silenceMutex);
            m_archiveSilenceReported = false;
            emit message(m_index, CameraErrors::OK);
            return;
        }
        m_silenceReplaySecond = shown;
        scheduleReplay();
        return;
    }
    qDebug() << "Archive play silent and its login refused, channel" << m_channel;
    emit message(m_index, CameraErrors::NO_CONNECTION);
    emit connectionLost(m_login, false);
}

void FFmpegCamera::checkArchiveFailure()
{
    // A report of a play stopped meanwhile is not this play's.
    const int32_t failed = m_failedArchivePlay.exchange(0);
    if (failed == 0 || failed != m_archive.playHandle || !m_archiveOpen)
        return;
    qDebug() << "Archive play cannot go on, channel" << m_channel;
    // A play that breaks off again and again (the device ends it a few pictures in) is tried on the
    // tile's own growing pace, not at once each time; one that showed pictures for a while proved its
    // channel works, so a cut of a link that drops now and then is tried again at once each time.
    const bool proven =
        m_shownArchiveSecond >= 0 && m_silenceClock() - m_archiveStartedMs >= kProvenArchivePlayMs;
    m_retryUnproven = false;
    m_retryDelivered = proven;
    // The report carries no library number: the device's question decides what the login is worth.
    playLost(false, CameraErrors::NO_PLAYBACK, ZSDK_Result{}, false, m_silenceClock());
}

LoginChecks::Verdict FFmpegCamera::judgeLogin(DevicePort::LoginAnswer failed, DevicePort::StartFailure start,
                                              int64_t sinceMs, std::optional<int64_t>* silenceToldMs,
                                              const std::function<void()>& meanwhile)
{
    const ZSDK_LoginId login = m_login;
    if (!login)
        return LoginChecks::Verdict::Lost;
    // The judgment may take the device's whole wait, twice: a live picture that came back meanwhile
    // and stopped again is told as any silence, in the same time.
    return m_loginChecks->judge(login, m_channel, failed, start, sinceMs, [this, silenceToldMs, &meanwhile] {
        if (reportLiveSilence() && silenceToldMs)
            *silenceToldMs = m_silenceClock();
        if (meanwhile)
            meanwhile();
    });
}

void FFmpegCamera::playLost(bool asked, int stateWhenLoginWorks, const ZSDK_Result& failure, bool start,
                            int64_t sinceMs)
{
    if (m_replaying)
        asked = m_replayAsked;
    // Undecided (the question cannot tell) as works: the tile's retried start, in the login's turn,
    // is what decides.
    const DevicePort::StartFailure how =
        start ? DevicePort::startFailureOf(failure) : DevicePort::StartFailure::None;
    if (m_replaying)
        m_replayFailure = how;
    if (judgeLogin(DevicePort::loginAnswerOf(false, failure), how, sinceMs) != LoginChecks::Verdict::Lost) {
        // The device refused or cut this channel only: the other tiles, the exports and the settings
        // on the login go on undisturbed.
        emit message(m_index, stateWhenLoginWorks);
        scheduleReplay();
        return;
    }
    emit message(m_index, CameraErrors::NO_CONNECTION);
    emit connectionLost(m_login, asked);
}

void FFmpegCamera::scheduleReplay()
{
    m_replayAtMs = m_silenceClock();
}

void FFmpegCamera::replayIfDue()
{
    const int64_t now = m_silenceClock();
    if (!m_replayAtMs || now < *m_replayAtMs)
        return;
    if (!wantsPicture()) {
        m_replayAtMs.reset(); // stopped meanwhile
        return;
    }
    // A channel that stays silent after starts that work waits longer each time, by its own pace.
    if (m_retryDelivered.exchange(false))
        m_ownRetry = RetryPacing();
    if (const int64_t own = m_ownRetry.waitBeforeNext(now); own > 0) {
        m_replayAtMs = now + own;
        return;
    }
    // The tiles of a login try again one at a time, on the login's pace.
    const ZSDK_LoginId login = m_login;
    const std::optional<int64_t> wait = m_loginChecks->takeTurn(login);
    if (!wait) {
        // Another tile's trouble found the login lost.
        m_replayAtMs.reset();
        emit message(m_index, CameraErrors::NO_CONNECTION);
        emit connectionLost(login, false);
        return;
    }
    if (*wait > 0) {
        // Looks again soon: a try that works lets the next tile follow at once.
        m_replayAtMs = now + std::min<int64_t>(*wait, LoginChecks::kTurnPollMs);
        return;
    }
    qDebug() << "Play of channel" << m_channel << "tried again";
    // Busy like a command: readers waiting for the camera to be idle wait for the replay too.
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_busy = true;
    }
    m_ownRetry.tried(now);
    m_retryUnproven = true;
    m_started = false;
    m_replayFailure = DevicePort::StartFailure::None;
    replay(login, false);
    m_loginChecks->turnEnded(login, m_started, m_replayFailure);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_busy = false;
}

void FFmpegCamera::replay(ZSDK_LoginId login, bool asked)
{
    const bool live = m_liveWanted;
    const bool archive = m_archiveOpen;
    const bool paused = m_paused;
    const int shown = m_shownArchiveSecond;
    m_replayAtMs.reset();
    // The plays of the old login end on it (the device may refuse the stops), the new one takes over.
    stopStream();
    stopPlayback();
    if (login != m_login)
        m_ownRetry = RetryPacing(); // a new login: its channels' tries start afresh
    m_login = login;
    m_replaying = true;
    m_replayAsked = asked;
    if (live) {
        playStream(m_lastQuality);
    } else if (archive) {
        emit message(m_index, CameraErrors::CONNECTING);
        if (shown >= 0) {
            m_archive.begin.hour = uint8_t(shown / 3600);
            m_archive.begin.minute = uint8_t(shown / 60 % 60);
            m_archive.begin.second = uint8_t(shown % 60);
        }
        quint64 play;
        {
            std::lock_guard<std::mutex> lock(m_streamMutex);
            play = m_playing;
        }
        startArchivePlay(shown / 60, false, paused, play);
    }
    m_replaying = false;
}

void FFmpegCamera::stopStream()
{
    m_liveActive = false;
    m_liveWanted = false;
    if (m_liveHandle == 0)
        return;
    ZSDK_Result result;
    if (!m_port->liveVideoStop(m_login, m_liveHandle, &result))
        qDebug() << "ZSDK_liveStreamStop() res:" << result.code << result.vendorCode;
    m_liveHandle = 0;
    m_decoder.reset();
}

void FFmpegCamera::stopPlayback(VideoThread::KeptPicture kept)
{
    qDebug() << "";
    if (m_archive.playHandle != 0) {
        ZSDK_Result result;
        if (!m_port->archiveVideoStop(m_login, m_archive.playHandle, &result))
            qDebug() << "ZSDK_archiveVideoStop() error:" << result.code << result.vendorCode;
    }
    m_archive.playHandle = 0;
    setPaused(false);
    if (kept == VideoThread::KeptPicture::Keep)
        m_decoder.resetKeepingPicture();
    else
        m_decoder.reset();
}

ZSDK_DateTime FFmpegCamera::dateTime(const QDate& date, int hour, int minute, int second) const
{
    ZSDK_DateTime t;
    t.year = uint16_t(date.year());
    t.month = uint8_t(date.month());
    t.day = uint8_t(date.day());
    t.hour = uint8_t(hour);
    t.minute = uint8_t(minute);
    t.second = uint8_t(second);
    return t;
}

void FFmpegCamera::initPlayback(const QDate& date, int minutes, bool forced, quint64 play)
{
    qDebug() << "";
    stopStream();
    stopPlayback();
    m_archiveOpen = true;
    m_playbackDate = date;
    m_archive = ZSDK_ArchivePlayInfo();
    m_archive.recordType = 0;
    m_archive.begin = dateTime(date, minutes / 60, minutes % 60, 0);
    m_archive.end = dateTime(date, 23, 59, 59);
    m_archive.channel = uint16_t(m_channel);
    m_archive.packetCallback = &FFmpegCamera::streamDataCallback;
    m_archive.userData = this;
    emit message(m_index, CameraErrors::CONNECTING);
    if (!forced) {
        const int last = getLastAvailbaleMinutes();
        if (last >= 0)
            minutes = last > 5 ? last - 5 : 0;
        setMinuteThreshold(-1, 0);
        m_archive.begin = dateTime(date, minutes / 60, minutes % 60, 0);
    }
    startArchivePlay(minutes, true, false, play);
}

void FFmpegCamera::startArchivePlay(int minutesForSignal, bool emitMinutes, bool paused, quint64 play)
{
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        m_playing = play;
    }
    ZSDK_Result result;
    m_decoder.start();
    m_shownArchiveSecond = -1;
    m_lastArchivePacketMs = m_silenceClock();
    m_archiveSilenceChecked = false;
    m_archiveSilenceReported = false;
    const int64_t startedMs = m_silenceClock();
    if (!m_port->archiveVideoPlay(m_login, &m_archive, &result)) {
        qDebug() << "ZSDK_archiveVideoPlay() error:" << result.code << result.vendorCode;
        m_archive.playHandle = 0;
        m_decoder.reset();
        playLost(true, CameraErrors::NO_PLAYBACK, result, true, startedMs);
        return;
    }
    m_replayAtMs.reset();
    m_started = true;
    m_archiveStartedMs = m_silenceClock();
    m_loginChecks->startWorked(m_login);
    m_playPace = 0;
    applyPace();
    if (paused)
        controlPlayback(ZSDK_PLAY_PAUSE);
    // The play stays open even when nothing is recorded in its range.
    emit message(m_index, checkPlayback() ? CameraErrors::OK : CameraErrors::NO_PLAYBACK);
    if (emitMinutes)
        emit positionReported(play, minutesForSignal, 0);
}

void FFmpegCamera::setPositionPlayback(int minutes, bool forced, int seconds, quint64 play)
{
    bool current;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        current = m_current;
    }
    // A position the operator chose plays; a minute's sync leaves a paused camera paused, so that the
    // tiles of a page stay in one state until Play.
    const bool paused = !forced && m_paused;
    if (current)
        reopenArchive(minutes, 0, true, paused, play);
    else
        reopenArchive(minutes, forced ? 0 : seconds, false, paused, play);
}

void FFmpegCamera::followAsCurrent(int minutes, int seconds, quint64 play)
{
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_current)
            return; // another camera was chosen meanwhile; it follows the timeline instead
    }
    // Only an archive shown now is followed (not live, not a stopped archive). The camera had one
    // minute of a sync; as the current camera its play must run on, or the timeline stops with it.
    if (!m_archiveOpen)
        return;
    reopenArchive(minutes, seconds, true, m_paused, play);
}

void FFmpegCamera::holdArchive()
{
    // A hold asked while one lasts (an export asked for again while the first runs) keeps the state
    // from before the first: that export's end gives the page back as it was then.
    if (!m_held) {
        m_held = m_archiveOpen;
        m_pausedBeforeHold = m_paused;
    }
    pausePlayback();
}

void FFmpegCamera::resumeArchive(int minutes, int seconds, quint64 play)
{
    const bool paused = m_held ? m_pausedBeforeHold : m_paused;
    m_held = false;
    if (!m_archiveOpen)
        return; // live, or a tile no longer shown: nothing to go back to
    bool current;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        current = m_current;
    }
    reopenArchive(minutes, seconds, current, paused, play);
}

void FFmpegCamera::applyPace()
{
    while (m_archive.playHandle != 0 && !m_paused && m_playPace != m_pace) {
        if (!controlPlayback(m_playPace < m_pace ? ZSDK_PLAY_FASTER : ZSDK_PLAY_SLOWER))
            return;
    }
}

void FFmpegCamera::reopenArchive(int minutes, int second, bool toDayEnd, bool paused, quint64 play)
{
    // A play reopened paused shows nothing new: its tile is not cleared for it and goes on showing its
    // picture, which a snapshot saves. A play that goes on shows the connection until its pictures come.
    if (!paused)
        emit message(m_index, CameraErrors::CONNECTING);
    stopPlayback(paused ? VideoThread::KeptPicture::Keep : VideoThread::KeptPicture::Drop);
    m_archiveOpen = true;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        m_minuteThreshold = minutes;
    }
    m_archive.packetCallback = &FFmpegCamera::streamDataCallback;
    m_archive.userData = this;
    m_archive.begin.hour = uint8_t(minutes / 60);
    m_archive.begin.minute = uint8_t(minutes % 60);
    m_archive.begin.second = uint8_t(second);
    if (toDayEnd) {
        m_archive.end.hour = 23;
        m_archive.end.minute = 59;
        m_archive.end.second = 0;
    } else {
        // One minute; minute 1439 asks for hour 24, which the layer carries into the next day.
        m_archive.end.hour = uint8_t((minutes + 1) / 60);
        m_archive.end.minute = uint8_t((minutes + 1) % 60);
        m_archive.end.second = uint8_t(second);
    }
    startArchivePlay(minutes, false, paused, play);
}

bool FFmpegCamera::search(const ZSDK_DateTime& begin, const ZSDK_DateTime& end, ZSDK_ArchiveSearchInfo& out)
{
    out.channel = m_archive.channel;
    out.recordType = m_archive.recordType;
    out.begin = begin;
    out.end = end;
    ZSDK_Result result;
    if (!m_port->archiveSearch(m_login, &out, &result)) {
        qDebug() << "ZSDK_archiveSearch() error:" << result.code << result.vendorCode;
        return false;
    }
    return true;
}

bool FFmpegCamera::searchDay(ZSDK_ArchiveSearchInfo& out)
{
    ZSDK_DateTime begin = m_archive.begin;
    begin.hour = begin.minute = begin.second = 0;
    ZSDK_DateTime end = m_archive.end;
    end.hour = 23;
    end.minute = 59;
    end.second = 59;
    return search(begin, end, out);
}

int FFmpegCamera::getLastAvailbaleMinutes()
{
    ZSDK_ArchiveSearchInfo info;
    if (!searchDay(info) || info.intervals.empty())
        return -1;
    return info.intervals.back().endMinute;
}

bool FFmpegCamera::checkPlayback()
{
    ZSDK_ArchiveSearchInfo info;
    return search(m_archive.begin, m_archive.end, info) && !info.intervals.empty();
}

void FFmpegCamera::getPlaybackMap()
{
    QVariantList map;
    ZSDK_ArchiveSearchInfo info;
    if (searchDay(info)) {
        for (const ZSDK_ArchiveInterval& interval : info.intervals)
            map.append(QVariant::fromValue(
                ArchiveItem{interval.beginMinute, interval.endMinute, interval.recordType}));
    }
    emit playBackMapReady(map);
}

bool FFmpegCamera::controlPlayback(int command)
{
    if (m_archive.playHandle == 0) {
        // The archive asked for has no play (its start failed): it starts in the state asked for
        // last, and Play tries it again now.
        if (m_archiveOpen && command == ZSDK_PLAY_PAUSE)
            setPaused(true);
        if (m_archiveOpen && command == ZSDK_PLAY_RESUME) {
            setPaused(false);
            replay(m_login, true);
        }
        return false;
    }
    ZSDK_ArchivePlayControl control;
    control.command = command;
    ZSDK_Result result;
    const int64_t sentMs = m_silenceClock();
    if (!m_port->archiveVideoPlayControl(m_login, m_archive.playHandle, &control, &result)) {
        qDebug() << "ZSDK_archiveVideoPlayControl() error:" << result.code << result.vendorCode;
        if (command == ZSDK_PLAY_PAUSE && result.code != ZSDK_ERR_BAD_HANDLE &&
            result.code != ZSDK_ERR_NOT_LOGGED_IN) {
            // The layer holds the play (its pacing queue releases nothing until Play) before it asks
            // the library, whatever the library answers: a library without a pause, or whose playback
            // ended already at the end of what is recorded, refuses it. The play is paused; only the
            // login's question says whether the device lost the login.
            setPaused(true);
            if (result.code == ZSDK_ERR_NOT_SUPPORTED ||
                judgeLogin(DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None, sentMs) !=
                    LoginChecks::Verdict::Lost)
                return true;
            emit message(m_index, CameraErrors::NO_CONNECTION);
            emit connectionLost(m_login, true);
            return false;
        }
        if (command == ZSDK_PLAY_PAUSE || command == ZSDK_PLAY_RESUME) {
            // Played again as the operator wants it now (on a new login if the device lost this one).
            setPaused(command == ZSDK_PLAY_PAUSE);
            playLost(true, CameraErrors::NO_CONNECTION, result, false, sentMs);
        }
        return false;
    }
    if (command == ZSDK_PLAY_PAUSE) {
        setPaused(true);
    } else if (command == ZSDK_PLAY_RESUME) {
        setPaused(false);
        // Its silence is measured from Play: a long pause is no silence of the play.
        m_lastArchivePacketMs = m_silenceClock();
        m_archiveSilenceChecked = false;
    } else if (command == ZSDK_PLAY_FASTER) {
        ++m_playPace;
    } else if (command == ZSDK_PLAY_SLOWER) {
        --m_playPace;
    }
    return true;
}

void FFmpegCamera::setPaused(bool paused)
{
    m_paused = paused;
    // Only a play the layer holds: a tile whose start failed has nothing paused.
    const ZSDK_LoginId on = paused && m_archive.playHandle != 0 ? m_login.load() : nullptr;
    if (on == m_pausedOn)
        return;
    if (m_pausedOn)
        m_loginChecks->setPausedPlay(m_pausedOn, this, false);
    if (on)
        m_loginChecks->setPausedPlay(on, this, true);
    m_pausedOn = on;
}

void FFmpegCamera::pausePlayback()
{
    qDebug() << "";
    if (!m_paused)
        controlPlayback(ZSDK_PLAY_PAUSE);
}

void FFmpegCamera::continuePlayback()
{
    qDebug() << "";
    if (m_paused || m_archive.playHandle == 0)
        controlPlayback(ZSDK_PLAY_RESUME);
    applyPace(); // a pace chosen while paused
}

void FFmpegCamera::askExport(const QString& start, const QString& end)
{
    // No cancel yet: there is nothing to stop before the start returns. While an export runs its wait
    // stays as it is (the ask is refused on the camera's thread).
    if (!exportRunning())
        emit VideoNotifier::instance().showWait(m_windowId, stageText(ZSDK_EXPORT_DOWNLOADING) + " 0%",
                                                VideoNotifier::ContextDownloading, "white", false);
    addCommand(Command{Command::ExportArchive, {start, end}});
}

void FFmpegCamera::exportArchive(const QString& start, const QString& end)
{
    const QTime from = QTime::fromString(start, "hh:mm");
    const QTime to = QTime::fromString(end, "hh:mm");
    ZSDK_ArchiveExportInfo request;
    request.channel = uint8_t(m_channel & 0xFF);
    request.begin = dateTime(m_playbackDate, from.hour(), from.minute(), 0);
    request.end = dateTime(m_playbackDate, to.hour(), to.minute(), 59);
    request.recordType = 1;
    const int windowId = m_windowId;
    VideoNotifier& notifier = VideoNotifier::instance();
    // The wait shown at the ask ends on every way out but a start the layer took: from there the
    // export's own end closes it. A refusal gives the page held for the export back, as an export's
    // end does, and closes the wait before its message, which then stands alone.
    bool waitHandled = false;
    const auto closeAskedWait = qScopeGuard([&] {
        if (!waitHandled)
            emit notifier.closeWait(windowId);
    });
    const auto refuse = [&](const QString& text) {
        emit notifier.resumeArchivePlayback(windowId);
        emit notifier.closeWait(windowId);
        waitHandled = true;
        emit notifier.showMessage(windowId, text, VideoNotifier::ContextUndefined);
    };
    // Every export carries its own result record, so its end shows success or failure as it was.
    uint64_t exportId = 0;
    int runningWindow = 0;
    ExportRegistry& exports = ExportRegistry::instance();
    request.result = exports.add(windowId, m_port, m_login, m_loginChecks, &exportId, &runningWindow);
    if (!request.result) {
        qDebug() << "An export is running already, in window" << runningWindow;
        const QString text = refusalText(qtTrId("gui.elements.playback.export_errors.already_running"));
        if (runningWindow != windowId) {
            refuse(text);
            return;
        }
        // The window's own export runs: its wait and the page it holds are its own until it ends.
        waitHandled = true;
        emit notifier.showMessage(windowId, text, VideoNotifier::ContextUndefined);
        return;
    }
    request.progressCallback = &FFmpegCamera::archiveDownloadCallback;
    QString folder;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        folder = m_savedPath;
    }
    // The file goes where snapshots go; that folder may not exist yet, as for a snapshot. Whether
    // it could be made, and takes the file, the layer checks before the download starts.
    if (!QDir().mkpath(folder))
        qDebug() << "The export folder could not be made:" << folder;
    request.targetFolder = folder.toStdString();
    ZSDK_Result result;
    if (!m_port->archiveVideoStartExport(m_login, &request, &result)) {
        qDebug() << "ZSDK_archiveVideoStartExport() error:" << result.code << result.vendorCode;
        exports.forget(request.result, exportId);
        refuse(startFailureText(result));
        return;
    }
    {
        // Kept before the wait popup shows: a stop from the popup finds the export to stop.
        std::lock_guard<std::mutex> lock(m_exportMutex);
        m_exportKey = request.result;
        m_exportId = exportId;
    }
    waitHandled = true;
    exports.started(request.result, exportId, request.exportHandle);
}

void FFmpegCamera::stopExport()
{
    const ZSDK_Result* key;
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_exportMutex);
        key = std::exchange(m_exportKey, nullptr);
        id = std::exchange(m_exportId, 0);
    }
    if (key)
        ExportRegistry::instance().stop(key, id);
}

void FFmpegCamera::stopExportsOf(const DevicePort& port, ZSDK_LoginId login)
{
    ExportRegistry::instance().stopAllOf(&port, login);
}

bool FFmpegCamera::exportRunning()
{
    return ExportRegistry::instance().running();
}

void FFmpegCamera::streamDataCallback(int32_t playHandle, const ZSDK_MediaPacket* packet, void* userData)
{
    if (!packet || !userData)
        return;
    auto* camera = static_cast<FFmpegCamera*>(userData);
    if (packet->failure != 0)
        camera->m_failedArchivePlay = playHandle; // handled on the camera's thread
    else
        camera->onPacket(*packet);
}

void FFmpegCamera::archiveDownloadCallback(ZSDK_ArchiveExportStage stage, uint8_t percent,
                                           ZSDK_Result* result)
{
    ExportRegistry::instance().report(stage, percent, result);
}

void FFmpegCamera::onPacket(const ZSDK_MediaPacket& packet)
{
    // The decoder takes the layer's packet as it is; its queue waits for the first key frame and
    // its thread opens (or, at a codec change, reopens) the codec.
    m_decoder.pushPacket(packet);
    const int64_t now = m_silenceClock();
    // The login's judgment looks at seconds: telling it a few times a second keeps its lock, shared by
    // the window's tiles, off most packets.
    if (now - m_deliveryToldMs.load(std::memory_order_relaxed) >= kDeliveryNoticeMs) {
        m_deliveryToldMs.store(now, std::memory_order_relaxed);
        m_loginChecks->delivered(m_login);
    }
    // A plain read first: the packet path stays free of a locked write but once per retry.
    if (m_retryUnproven.load(std::memory_order_relaxed) && m_retryUnproven.exchange(false))
        m_retryDelivered = true;
    const int second = (packet.dateTime.hour * 60 + packet.dateTime.minute) * 60 + packet.dateTime.second;
    if (!m_liveActive) {
        // An archive picture: the time a new play would go on from.
        m_lastArchivePacketMs = now;
        if (m_archiveSilenceReported) {
            std::lock_guard<std::mutex> lock(m_silenceMutex);
            if (m_archiveSilenceReported) {
                m_archiveSilenceReported = false;
                emit message(m_index, CameraErrors::OK);
            }
        }
        if (packet.audio == 0)
            m_shownArchiveSecond = second;
    } else {
        m_lastLivePacketMs = now;
        if (m_liveSilenceReported) {
            std::lock_guard<std::mutex> lock(m_silenceMutex);
            if (m_liveSilenceReported) {
                m_liveSilenceReported = false;
                emit message(m_index, CameraErrors::OK);
            }
        }
    }
    if (packet.audio != 0)
        return;
    // The current camera reports its time once per second of the picture's clock. (The vendor's own
    // frame time is no measure: in milliseconds cut to 32 bits it may never be a multiple of ten.)
    m_pictureSecond = second;
    const int minute = second / 60;
    quint64 play;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_current || second == m_reportedSecond)
            return;
        m_reportedSecond = second;
        if (minute < m_minuteThreshold)
            return;
        play = m_playing;
    }
    // Emitted after the lock: a receiver on the calling thread (a direct delivery) calls back into
    // this camera, into the same lock.
    emit positionReported(play, minute, packet.dateTime.second);
}
