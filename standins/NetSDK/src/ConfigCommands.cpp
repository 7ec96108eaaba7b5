/*
 * Translates configuration commands between fixed-layout byte records and the JSON a device
 * speaks. findConfigCommand picks a table row, whose reader or writer gets a DeviceLink and the
 * raw buffer. A reader fetches first and touches the buffer only once a reply has come; a writer
 * sends one operation, or reads a settings section, changes a few keys and stores it whole.
 * Success is 1, or NETSDK_ERR_NEEDS_REBOOT when the device took the change but must restart; other
 * failures go through DeviceLink::failed, which pairs the return value with the core's last error.
 */
#include "ConfigCommands.h"

#include "DeviceReplies.h"
#include "Library.h"
#include "NetSDK.h"
#include "RecordBytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

namespace netsdk {

using nlohmann::json;

// The other DeviceLink requests come through here, so they share one login and one wait. An empty
// result means there is no reply to work with, and callers turn it into an error code with
// failed().
std::optional<json> DeviceLink::ask(const json& request) const
{
    return core().ask(login_, request, wait_);
}

// Two kinds of nothing stay apart here: nullopt means the request got no reply, while a reply
// without "value" gives a JSON null. Callers that need an object must therefore still check the
// type.
std::optional<json> DeviceLink::section(const char* name) const
{
    const auto reply = ask({{"op", "settings.get"}, {"section", name}});
    if (!reply)
        return std::nullopt;
    return reply->value("value", json());
}

// The value replaces what is sent for the whole section, so callers that change one key pass the
// full section back, not just that key.
std::int32_t DeviceLink::store(const char* name, const json& value) const
{
    return answerOf(ask({{"op", "settings.set"}, {"section", name}, {"value", value}}));
}

// Needing a restart is still an accepted request, so a caller with further steps has to treat both
// 1 and NETSDK_ERR_NEEDS_REBOOT as success, as writeWifi does.
std::int32_t DeviceLink::answerOf(const std::optional<json>& reply) const
{
    if (!reply)
        return failed();
    return boolMember(*reply, "restartNeeded", false) ? NETSDK_ERR_NEEDS_REBOOT : 1;
}

// A non-zero error is recorded first and then read back; zero leaves the last error alone, so the
// cause of a request that just failed is passed on. Call it before anything else can change that
// value.
std::int32_t DeviceLink::failed(std::int32_t error) const
{
    if (error != 0)
        core().setLastError(error);
    // If the last error isn't negative, no cause was recorded, and returning it could look like
    // success; the general failure code takes its place.
    const std::int32_t last = core().lastError();
    return last < 0 ? last : NETSDK_ERR_FAILED;
}

// Runs a conversion and turns JSON exceptions into an error code, for example the type error that
// value() throws when a reply isn't an object. Exceptions of other types pass through.
std::int32_t guarded(const std::function<std::int32_t()>& convert)
{
    try {
        return convert();
    } catch (const json::exception&) {
        core().setLastError(NETSDK_ERR_FAILED);
        return NETSDK_ERR_FAILED;
    }
}

void putAddress(const std::string& text, std::uint8_t (&out)[4])
{
    unsigned parts[4] = {0, 0, 0, 0};
    char tail = 0;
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

namespace {

// Printable ASCII, each character moved on along the 95 printable ones by its position.
constexpr int kPrintable = 95;
// Shift of the first character; the one at index i moves by 7 + i, which reaches 37 at index 30,
// the last a password can have.
constexpr int kShift = 7;
constexpr std::size_t kLongestPassword = 31;

} // namespace

// Gives nullopt for a password that is too long or has a character outside 0x20 to 0x7e; an empty
// one encodes to an empty string. Any change to the shift must be made in decodePassword too, or
// the two no longer undo each other.
std::optional<std::string> encodePassword(const std::string& password)
{
    if (password.size() > kLongestPassword)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < password.size(); ++i) {
        const int c = static_cast<unsigned char>(password[i]);
        if (c < 0x20 || c > 0x7e)
            return std::nullopt;
        // Works on the offset from the space character and wraps within the printable range. At
        // index 0, 'a' has offset 65, moves to 72 and becomes 'h'; 'z' has offset 90, reaches 97,
        // wraps to 2 and becomes '"'. At index 1 the shift is 8, so "aa" becomes "hi".
        out.push_back(static_cast<char>(0x20 + (c - 0x20 + kShift + static_cast<int>(i)) % kPrintable));
    }
    return out;
}

// Applies the same length and character limits as encodePassword, because its output stays within
// the printable range and keeps its length.
std::optional<std::string> decodePassword(const std::string& encoded)
{
    if (encoded.size() > kLongestPassword)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const int c = static_cast<unsigned char>(encoded[i]);
        if (c < 0x20 || c > 0x7e)
            return std::nullopt;
        const int shift = (kShift + static_cast<int>(i)) % kPrintable;
        // Adding kPrintable before the remainder keeps the operand from going negative, since % in
        // C++ takes the sign of its left side. For '"' at index 0 the offset is 2, and (2 - 7 +
        // 95) % 95 is 90, which is 'z' again.
        out.push_back(static_cast<char>(0x20 + (c - 0x20 - shift + kPrintable) % kPrintable));
    }
    return out;
}

