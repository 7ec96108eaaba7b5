#pragma once
// What the archive tests of the backends check an export by: the reports its progress callback got
// (ExportLog), and the video frames of the written file as libavformat reads them.

#include "ExportLog.h"

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace backendtest {

using testsupport::ExportLog;

// Frames of the first video stream of a file; -1 when it cannot be read.
inline int videoFramesIn(const std::string& path, AVCodecID* codec)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    int frames = -1;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream >= 0) {
            *codec = context->streams[stream]->codecpar->codec_id;
            frames = 0;
            AVPacket* packet = av_packet_alloc();
            while (av_read_frame(context, packet) >= 0) {
                frames += packet->stream_index == stream ? 1 : 0;
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&context);
    return frames;
}

} // namespace backendtest
