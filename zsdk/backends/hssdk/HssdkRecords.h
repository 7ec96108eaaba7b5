#pragma once

// Conversions between libIPCSDK_Net's records and the layer's.

#include "IPCSDK_Net.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <cstdint>

namespace zsdk::backends::hssdk {

// One frame as the data callback gives it: its header and bytes (valid during the callback only).
struct HssdkFrame
{
    const HssdkStreamHeader* header = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The frame converter of protocol 9: the media packet of a frame, described by its own header and
// stamped by the play's clock. A frame of class 1 is video, of class 2 audio (its three audio
// parameters in the order 1, 2, 3); any other frame carries its bytes only. The device's date-time
// stays 0: the header has none. The packet points into the frame's buffer.
ZSDK_INTERNAL void fillMediaPacket(const HssdkFrame& frame, const FamilyDescriptor& family,
                                   PacketClock& clock, ZSDK_MediaPacket& packet);

// The archive frame converter: the packet of a frame behind its own description (video or audio as
// live frames are, without play timestamp: the pacing queue gives it), its date-time the frame's own
// wall-clock second. A frame shorter than its description gives false.
ZSDK_INTERNAL bool fillArchivePacket(const uint8_t* data, uint32_t size, const FamilyDescriptor& family,
                                     ZSDK_MediaPacket& packet);

// The layer's record type of a file type: 3 alarm, 4 motion, 0 manual, 2 anything else.
ZSDK_INTERNAL int32_t recordTypeOfFile(int32_t fileType);

// The search condition of a span (seconds taken as UTC, low 32 bits) for a purpose.
ZSDK_INTERNAL HssdkFindCondition findCondition(int64_t begin, int64_t end, uint32_t purpose);

// The layer's device information of every protocol-9 login: one analog channel of an IP camera.
ZSDK_INTERNAL ZSDK_DeviceInfo cameraDeviceInfo();

// The vendor PTZ speed of the layer's speed byte: half of it, at least 1.
constexpr int32_t ptzSpeed(uint8_t layerSpeed)
{
    return layerSpeed / 2 == 0 ? 1 : layerSpeed / 2;
}

} // namespace zsdk::backends::hssdk
