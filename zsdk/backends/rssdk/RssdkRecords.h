#pragma once

// Conversions between libRSNet's records and the layer's (no library call in here).

#include "RSNet.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"
#include "zsdk/settings.h"
#include "zsdk/types.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zsdk::backends::rssdk {

// The device information of a device record: kind, firmware stamp "U.7.B." + board, channels.
ZSDK_INTERNAL ZSDK_DeviceInfo deviceInfoFromRecord(const RssdkDeviceRecord& record);

// The media packet of a frame at a speed level with the stream's clock; it points into the frame.
ZSDK_INTERNAL void fillMediaPacket(const RssdkFrameRecord& frame, const FamilyDescriptor& family,
                                   int32_t speedLevel, PacketClock& clock, ZSDK_MediaPacket& packet);
// The same without the clock, for the archive's pacing queue, which stamps the packets itself: the
// frame rate is the vendor's (0 when it gives none).
ZSDK_INTERNAL void fillArchivePacket(const RssdkFrameRecord& frame, const FamilyDescriptor& family,
                                     ZSDK_MediaPacket& packet);

ZSDK_INTERNAL RssdkDateTime vendorDateTime(const ZSDK_DateTime& dateTime);
ZSDK_INTERNAL ZSDK_DateTime layerDateTime(const RssdkDateTime& dateTime);

// The vendor record type of the layer's record type selector (-1: every kind).
ZSDK_INTERNAL int32_t vendorRecordType(int32_t selector);
// Adds a found recording to the searched day's intervals: minutes of that day (a recording that
// begins the day before starts at 0, one that ends the day after ends at 1440), merged into the last
// interval when it has the same type and ends where this one begins.
ZSDK_INTERNAL void addInterval(const RssdkFileEntry& entry, const ZSDK_DateTime& searchedDay,
                               std::list<ZSDK_ArchiveInterval>& intervals);
// Bytes of the recordings that an export of [begin, end] takes (partly covered files in proportion).
ZSDK_INTERNAL uint64_t exportSizeEstimate(const std::vector<RssdkFileEntry>& entries,
                                          const ZSDK_DateTime& begin, const ZSDK_DateTime& end);
// A firmware path as the library takes it: each '/' written as two backslashes.
ZSDK_INTERNAL std::string libraryPath(const std::string& path);

using WeekSchedule = std::map<int32_t, std::vector<ZSDK_SchedulePeriod>>;
using SlotTable = uint8_t[7][48];

// The week of a schedule record's slot table: per day its runs, by combination 7, 3, 5, 6, 2, 4, 1;
// none when a day holds more than four runs (the layer's record takes no more).
ZSDK_INTERNAL std::optional<WeekSchedule> scheduleFromSlots(const SlotTable& slots);
// Writes a week into a slot table (a day without an entry records nothing); false when a period ends
// after 24:00.
ZSDK_INTERNAL bool scheduleToSlots(const WeekSchedule& week, SlotTable& slots);

// The recording settings of a channel from the main record, its channel record and its schedule.
// Record mode: channel byte 8 0 is off; 1 is by schedule, or manual while the device-wide mode is
// manual. None when the schedule does not convert.
ZSDK_INTERNAL std::optional<ZSDK_RecordSettings>
recordSettingsFromRecords(const RssdkRecordMainRecord& main, const RssdkRecordChannelRecord& channel,
                          const RssdkRecordScheduleRecord& schedule);

// Motion settings of a channel. `camera`: the device is an IP camera (its own record flag at 17).
ZSDK_INTERNAL ZSDK_VideoMotionSettings motionSettingsFromRecord(const RssdkMotionRecord& record, bool camera,
                                                                int32_t totalChannels);
// Writes settings into a motion record as read (its grid size stays the device's); false when that grid
// is larger than the record holds.
ZSDK_INTERNAL bool motionSettingsToRecord(const ZSDK_VideoMotionSettings& settings, bool camera,
                                          int32_t totalChannels, RssdkMotionRecord& record);
// The cells of a motion record's grid, or none when the grid is larger than the record holds.
ZSDK_INTERNAL std::optional<std::size_t> motionCells(const RssdkMotionRecord& record);

} // namespace zsdk::backends::rssdk
