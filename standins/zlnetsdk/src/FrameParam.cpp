/*
 * Builds the parameter record that accompanies a media frame, with one function for video and one
 * for audio. Both start from a zeroed record, so a field not set here reads 0. Both derive the
 * time from the header's device time through putFrameTime, which keeps the two kinds of frame
 * comparable.
 */
#include "FrameParam.h"

#include "zstandin/FrameTime.h"

#include <cstddef>

// These offsets are part of the library's binary interface, so a moved field has to fail the
// build.
static_assert(offsetof(ZLNET_VideoFrameParam, frameRate) == 2);
static_assert(offsetof(ZLNET_VideoFrameParam, width) == 4);
static_assert(offsetof(ZLNET_VideoFrameParam, year) == 12);
static_assert(offsetof(ZLNET_VideoFrameParam, second) == 32);
static_assert(offsetof(ZLNET_VideoFrameParam, frameTime) == 40);
static_assert(offsetof(ZLNET_VideoFrameParam, data) == 72);
static_assert(offsetof(ZLNET_AudioFrameParam, sampleRateIndex) == 2);
static_assert(offsetof(ZLNET_AudioFrameParam, channels) == 3);
static_assert(offsetof(ZLNET_AudioFrameParam, year) == 8);
static_assert(offsetof(ZLNET_AudioFrameParam, second) == 28);
static_assert(offsetof(ZLNET_AudioFrameParam, frameTime) == 36);

namespace zlnet {
namespace {

using zwire::Codec;
using zwire::FrameKind;

std::uint8_t encodingOf(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return ZLNET_ENC_H264;
    case Codec::HEVC:
        return ZLNET_ENC_HEVC;
    case Codec::MJPEG:
        return ZLNET_ENC_MJPEG;
    // A codec outside the three is reported as 0 and the frame still goes out.
    default:
        return 0;
    }
}

} // namespace

ZLNET_VideoFrameParam videoParamOf(const zstandin::MediaFrame& frame)
{
    const auto& header = frame.header;
    ZLNET_VideoFrameParam param{};
    param.encoding = encodingOf(header.codec);
    param.frameType = header.frameKind == FrameKind::Key ? ZLNET_FRAME_I : ZLNET_FRAME_P;
    // Clamped before narrowing to one byte: 300 becomes 255, where the bare cast would give 44.
    param.frameRate = static_cast<std::uint8_t>(header.frameRate > 255 ? 255 : header.frameRate);
    param.width = header.width;
    param.height = header.height;
    zstandin::putFrameTime(param, header.deviceTimeUs);
    return param;
}

ZLNET_AudioFrameParam audioParamOf(const zstandin::MediaFrame& frame)
{
    ZLNET_AudioFrameParam param{};
    // The audio format is fixed here and not read from the frame.
    param.bitsPerSample = 8;
    param.sampleRateIndex = 0; // 8000 Hz
    param.channels = 1;
    zstandin::putFrameTime(param, frame.header.deviceTimeUs);
    return param;
}

} // namespace zlnet
