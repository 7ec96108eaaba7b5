#pragma once

// Conversions between the library's records and the layer's.

#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zlnetsdk.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <cstdint>
#include <optional>

namespace zsdk::backends::zlnetsdk {

// One frame as the library's data callback hands it: its data type (1 video, 4 audio), its bytes
// and its parameter record (ZLNET_VideoFrameParam or ZLNET_AudioFrameParam by type).
struct Frame
{
    uint32_t dataType = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    const void* param = nullptr;
};

// The device information of a login's device record, the digital channel count taken from the
// digital channel configuration; none when the counts are impossible.
ZSDK_INTERNAL std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const ZLNET_DeviceInfo& record);

// The frame converter of protocol 6: the media packet of a video or audio frame at a speed level,
// with the stream's clock. False for another data type (nothing is filled). The packet points at
// the frame's bytes.
ZSDK_INTERNAL bool fillMediaPacket(const Frame& frame, const FamilyDescriptor& family, int32_t speedLevel,
                                   PacketClock& clock, ZSDK_MediaPacket& packet);

} // namespace zsdk::backends::zlnetsdk
