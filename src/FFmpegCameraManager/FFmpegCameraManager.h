#pragma once

#include "ConnectionInfo.h"
#include "DeviceCallQueue.h"
#include "DevicePort.h"
#include "FFmpegCamera.h"
#include "LoginChecks.h"
#include "RetryPacing.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class OpenGLVideoStreamView;
class VideoStreamView;
namespace DeviceTree {
class Device;
}

using LoginMap = QMap<ConnectionInfo, ZSDK_LoginId>;

// The camera control of one video window: one camera per grid position, one login per device,
// and the operations of the video page for QML. A camera whose device no longer answers on its login
// (a device that went away and came back) gets a new one: one login for all the window's cameras of
// that device, tried again with a growing pause while one of them still wants a picture. Whoever else
// holds the old login is told (loginReplaced) before it is logged out.
class FFmpegCameraManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentMinutes READ currentMinutes WRITE setCurrentMinutes NOTIFY currentMinutesChanged)
    Q_PROPERTY(bool useCurrentMinutes MEMBER m_useCurrentMinutes)
    Q_PROPERTY(int currentChannel READ currentChannel WRITE setCurrentChannel NOTIFY currentChannelChanged)
    // An archive export runs somewhere in the program; only one may at a time.
    Q_PROPERTY(bool exportRunning READ isExportRunning NOTIFY exportRunningChanged)
    // The archive's pace, one for the whole page: a speed level from -4 (a fifth) to 4 (five times),
    // 0 normal. Every archive play of the window's cameras takes it, those opened later too.
    Q_PROPERTY(int playbackPace READ playbackPace WRITE setPlaybackPace NOTIFY playbackPaceChanged)

