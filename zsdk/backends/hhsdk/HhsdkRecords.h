#pragma once

// Conversions between libVideoNetAPI's records and the layer's.

#include "VideoNetAPI.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"
#include "zsdk/settings.h"
#include "zsdk/types.h"

#include <optional>
#include <string>

namespace zsdk::backends::hhsdk {

// The device information of a login's device record; none when its channel counts are impossible.
// The stamp is "U.4.B." and the firmware text cut to its first four '.'-separated parts.
ZSDK_INTERNAL std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const HhsdkDeviceRecord& record);

// The frame converter of protocol 4: the media packet of a frame (type 10 audio, every other type
// video, its type passed on as the frame kind), with the stream's clock. The packet points into the
// frame's buffer.
ZSDK_INTERNAL void fillMediaPacket(const HhsdkFrameRecord& frame, const FamilyDescriptor& family,
                                   PacketClock& clock, ZSDK_MediaPacket& packet);

// Address fields of the network and DNS records and the layer's record.
ZSDK_INTERNAL void ipInfoFromRecords(const HhsdkNetworkRecord& network, const HhsdkDnsRecord& dns,
                                     ZSDK_DeviceIpInfo& info);
ZSDK_INTERNAL void addressesIntoRecord(const ZSDK_DeviceIpInfo& info, HhsdkNetworkRecord& network);
ZSDK_INTERNAL void dnsIntoRecord(const ZSDK_DeviceIpInfo& info, HhsdkDnsRecord& dns);

// The password record of a change; none when a text does not fit its 32-byte field with its NUL.
ZSDK_INTERNAL std::optional<HhsdkPasswordRecord>
passwordRecord(const std::string& user, const std::string& current, const std::string& next);

} // namespace zsdk::backends::hhsdk
