/*
 * Builds the C record handed to a data callback from one frame of a media stream, choosing its
 * type and coding from the frame's header and pointing at the frame's bytes without copying them.
 */
#include "FrameRecord.h"

#include "zstandin/FrameTime.h"

namespace videonet {

using zwire::Codec;
using zwire::FrameKind;
using zwire::MediaKind;

HhsdkFrameRecord toFrameRecord(const zstandin::MediaFrame& frame)
{
    // Starts zeroed, because audio frames skip the coding, rate and picture size below and must
    // show 0 there.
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
    zstandin::putFrameTime(record, header.deviceTimeUs);
    if (!audio) {
        record.frameRate = header.frameRate;
        record.width = header.width;
        record.height = header.height;
    }
    return record;
}

} // namespace videonet
