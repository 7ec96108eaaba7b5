#include "ZentravoH264Decoder.h"

#include <chrono>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int64_t nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ZentravoH264Decoder::ZentravoH264Decoder(QObject* parent) : ZentravoH264Decoder(AudioOutput{}, parent) {}

ZentravoH264Decoder::ZentravoH264Decoder(AudioOutput audio, QObject* parent)
    : QObject(parent), m_audioOutput(std::move(audio)), m_audio(m_audioOutput.makeSink)
{
    av_log_set_level(AV_LOG_QUIET);
}

ZentravoH264Decoder::~ZentravoH264Decoder()
{
    QMutexLocker lock(&m_mutex);
    resetLocked();
    m_video.setVideoOutput(nullptr);
}

void ZentravoH264Decoder::init(int width, int height, AVCodecID codec)
{
    QMutexLocker lock(&m_mutex);
    m_video.init(width, height, codec);
    m_video.startThread();
    m_audio.startThread();
    m_initialised = true;
}

void ZentravoH264Decoder::reset()
{
    QMutexLocker lock(&m_mutex);
    resetLocked();
}

void ZentravoH264Decoder::resetLocked()
{
    if (!m_initialised)
        return;
    m_initialised = false;
    m_video.stopThread();
    m_video.closeCodec();
    m_audio.stopThread();
}

void ZentravoH264Decoder::pushPacket(const MediaPacket& packet)
{
    QMutexLocker lock(&m_mutex);
    if (!m_initialised || packet.data.isEmpty())
        return;
    if (packet.isAudio && !(m_soundOn && m_audioOutput.present && m_audioOutput.present()))
        return;
    PacketPtr copy(av_packet_alloc());
    if (!copy || av_new_packet(copy.get(), packet.data.size()) < 0)
        return;
    std::memcpy(copy->data, packet.data.constData(), size_t(packet.data.size()));
    const bool keyFrame = packet.frameKind == 1;
    if (keyFrame)
        copy->flags |= AV_PKT_FLAG_KEY;
    // The arrival time travels through the decoder's reordering to the picture it yields.
    copy->pts = nowMicroseconds();
    copy->dts = AV_NOPTS_VALUE;
    copy->stream_index = packet.isAudio ? 1 : 0;
    if (packet.isAudio)
        m_audio.pushPacket(std::move(copy));
    else
        m_video.pushPacket(std::move(copy), keyFrame);
}

void ZentravoH264Decoder::switchSound(bool on)
{
    m_soundOn = on;
    if (!on)
        m_audio.clearQueue();
}

void ZentravoH264Decoder::setVideoOutput(IVideoStreamView* item)
{
    QMutexLocker lock(&m_mutex);
    m_video.setVideoOutput(item);
}