namespace {

// The records are read from and written to raw bytes, so sizes and offsets are part of the
// interface. These checks stop the build if a changed field, type or packing moves anything.
static_assert(sizeof(NetsdkAbilityRecord) == NETSDK_ABILITY_SIZE);
static_assert(offsetof(NetsdkAbilityRecord, wifi) == 54);
static_assert(sizeof(NetsdkStorageRecord) == NETSDK_STORAGE_SIZE);
// With partitions starting at byte 8, 640 bytes remain, which is room for four partition records
// of 160 bytes.
static_assert(sizeof(NetsdkDiskRecord) == 648);
static_assert(sizeof(NetsdkPartitionRecord) == 160);
static_assert(offsetof(NetsdkStorageRecord, disks) == 4);
static_assert(offsetof(NetsdkDiskRecord, partitions) == 8);
static_assert(offsetof(NetsdkPartitionRecord, totalMB) == 8);
static_assert(offsetof(NetsdkPartitionRecord, logical) == 20);
static_assert(sizeof(NetsdkNetworkRecord) == 144);
static_assert(offsetof(NetsdkNetworkRecord, address) == 64);
static_assert(offsetof(NetsdkNetworkRecord, gateway) == 72);
static_assert(offsetof(NetsdkNetworkRecord, mac) == 109);
static_assert(sizeof(NetsdkDnsRecord) == 8);
static_assert(sizeof(NetsdkDhcpRecord) == 165);
static_assert(offsetof(NetsdkDhcpRecord, wifi) == 66);
static_assert(sizeof(NetsdkWifiRecord) == 284);
static_assert(offsetof(NetsdkWifiRecord, channel) == 40);
static_assert(offsetof(NetsdkWifiRecord, reserved2) == 140);
static_assert(offsetof(NetsdkWifiRecord, key) == 144);
static_assert(offsetof(NetsdkWifiRecord, address) == 272);
static_assert(sizeof(NetsdkWifiNetwork) == 140);
// The size is a 4-byte count plus 32 networks of 140 bytes: 4 + 4480 = 4484.
static_assert(sizeof(NetsdkWifiScanRecord) == 4484);
static_assert(sizeof(NetsdkNtpRecord) == 216);
static_assert(offsetof(NetsdkNtpRecord, interval) == 208);
static_assert(sizeof(NetsdkSystemTimeRecord) == 32);
static_assert(offsetof(NetsdkSystemTimeRecord, hour) == 16);
static_assert(sizeof(NetsdkDstRecord) == 192);
static_assert(offsetof(NetsdkDstRecord, enabled) == 136);
static_assert(offsetof(NetsdkDstRecord, start) == 144);
static_assert(offsetof(NetsdkDstRecord, end) == 168);
static_assert(sizeof(NetsdkTimeZoneRecord) == 8);
static_assert(sizeof(NetsdkOperatingModeListRecord) == 2088);
static_assert(offsetof(NetsdkOperatingModeListRecord, modes) == 40);
static_assert(sizeof(NetsdkOperatingModeRecord) == 2056);
static_assert(offsetof(NetsdkOperatingModeRecord, current) == 2052);
static_assert(sizeof(NetsdkFormatRequest) == 32);
static_assert(sizeof(NetsdkResetRequest) == 11);
static_assert(sizeof(NetsdkPasswordRecord) == 96);

// Command 9: whether the device has Wi-Fi.
std::int32_t readAbility(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto features = device.section("features");
    if (!features)
        return device.failed();
    fillAbilityRecord(*features, bytes);
    return 1;
}

// Command 34: the disks and their partitions.
std::int32_t readStorage(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto disks = device.section("disks");
    if (!disks)
        return device.failed();
    fillStorageRecord(*disks, bytes);
    return 1;
}

// Command 29: the device formats the partition (its events are the format's progress).
std::int32_t writeFormat(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto request = load<NetsdkFormatRequest>(bytes);
    // Refused before anything is sent, so a request with another kind or a negative disk never
    // reaches the device.
    if (request.kind != 3 || request.disk < 0)
        return device.failed(NETSDK_ERR_BAD_VALUE);
    // The record counts disks from 0 and the device from 1, so disk 0 is sent as 1. Widening to 64
    // bits before the addition keeps the largest 32-bit index from overflowing.
    return device.answerOf(device.ask({{"op", "storage.format"},
                                       {"disk", static_cast<std::int64_t>(request.disk) + 1},
                                       {"partition", request.logical}}));
}

// Command 33: back to the factory settings.
std::int32_t writeReset(const DeviceLink& device, std::int32_t, const std::uint8_t*)
{
    // The request record carries nothing the device needs, so its bytes are not looked at.
    return device.answerOf(device.ask({{"op", "control"}, {"action", "reset"}}));
}

// Command 8: the login user's password.
std::int32_t writePassword(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkPasswordRecord>(bytes);
    // Both passwords arrive in the form encodePassword produces and are sent on decoded. If either
    // can't be decoded, the device isn't asked at all.
    const auto old = decodePassword(fieldText(record.oldPassword));
    const auto fresh = decodePassword(fieldText(record.newPassword));
    if (!old || !fresh)
        return device.failed(NETSDK_ERR_BAD_VALUE);
    return device.answerOf(device.ask({{"op", "users.setPassword"},
                                       {"user", fieldText(record.user)},
                                       {"old", *old},
                                       {"password", *fresh}}));
}

// Commands 20, 43 and 37: the wired interface, its DNS servers and both interfaces' DHCP, all in the
// device's "network" section.
std::int32_t readNetwork(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto network = device.section("network");
    if (!network)
        return device.failed();
    // Starting from the caller's own bytes means that fields not set below go back as they came
    // instead of being cleared.
    auto record = load<NetsdkNetworkRecord>(bytes);
    putAddress(textMember(*network, "address"), record.address);
    putAddress(textMember(*network, "mask"), record.mask);
    putAddress(textMember(*network, "gateway"), record.gateway);
    putText(record.mac, textMember(*network, "mac"));
    save(bytes, record);
    return 1;
}

// Changes the network section with `change` and stores it.
template <typename Change> std::int32_t changeNetwork(const DeviceLink& device, Change change)
{
    // The section is fetched afresh for each change and stored whole, so keys that `change`
    // doesn't touch, such as those of the other interface, are kept.
    auto network = device.section("network");
    if (!network)
        return device.failed();
    // A reply without a value arrives as null. The callbacks call value() and index by key, which
    // throw on types that aren't objects, so they are always handed an object.
    if (!network->is_object())
        *network = json::object();
    change(*network);
    return device.store("network", *network);
}

// Only the three addresses are sent. The MAC is filled in by readNetwork but not taken back from
// the record.
std::int32_t writeNetwork(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkNetworkRecord>(bytes);
    return changeNetwork(device, [&record](json& network) {
        network["address"] = dotted(record.address);
        network["mask"] = dotted(record.mask);
        network["gateway"] = dotted(record.gateway);
    });
}

std::int32_t readDns(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto network = device.section("network");
    if (!network)
        return device.failed();
    auto record = load<NetsdkDnsRecord>(bytes);
    putAddress(textMember(*network, "dns1"), record.first);
    putAddress(textMember(*network, "dns2"), record.second);
    save(bytes, record);
    return 1;
}

std::int32_t writeDns(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkDnsRecord>(bytes);
    return changeNetwork(device, [&record](json& network) {
        network["dns1"] = dotted(record.first);
        network["dns2"] = dotted(record.second);
    });
}

std::int32_t readDhcp(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto network = device.section("network");
    if (!network)
        return device.failed();
    auto record = load<NetsdkDhcpRecord>(bytes);
    record.wired = boolMember(*network, "dhcp", false) ? 1 : 0;
    // With no setting present, Wi-Fi counts as using DHCP and the wired interface as not.
    // writeDhcp has to compare against the same defaults.
    record.wifi = boolMember(objectOr(network->value("wifi", json())), "dhcp", true) ? 1 : 0;
    save(bytes, record);
    return 1;
}

std::int32_t writeDhcp(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkDhcpRecord>(bytes);
    // Only what the record changes is stored: the device restarts for a changed interface.
    return changeNetwork(device, [&record](json& network) {
        // Comparing against the default as well avoids adding a key that says nothing new: with no
        // "dhcp" present, a record with wired 0 leaves the section without one.
        if (boolMember(network, "dhcp", false) != (record.wired != 0))
            network["dhcp"] = record.wired != 0;
        // This is a copy of the nested object, so a change takes effect only once it is put back
        // into `network`.
        json wifi = objectOr(network.value("wifi", json()));
        if (boolMember(wifi, "dhcp", true) != (record.wifi != 0)) {
            wifi["dhcp"] = record.wifi != 0;
            network["wifi"] = wifi;
        }
    });
}

// Command 66: the Wi-Fi interface. Switching it on joins the named network (the device checks the
// key); switching it off is a change of the network section.
std::int32_t readWifi(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto network = device.section("network");
    if (!network)
        return device.failed();
    // A section without Wi-Fi settings still yields a full record: switched off, channel 0, with
    // the texts read from an object that lacks them.
    const json wifi = objectOr(network->value("wifi", json()));
    auto record = load<NetsdkWifiRecord>(bytes);
    record.enabled = boolMember(wifi, "enabled", false) ? 1 : 0;
    putText(record.ssid, textMember(wifi, "ssid"));
    record.channel = int32Member(wifi, "channel", 0);
    putText(record.security, textMember(wifi, "security"));
    putText(record.key, textMember(wifi, "key"));
    putAddress(textMember(wifi, "address"), record.address);
    putAddress(textMember(wifi, "mask"), record.mask);
    putAddress(textMember(wifi, "gateway"), record.gateway);
    save(bytes, record);
    return 1;
}

std::int32_t writeWifi(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkWifiRecord>(bytes);
    // Counts as success when Wi-Fi is being switched off and no join takes place, so the result
    // then depends on the store alone.
    std::int32_t joined = 1;
    if (record.enabled != 0) {
        const auto network = device.section("network");
        if (!network)
            return device.failed();
        // The Wi-Fi record has no DHCP flag of its own here, so the join repeats the device's
        // current setting, on if it has none, rather than altering it.
        const bool dhcp = boolMember(objectOr(network->value("wifi", json())), "dhcp", true);
        joined = device.answerOf(device.ask({{"op", "wifi.join"},
                                             {"ssid", fieldText(record.ssid)},
                                             {"key", fieldText(record.key)},
                                             {"dhcp", dhcp}}));
        // A failed join ends the command before the section is touched, so the stored addresses
        // and enabled flag stay as they were.
        if (joined != 1 && joined != NETSDK_ERR_NEEDS_REBOOT)
            return joined;
    }
    // Must follow the join: changeNetwork reads the section again, so whatever the join changed
    // there is in the copy that is stored. The network name and key travel only in the join, which
    // is why they aren't set here.
    const std::int32_t stored = changeNetwork(device, [&record](json& network) {
        json wifi = objectOr(network.value("wifi", json()));
        wifi["enabled"] = record.enabled != 0;
        wifi["address"] = dotted(record.address);
        wifi["mask"] = dotted(record.mask);
        wifi["gateway"] = dotted(record.gateway);
        network["wifi"] = wifi;
    });
    if (stored != 1 && stored != NETSDK_ERR_NEEDS_REBOOT)
        return stored;
    // A restart asked for by either step has to reach the caller. If the join needs one and the
    // store returns 1, the join's answer wins; otherwise the store's answer already says it.
    return joined == NETSDK_ERR_NEEDS_REBOOT ? joined : stored;
}

// Command 67: the networks in reach, up to 32.
std::int32_t readWifiScan(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto reply = device.ask({{"op", "wifi.scan"}});
    if (!reply)
        return device.failed();
    const json networks = reply->value("networks", json::array());
    auto record = load<NetsdkWifiScanRecord>(bytes);
    record.count = 0;
    if (networks.is_array()) {
        // Networks beyond the record's capacity are dropped in the order the device lists them,
        // with no sorting by signal first.
        const std::size_t count = std::min<std::size_t>(networks.size(), NETSDK_MAX_WIFI_NETWORKS);
        record.count = static_cast<std::int32_t>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const json network = objectOr(networks[i]);
            NetsdkWifiNetwork& out = record.networks[i];
            // Clears what the caller's buffer held in this slot. Slots past count are not cleared,
            // so count must be respected when reading them.
            out = NetsdkWifiNetwork{};
            putText(out.ssid, textMember(network, "ssid"));
            out.channel = int32Member(network, "channel", 0);
            // The device's signal in percent, as five steps.
            const std::int32_t percent = std::clamp(int32Member(network, "signal", 0), 0, 100);
            // Each step covers 20 percent: 0 to 19 gives 1, 55 gives 2 + 1 = 3, and 80 to 99 gives
            // 5. At 100 the sum is 6, which the clamp brings back to 5.
            out.signal = std::clamp(percent / 20 + 1, 1, 5);
            out.state = 1;
            putText(out.security, textMember(network, "security"));
        }
    }
    save(bytes, record);
    return 1;
}

