#pragma once
// The configuration records of H264_DVR_GetDevConfig / H264_DVR_SetDevConfig: one row per command,
// translating between the device's operations (settings sections, time, recording, motion, digital
// channels, Wi-Fi, storage, accounts) and the record bytes.

#include "zstandin/Wire.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace netsdk {

// A login's device within one call's wait. Every failing exchange sets the library's last error.
class DeviceLink
{
public:
    DeviceLink(std::int32_t login, zstandin::Millis wait) : login_(login), wait_(wait) {}

    // The device's answer, or nullopt.
    std::optional<nlohmann::json> ask(const nlohmann::json& request) const;
    // A settings section's value, or nullopt.
    std::optional<nlohmann::json> section(const char* name) const;
    // Stores a section: the library's answer of a write.
    std::int32_t store(const char* name, const nlohmann::json& value) const;
    // The library's answer of a write the device answered (or did not): 1 stored,
    // NETSDK_ERR_NEEDS_REBOOT stored for after a restart, else the failure's number.
    std::int32_t answerOf(const std::optional<nlohmann::json>& reply) const;
    // The answer of a failed exchange (never 1); sets the last error to `error` when given.
    std::int32_t failed(std::int32_t error = 0) const;
    zstandin::Millis wait() const { return wait_; }

private:
    std::int32_t login_;
    zstandin::Millis wait_;
};

struct ConfigCommand
{
    std::uint32_t command;
    std::uint32_t size; // the record's size in bytes (of one channel's record)
    // Channel -1 reads the records of every channel, one after the other (up to 64).
    bool everyChannel;
    // Fills the record from the device: 1, or the failure's number (last error set). The bytes the
    // record does not carry stay as the caller passed them. nullptr for write-only records.
    std::int32_t (*read)(const DeviceLink& device, std::int32_t channel, std::uint8_t* record);
    // Writes the record to the device: 1, NETSDK_ERR_NEEDS_REBOOT, or the failure's number.
    // nullptr for read-only records.
    std::int32_t (*write)(const DeviceLink& device, std::int32_t channel, const std::uint8_t* record);
};

// nullptr for a command the library does not serve.
const ConfigCommand* findConfigCommand(std::uint32_t command);

// Runs a record conversion; a device answer of a shape no conversion expected fails it (last
// error NETSDK_ERR_FAILED) instead of leaving the library's C functions as an exception.
std::int32_t guarded(const std::function<std::int32_t()>& convert);

// The per-channel commands (ChannelRecords.cpp): recording, motion, digital channels, names.
const ConfigCommand* findChannelCommand(std::uint32_t command);

// A dotted IPv4 text into four bytes (0.0.0.0 for anything else), and back.
void putAddress(const std::string& text, std::uint8_t (&out)[4]);
std::string dotted(const std::uint8_t (&bytes)[4]);

// A text field of a record: up to its NUL, never past the field.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

// Copies a text into a field, cut to leave room for the NUL.
template <std::size_t N> void putText(char (&field)[N], const std::string& text)
{
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i)
        field[i] = i < length ? text[i] : '\0';
}

// The password encoding of H264_DVR_EncryptPassword, and its inverse (nullopt for a text that is no
// encoded password).
std::optional<std::string> encodePassword(const std::string& password);
std::optional<std::string> decodePassword(const std::string& encoded);

} // namespace netsdk
