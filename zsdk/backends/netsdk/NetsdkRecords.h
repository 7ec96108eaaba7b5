#pragma once

// Conversions between the library's records and the layer's.

#include "NetSDK.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/firmware.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace zsdk::backends::netsdk {

// The device information of a login's device record; none when the record's channel counts are
// impossible (negative, or more channels than a protocol-1 device's records hold).
ZSDK_INTERNAL std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const NetsdkDeviceRecord& record);

// The frame converter of protocol 1: the media packet of a frame (type 10 audio, every other type
// video) at a speed level, with the stream's clock; codec and frame kind from the family's tables.
// The packet points into the frame's buffer.
ZSDK_INTERNAL void fillMediaPacket(const NetsdkFrameRecord& frame, const FamilyDescriptor& family,
                                   int32_t speedLevel, PacketClock& clock, ZSDK_MediaPacket& packet);

// A date-time as the search by time takes it.
ZSDK_INTERNAL NetsdkSearchTime searchTimeOf(const ZSDK_DateTime& time);

// The playback and download request of a channel's range; every field not given stays zero.
ZSDK_INTERNAL NetsdkFindRecord findRecordOf(int32_t channel, int32_t recordType, const ZSDK_DateTime& begin,
                                            const ZSDK_DateTime& end, int32_t stream);

// Appends the intervals of a day's minute map in one pass, minute 0 to 1439 (the high four bits of
// a byte before its low four bits); an interval's end is its last recorded minute.
ZSDK_INTERNAL void intervalsOfMinuteMap(const NetsdkMinuteMap& map,
                                        std::list<ZSDK_ArchiveInterval>& intervals);

} // namespace zsdk::backends::netsdk
