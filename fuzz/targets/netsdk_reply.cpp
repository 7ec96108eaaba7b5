// The device's replies to the protocol-1 library: a login's device record, a refusal's error number
// (the stand-ins' shared core) and the configuration sections read into records.
#include "ConfigCommands.h"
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
    for (const std::uint32_t command : {NETSDK_CONFIG_ABILITY, NETSDK_CONFIG_STORAGE}) {
        const netsdk::ConfigCommand* entry = netsdk::findConfigCommand(command);
        fuzz::require(entry != nullptr, "the library serves its configuration commands");
        // Exactly the record's size: a write past it is a finding.
        std::vector<std::uint8_t> buffer(entry->size);
        const auto section = reply->find("value");
        entry->read(section == reply->end() ? nlohmann::json() : *section, buffer.data());
    }
    return 0;
}
