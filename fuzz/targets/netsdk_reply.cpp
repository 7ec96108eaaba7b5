// The device's replies to the protocol-1 library: a login's device record, a refusal's error number
// (the stand-ins' shared core) and the configuration sections read into records.
#include "DeviceReplies.h"
#include "FuzzSupport.h"
#include "zstandin/LibraryCore.h"
#include "zwire/Wire.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Replies reach the library only through the wire's decoder.
    const auto reply = zwire::decodeJson(data, size);
    if (!reply)
        return 0;
    NetsdkDeviceRecord record;
    std::memset(&record, 0x5a, sizeof record);
    const auto device = reply->find("device");
    netsdk::fillDeviceRecord(device == reply->end() ? nlohmann::json::object() : *device, record);
    fuzz::require(std::memchr(record.firmware, '\0', sizeof record.firmware) != nullptr,
                  "the firmware text is terminated inside its field");
    static const zstandin::LibraryCore core({-1, -2, -3, -4}, {{"bad_password", -5}, {"unknown_user", -6}});
    (void)core.errorOf(*reply);
    const auto found = reply->find("value");
    const nlohmann::json section = found == reply->end() ? nlohmann::json() : *found;
    // Exactly the records' sizes: a write past them is a finding.
    std::vector<std::uint8_t> ability(NETSDK_ABILITY_SIZE);
    netsdk::fillAbilityRecord(section, ability.data());
    std::vector<std::uint8_t> storage(NETSDK_STORAGE_SIZE);
    netsdk::fillStorageRecord(section, storage.data());
    return 0;
}
