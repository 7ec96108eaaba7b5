#pragma once

#include "AudioThread.h"
#include "VideoThread.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <zsdk/play.h>

class IVideoStreamView;

// The decoder of one camera position: turns its media packets into pictures for the bound video item
// and into sound for the default audio output. The layer's packet goes straight into an AVPacket (one
// copy); the video thread opens the codec, and an audio thread runs only while the sound is on.
class ZentravoH264Decoder : public QObject
{
    Q_OBJECT

public:
    struct AudioOutput
    {
        AudioSinkFactory makeSink = makeDefaultAudioSink;
        std::function<bool()> present = hasDefaultAudioOutput;
    };

    explicit ZentravoH264Decoder(QObject* parent = nullptr);
    ZentravoH264Decoder(AudioOutput audio, QObject* parent = nullptr);
    ~ZentravoH264Decoder() override;

    // Before a stream's packets: starts the decoding thread; pictures begin at the first key frame.
    void start();
    // start() for a stream declared as codec at width x height (the item learns its shape at once).
    void init(int width, int height, AVCodecID codec);
    // Stops the threads and drops what is queued; the next stream starts with start() again.
    void reset();
    // reset() for a stream whose item goes on showing its last picture (a paused play reopened): that
    // picture stays the snapshot's until the next stream's first picture or a forgetPicture().
    void resetKeepingPicture();
    // Any thread that delivers packets; packets outside start() and reset() are dropped.
    void pushPacket(const ZSDK_MediaPacket& packet);
    bool isInitialised() const { return m_started.load(); }

    void switchSound(bool on);
    bool soundOn() const { return m_soundOn.load(); }
    bool audioRunning() const;
    void setVideoOutput(IVideoStreamView* item);
    void setWindowId(int windowId) { m_video.setWindowId(windowId); }

    void setBrightness(int percent) { m_video.setBrightness(percent); }
    void setContrast(int percent) { m_video.setContrast(percent); }
    int getBrightness() const { return m_video.getBrightness(); }
    int getContrast() const { return m_video.getContrast(); }
    bool getSnapshot(const QString& path) { return m_video.getSnapshot(path); }
    void forgetPicture() { m_video.forgetPicture(); }

    const VideoThread& video() const { return m_video; }
    const AudioThread& audio() const { return m_audio; }

private:
    void resetLocked(VideoThread::KeptPicture kept = VideoThread::KeptPicture::Drop);
    void startAudioLocked();

    const AudioOutput m_audioOutput;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_soundOn{false};
    std::atomic<bool> m_audioOn{false}; // the audio thread runs
    mutable std::mutex m_mutex;         // start, reset and the sound switch
    AudioThread m_audio;
    VideoThread m_video;
};
