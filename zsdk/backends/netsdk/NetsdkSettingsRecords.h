#pragma once

// Conversions between protocol 1's settings records and the layer's: time zones, recording,
// motion, operating modes, disks and digital channels. Plain functions over records, no device.

#include "NetSDK.h"
#include "core/InternalApi.h"
#include "zsdk/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zsdk::backends::netsdk {

// The device's time zone (UTC minus local time, minutes) of a time-zone index 0 to 33, and back.
// An index outside the table writes 0; a device value the table lacks reads as index 14 (UTC).
ZSDK_INTERNAL int32_t timeZoneOffsetFromIndex(int32_t index);
ZSDK_INTERNAL int32_t timeZoneIndexFromOffset(int32_t minutesWest);

// The three NTP servers behind the layer's NTP server index 0, 1 and 2.
inline constexpr const auto& kNtpServers = ZSDK_NTP_SERVERS;
// The index of a server name: 2 for the third, 1 for the second, 0 for anything else.
ZSDK_INTERNAL int32_t ntpServerIndex(const std::string& server);

// One channel's recording settings (four periods a day from sections 0 to 3).
ZSDK_INTERNAL ZSDK_RecordSettings recordSettingsFromRecord(const NetsdkRecordingRecord& record);
// Changes a record as read from the device to the settings; false (record unchanged in what matters
// to nobody) for a day of more periods than the record's six sections.
ZSDK_INTERNAL bool recordSettingsToRecord(const ZSDK_RecordSettings& settings, NetsdkRecordingRecord& record);
// The length value of a length class 0 to 3; -1 for another class.
ZSDK_INTERNAL int32_t recordLengthOfClass(int32_t lengthClass);
ZSDK_INTERNAL int32_t recordLengthClass(int32_t lengthMinutes);

// The layer's motion settings of channel c from its record: 7 x 7 regions (grid false) or the
// grid's rows and columns (0 or less read as 32).
ZSDK_INTERNAL ZSDK_VideoMotionSettings motionSettingsFromRecord(const NetsdkMotionRecord& record,
                                                                int32_t totalChannels, bool grid,
                                                                const NetsdkMotionGridRecord& size);
// Whether channel 0's record is of a grid device: its first region word above 65535.
ZSDK_INTERNAL bool isGridMotionRecord(const NetsdkMotionRecord& channel0);
// Changes a record as read to the settings of its channel.
ZSDK_INTERNAL void motionSettingsToRecord(const ZSDK_VideoMotionSettings& settings, int32_t totalChannels,
                                          NetsdkMotionRecord& record);

// The operating modes of the list record (at most 32).
ZSDK_INTERNAL ZSDK_OperatingModeSettings
operatingModesFromRecord(const NetsdkOperatingModeListRecord& record);

// Appends one entry per partition of the storage record (at most 8 disks of 4 partitions).
ZSDK_INTERNAL void appendStorage(const NetsdkStorageRecord& record, ZSDK_StorageList& storage);

// A digital channel from its record (empty and disabled when no configuration entry is current).
ZSDK_INTERNAL ZSDK_DigitalChannelSettings digitalChannelFromRecord(const NetsdkDigitalChannelRecord& record);
// The record that writes a digital channel (the record is zeroed first).
ZSDK_INTERNAL void digitalChannelToRecord(const ZSDK_DigitalChannelSettings& channel,
                                          NetsdkDigitalChannelRecord& record);
// The link state of a state text: "Connected" 0, "Offline" 1, anything else 2.
ZSDK_INTERNAL int32_t digitalStateOf(const NetsdkDigitalState& state);

// A found camera of a search of the given kind (0 native, 1 ONVIF).
ZSDK_INTERNAL ZSDK_DigitalChannelDevice foundDeviceOf(const NetsdkFoundDevice& device, int32_t kind);

// Copies a text into a fixed field with its NUL, cut at a character boundary; false when it was cut.
ZSDK_INTERNAL bool putField(char* field, std::size_t size, const std::string& text);

} // namespace zsdk::backends::netsdk
