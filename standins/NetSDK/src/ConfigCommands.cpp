#include "ConfigCommands.h"

#include "DeviceReplies.h"
#include "NetSDK.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace netsdk {
namespace {

using nlohmann::json;

static_assert(sizeof(NetsdkAbilityRecord) == NETSDK_ABILITY_SIZE);
static_assert(offsetof(NetsdkAbilityRecord, wifi) == 54);
static_assert(sizeof(NetsdkStorageRecord) == NETSDK_STORAGE_SIZE);
static_assert(sizeof(NetsdkDiskRecord) == 648);
static_assert(sizeof(NetsdkPartitionRecord) == 160);
static_assert(offsetof(NetsdkStorageRecord, disks) == 4);
static_assert(offsetof(NetsdkDiskRecord, partitions) == 8);
static_assert(offsetof(NetsdkPartitionRecord, totalMB) == 8);
static_assert(offsetof(NetsdkPartitionRecord, logical) == 20);

// The record type a command's buffer holds; records are read and written whole, with memcpy,
// because the caller's buffer need not be aligned.
template <typename Record> Record recordAt(const std::uint8_t* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

template <typename Record> void storeAt(std::uint8_t* bytes, const Record& record)
{
    std::memcpy(bytes, &record, sizeof record);
}

// Command 9: whether the device has Wi-Fi.
void readAbility(const json& features, std::uint8_t* bytes)
{
    NetsdkAbilityRecord record = recordAt<NetsdkAbilityRecord>(bytes);
    record.wifi = boolMember(features, "wifi", false) ? 1 : 0;
    storeAt(bytes, record);
}

// Command 34: up to 8 disks of up to 4 partitions; sizes in MB. The section comes from the
// device: entries that are no objects read as empty ones, members of another kind as missing.
void readStorage(const json& disks, std::uint8_t* bytes)
{
    NetsdkStorageRecord record = recordAt<NetsdkStorageRecord>(bytes);
    record.diskCount = 0;
    if (disks.is_array()) {
        const std::size_t count = std::min(disks.size(), std::size(record.disks));
        record.diskCount = static_cast<std::int32_t>(count);
        for (std::size_t d = 0; d < count; ++d) {
            const json& disk = disks[d];
            NetsdkDiskRecord& out = record.disks[d];
            static const json kNoPartitions = json::array();
            const auto found = disk.is_object() ? disk.find("partitions") : disk.end();
            const bool listed = disk.is_object() && found != disk.end() && found->is_array();
            const json& partitions = listed ? *found : kNoPartitions;
            const std::size_t partitionCount = std::min(partitions.size(), std::size(out.partitions));
            const std::int32_t number = int32Member(disk, "number", static_cast<std::int32_t>(d) + 1);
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
    storeAt(bytes, record);
}

constexpr std::array kCommands{
    ConfigCommand{NETSDK_CONFIG_ABILITY, NETSDK_ABILITY_SIZE, "features", readAbility, nullptr},
    ConfigCommand{NETSDK_CONFIG_STORAGE, NETSDK_STORAGE_SIZE, "disks", readStorage, nullptr},
};

} // namespace

const ConfigCommand* findConfigCommand(std::uint32_t command)
{
    for (const auto& entry : kCommands) {
        if (entry.command == command)
            return &entry;
    }
    return nullptr;
}

} // namespace netsdk
