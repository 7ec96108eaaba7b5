#pragma once
// Turns a frame from the device into the library's frame parameter records.

#include "zlnetsdk.h"
#include "zstandin/MediaStream.h"

namespace zlnet {

ZLNET_VideoFrameParam videoParamOf(const zstandin::MediaFrame& frame);
ZLNET_AudioFrameParam audioParamOf(const zstandin::MediaFrame& frame);

} // namespace zlnet
