#pragma once
// The configuration records of H264_DVR_GetDevConfig / H264_DVR_SetDevConfig: one row per command,
// translating between the device's semantic sections and the record bytes.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace netsdk {

struct ConfigCommand
{
    std::uint32_t command;
    std::uint32_t size;  // the record's size in bytes
    const char* section; // the device's settings section the record is made from
    // Fills the fields the record carries (the rest of the buffer stays as the caller passed it).
    void (*read)(const nlohmann::json& section, std::uint8_t* record);
    // Changes the section from the record; nullptr for read-only records.
    void (*write)(const std::uint8_t* record, nlohmann::json& section);
};

// nullptr for a command the library does not serve.
const ConfigCommand* findConfigCommand(std::uint32_t command);

} // namespace netsdk
