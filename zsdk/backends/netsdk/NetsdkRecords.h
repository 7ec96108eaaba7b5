#pragma once

// Conversions between the library's records and the layer's.

#include "NetSDK.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <optional>

namespace zsdk::backends::netsdk {

// The device information of a login's device record; none when the record's channel counts are
// impossible (negative, or more channels than a protocol-1 device's records hold).
ZSDK_INTERNAL std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const NetsdkDeviceRecord& record);

// The frame converter of protocol 1: the media packet of a frame (type 10 audio, every other type
// video) at a speed level, with the stream's clock; codec and frame kind from the family's tables.
// The packet points into the frame's buffer.
ZSDK_INTERNAL void fillMediaPacket(const NetsdkFrameRecord& frame, const FamilyDescriptor& family,
                                   int32_t speedLevel, PacketClock& clock, ZSDK_MediaPacket& packet);

} // namespace zsdk::backends::netsdk