// Commands 41, 45, 18 and 165: the device clock.
std::optional<json> deviceTime(const DeviceLink& device)
{
    return device.ask({{"op", "time.get"}});
}

// Sends only the keys in `change` plus the operation name, so the NTP, clock, daylight saving and
// zone writers each leave the others' settings out of the request. `change` has to be an object
// for the key to be added.
std::int32_t setTime(const DeviceLink& device, const json& change)
{
    json request = change;
    request["op"] = "time.set";
    return device.answerOf(device.ask(request));
}

std::int32_t readNtp(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto time = deviceTime(device);
    if (!time)
        return device.failed();
    const json ntp = objectOr(time->value("ntp", json()));
    auto record = load<NetsdkNtpRecord>(bytes);
    record.enabled = boolMember(ntp, "enabled", false) ? 1 : 0;
    putText(record.server, textMember(ntp, "server"));
    // Without a stored interval the record reports 60 minutes.
    record.interval = int32Member(ntp, "intervalMinutes", 60);
    save(bytes, record);
    return 1;
}

std::int32_t writeNtp(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkNtpRecord>(bytes);
    return setTime(device, {{"ntp",
                             {{"enabled", record.enabled != 0},
                              {"server", fieldText(record.server)},
                              {"intervalMinutes", record.interval}}}});
}

