#pragma once

#include "Command.h"
#include "DevicePort.h"
#include "LoginChecks.h"
#include "ZentravoH264Decoder.h"

#include <QDate>
#include <QThread>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class IVideoStreamView;

// The worker behind one camera position of a video window: runs queued commands in order on its own
// thread, makes every live, archive and export call for its login and channel, and hands the media
// packets of its plays to its decoder.
class FFmpegCamera : public QThread
{
    Q_OBJECT

public:
    explicit FFmpegCamera(std::shared_ptr<DevicePort> port = DevicePort::library(),
                          ZentravoH264Decoder::AudioOutput audio = {});
    ~FFmpegCamera() override;

    // Set before the thread starts; later only a Reconnect command changes it, on the camera's thread.
    void setLoginId(ZSDK_LoginId login) { m_login = login; }
    ZSDK_LoginId loginId() const { return m_login; }
    void setChannel(int channel) { m_channel = channel; }
    int channel() const { return m_channel; }
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    void setWindowId(int windowId);
    void setSavedPath(const QString& path);
    void setVideoOutput(IVideoStreamView* item) { m_decoder.setVideoOutput(item); }
    void setCurrent(bool current);
    bool isCurrent() const;
    void setMinuteThreshold(int minutes, int seconds);
    void switchSound(bool on) { m_decoder.switchSound(on); }
    void setBrightness(int percent) { m_decoder.setBrightness(percent); }
    void setContrast(int percent) { m_decoder.setContrast(percent); }
    int getBrightness() const { return m_decoder.getBrightness(); }
    int getContrast() const { return m_decoder.getContrast(); }
    // Saves the picture shown now: as path itself (fullPath), or in the folder path under the date and
    // time. Answers whether it was saved; the window's operator is told either way.
    bool getSnapshot(const QString& path, bool fullPath);

    void startThread();
    void stopThread();
    // Waits until the camera's thread has ended (after stopThread). Its end is handed over through the
    // camera's own mutex, so whatever the thread's last command wrote is seen by the caller (also by
    // ThreadSanitizer, which does not see QThread::wait's).
    void waitForThreadEnd();
    void addCommand(const Command& command);
    // Whether a reported position belongs to the archive play asked for last (plays are numbered
    // across all cameras). A seek is queued behind the running command, and reports of the play
    // before it, still arriving or already posted, would pull the timeline back.
    bool isLatestPlay(quint64 play) const { return play == m_latestPlay; }
    // No command queued and none running.
    bool isIdle() const;
    // The second of the day of the last picture received (live or archive); -1 before any.
    int lastPictureSecond() const { return m_pictureSecond; }
    // The tile asks for a picture: a live play or an archive play was asked for and not stopped.
    bool wantsPicture() const { return m_liveWanted || m_archiveOpen; }

    // A live play that delivers nothing for this long is reported lost (NO_CONNECTION), and OK again
    // when its packets come back: the device layer reports no end of a live stream, and a device that
    // went away would otherwise leave its last picture standing as if it were live. An archive play as
    // silent asks the device whether it still knows the login (a recording may simply end there).
    static constexpr int kLiveSilenceLimitMs = 10000;
    void setLiveSilenceLimit(int milliseconds) { m_liveSilenceLimitMs = milliseconds; }
    // The clock the silence is measured by (milliseconds of the steady clock unless replaced); set
    // before the camera's thread starts.
    using MillisecondClock = std::function<int64_t()>;
    static int64_t steadyMilliseconds();
    // The camera's own login checks, when it has no shared ones, go by the same clock.
    void setSilenceClock(MillisecondClock clock);
    // What the camera knows of its login, and how it judges it (its own unless replaced: a camera
    // manager shares them among the tiles of a login); set before the camera's thread starts.
    void setLoginChecks(std::shared_ptr<LoginChecks> checks);

    // Live start and stop; previews call them directly from their own threads.
    void playStream(bool quality);
    void stopStream();
    // Asks for an export of the playback day's range (GUI thread): the window's wait popup shows at
    // once, so that the page is not free while the start runs, and the start follows on the camera's
    // thread.
    void askExport(const QString& start, const QString& end);
    // Stops the last export started (GUI thread); a stopped export ends its wait popup. An export the
    // layer is converting already cannot be stopped: it runs to its end.
    void stopExport();
    // Before a logout: the exports of that login stop and are reported ended (a logout would end them
    // without their final stage).
    static void stopExportsOf(const DevicePort& port, ZSDK_LoginId login);
    // An export runs somewhere in the program (only one may).
    static bool exportRunning();

