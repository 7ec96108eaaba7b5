// The layer's packets name their codec by FFmpeg's identifier; the decoder takes it as it stands.
#include "zsdk/play.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

static_assert(static_cast<int>(ZSDK_CODEC_H264) == static_cast<int>(AV_CODEC_ID_H264),
              "the layer's H.264 number is FFmpeg's");
static_assert(static_cast<int>(ZSDK_CODEC_HEVC) == static_cast<int>(AV_CODEC_ID_HEVC),
              "the layer's HEVC number is FFmpeg's");
static_assert(static_cast<int>(ZSDK_CODEC_MJPEG) == static_cast<int>(AV_CODEC_ID_MJPEG),
              "the layer's MJPEG number is FFmpeg's");
static_assert(static_cast<int>(ZSDK_CODEC_NONE) == static_cast<int>(AV_CODEC_ID_NONE),
              "the layer's unknown codec is FFmpeg's none");