public:
    explicit FFmpegCameraManager(QObject* parent = nullptr);
    FFmpegCameraManager(std::shared_ptr<DevicePort> port, ZentravoH264Decoder::AudioOutput audio,
                        QObject* parent = nullptr);
    ~FFmpegCameraManager() override;

    void setWindowId(int windowId);
    int windowId() const;

    // Logs in and makes the cameras on the manager's worker thread; initFinished follows.
    void startInit(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins, bool flag);
    // Runs on the calling thread (a worker: logins block it, not the GUI).
    void createCameras(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins, bool flag);
    // The window's state as a number that every clean advances: a connection asked at one number
    // is out of date once the window shows another.
    int generation() const;
    // createCameras for a connection asked while the window was at `askedAt`; answers the generation
    // of the installed cameras. When the window was cleaned since (the connection was disconnected or
    // replaced), or is cleaned while the cameras are made, none are installed, the logins (the known
    // ones too) are logged out and the answer is empty.
    std::optional<int> createCamerasFor(int askedAt, const QList<ConnectionInfo>& sources,
                                        const LoginMap& knownLogins);
    // Null when the login failed, its code in *code when asked.
    ZSDK_LoginId connectToDevice(const ConnectionInfo& source, int* code = nullptr);
    // A device's account changed (a new password): the window's sources of it take it, so that its
    // next login uses it; a reconnection that stopped at the old account's refusal tries again.
    void takeAccount(const DeviceTree::Device& device);
    // Where the window's logins read their device's account when they start (see AccountLookup):
    // a connection, an appended camera and a login again take the tree's account, not the one the
    // view or the source was made with. Called on the manager's thread; none: the sources' own.
    void setAccountLookup(DeviceTree::AccountLookup lookup);

    // The camera at a position (null when none); for readers of the manager such as PTZ and the map.
    const FFmpegCamera* camera(int pos) const;

    int currentMinutes() const { return m_currentMinutes; }
    void setCurrentMinutes(int minutes);
    int currentChannel() const { return m_currentChannel; }
    void setCurrentChannel(int channel);
    int playbackPace() const { return m_pace; }
    void setPlaybackPace(int level);

    // The cameras of these view channels, made on the worker thread; initFinished follows.
    Q_INVOKABLE void qmlInit(const QVariantList& viewChannels);
    // Forgets the window's cameras and logins at once; their stops and logouts run on the worker
    // (waitForWorker tells when they have).
    Q_INVOKABLE void clean();
    // Adds a camera at the end, logging in on the worker thread; cameraAppended follows.
    Q_INVOKABLE void appendCamera(const QVariant& camera);
    Q_INVOKABLE void removeCamera(int position);
    Q_INVOKABLE ZSDK_LoginId getLoginID(int pos) const;
    Q_INVOKABLE void setVideoOutput(int pos, OpenGLVideoStreamView* item);
    Q_INVOKABLE void setVideoOutput2(int pos, VideoStreamView* item);
    Q_INVOKABLE void playLive(int pos, bool quality);
    Q_INVOKABLE void stopLive(int pos);
    Q_INVOKABLE void pauseLive(int pos, bool pause);
    Q_INVOKABLE void switchSound(int pos, bool audio);
    Q_INVOKABLE int getChannelsCount() const;
    Q_INVOKABLE int getChannel(int pos) const;
    Q_INVOKABLE void initPlayback(int pos, const QDate& date, int fileType);
    Q_INVOKABLE void stopPlayback(int pos);
    Q_INVOKABLE void pausePlayback(int pos);
    // The page's pace one step faster or slower.
    Q_INVOKABLE void fastUpPlayback();
    Q_INVOKABLE void slowDownPlayback();
    Q_INVOKABLE void continuePlayback(int pos);
    Q_INVOKABLE void setPositionPlayback(int pos, int minutes, bool forced);
    Q_INVOKABLE void getPlaybackMap(int pos);
    Q_INVOKABLE bool getSnapshot(int channel, const QString& path, bool fullPath);
    Q_INVOKABLE bool getSnapshot(int channel, const QString& path);
    Q_INVOKABLE void exportArchive(const QString& start, const QString& end);
    Q_INVOKABLE void stopExport();
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void startRec(int) {}
    Q_INVOKABLE void stopRec(int) {}
    // Before an export: every archive play pauses, remembering whether it played; stopAllVideo follows.
    Q_INVOKABLE void stopAll();
    // After an export: the position's archive goes back to the time shown, paused or playing as before.
    Q_INVOKABLE void resumeArchive(int pos);
    Q_INVOKABLE void initScreenshot(int pos, const QDate& date);
    Q_INVOKABLE void playScreenshot(int pos);
    Q_INVOKABLE void stopScreenshot(int pos);
    Q_INVOKABLE void getScreenshotsMap(int pos);
    Q_INVOKABLE void setPositionScreenshots(int pos, int minutes, int sec);
    Q_INVOKABLE void setSavedPath(const QString& savedPath);
    Q_INVOKABLE void saveLastSnapshot() {}
    Q_INVOKABLE void setBrightness(int percent);
    Q_INVOKABLE void setContrast(int percent);
    Q_INVOKABLE int getBrightness() const;
    Q_INVOKABLE int getContrast() const;
    Q_INVOKABLE void startIntercom() {}
    Q_INVOKABLE void stopIntercom() {}
    Q_INVOKABLE bool isDeviseDVR() const;
    Q_INVOKABLE bool isExportRunning() const;
    // Waits until the logins queued on the worker thread have run (tests, shutdown).
    void waitForWorker();
    // The same, for at most `timeout`; false when the worker is still busy then.
    bool waitForWorker(std::chrono::milliseconds timeout);
    // The silence after which the cameras made from now on report a live play lost.
    void setLiveSilenceLimit(int milliseconds);

    // The pauses between the logins that one device's cameras ask for: the first login at once, the
    // next ones after a pause doubled each time up to the longest; a device left alone for twice the
    // longest starts again at once.
    static constexpr int kReloginFirstPauseMs = int(RetryPacing::kFirstPauseMs);
    static constexpr int kReloginLongestPauseMs = int(RetryPacing::kLongestPauseMs);

signals:
    void message(int channel, int messageID);
    void playBackMapReady(QVariantList playbackMap);
    void currentMinutesChanged();
    void currentChannelChanged(int newChannelNo);
    void StopExport(QString text);
    void Error(QString text);
    void initFinished();
    void cameraAppended(int position);
    void waitCursor(bool show);
    void stopAllVideo();
    void exportRunningChanged();
    // An export of this window ended: its grid goes back to the archive it paused.
    void resumeArchivePlayback();
    void playbackPaceChanged();
    // The window replaced a login its device no longer took: the holders of `dropped` (the device
    // worker, the settings) move to `login` now; `dropped` is logged out after this signal returns.
    void loginReplaced(ZSDK_LoginId dropped, ZSDK_LoginId login);