    const ZentravoH264Decoder& decoder() const { return m_decoder; }

    // Packet callback of the live and archive requests; user data is the camera.
    static void streamDataCallback(int32_t playHandle, const ZSDK_MediaPacket* packet, void* userData);
    // Progress callback of exports; finds its export by the result record it carries.
    static void archiveDownloadCallback(ZSDK_ArchiveExportStage stage, uint8_t percent, ZSDK_Result* result);

signals:
    void message(int channel, int messageID);
    // The play could not go on (its start or a control failed, or it fell silent) and the device no
    // longer answers on this login. The camera stays on "no connection" until a Reconnect command
    // hands it a new login. `asked`: an operator's command failed, not a watch or a retry.
    void connectionLost(ZSDK_LoginId login, bool asked);
    // The current camera's picture time, from the thread that delivers the packets or runs the
    // commands, with the number of the archive play it belongs to (see isLatestPlay).
    void positionReported(quint64 play, int minutes, int secs);
    void playBackMapReady(QVariantList playbackMap);
    void StopExport(QString text);
    void Error(QString text);
    void waitCursor(bool show);

protected:
    void run() override;

private:
    void runCommand(const Command& command);
    void onPacket(const ZSDK_MediaPacket& packet);
    void checkLiveSilence();
    // Tells the tile that its live play has gone silent for the limit (once per silence); whether it
    // told it now.
    bool reportLiveSilence();
    void checkArchiveSilence();
    // The layer said the archive play cannot go on: it is played again as any failed play.
    void checkArchiveFailure();
    // The play could not go on (`failure`: the failed call's result; `start`: that call was a play
    // start, begun at `sinceMs`). Unless the login's verdict is that it is lost, this channel only
    // failed: the tile shows `stateWhenLoginWorks` and its play alone is tried again in its login's
    // turn. Otherwise the tile shows "no connection" and the login is reported lost.
    void playLost(bool asked, int stateWhenLoginWorks, const ZSDK_Result& failure, bool start,
                  int64_t sinceMs);
    // What the login's judgment says after this tile's trouble (LoginChecks::judge). A live silence
    // told while it ran is noted in *silenceToldMs (when it was told); `meanwhile` also runs while it
    // waits.
    LoginChecks::Verdict judgeLogin(DevicePort::LoginAnswer failed, DevicePort::StartFailure start,
                                    int64_t sinceMs, std::optional<int64_t>* silenceToldMs = nullptr,
                                    const std::function<void()>& meanwhile = {});
    // The play wanted now is tried again in the login's next turn.
    void scheduleReplay();
    void replayIfDue();
    // The play wanted (live at its quality, or the archive from the picture shown last, paused if it
    // was) starts again on `login`, which may be the same one.
    void replay(ZSDK_LoginId login, bool asked);

    // Stops the archive play. Its tile's picture stays the snapshot's when the tile goes on showing it.
    void stopPlayback(VideoThread::KeptPicture kept = VideoThread::KeptPicture::Drop);
    void initPlayback(const QDate& date, int minutes, bool forced, quint64 play);
    void setPositionPlayback(int minutes, bool forced, int seconds, quint64 play);
    void startArchivePlay(int minutesForSignal, bool emitMinutes, bool paused, quint64 play);
    void followAsCurrent(int minutes, int seconds, quint64 play);
    void holdArchive();
    void resumeArchive(int minutes, int seconds, quint64 play);
    // Steps the open play's speed to the page's pace; a paused play is left as it is (the layer
    // refuses a speed change while paused).
    void applyPace();
    // Stops the archive play and opens it again from minutes:second, for one minute or to the day's
    // end, paused when asked (then its tile goes on showing the picture it shows).
    void reopenArchive(int minutes, int second, bool toDayEnd, bool paused, quint64 play);
    void getPlaybackMap();
    int getLastAvailbaleMinutes();
    bool checkPlayback();
    bool searchDay(ZSDK_ArchiveSearchInfo& out); // the whole day of the archive play
    bool search(const ZSDK_DateTime& begin, const ZSDK_DateTime& end, ZSDK_ArchiveSearchInfo& out);
    // Whether the layer took the command.
    bool controlPlayback(int command);
    void pausePlayback();
    void continuePlayback();
    // The archive play's paused state; the login's judgment knows of a paused play it holds.
    void setPaused(bool paused);
    void exportArchive(const QString& start, const QString& end);

