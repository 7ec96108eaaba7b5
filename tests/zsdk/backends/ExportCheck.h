#pragma once
// What the archive tests of the backends check an export by: the reports its progress callback got,
// and the video frames of the written file as libavformat reads them.

#include "zsdk/play.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace backendtest {

// The reports of the running export (the progress callback has no user value of its own).
struct ExportLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;
    std::atomic<bool> finished{false};

    static ExportLog*& current()
    {
        static ExportLog* log = nullptr;
        return log;
    }
    static void callback(ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result*)
    {
        ExportLog* log = current();
        if (!log)
            return;
        {
            std::lock_guard lock(log->mutex);
            log->reports.emplace_back(stage, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (stage == ZSDK_EXPORT_FINISHED)
            log->finished = true;
    }
};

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
