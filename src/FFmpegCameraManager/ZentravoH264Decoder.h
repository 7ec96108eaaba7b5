#pragma once

#include "AudioThread.h"
#include "MediaPacket.h"
#include "VideoThread.h"

#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>

class IVideoStreamView;

// The decoder of one camera position: turns its media packets into pictures for the bound video item
// and into sound for the default audio output.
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

    // Called by the delivery thread at the stream's first key frame; only when not initialised.
    void init(int width, int height, AVCodecID codec);
    void reset();
    void pushPacket(const MediaPacket& packet);
    bool isInitialised() const { return m_initialised.load(); }

    void switchSound(bool on);
    bool soundOn() const { return m_soundOn.load(); }
    void setVideoOutput(IVideoStreamView* item);
    void setWindowId(int windowId) { m_video.setWindowId(windowId); }
    QMutex* getMutex() { return &m_mutex; }

    void setBrightness(int percent) { m_video.setBrightness(percent); }
    void setContrast(int percent) { m_video.setContrast(percent); }
    int getBrightness() const { return m_video.getBrightness(); }
    int getContrast() const { return m_video.getContrast(); }
    bool getSnapshot(const QString& path, bool wait) { return m_video.getSnapshot(path, wait); }

    const VideoThread& video() const { return m_video; }
    const AudioThread& audio() const { return m_audio; }

private:
    void resetLocked();

    const AudioOutput m_audioOutput;
    std::atomic<bool> m_initialised{false};
    std::atomic<bool> m_soundOn{false};
    QMutex m_mutex;
    AudioThread m_audio;
    VideoThread m_video;
};