    ZSDK_DateTime dateTime(const QDate& date, int hour, int minute, int second) const;
    bool isRunning() const;

    const std::shared_ptr<DevicePort> m_port;

    mutable std::mutex m_streamMutex; // current flag, minute threshold and stored second
    bool m_current = false;
    int m_minuteThreshold = 0;
    int m_storedSecond = 0;
    int m_reportedSecond = -1; // the second of the day last reported by positionReported
    quint64 m_playing = 0;     // the archive play whose packets arrive now
    std::atomic<quint64> m_latestPlay{0};
    std::atomic<int> m_pictureSecond{-1};

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueCondition;
    std::deque<Command> m_queue;
    bool m_running = false;
    bool m_busy = false;       // a command is running
    bool m_threadRuns = false; // between startThread and the end of run()
    std::condition_variable m_threadEnded;

    std::atomic<ZSDK_LoginId> m_login{nullptr};
    // A replay is wanted: when to ask the login for its turn next, by the silence clock (camera thread).
    std::optional<int64_t> m_replayAtMs;
    RetryPacing m_ownRetry;                    // this channel's tries again
    std::atomic<bool> m_retryUnproven{false};  // tried again, no picture since
    std::atomic<bool> m_retryDelivered{false}; // tried again, and pictures came
    // A play that showed pictures this long before the device broke it off proved its channel: the
    // next try comes at once, as after a live tile's cut.
    static constexpr int64_t kProvenArchivePlayMs = 3000;
    int64_t m_archiveStartedMs = 0; // when the open archive play's start worked (silence clock)
    bool m_started = false;         // the last play start worked
    // How the replay's start failed: only one that may have gone unanswered paces the login.
    DevicePort::StartFailure m_replayFailure = DevicePort::StartFailure::None;
    bool m_replaying = false;   // a replay runs: its failures are paced, not tried again at once
    bool m_replayAsked = false; // that replay was the operator's command
    ZentravoH264Decoder m_decoder;
    int32_t m_liveHandle = 0;
    std::atomic<bool> m_liveActive{false};
    std::atomic<bool> m_liveWanted{false};      // a live play was asked for and not stopped
    std::atomic<int64_t> m_lastLivePacketMs{0}; // steady clock
    std::atomic<bool> m_liveSilenceReported{false};
    std::mutex m_silenceMutex; // a silence report and its end, in the order they happen
    std::atomic<int> m_liveSilenceLimitMs{kLiveSilenceLimitMs};
    MillisecondClock m_silenceClock{steadyMilliseconds};
    std::shared_ptr<LoginChecks> m_loginChecks;
    bool m_ownLoginChecks = true;
    // When the login was last told of this camera's packets (silence clock).
    static constexpr int64_t kDeliveryNoticeMs = 100;
    std::atomic<int64_t> m_deliveryToldMs{std::numeric_limits<int64_t>::min() / 2};
    ZSDK_ArchivePlayInfo m_archive;
    std::atomic<int64_t> m_lastArchivePacketMs{0}; // steady clock
    std::atomic<int> m_shownArchiveSecond{-1};     // of the day, of the running archive play's last picture
    bool m_archiveSilenceChecked = false;          // camera thread
    int64_t m_archiveSilenceOfPacketMs = 0;        // the last picture before that silence
    std::atomic<bool> m_archiveSilenceReported{false}; // said NO_CONNECTION over the silent play
    int m_silenceReplaySecond = -1;                    // where the last play restarted for its silence began
    // How long a silent archive play's question may run before the tile says it has no connection.
    static constexpr int64_t kArchiveQuestionPatienceMs = 1000;
    std::atomic<int32_t> m_failedArchivePlay{0}; // the play whose end the layer reported last
    std::mutex m_exportMutex;                    // the export this camera started last
    const ZSDK_Result* m_exportKey = nullptr;
    uint64_t m_exportId = 0;
    int m_channel = 0;
    int m_index = 0;
    std::atomic<int> m_windowId{0};
    // The login told of this camera's paused play.
    ZSDK_LoginId m_pausedOn = nullptr;
    bool m_paused = false;
    int m_pace = 0;      // the speed level every archive play of the camera should have
    int m_playPace = 0;  // the speed level of the open play (every play starts at 0)
    bool m_held = false; // paused for an export that has not ended yet
    bool m_pausedBeforeHold = false;
    std::atomic<bool> m_archiveOpen{false}; // an archive play was asked for and not stopped
    bool m_lastQuality = false;
    QDate m_playbackDate;
    QString m_savedPath; // under the queue mutex
};
