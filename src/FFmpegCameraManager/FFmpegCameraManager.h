#pragma once

#include "ConnectionInfo.h"
#include "DeviceCallQueue.h"
#include "DevicePort.h"
#include "FFmpegCamera.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <memory>
#include <mutex>
#include <vector>

class OpenGLVideoStreamView;
class VideoStreamView;

using LoginMap = QMap<ConnectionInfo, ZSDK_LoginId>;

// The camera control of one video window: one camera per grid position, one login per device,
// and the operations of the video page for QML.
class FFmpegCameraManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentMinutes READ currentMinutes WRITE setCurrentMinutes NOTIFY currentMinutesChanged)
    Q_PROPERTY(bool useCurrentMinutes MEMBER m_useCurrentMinutes)
    Q_PROPERTY(int currentChannel READ currentChannel WRITE setCurrentChannel NOTIFY currentChannelChanged)
    // An archive export runs somewhere in the program; only one may at a time.
    Q_PROPERTY(bool exportRunning READ isExportRunning NOTIFY exportRunningChanged)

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
    ZSDK_LoginId connectToDevice(const ConnectionInfo& source);

    // The camera at a position (null when none); for readers of the manager such as PTZ and the map.
    const FFmpegCamera* camera(int pos) const;

    int currentMinutes() const { return m_currentMinutes; }
    void setCurrentMinutes(int minutes);
    int currentChannel() const { return m_currentChannel; }
    void setCurrentChannel(int channel);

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
    Q_INVOKABLE void fastUpPlayback(int pos);
    Q_INVOKABLE void slowDownPlayback(int pos);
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
    Q_INVOKABLE void stopAll();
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

public slots:
    void minutesChanged(int minutes, int secs);
    // A camera's position, kept only from the current camera and its play asked for last.
    void onPositionReported(quint64 play, int minutes, int secs);
    void onCurrentChannelChanged(int newChannelNo);
    void getMutex(int) {}

private:
    // Logs in and installs the cameras unless the window was cleaned since `generation`.
    void makeCameras(const QList<ConnectionInfo>& sources, const LoginMap& knownLogins, int generation);
    std::unique_ptr<FFmpegCamera> makeCamera(ZSDK_LoginId login, const ConnectionInfo& source, int index);
    void adopt(FFmpegCamera& camera);        // under m_mutex
    void retire(FFmpegCamera& camera);       // joins its thread and parts it from the manager
    bool isGeneration(int generation) const; // the window was not cleaned since
    void logoutAll(const LoginMap& logins);
    void queue(int pos, int id, QVariantList args = {});
    void appendOnWorker(const ConnectionInfo& source, int generation);
    FFmpegCamera* cameraAt(int pos) const; // under m_mutex
    FFmpegCamera* currentCamera() const;   // under m_mutex

    const std::shared_ptr<DevicePort> m_port;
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
    int m_generation = 0; // advanced by every clean, under m_mutex
    // Logins and camera making, one job at a time in the order asked (destroyed first: it waits).
    DeviceCallQueue m_worker;
};
