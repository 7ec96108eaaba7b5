/*
 * Opens a media file with libavformat, reads it to the end, and returns packet counts, names and a
 * duration for tests to compare. A file that can't be opened or analysed gives a default
 * MediaProbe with opened still false, so callers check that first.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zsdk::test {

MediaProbe probeMedia(const std::string& path)
{
    MediaProbe probe;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return probe;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return probe;
    }
    probe.opened = true;
    probe.container = context->iformat->name;
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream* stream = context->streams[video];
        probe.codec = avcodec_get_name(stream->codecpar->codec_id);
        // The limits start reversed, so a stream without timestamps leaves last below first and
        // falls back to the container's duration, if it has one.
        int64_t first = std::numeric_limits<int64_t>::max();
        int64_t last = std::numeric_limits<int64_t>::min();
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == video) {
                ++probe.videoPackets;
                probe.keyPackets += (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
                const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (ts != AV_NOPTS_VALUE) {
                    first = std::min(first, ts);
                    // The last packet's own length counts: at 25 fps, 250 packets start at 0 to
                    // 9.96 s and end at 10 s.
                    last = std::max(last, ts + std::max<int64_t>(packet->duration, 0));
                }
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        if (last > first)
            probe.durationSeconds = static_cast<double>(last - first) * av_q2d(stream->time_base);
        else if (context->duration > 0)
            probe.durationSeconds = static_cast<double>(context->duration) / AV_TIME_BASE;
    }
    avformat_close_input(&context);
    return probe;
}

} // namespace zsdk::test