std::int32_t readSystemTime(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto time = deviceTime(device);
    if (!time)
        return device.failed();
    // The device's wall clock is kept as seconds of its local time read as UTC.
    const json clock = time->value("time", json());
    // A missing or non-integer clock counts as 0, which shows as 1 January 1970, 00:00:00.
    const auto seconds = static_cast<std::time_t>(clock.is_number_integer() ? clock.get<std::int64_t>() : 0);
    std::tm parts{};
    // The UTC conversion only splits the number into fields. localtime_r would add the host's zone
    // to a value that is already local to the device.
    gmtime_r(&seconds, &parts);
    auto record = load<NetsdkSystemTimeRecord>(bytes);
    // std::tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024. Its
    // weekday already starts at 0 for Sunday and is copied as it is.
    record.year = parts.tm_year + 1900;
    record.month = parts.tm_mon + 1;
    record.day = parts.tm_mday;
    record.weekday = parts.tm_wday;
    record.hour = parts.tm_hour;
    record.minute = parts.tm_min;
    record.second = parts.tm_sec;
    save(bytes, record);
    return 1;
}

std::int32_t writeSystemTime(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkSystemTimeRecord>(bytes);
    // Checked here because timegm accepts out-of-range fields and carries them over: an hour of 24
    // would quietly become the next day. The weekday isn't checked, since it isn't used.
    if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > 31 || record.hour < 0 ||
        record.hour > 23 || record.minute < 0 || record.minute > 59 || record.second < 0 ||
        record.second > 59)
        return device.failed(NETSDK_ERR_BAD_VALUE);
    std::tm parts{};
    parts.tm_year = record.year - 1900;
    parts.tm_mon = record.month - 1;
    parts.tm_mday = record.day;
    parts.tm_hour = record.hour;
    parts.tm_min = record.minute;
    parts.tm_sec = record.second;
    // timegm mirrors gmtime_r in readSystemTime, so the host's zone plays no part: 2 January 1970,
    // 00:00:00 is sent as 86400.
    return setTime(device, {{"time", static_cast<std::int64_t>(timegm(&parts))}});
}

