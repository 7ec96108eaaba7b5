#include "ConfigCommands.h"

#include "DeviceReplies.h"
#include "NetSDK.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace netsdk {
namespace {

using nlohmann::json;

void putInt32(std::uint8_t* record, std::size_t offset, std::int32_t value)
{
    std::memcpy(record + offset, &value, 4);
}

void putUint32(std::uint8_t* record, std::size_t offset, std::uint32_t value)
{
    std::memcpy(record + offset, &value, 4);
}

// Command 9: byte 54 tells whether the device has Wi-Fi.
void readAbility(const json& features, std::uint8_t* record)
{
    record[54] = boolMember(features, "wifi", false) ? 1 : 0;
}

// Command 34: up to 8 disks of up to 4 partitions; sizes in MB. Entries that are no objects read
// as empty ones: the device's reply is outside input.
void readStorage(const json& disks, std::uint8_t* record)
{
    constexpr std::size_t kDisks = 8, kPartitions = 4, kDiskSize = 648, kPartitionSize = 160;
    if (!disks.is_array())
        return putInt32(record, 0, 0);
    const std::size_t count = std::min(disks.size(), kDisks);
    putInt32(record, 0, static_cast<std::int32_t>(count));
    for (std::size_t d = 0; d < count; ++d) {
        const json& disk = disks[d];
        const std::size_t base = 4 + kDiskSize * d;
        static const json kNoPartitions = json::array();
        const auto found = disk.is_object() ? disk.find("partitions") : disk.end();
        const bool listed = disk.is_object() && found != disk.end() && found->is_array();
        const json& partitions = listed ? *found : kNoPartitions;
        const std::size_t partitionCount = std::min(partitions.size(), kPartitions);
        const std::int32_t number = int32Member(disk, "number", static_cast<std::int32_t>(d) + 1);
        putInt32(record, base, static_cast<std::int32_t>(static_cast<std::int64_t>(number) - 1));
        putInt32(record, base + 4, static_cast<std::int32_t>(partitionCount));
        for (std::size_t k = 0; k < partitionCount; ++k) {
            const json& partition = partitions[k];
            const std::size_t at = base + 8 + kPartitionSize * k;
            putUint32(record, at + 8, uint32Member(partition, "totalMB", 0));
            putUint32(record, at + 12, uint32Member(partition, "freeMB", 0));
            putInt32(record, at + 16, int32Member(partition, "status", 0));
            putInt32(record, at + 20, int32Member(partition, "logical", static_cast<std::int32_t>(k)));
        }
    }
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
