#include "FrameRecord.h"

#include <ctime>

namespace videonet {

using zwire::Codec;
using zwire::FrameKind;
using zwire::MediaKind;

HhsdkFrameRecord toFrameRecord(const zstandin::MediaFrame& frame)
{
    HhsdkFrameRecord record{};
    const auto& header = frame.header;
    const bool audio = header.mediaKind == MediaKind::Audio;
    record.frameType = audio
                           ? VIDEONET_FRAME_AUDIO
                           : (header.frameKind == FrameKind::Key ? VIDEONET_FRAME_KEY : VIDEONET_FRAME_OTHER);
    record.data = frame.data;
    record.size = static_cast<std::uint32_t>(frame.size);
    // This library knows two codings; a stream of another codec arrives with coding 0.
    if (!audio)
        record.coding = header.codec == Codec::H264    ? VIDEONET_CODING_H264
                        : header.codec == Codec::MJPEG ? VIDEONET_CODING_MJPEG
                                                       : 0;
    const std::int64_t ms = header.deviceTimeUs / 1000;
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    record.year = parts.tm_year + 1900;
    record.month = parts.tm_mon + 1;
    record.day = parts.tm_mday;
    record.hour = parts.tm_hour;
    record.minute = parts.tm_min;
    record.second = parts.tm_sec;
    record.frameTime = static_cast<std::uint32_t>(ms);
    if (!audio) {
        record.frameRate = header.frameRate;
        record.width = header.width;
        record.height = header.height;
    }
    return record;
}

} // namespace videonet
