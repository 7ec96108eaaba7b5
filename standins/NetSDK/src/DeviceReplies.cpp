#include "DeviceReplies.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace netsdk {
namespace {

using nlohmann::json;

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
    if (value->is_number_unsigned()) {
        const std::uint64_t unsignedNumber = value->get<std::uint64_t>();
        number = unsignedNumber > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                     ? std::numeric_limits<std::int64_t>::max()
                     : static_cast<std::int64_t>(unsignedNumber);
        return true;
    }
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
    record.deviceKind = textMember(device, "kind") == "camera" ? NETSDK_KIND_IP_CAMERA : NETSDK_KIND_RECORDER;
}

} // namespace netsdk
