#pragma once
// The configuration records of VideoNet_GetDevConfig / VideoNet_SetDevConfig: one row per command,
// translating between the device's state and the record bytes.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace videonet {

struct ConfigCommand
{
    std::uint32_t command;
    std::uint32_t size; // the record's size in bytes
    // Network-backed records: fill the fields the record carries from the device's "network"
    // section (the rest of the buffer stays as passed), and change the section from a record.
    void (*read)(const nlohmann::json& network, std::uint8_t* record);
    void (*write)(const std::uint8_t* record, nlohmann::json& network);
    // Records written by a request of their own (password, factory settings); null otherwise.
    nlohmann::json (*request)(const std::uint8_t* record);
};

// nullptr for a command the library does not serve.
const ConfigCommand* findConfigCommand(std::uint32_t command);

} // namespace videonet
