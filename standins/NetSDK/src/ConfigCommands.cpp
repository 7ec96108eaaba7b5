#include "ConfigCommands.h"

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
    record[54] = features.is_object() && features.value("wifi", false) ? 1 : 0;
}

// Command 34: up to 8 disks of up to 4 partitions; sizes in MB.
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
        const json partitions = disk.value("partitions", json::array());
        const std::size_t partitionCount = std::min(partitions.size(), kPartitions);
        putInt32(record, base, disk.value("number", static_cast<int>(d) + 1) - 1);
        putInt32(record, base + 4, static_cast<std::int32_t>(partitionCount));
        for (std::size_t k = 0; k < partitionCount; ++k) {
            const json& partition = partitions[k];
            const std::size_t at = base + 8 + kPartitionSize * k;
            putUint32(record, at + 8, partition.value("totalMB", 0u));
            putUint32(record, at + 12, partition.value("freeMB", 0u));
            putInt32(record, at + 16, partition.value("status", 0));
            putInt32(record, at + 20, partition.value("logical", static_cast<int>(k)));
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
