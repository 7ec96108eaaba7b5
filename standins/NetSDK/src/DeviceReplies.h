#pragma once
// Reading the device's replies: a login's device record and lenient member access for the
// configuration records. A device may send any JSON; a member that is missing or of another kind
// reads as the fallback, and nothing here throws.

#include "NetSDK.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace netsdk {

// The member's text; fallback unless it is a string.
std::string textMember(const nlohmann::json& object, const char* key, const std::string& fallback = {});
// The member's integer clamped to 32 bits; fallback unless it is an integer number.
std::int32_t int32Member(const nlohmann::json& object, const char* key, std::int32_t fallback);
// The member's integer clamped to 0..UINT32_MAX; fallback unless it is an integer number.
std::uint32_t uint32Member(const nlohmann::json& object, const char* key, std::uint32_t fallback);
// The member's boolean; fallback unless it is one.
bool boolMember(const nlohmann::json& object, const char* key, bool fallback);

// The device record from a login reply's "device" object; the firmware text is cut to fit.
void fillDeviceRecord(const nlohmann::json& device, NetsdkDeviceRecord& record);

// The records of command 9 (from the device's "features" section) and command 34 (from its
// "disks" section): the fields they carry; the rest of the buffer stays as it was.
void fillAbilityRecord(const nlohmann::json& features, std::uint8_t* record);
// Up to 8 disks of up to 4 partitions, sizes in MB. Entries that are no objects read as empty
// ones, members of another kind as missing.
void fillStorageRecord(const nlohmann::json& disks, std::uint8_t* record);

} // namespace netsdk