public slots:
    void minutesChanged(int minutes, int secs);
    // A camera's position, kept only from the current camera and its play asked for last.
    void onPositionReported(quint64 play, int minutes, int secs);
    void onCurrentChannelChanged(int newChannelNo);
    void getMutex(int) {}

private:
    // Logs in and installs the cameras unless the window was cleaned since `generation` (then the
    // logins, known ones included, are logged out); answers whether they were installed.
    bool makeCameras(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins, int generation);
    // Cleans the window, unless `expected` is given and the window is no longer at it; answers the
    // window's generation after the clean.
    std::optional<int> cleanFrom(std::optional<int> expected);
    std::unique_ptr<FFmpegCamera> makeCamera(ZSDK_LoginId login, const ConnectionInfo& source, int index,
                                             int generation);
    void adopt(FFmpegCamera& camera);        // under m_mutex
    void retire(FFmpegCamera& camera);       // joins its thread and parts it from the manager
    bool isGeneration(int generation) const; // the window was not cleaned since
    void logoutAll(const LoginMap& logins);
    void queue(int pos, int id, QVariantList args = {});
    void appendOnWorker(const ConnectionInfo& source, int generation);
    FFmpegCamera* cameraAt(int pos) const; // under m_mutex
    FFmpegCamera* currentCamera() const;   // under m_mutex

    // Reconnection of a device whose login a camera found dropped.
    struct Relogin
    {
        bool running = false;    // a login is queued or runs on the worker
        bool timerArmed = false; // a timer will try again
        bool refused = false;    // the last login was refused for its credentials: only Play tries again
        quint64 ticket = 0;      // of the armed timer; a started login makes it stale
        RetryPacing pacing;
    };
    // Camera reports and timers come on the manager's thread; the login runs on the worker.
    void onConnectionLost(const FFmpegCamera* camera, int generation, ZSDK_LoginId lost, bool asked);
    void scheduleRelogin(const ConnectionInfo& device, Relogin& relogin, bool now); // under m_mutex
    void startRelogin(const ConnectionInfo& device, Relogin& relogin);              // under m_mutex
    void reloginOnWorker(const ConnectionInfo& device, int generation);
    // From any thread: schedules the device's next login on the manager's thread (`now`: at once).
    void reloginFromManagerThread(const ConnectionInfo& device, int generation, bool now);
    // The login replaced the device's dropped one: the holders move, then the dropped one goes.
    void handOver(const ConnectionInfo& device, ZSDK_LoginId dropped, ZSDK_LoginId login);
    bool deviceWantsPicture(const ConnectionInfo& device) const; // under m_mutex
    // Every source of the device takes the account; the changed source (none when none is of the
    // device). Under m_mutex.
    std::optional<ConnectionInfo> setAccount(const std::function<bool(const ConnectionInfo&)>& isDevice,
                                             const QString& login, const QString& password);
    // The sources handed in take the tree's account, on the manager's thread.
    ConnectionInfo withTreeAccount(const ConnectionInfo& source) const;

    const std::shared_ptr<DevicePort> m_port;
    // What the window knows of its logins and how it judges them (shared with the cameras, which may
    // outlive the manager's list, and their exports).
    const std::shared_ptr<LoginChecks> m_loginChecks;
    const ZentravoH264Decoder::AudioOutput m_audio;
    // Guards the camera list, the connection list and the login cache: the worker thread builds them
    // while QML reads them on the GUI thread. No device call is made while it is held.
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<FFmpegCamera>> m_cameras;
    LoginMap m_logins;
    QList<ConnectionInfo> m_connections;
    QString m_savedPath;
    int m_windowId = 0;
    std::atomic<int> m_currentMinutes{0};
    std::atomic<int> m_currentSeconds{0};
    std::atomic<int> m_currentChannel{-1};
    bool m_useCurrentMinutes = false;
    std::atomic<int> m_pace{0};               // written under m_mutex, with the cameras told in the same turn
    int m_generation = 0;                     // advanced by every clean, under m_mutex
    QMap<ConnectionInfo, Relogin> m_relogins; // under m_mutex, emptied by every clean
    std::atomic<int> m_liveSilenceLimitMs{FFmpegCamera::kLiveSilenceLimitMs};
    DeviceTree::AccountLookup m_accounts; // under m_mutex; called on the manager's thread only
    // Logins and camera making, one job at a time in the order asked (destroyed first: it waits).
    DeviceCallQueue m_worker;
};
