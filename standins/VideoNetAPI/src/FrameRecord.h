#pragma once
// Turns a frame from the device into the library's frame record.

#include "VideoNetAPI.h"
#include "zstandin/MediaStream.h"

namespace videonet {

// The record points at the frame's bytes; it is valid as long as the frame is.
HhsdkFrameRecord toFrameRecord(const zstandin::MediaFrame& frame);

} // namespace videonet
