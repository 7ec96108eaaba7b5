/*
 * Builds the caller's frame record from a received media frame: it classifies the frame as audio,
 * key or other, translates the codec to the library's number and splits the device time into the
 * record. The payload is not copied.
 */
#include "FrameRecord.h"

#include "zstandin/FrameTime.h"

namespace netsdk {

using zwire::Codec;
using zwire::FrameKind;
using zwire::MediaKind;

namespace {

std::int32_t codingOf(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return NETSDK_CODING_H264;
    case Codec::MJPEG:
        return NETSDK_CODING_MJPEG;
    case Codec::HEVC:
        return NETSDK_CODING_HEVC;
    // A codec without a number of its own is reported as 0, the value audio frames carry too.
    default:
        return 0;
    }
}

} // namespace

NetsdkFrameRecord toFrameRecord(const zstandin::MediaFrame& frame)
{
    NetsdkFrameRecord record{};
    const auto& header = frame.header;
    // Audio leaves coding, frame rate and picture size at 0.
    const bool audio = header.mediaKind == MediaKind::Audio;
    record.frameType = audio ? NETSDK_FRAME_AUDIO
                             : (header.frameKind == FrameKind::Key ? NETSDK_FRAME_KEY : NETSDK_FRAME_OTHER);
    record.data = frame.data;
    record.size = static_cast<std::uint32_t>(frame.size);
    record.coding = audio ? 0 : codingOf(header.codec);
    // The device sends its local wall-clock time; it is split as it stands.
    zstandin::putFrameTime(record, header.deviceTimeUs);
    record.frameRate = audio ? 0 : header.frameRate;
    record.width = audio ? 0 : header.width;
    record.height = audio ? 0 : header.height;
    return record;
}

} // namespace netsdk