std::int32_t readDst(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto time = deviceTime(device);
    if (!time)
        return device.failed();
    // Only the on/off flag comes from the device; the start and end rules in the record keep the
    // caller's bytes, and writeDst likewise sends the flag alone.
    auto record = load<NetsdkDstRecord>(bytes);
    record.enabled = boolMember(*time, "dst", false) ? 1 : 0;
    save(bytes, record);
    return 1;
}

std::int32_t writeDst(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    return setTime(device, {{"dst", load<NetsdkDstRecord>(bytes).enabled != 0}});
}

std::int32_t readTimeZone(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto time = deviceTime(device);
    if (!time)
        return device.failed();
    auto record = load<NetsdkTimeZoneRecord>(bytes);
    // The device's zone is local time minus UTC; the record's the other way round.
    record.minutesWest = -int32Member(*time, "zoneMinutes", 0);
    save(bytes, record);
    return 1;
}

std::int32_t writeTimeZone(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    // Held in 64 bits so that negating the lowest 32-bit value can't overflow. One hour east of
    // UTC is -60 in the record and is sent as 60.
    const std::int64_t west = load<NetsdkTimeZoneRecord>(bytes).minutesWest;
    return setTime(device, {{"zoneMinutes", -west}});
}

// Commands 141 and 103: the recorder's operating modes, in its "operatingMode" section as
// {current, modes: [{maxPlayback, channels: [{resolution, analog, ip}]}]} (a mode given only by
// its name has no channel table).
std::int32_t readOperatingModes(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto section = device.section("operatingMode");
    if (!section)
        return device.failed();
    auto record = load<NetsdkOperatingModeListRecord>(bytes);
    const json mode = objectOr(*section);
    const json modes = mode.value("modes", json::array());
    // A "modes" value that isn't an array counts as an empty list, and a longer one is cut to what
    // the record can hold.
    const std::size_t count =
        modes.is_array() ? std::min<std::size_t>(modes.size(), NETSDK_MAX_OPERATING_MODES) : 0;
    record.count = static_cast<std::int32_t>(count);
    record.current = int32Member(mode, "current", 0);
    for (std::size_t i = 0; i < count; ++i) {
        auto& rows = record.modes[i];
        // Resolutions the device doesn't list must read as 0 channels, not as leftovers from the
        // caller's buffer.
        std::memset(rows, 0, sizeof rows);
        const json entry = objectOr(modes[i]);
        // Column 6 of the first row holds the playback limit, not a channel count. Values are
        // clamped because each cell is a single byte.
        rows[0][6] = static_cast<std::uint8_t>(std::clamp(int32Member(entry, "maxPlayback", 0), 0, 255));
        const json channels = entry.value("channels", json::array());
        for (const json& item : channels.is_array() ? channels : json::array()) {
            const std::int32_t resolution = int32Member(item, "resolution", -1);
            // A missing resolution reads as -1 and is skipped here too. The upper bound keeps the
            // column computed below at 20 or less.
            if (resolution < 0 || resolution > 18)
                continue;
            // Columns 6 and 7 are stepped over so that a channel count can't overwrite the
            // playback limit: resolution 5 stays at column 5, 6 goes to 8 and 18 to 20. Row 0
            // takes the IP counts and row 1 the analog ones.
            const std::int32_t p = resolution < 6 ? resolution : resolution + 2;
            rows[0][p] = static_cast<std::uint8_t>(std::clamp(int32Member(item, "ip", 0), 0, 255));
            rows[1][p] = static_cast<std::uint8_t>(std::clamp(int32Member(item, "analog", 0), 0, 255));
        }
    }
    save(bytes, record);
    return 1;
}

