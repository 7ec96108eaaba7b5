/*
 * Reads values out of the JSON a device sent and packs them into the fixed-layout records handed
 * to callers. The integer readers widen to 64 bits through integerOf and only then clamp to their
 * own range, while a missing member or one of another kind ends in the fallback. The fill
 * functions build on these readers. The two that take raw bytes copy the buffer into a local
 * record, change the fields they carry and copy the whole back.
 */
#include "DeviceReplies.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace netsdk {
namespace {

using nlohmann::json;

// The result points into the object itself, so it lives only as long as that object; null stands
// for a non-object and for a missing key alike.
const json* memberOf(const json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// An integer member widened to 64 bits with its sign kept; empty for anything else.
bool integerOf(const json* value, std::int64_t& number)
{
    if (!value)
        return false;
    // Tested first because the library's is_number_integer is also true for unsigned values, and
    // reading a large one as signed would turn it negative. 18446744073709551615 becomes the
    // largest signed 64-bit value here, so int32Member gives 2147483647 and not -1.
    if (value->is_number_unsigned()) {
        const std::uint64_t unsignedNumber = value->get<std::uint64_t>();
        number = unsignedNumber > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                     ? std::numeric_limits<std::int64_t>::max()
                     : static_cast<std::int64_t>(unsignedNumber);
        return true;
    }
    // Floating-point numbers fail this test, so even 3.0 reads as the fallback.
    if (value->is_number_integer()) {
        number = value->get<std::int64_t>();
        return true;
    }
    return false;
}

} // namespace

std::string textMember(const json& object, const char* key, const std::string& fallback)
{
    const json* value = memberOf(object, key);
    return value && value->is_string() ? value->get<std::string>() : fallback;
}

std::int32_t int32Member(const json& object, const char* key, std::int32_t fallback)
{
    std::int64_t number = 0;
    if (!integerOf(memberOf(object, key), number))
        return fallback;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        number, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t uint32Member(const json& object, const char* key, std::uint32_t fallback)
{
    std::int64_t number = 0;
    if (!integerOf(memberOf(object, key), number))
        return fallback;
    // -5 becomes 0 and 5000000000 becomes 4294967295.
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(number, 0, std::numeric_limits<std::uint32_t>::max()));
}

bool boolMember(const json& object, const char* key, bool fallback)
{
    const json* value = memberOf(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

void fillDeviceRecord(const json& device, NetsdkDeviceRecord& record)
{
    const std::string firmware = textMember(device, "firmware");
    const std::size_t length = std::min(firmware.size(), sizeof record.firmware - 1);
    std::memcpy(record.firmware, firmware.data(), length);
    record.firmware[length] = '\0';
    record.analogChannels = int32Member(device, "analogChannels", 0);
    record.digitalChannels = int32Member(device, "digitalChannels", 0);
    // A missing or unknown kind counts as a recorder.
    record.deviceKind = textMember(device, "kind") == "camera" ? NETSDK_KIND_IP_CAMERA : NETSDK_KIND_RECORDER;
}

void fillAbilityRecord(const json& features, std::uint8_t* bytes)
{
    NetsdkAbilityRecord record;
    std::memcpy(&record, bytes, sizeof record);
    record.wifi = boolMember(features, "wifi", false) ? 1 : 0;
    std::memcpy(bytes, &record, sizeof record);
}

// Command 34: up to 8 disks of up to 4 partitions; sizes in MB. The section comes from the
// device: entries that are no objects read as empty ones, members of another kind as missing.
void fillStorageRecord(const json& disks, std::uint8_t* bytes)
{
    NetsdkStorageRecord record;
    std::memcpy(&record, bytes, sizeof record);
    record.diskCount = 0;
    if (disks.is_array()) {
        const std::size_t count = std::min(disks.size(), std::size(record.disks));
        record.diskCount = static_cast<std::int32_t>(count);
        for (std::size_t d = 0; d < count; ++d) {
            const json& disk = disks[d];
            NetsdkDiskRecord& out = record.disks[d];
            static const json kNoPartitions = json::array();
            // For a non-object, end() only gives the iterator a value; listed checks is_object
            // again before anything is dereferenced.
            const auto found = disk.is_object() ? disk.find("partitions") : disk.end();
            const bool listed = disk.is_object() && found != disk.end() && found->is_array();
            // Both branches are lvalues of the same const type, so this binds a reference without
            // copying; the static empty array outlives it.
            const json& partitions = listed ? *found : kNoPartitions;
            const std::size_t partitionCount = std::min(partitions.size(), std::size(out.partitions));
            // The device counts disks from 1 and the record from 0. Without a number the third
            // disk (d = 2) falls back to 3 and is stored as 2.
            const std::int32_t number = int32Member(disk, "number", static_cast<std::int32_t>(d) + 1);
            // Subtracting in 64 bits avoids signed overflow when the number was clamped to the
            // smallest 32-bit value.
            out.number = static_cast<std::int32_t>(static_cast<std::int64_t>(number) - 1);
            out.partitionCount = static_cast<std::int32_t>(partitionCount);
            for (std::size_t k = 0; k < partitionCount; ++k) {
                const json& partition = partitions[k];
                NetsdkPartitionRecord& part = out.partitions[k];
                part.totalMB = uint32Member(partition, "totalMB", 0);
                part.freeMB = uint32Member(partition, "freeMB", 0);
                part.status = int32Member(partition, "status", 0);
                part.logical = int32Member(partition, "logical", static_cast<std::int32_t>(k));
            }
        }
    }
    std::memcpy(bytes, &record, sizeof record);
}

} // namespace netsdk
