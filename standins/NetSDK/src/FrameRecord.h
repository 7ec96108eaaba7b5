#pragma once
// Turns a frame from the device into the library's frame record.

#include "NetSDK.h"
#include "zstandin/MediaStream.h"

namespace netsdk {

// The record points at the frame's bytes; it is valid as long as the frame is.
NetsdkFrameRecord toFrameRecord(const zstandin::MediaFrame& frame);

} // namespace netsdk
