#pragma once

// Conversions between the library's records and the layer's.

#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zlnetsdk.h"
#include "zsdk/play.h"
#include "zsdk/settings.h"
#include "zsdk/types.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>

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

// The layer's disks of a disk state record: entries of capacity 0 skipped, numbers from 1, sizes
// in GB.
ZSDK_INTERNAL ZSDK_StorageList storageFromDiskState(const ZLNET_DiskState& state);

// The recording settings of a channel's record: the first four periods of each day, an end of
// 23:59 read as 24:00. The kinds use one bit assignment both ways (ZLNET_RECORD_*).
ZSDK_INTERNAL ZSDK_RecordSettings recordSettingsFromConfig(const ZLNET_RecordConfig& record);
// Writes settings into a channel's record: redundancy, and each day's periods into its slots in
// order (at most six; later slots keep their values); 24:00 is written as 23:59, seconds as 0; the
// flags word's kind bits are replaced, its other bits kept.
ZSDK_INTERNAL void recordSettingsToConfig(const ZSDK_RecordSettings& settings, ZLNET_RecordConfig& record);

// Motion settings of a channel's block: region sides 0 read as 32, cells packed row by row, within
// a row from the last column to the first, one bit each from the lowest; the first period of each
// day; PTZ links and record channels of `channels` channels.
ZSDK_INTERNAL ZSDK_VideoMotionSettings motionSettingsFromBlock(const ZLNET_MotionBlock& block,
                                                               int32_t channels);
// Writes settings into a channel's block. The cells go back over the same sides and in the same order
// as they were read, so a grid read and written back is unchanged bit for bit.
ZSDK_INTERNAL void motionSettingsToBlock(const ZSDK_VideoMotionSettings& settings, int32_t channels,
                                         ZLNET_MotionBlock& block);

// A date and time of the library's records.
ZSDK_INTERNAL ZLNET_Time vendorTime(const ZSDK_DateTime& time);

// The record query's type of a request's record-type mask (3 alarm, 4 motion, others every kind).
ZSDK_INTERNAL int32_t queryTypeOf(int32_t recordType);

// Adds a found recording to a searched day's intervals: its minutes on that day (a recording that
// began the day before starts at 0, one that ends the day after ends at 1440), its kind's record
// type, merged with the last interval when they meet.
ZSDK_INTERNAL void addRecordFile(const ZLNET_RecordFileInfo& file, const ZSDK_DateTime& searchedDay,
                                 std::list<ZSDK_ArchiveInterval>& intervals);

// The layer's digital channel of a configuration entry, without its connection state.
ZSDK_INTERNAL ZSDK_DigitalChannelSettings digitalChannelOfEntry(const ZLNET_DigitalChannel& entry);
// The configuration entry of a layer's digital channel; false (nothing written) when its user name or
// password does not fit the entry's fields.
ZSDK_INTERNAL bool digitalChannelToEntry(const ZSDK_DigitalChannelSettings& channel,
                                         ZLNET_DigitalChannel& entry);

// A camera a recorder found, as the layer lists it; none for a link kind the layer does not know.
ZSDK_INTERNAL std::optional<ZSDK_DigitalChannelDevice> foundCameraOf(const ZLNET_SearchedDevice& device);

} // namespace zsdk::backends::zlnetsdk
