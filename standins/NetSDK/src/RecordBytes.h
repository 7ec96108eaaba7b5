#pragma once
// The configuration commands' records in the caller's buffer, and the JSON sections they come from.

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace netsdk {

// Records are read and written whole, with memcpy, because the caller's buffer need not be aligned.
template <typename Record> Record load(const std::uint8_t* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

template <typename Record> void save(std::uint8_t* bytes, const Record& record)
{
    std::memcpy(bytes, &record, sizeof record);
}

// An object member's value, or an empty object (a copy: the member may be a temporary).
inline nlohmann::json objectOr(const nlohmann::json& value)
{
    return value.is_object() ? value : nlohmann::json::object();
}

} // namespace netsdk