std::int32_t readOperatingMode(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto section = device.section("operatingMode");
    if (!section)
        return device.failed();
    // Only the index of the current mode is filled in; the rest of the record goes back as the
    // caller passed it.
    auto record = load<NetsdkOperatingModeRecord>(bytes);
    record.current = int32Member(objectOr(*section), "current", 0);
    save(bytes, record);
    return 1;
}

std::int32_t writeOperatingMode(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    const std::int32_t current = load<NetsdkOperatingModeRecord>(bytes).current;
    auto section = device.section("operatingMode");
    if (!section)
        return device.failed();
    json mode = objectOr(*section);
    const json modes = mode.value("modes", json::array());
    // The index must name a mode in the device's own list: with three modes, 0 to 2 pass. If the
    // list is missing or empty, each index is refused.
    if (current < 0 || !modes.is_array() || current >= static_cast<std::int32_t>(modes.size()))
        return device.failed(NETSDK_ERR_BAD_VALUE);
    // The mode list stays in the object, so storing the section changes the selection without
    // losing the modes.
    mode["current"] = current;
    return device.store("operatingMode", mode);
}

// Each row ties a command number to its record size, reader and writer; nullptr marks a direction
// the command doesn't have, such as reading the password or writing the storage list. A handler is
// reachable through findConfigCommand only if it has a row here.
constexpr std::array kCommands{
    ConfigCommand{NETSDK_CONFIG_PASSWORD, sizeof(NetsdkPasswordRecord), false, nullptr, writePassword},
    ConfigCommand{NETSDK_CONFIG_ABILITY, NETSDK_ABILITY_SIZE, false, readAbility, nullptr},
    ConfigCommand{NETSDK_CONFIG_DST, sizeof(NetsdkDstRecord), false, readDst, writeDst},
    ConfigCommand{NETSDK_CONFIG_NETWORK, sizeof(NetsdkNetworkRecord), false, readNetwork, writeNetwork},
    ConfigCommand{NETSDK_CONFIG_FORMAT, sizeof(NetsdkFormatRequest), false, nullptr, writeFormat},
    ConfigCommand{NETSDK_CONFIG_RESET, sizeof(NetsdkResetRequest), false, nullptr, writeReset},
    ConfigCommand{NETSDK_CONFIG_STORAGE, NETSDK_STORAGE_SIZE, false, readStorage, nullptr},
    ConfigCommand{NETSDK_CONFIG_DHCP, sizeof(NetsdkDhcpRecord), false, readDhcp, writeDhcp},
    ConfigCommand{NETSDK_CONFIG_NTP, sizeof(NetsdkNtpRecord), false, readNtp, writeNtp},
    ConfigCommand{NETSDK_CONFIG_DNS, sizeof(NetsdkDnsRecord), false, readDns, writeDns},
    ConfigCommand{NETSDK_CONFIG_SYSTEM_TIME, sizeof(NetsdkSystemTimeRecord), false, readSystemTime,
                  writeSystemTime},
    ConfigCommand{NETSDK_CONFIG_WIFI, sizeof(NetsdkWifiRecord), false, readWifi, writeWifi},
    ConfigCommand{NETSDK_CONFIG_WIFI_SCAN, sizeof(NetsdkWifiScanRecord), false, readWifiScan, nullptr},
    ConfigCommand{NETSDK_CONFIG_OPERATING_MODE, sizeof(NetsdkOperatingModeRecord), false, readOperatingMode,
                  writeOperatingMode},
    ConfigCommand{NETSDK_CONFIG_OPERATING_MODES, sizeof(NetsdkOperatingModeListRecord), false,
                  readOperatingModes, nullptr},
    ConfigCommand{NETSDK_CONFIG_TIME_ZONE, sizeof(NetsdkTimeZoneRecord), false, readTimeZone, writeTimeZone},
};

} // namespace

// The result points into a table that lives as long as the program, so callers neither free it nor
// copy it.
const ConfigCommand* findConfigCommand(std::uint32_t command)
{
    for (const auto& entry : kCommands) {
        if (entry.command == command)
            return &entry;
    }
    // Numbers not in the table above are left to the channel commands. The order matters if a
    // number is ever in both: the entry in this table wins.
    return findChannelCommand(command);
}

} // namespace netsdk
