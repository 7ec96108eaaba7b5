/*
 * Translates between the byte records a caller passes and the device's JSON, by way of a constant
 * table with one row per command. findConfigCommand picks the row; the caller checks the buffer
 * against the row's size and then runs its functions, which do no size check themselves. The write
 * functions change only the keys their record carries, so they must be given the section as the
 * device last reported it, or its other settings would be missing.
 */
#include "ConfigRecords.h"

#include "VideoNetAPI.h"
#include "zstandin/RecordText.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace videonet {
namespace {

using nlohmann::json;

// Callers fill these records by byte position, so a changed field must stop the build instead of
// shifting what follows it.
static_assert(sizeof(HhsdkNetworkRecord) == 272);
static_assert(offsetof(HhsdkNetworkRecord, address) == 64);
static_assert(offsetof(HhsdkNetworkRecord, mask) == 68);
static_assert(offsetof(HhsdkNetworkRecord, gateway) == 72);
static_assert(offsetof(HhsdkNetworkRecord, mac) == 109);
static_assert(sizeof(HhsdkDnsRecord) == 8);
static_assert(sizeof(HhsdkDhcpRecord) == 132);
static_assert(sizeof(HhsdkPasswordRecord) == 96);
static_assert(sizeof(HhsdkDefaultsRecord) == 10);

// A dotted address of the section into four bytes; 0.0.0.0 for anything else.
void putAddress(const json& section, const char* key, std::uint8_t (&out)[4])
{
    unsigned parts[4] = {0, 0, 0, 0};
    char tail = 0;
    const std::string text = section.value(key, std::string());
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4 ||
        parts[0] > 255 || parts[1] > 255 || parts[2] > 255 || parts[3] > 255) {
        std::memset(out, 0, 4);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(parts[i]);
}

std::string dotted(const std::uint8_t (&bytes)[4])
{
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

// A view into the caller's own buffer, so bytes that are not assigned keep their values. The
// records used with it consist of byte fields only and need no alignment; one with wider fields
// would.
template <typename Record> Record& as(std::uint8_t* record)
{
    return *reinterpret_cast<Record*>(record);
}

template <typename Record> Record copyOf(const std::uint8_t* record)
{
    Record value;
    std::memcpy(&value, record, sizeof value);
    return value;
}

void readNetwork(const json& network, std::uint8_t* record)
{
    HhsdkNetworkRecord& r = as<HhsdkNetworkRecord>(record);
    putAddress(network, "address", r.address);
    putAddress(network, "mask", r.mask);
    putAddress(network, "gateway", r.gateway);
    // Clears the whole field first, so nothing the caller's buffer held remains behind a shorter
    // text.
    std::memset(r.mac, 0, sizeof r.mac);
    zstandin::copyText(r.mac, network, "mac");
}

// The record's mac is not taken over: the section keeps the one it came with.
void writeNetwork(const std::uint8_t* record, json& network)
{
    const auto r = copyOf<HhsdkNetworkRecord>(record);
    network["address"] = dotted(r.address);
    network["mask"] = dotted(r.mask);
    network["gateway"] = dotted(r.gateway);
}

void readDns(const json& network, std::uint8_t* record)
{
    HhsdkDnsRecord& r = as<HhsdkDnsRecord>(record);
    putAddress(network, "dns1", r.first);
    putAddress(network, "dns2", r.second);
}

void writeDns(const std::uint8_t* record, json& network)
{
    const auto r = copyOf<HhsdkDnsRecord>(record);
    network["dns1"] = dotted(r.first);
    network["dns2"] = dotted(r.second);
}

void readDhcp(const json& network, std::uint8_t* record)
{
    as<HhsdkDhcpRecord>(record).enabled = network.value("dhcp", false) ? 1 : 0;
}

void writeDhcp(const std::uint8_t* record, json& network)
{
    network["dhcp"] = copyOf<HhsdkDhcpRecord>(record).enabled != 0;
}

// A text field of a record: up to its NUL, never past the field.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    // A field filled to its last byte has no NUL; its full N characters are then the text, 32 for
    // a password.
    const void* end = std::memchr(field, '\0', N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N);
}

json passwordRequest(const std::uint8_t* record)
{
    const auto r = copyOf<HhsdkPasswordRecord>(record);
    return {{"op", "users.setPassword"},
            {"user", fieldText(r.user)},
            {"old", fieldText(r.currentPassword)},
            {"password", fieldText(r.newPassword)}};
}

json defaultsRequest(const std::uint8_t*)
{
    return {{"op", "control"}, {"action", "reset"}};
}

// A row has either read and write or a request. A null read makes the command write-only, and
// VideoNet_SetDevConfig calls write untested when request is null, so a new row needs one of the
// two.
constexpr std::array kCommands{
    ConfigCommand{VIDEONET_CONFIG_NETWORK, sizeof(HhsdkNetworkRecord), readNetwork, writeNetwork, nullptr},
    ConfigCommand{VIDEONET_CONFIG_DNS, sizeof(HhsdkDnsRecord), readDns, writeDns, nullptr},
    ConfigCommand{VIDEONET_CONFIG_DHCP, sizeof(HhsdkDhcpRecord), readDhcp, writeDhcp, nullptr},
    ConfigCommand{VIDEONET_CONFIG_PASSWORD, sizeof(HhsdkPasswordRecord), nullptr, nullptr, passwordRequest},
    ConfigCommand{VIDEONET_CONFIG_DEFAULTS, sizeof(HhsdkDefaultsRecord), nullptr, nullptr, defaultsRequest},
};

} // namespace

const ConfigCommand* findConfigCommand(std::uint32_t command)
{
    // The pointer leads into the constant table and stays valid for the whole run.
    for (const auto& entry : kCommands) {
        if (entry.command == command)
            return &entry;
    }
    return nullptr;
}

} // namespace videonet
