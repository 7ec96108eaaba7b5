/*
 * Feeds one camera's packets to a video and an audio thread object and switches both on and off.
 * start() has to come before the packets, which pushPacket copies, stamps and routes by kind;
 * after a reset, start() can run again. A mutex serialises start, reset and the sound switch,
 * while the packet path reads atomic flags instead of locking it.
 */
#include "ZentravoH264Decoder.h"

#include <chrono>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int64_t nowMicroseconds()
{
    // The steady clock ignores changes to the system time, so differences between stamps stay
    // meaningful.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ZentravoH264Decoder::ZentravoH264Decoder(QObject* parent) : ZentravoH264Decoder(AudioOutput{}, parent) {}

// m_audioOutput is declared before m_audio, so its makeSink exists when m_audio is built from it.
ZentravoH264Decoder::ZentravoH264Decoder(AudioOutput audio, QObject* parent)
    : QObject(parent), m_audioOutput(std::move(audio)), m_audio(m_audioOutput.makeSink)
{
    // This setting is process-wide: it silences libav's log for all its users.
    av_log_set_level(AV_LOG_QUIET);
}

ZentravoH264Decoder::~ZentravoH264Decoder()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resetLocked();
    m_video.setVideoOutput(nullptr);
}

void ZentravoH264Decoder::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return;
    m_video.prepare();
    m_video.startThread();
    if (m_soundOn)
        startAudioLocked();
    m_started = true;
}

void ZentravoH264Decoder::init(int width, int height, AVCodecID)
{
    start();
    // With a size of 0 x 0 no shape is announced here; the first decoded picture does it.
    if (width > 0 && height > 0)
        m_video.announceAspect(width, height);
}

// Expects m_mutex to be held. Without an output the flag stays down and pushPacket drops audio.
void ZentravoH264Decoder::startAudioLocked()
{
    // Whether an output exists is asked once per start, not per packet.
    if (m_audioOn || !(m_audioOutput.present && m_audioOutput.present()))
        return;
    m_audio.startThread();
    m_audioOn = true;
}

void ZentravoH264Decoder::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resetLocked();
}

void ZentravoH264Decoder::resetKeepingPicture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resetLocked(VideoThread::KeptPicture::Keep);
}

void ZentravoH264Decoder::resetLocked(VideoThread::KeptPicture kept)
{
    if (!m_started)
        return;
    // Lowered before the threads stop, so pushPacket already turns new packets away.
    m_started = false;
    m_video.stopThread(kept);
    if (m_audioOn) {
        m_audioOn = false;
        m_audio.stopThread();
    }
}

void ZentravoH264Decoder::pushPacket(const ZSDK_MediaPacket& packet)
{
    // av_new_packet takes an int, hence the upper limit on the size.
    if (!m_started || !packet.data || packet.size == 0 || packet.size > uint32_t(INT32_MAX))
        return;
    const bool audio = packet.audio != 0;
    if (audio && !m_audioOn)
        return;
    PacketPtr copy(av_packet_alloc());
    if (!copy || av_new_packet(copy.get(), int(packet.size)) < 0)
        return;
    std::memcpy(copy->data, packet.data, packet.size);
    const bool keyFrame = packet.frameKind == 1;
    if (keyFrame)
        copy->flags |= AV_PKT_FLAG_KEY;
    // The arrival time travels through the decoder's reordering to the picture it yields.
    copy->pts = nowMicroseconds();
    copy->dts = AV_NOPTS_VALUE;
    copy->stream_index = audio ? 1 : 0;
    // The queues refuse packets once their thread has stopped.
    if (audio)
        m_audio.pushPacket(std::move(copy));
    else
        m_video.pushPacket(std::move(copy), keyFrame, packet.codec);
}

void ZentravoH264Decoder::switchSound(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Remembered even when stopped: the next start() then brings the audio up.
    m_soundOn = on;
    if (on && m_started) {
        startAudioLocked();
    } else if (!on && m_audioOn) {
        m_audioOn = false;
        m_audio.stopThread();
    }
}

bool ZentravoH264Decoder::audioRunning() const
{
    return m_audioOn.load();
}

void ZentravoH264Decoder::setVideoOutput(IVideoStreamView* item)
{
    // Needs no m_mutex, as the video thread guards its binding with a mutex of its own.
    m_video.setVideoOutput(item);
}
