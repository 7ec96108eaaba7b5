#pragma once

// The frame converter of protocol 3.

#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"

#include <cstdint>

namespace zsdk::backends::kp2p {

// One frame of the library's frame callback.
struct Frame
{
    int32_t type = 0; // KP2P_FRAME_*
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    const char* codec = nullptr; // "h264", "h265", "jpeg" in any case; null for audio
};

// The coding of a codec name (any case); 0 for an unknown or missing name.
ZSDK_INTERNAL int32_t codingOfName(const char* name);

// False for the frames the library sends that carry nothing for a play (type 15).
ZSDK_INTERNAL bool isDelivered(const Frame& frame);

// The media packet of a frame (type 0 audio, every other type video), with the play's clock. The
// library gives no frame rate, so the clock keeps the stream's (25 at first). The packet points into
// the frame's buffer.
ZSDK_INTERNAL void fillMediaPacket(const Frame& frame, const FamilyDescriptor& family, PacketClock& clock,
                                   ZSDK_MediaPacket& packet);

} // namespace zsdk::backends::kp2p
