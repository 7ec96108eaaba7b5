// The configuration records and maintenance calls of libzlnetsdk over the devices' operations.

#include "Library.h"
#include "zlnetsdk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Translates between the fixed-layout C records of the exported calls and the JSON that the
// device's operations speak. A configuration read asks the device, fills a local record and copies
// its bytes into the caller's buffer. A configuration write first fetches the current JSON,
// overlays the members the record carries and sends the whole value back, so members with no place
// in the record survive. Requests go through ask, which limits the wait, and refusals found here
// go through fail, which hands the error to the library's core. The exported calls answer 1 for
// success and 0 for failure.
static_assert(sizeof(ZLNET_TimePeriod) == 28);
// Callers pass these records as raw buffers that are copied byte for byte, so a changed member
// size or padding would shift every later field. The assertions turn such a shift into a build
// error.
static_assert(sizeof(ZLNET_RecordConfig) == 1184);
static_assert(offsetof(ZLNET_RecordConfig, periods) == 4);
static_assert(offsetof(ZLNET_RecordConfig, redundancy) == 1181);
static_assert(sizeof(ZLNET_DiskControl) == 12);
static_assert(sizeof(ZLNET_MotionBlock) == 2724);
static_assert(offsetof(ZLNET_MotionBlock, grid) == 8);
// The grid takes 1032 - 8 = 1024 bytes, one for each cell of 32 by 32. What follows, 2724 - 1032 =
// 1692 bytes, is the tail that readMotion and writeMotion carry without interpreting it.
static_assert(offsetof(ZLNET_MotionBlock, schedule) == 1032);
static_assert(offsetof(ZLNET_MotionBlock, actionMask) == 2208);
static_assert(offsetof(ZLNET_MotionBlock, recordChannels) == 2236);
static_assert(offsetof(ZLNET_MotionBlock, ptzLinks) == 2336);
static_assert(sizeof(ZLNET_AlarmConfig) == 309868);
static_assert(sizeof(ZLNET_ChannelNames) == 2696);
static_assert(sizeof(ZLNET_Interface) == 92);
static_assert(offsetof(ZLNET_Interface, flags) == 50);
static_assert(offsetof(ZLNET_Interface, mac) == 52);
static_assert(sizeof(ZLNET_NetConfig) == 1928);
static_assert(offsetof(ZLNET_NetConfig, interfaces) == 32);
static_assert(sizeof(ZLNET_DnsConfig) == 288);
static_assert(sizeof(ZLNET_UserEntry) == 2112);
static_assert(offsetof(ZLNET_UserEntry, password) == 24);
static_assert(sizeof(ZLNET_UserInfo) == 497792);
static_assert(offsetof(ZLNET_UserInfo, users) == 75132);
static_assert(offsetof(ZLNET_ChannelNames, set) == 8);
static_assert(offsetof(ZLNET_ChannelNames, names) == 136);
static_assert(offsetof(ZLNET_AlarmConfig, motion) == 108548);

namespace {

using nlohmann::json;
using zstandin::Millis;

constexpr std::int32_t kDefaultWaitMs = 10000;
constexpr std::int32_t kLongestWaitMs = 600000;
constexpr int kDaySeconds = 86400;

// Passes the result through, so a caller can set the error and leave in one return statement.
template <typename T> T fail(std::uint32_t error, T result)
{
    return zlnet::core().fail(static_cast<std::int32_t>(error), result);
}

// An empty result means the request failed, and callers then return 0 without setting an error of
// their own. A wait of 0 or less becomes 10000 ms and a longer one than 600000 ms is cut to that,
// so 700000 waits 600000.
std::optional<json> ask(std::int32_t login, const json& request, std::int32_t waitMs)
{
    return zlnet::core().ask(login, request,
                             Millis(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs)));
}

// The device's kinds bits (1 regular, 2 motion, 4 alarm, 8 manual) and the flags word's.
std::uint32_t flagsOf(int kinds)
{
    return ((kinds & 1) ? ZLNET_RECORD_REGULAR : 0u) | ((kinds & 2) ? ZLNET_RECORD_MOTION : 0u) |
           ((kinds & 4) ? ZLNET_RECORD_ALARM : 0u) | ((kinds & 8) ? ZLNET_RECORD_MANUAL : 0u);
}

// Inverse of flagsOf for the four known bits; other bits of the flags word are dropped and do not
// reach the device.
int kindsOf(std::uint32_t flags)
{
    return ((flags & ZLNET_RECORD_REGULAR) ? 1 : 0) | ((flags & ZLNET_RECORD_MOTION) ? 2 : 0) |
           ((flags & ZLNET_RECORD_ALARM) ? 4 : 0) | ((flags & ZLNET_RECORD_MANUAL) ? 8 : 0);
}

// Rebuilds the record from zero, so days and periods the device did not list stay all zero, which
// writeRecord recognises as empty slots. Days beyond 7 and periods beyond the record's slots are
// ignored.
void readRecord(const json& schedule, ZLNET_RecordConfig& record)
{
    record = ZLNET_RecordConfig{};
    record.size = static_cast<std::int32_t>(sizeof record);
    record.redundancy = schedule.value("redundant", false) ? 1 : 0;
    const json days = schedule.value("days", json::array());
    for (std::size_t d = 0; d < 7 && d < days.size(); ++d) {
        for (std::size_t p = 0; p < ZLNET_PERIODS_PER_DAY && p < days[d].size(); ++p) {
            const json& period = days[d][p];
            ZLNET_TimePeriod& out = record.periods[d][p];
            const int begin = period.value("begin", 0);
            // The end of the day is 23:59:59 in the record.
            const int end = std::min(period.value("end", 0), kDaySeconds - 1);
            out.flags = flagsOf(period.value("kinds", 0));
            // Seconds since midnight are split into clock fields: 30600 gives 30600 / 3600 = 8
            // hours, 30600 / 60 % 60 = 30 minutes and 0 seconds. An end of 86400 was lowered to
            // 86399 above, because it would otherwise come out as hour 24, which writeRecord
            // refuses.
            out.beginHour = begin / 3600, out.beginMinute = begin / 60 % 60, out.beginSecond = begin % 60;
            out.endHour = end / 3600, out.endMinute = end / 60 % 60, out.endSecond = end % 60;
        }
    }
}

// False when the record holds a period the device cannot keep.
bool writeRecord(const ZLNET_RecordConfig& record, json& schedule)
{
    schedule["redundant"] = record.redundancy != 0;
    json days = json::array();
    for (const auto& day : record.periods) {
        json periods = json::array();
        for (const ZLNET_TimePeriod& period : day) {
            // A slot counts as unused only when its flags are zero too. One with flags but no
            // times is kept as a period from 0 to 0, and one with times but no flags is kept with
            // kinds 0.
            const bool empty = period.flags == 0 && period.beginHour == 0 && period.beginMinute == 0 &&
                               period.endHour == 0 && period.endMinute == 0;
            // Skipping closes gaps: periods in slots 0 and 2 go out as the first and second of the
            // day, and a later read returns them in slots 0 and 1.
            if (empty)
                continue;
            const bool valid = period.beginHour >= 0 && period.beginHour < 24 && period.beginMinute >= 0 &&
                               period.beginMinute < 60 && period.endHour >= 0 && period.endHour < 24 &&
                               period.endMinute >= 0 && period.endMinute < 60;
            if (!valid)
                return false;
            const int begin = period.beginHour * 3600 + period.beginMinute * 60;
            // 23:59 ends the day.
            const int end = period.endHour == 23 && period.endMinute == 59
                                ? kDaySeconds
                                : period.endHour * 3600 + period.endMinute * 60 + period.endSecond;
            // Equal times pass; a period running past midnight does not, and has to be given as
            // two periods on neighbouring days.
            if (begin > end)
                return false;
            periods.push_back({{"begin", begin}, {"end", end}, {"kinds", kindsOf(period.flags)}});
        }
        // Days without periods are still added as empty arrays, because the position in the outer
        // array tells which day it is.
        days.push_back(periods);
    }
    schedule["days"] = days;
    return true;
}

// The block's bytes after the grid (schedule, actions, links) are the device's to keep as they are.
constexpr std::size_t kBlockTail = offsetof(ZLNET_MotionBlock, schedule);
// The member of the motion area under which the tail bytes are stored with the device as an array
// of numbers; the reading and writing sides must use the same one.
constexpr const char* kTailMember = "blockTail";

// Fills the switch, level, sides and grid from the area's named members and the rest from the
// stored tail. Whatever is missing from the JSON comes out as zero, so no uninitialised byte of
// the caller's local block remains in the grid or the tail.
void readMotion(const json& area, ZLNET_MotionBlock& block)
{
    block.enable = area.value("enabled", false) ? 1 : 0;
    block.level = static_cast<std::uint16_t>(area.value("level", 0));
    // The sides index the 32 by 32 grid below, so they are clamped before use; a device value of
    // 40 becomes 32.
    const int rows = std::clamp(area.value("rows", 0), 0, 32);
    const int columns = std::clamp(area.value("cols", 0), 0, 32);
    block.rows = static_cast<std::uint16_t>(rows);
    block.columns = static_cast<std::uint16_t>(columns);
    // Cleared first because the loops stop at the shorter of the declared side and the text
    // received, leaving the other cells untouched.
    std::memset(block.grid, 0, sizeof block.grid);
    const json grid = area.value("grid", json::array());
    for (int r = 0; r < rows && r < static_cast<int>(grid.size()); ++r) {
        const std::string line = grid[r].is_string() ? grid[r].get<std::string>() : std::string();
        for (int c = 0; c < columns && c < static_cast<int>(line.size()); ++c)
            block.grid[r][c] = line[c] == '1' ? 1 : 0;
    }
    // An area that never had a tail stored gives zeros, and an entry that is not an unsigned
    // number becomes 0 instead of making the conversion throw.
    const json tail = area.value(kTailMember, json::array());
    auto* bytes = reinterpret_cast<std::uint8_t*>(&block) + kBlockTail;
    std::memset(bytes, 0, sizeof block - kBlockTail);
    for (std::size_t i = 0; i < tail.size() && i < sizeof block - kBlockTail; ++i)
        bytes[i] = tail[i].is_number_unsigned() ? tail[i].get<std::uint8_t>() : 0;
}

// False when the block holds values the device cannot keep.
bool writeMotion(const ZLNET_MotionBlock& block, json& area)
{
    if (block.level > 6)
        return false;
    area["enabled"] = block.enable != 0;
    area["level"] = block.level;
    // A side of 0 is the whole grid of 32.
    const int rows = block.rows == 0 ? 32 : std::min<int>(block.rows, 32);
    const int columns = block.columns == 0 ? 32 : std::min<int>(block.columns, 32);
    area["rows"] = rows;
    area["cols"] = columns;
    json grid = json::array();
    for (int r = 0; r < rows; ++r) {
        std::string line(static_cast<std::size_t>(columns), '0');
        for (int c = 0; c < columns; ++c)
            line[c] = block.grid[r][c] ? '1' : '0';
        grid.push_back(line);
    }
    area["grid"] = grid;
    // The tail goes out as a JSON array of 1692 numbers, in the form readMotion takes back, so
    // schedule, actions and links return on the next read just as they were set.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block) + kBlockTail;
    area[kTailMember] = std::vector<std::uint8_t>(bytes, bytes + (sizeof block - kBlockTail));
    return true;
}

// The number of channels of a login's device; nullopt (last error set) when it did not answer.
std::optional<int> channelCount(std::int32_t login, std::int32_t waitMs)
{
    const auto reply = ask(login, {{"op", "device.info"}}, waitMs);
    if (!reply)
        return std::nullopt;
    const json device = reply->value("device", json::object());
    return static_cast<int>(device.value("channels", json::array()).size());
}

// Fills one motion block per channel of the device, up to the blocks the record has. The other
// parts of the caller's buffer are not touched, so it should hold sensible contents beforehand. A
// request that fails midway returns 0 with the blocks of earlier channels already copied.
int32_t readAlarm(std::int32_t login, void* buffer, std::uint32_t size, int32_t* returned,
                  std::int32_t waitMs)
{
    if (!buffer || size < sizeof(ZLNET_AlarmConfig))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto channels = channelCount(login, waitMs);
    if (!channels)
        return 0;
    auto* config = static_cast<ZLNET_AlarmConfig*>(buffer);
    for (int channel = 0; channel < std::min(*channels, ZLNET_MOTION_BLOCKS); ++channel) {
        const auto reply = ask(login, {{"op", "motion.get"}, {"channel", channel}}, waitMs);
        if (!reply)
            return 0;
        ZLNET_MotionBlock block;
        readMotion(reply->value("value", json::object()), block);
        // The block is built locally and copied as bytes, so nothing is accessed through the
        // caller's buffer as a typed block.
        std::memcpy(&config->motion[channel], &block, sizeof block);
    }
    // Reports the full record size, including the parts that were left as the caller had them.
    if (returned)
        *returned = static_cast<int32_t>(sizeof(ZLNET_AlarmConfig));
    return 1;
}

// Takes the channels in turn, each with its own fetch and store. There is no rollback: if channel
// 3 is refused, channels 0 to 2 already have their new values.
int32_t writeAlarm(std::int32_t login, const void* buffer, std::uint32_t size, std::int32_t waitMs)
{
    if (!buffer || size < sizeof(ZLNET_AlarmConfig))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto channels = channelCount(login, waitMs);
    if (!channels)
        return 0;
    const auto* config = static_cast<const ZLNET_AlarmConfig*>(buffer);
    for (int channel = 0; channel < std::min(*channels, ZLNET_MOTION_BLOCKS); ++channel) {
        const auto current = ask(login, {{"op", "motion.get"}, {"channel", channel}}, waitMs);
        if (!current)
            return 0;
        ZLNET_MotionBlock block;
        std::memcpy(&block, &config->motion[channel], sizeof block);
        // Starting from the device's current area keeps members that writeMotion does not set.
        json area = current->value("value", json::object());
        if (!writeMotion(block, area))
            return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
        if (!ask(login, {{"op", "motion.set"}, {"channel", channel}, {"value", area}}, waitMs))
            return 0;
    }
    return 1;
}

// Clears the whole field and copies at most N - 1 bytes, so the text is always terminated and a
// longer one is cut. A missing key leaves the field empty.
template <std::size_t N> void putText(char (&field)[N], const json& object, const char* key)
{
    std::memset(field, 0, N);
    const std::string text = object.value(key, "");
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A field filled to its last byte has no terminator; its text is then all N bytes, and the search
// never goes past them.
template <std::size_t N> std::string textOf(const char (&field)[N])
{
    const void* end = std::memchr(field, '\0', N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N);
}

// Commands 2 and 28 over the device's network section.
int32_t readNetwork(std::int32_t login, std::uint32_t command, void* buffer, std::uint32_t size,
                    int32_t* returned, std::int32_t waitMs)
{
    const std::uint32_t needed =
        command == ZLNET_CONFIG_NET ? sizeof(ZLNET_NetConfig) : sizeof(ZLNET_DnsConfig);
    if (!buffer || size < needed)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "settings.get"}, {"section", "network"}}, waitMs);
    if (!reply)
        return 0;
    const json network = reply->value("value", json::object());
    if (command == ZLNET_CONFIG_NET) {
        ZLNET_NetConfig config;
        // The caller's contents are taken in first, so interfaces and fields the device's section
        // does not provide come back unchanged.
        std::memcpy(&config, buffer, sizeof config);
        ZLNET_Interface& wired = config.interfaces[0];
        putText(wired.ip, network, "address");
        putText(wired.mask, network, "mask");
        putText(wired.gateway, network, "gateway");
        putText(wired.mac, network, "mac");
        wired.flags =
            static_cast<std::uint8_t>((wired.flags & ~(ZLNET_IF_IN_USE | ZLNET_IF_DHCP)) | ZLNET_IF_IN_USE |
                                      (network.value("dhcp", false) ? ZLNET_IF_DHCP : 0u));
        std::memcpy(buffer, &config, sizeof config);
    } else {
        ZLNET_DnsConfig config;
        std::memcpy(&config, buffer, sizeof config);
        putText(config.primary, network, "dns1");
        putText(config.secondary, network, "dns2");
        std::memcpy(buffer, &config, sizeof config);
    }
    if (returned)
        *returned = static_cast<int32_t>(needed);
    return 1;
}

int32_t writeNetwork(std::int32_t login, std::uint32_t command, const void* buffer, std::uint32_t size,
                     std::int32_t waitMs)
{
    const std::uint32_t needed =
        command == ZLNET_CONFIG_NET ? sizeof(ZLNET_NetConfig) : sizeof(ZLNET_DnsConfig);
    if (!buffer || size < needed)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto current = ask(login, {{"op", "settings.get"}, {"section", "network"}}, waitMs);
    if (!current)
        return 0;
    // Both commands share one section: storing addresses must keep dns1 and dns2, and storing name
    // servers must keep the addresses. The hardware address is read by readNetwork but not written
    // here.
    json network = current->value("value", json::object());
    if (command == ZLNET_CONFIG_NET) {
        ZLNET_NetConfig config;
        std::memcpy(&config, buffer, sizeof config);
        const ZLNET_Interface& wired = config.interfaces[0];
        network["address"] = textOf(wired.ip);
        network["mask"] = textOf(wired.mask);
        network["gateway"] = textOf(wired.gateway);
        network["dhcp"] = (wired.flags & ZLNET_IF_DHCP) != 0;
    } else {
        ZLNET_DnsConfig config;
        std::memcpy(&config, buffer, sizeof config);
        network["dns1"] = textOf(config.primary);
        network["dns2"] = textOf(config.secondary);
    }
    return ask(login, {{"op", "settings.set"}, {"section", "network"}, {"value", network}}, waitMs) ? 1 : 0;
}

} // namespace

extern "C" {

// Dispatches on the command. Only the recording schedule uses the channel argument; the alarm
// record covers the device's channels at once and the network commands concern the whole device.
int32_t ZLNET_GetDevConfig(int32_t login, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                           int32_t* returned, int32_t waitMs)
{
    if (command == ZLNET_CONFIG_ALARM)
        return readAlarm(login, buffer, size, returned, waitMs);
    if (command == ZLNET_CONFIG_NET || command == ZLNET_CONFIG_DNS)
        return readNetwork(login, command, buffer, size, returned, waitMs);
    if (command != ZLNET_CONFIG_RECORD)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (!buffer || size < sizeof(ZLNET_RecordConfig))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "recording.get"}, {"channel", channel}}, waitMs);
    if (!reply)
        return 0;
    ZLNET_RecordConfig record;
    readRecord(reply->value("value", json::object()), record);
    std::memcpy(buffer, &record, sizeof record);
    if (returned)
        *returned = static_cast<int32_t>(sizeof record);
    return 1;
}

// Mirrors ZLNET_GetDevConfig. A schedule that writeRecord refuses is reported as a bad argument,
// and no recording.set is sent.
int32_t ZLNET_SetDevConfig(int32_t login, uint32_t command, int32_t channel, const void* buffer,
                           uint32_t size, int32_t waitMs)
{
    if (command == ZLNET_CONFIG_ALARM)
        return writeAlarm(login, buffer, size, waitMs);
    if (command == ZLNET_CONFIG_NET || command == ZLNET_CONFIG_DNS)
        return writeNetwork(login, command, buffer, size, waitMs);
    if (command != ZLNET_CONFIG_RECORD)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (!buffer || size < sizeof(ZLNET_RecordConfig))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto current = ask(login, {{"op", "recording.get"}, {"channel", channel}}, waitMs);
    if (!current)
        return 0;
    ZLNET_RecordConfig record;
    std::memcpy(&record, buffer, sizeof record);
    json schedule = current->value("value", json::object());
    if (!writeRecord(record, schedule))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    return ask(login, {{"op", "recording.set"}, {"channel", channel}, {"value", schedule}}, waitMs) ? 1 : 0;
}

// Serves type 7 only. The request checks that the device answers, but nothing of its reply is
// copied: the buffer is filled with zeros over its full size. With a null buffer the size is
// ignored and 0 is reported as returned.
int32_t ZLNET_QuerySystemInfo(int32_t login, int32_t type, void* buffer, int32_t size, int32_t* returned,
                              int32_t waitMs)
{
    if (type != 7)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (buffer && size < 1)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    if (!ask(login, {{"op", "device.info"}}, waitMs))
        return 0;
    if (buffer)
        std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (returned)
        *returned = buffer ? size : 0;
    return 1;
}

int32_t ZLNET_RebootDev(int32_t login)
{
    return ask(login, {{"op", "control"}, {"action", "reboot"}}, kDefaultWaitMs) ? 1 : 0;
}

int32_t ZLNET_ControlDevice(int32_t login, int32_t type, void* param, int32_t waitMs)
{
    if (!param)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    if (type == ZLNET_CONTROL_RESET) {
        std::uint32_t value = 0;
        std::memcpy(&value, param, sizeof value);
        // Any other value is refused before a request is made, so a wrong or zeroed parameter does
        // not reset the device.
        if (value != 0x80000000u)
            return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
        return ask(login, {{"op", "control"}, {"action", "reset"}}, waitMs) ? 1 : 0;
    }
    if (type == ZLNET_CONTROL_DISK) {
        ZLNET_DiskControl control;
        std::memcpy(&control, param, sizeof control);
        if (control.action != ZLNET_DISK_FORMAT || control.disk < 0)
            return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
        // Formatting takes as long as the device needs; the wait covers it.
        return ask(login, {{"op", "storage.format"}, {"disk", control.disk + 1}}, std::max(waitMs, 120000))
                   ? 1
                   : 0;
    }
    return fail(ZLNET_ERR_UNSUPPORTED, 0);
}

int32_t ZLNET_GetChannelNames(int32_t login, ZLNET_ChannelNames* names)
{
    if (!names)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "settings.get"}, {"section", "channels"}}, kDefaultWaitMs);
    if (!reply)
        return 0;
    const json channels = reply->value("value", json::array());
    // Visits every slot of the record, not just the device's channels, so names from an earlier
    // call do not linger. The set mark separates a channel with an empty name from a slot with no
    // channel.
    for (std::size_t n = 0; n < std::size(names->names); ++n) {
        std::memset(names->names[n], 0, sizeof names->names[n]);
        names->set[n] = 0;
        if (n < channels.size() && channels[n].is_object()) {
            const std::string name = channels[n].value("name", "");
            std::memcpy(names->names[n], name.data(), std::min(name.size(), sizeof names->names[n] - 1));
            names->set[n] = 1;
        }
    }
    return 1;
}

int32_t ZLNET_SetChannelNames(int32_t login, const ZLNET_ChannelNames* names)
{
    if (!names)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto current = ask(login, {{"op", "settings.get"}, {"section", "channels"}}, kDefaultWaitMs);
    if (!current)
        return 0;
    json channels = current->value("value", json::array());
    for (std::size_t n = 0; n < std::size(names->names) && n < channels.size(); ++n) {
        // Only slots marked 1 are renamed; the others keep the name just fetched. Slots beyond the
        // device's list are ignored, since no channels are added here.
        if (names->set[n] != 1 || !channels[n].is_object())
            continue;
        const char* field = names->names[n];
        const void* end = std::memchr(field, '\0', sizeof names->names[n]);
        channels[n]["name"] =
            std::string(field, end ? static_cast<const char*>(end) - field : sizeof names->names[n]);
    }
    return ask(login, {{"op", "settings.set"}, {"section", "channels"}, {"value", channels}}, kDefaultWaitMs)
               ? 1
               : 0;
}

int32_t ZLNET_QueryUserInfo(int32_t login, ZLNET_UserInfo* users, int32_t waitMs)
{
    if (!users)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "settings.get"}, {"section", "users"}}, waitMs);
    if (!reply)
        return 0;
    const json list = reply->value("value", json::array());
    // Names and passwords are cleared in every slot, and only names are filled in, so the password
    // fields come back empty. Other members of the record keep the caller's contents.
    for (std::size_t n = 0; n < ZLNET_USERS; ++n) {
        ZLNET_UserEntry& entry = users->users[n];
        std::memset(entry.name, 0, sizeof entry.name);
        std::memset(entry.password, 0, sizeof entry.password);
        if (n < list.size() && list[n].is_object()) {
            const std::string name = list[n].value("user", "");
            std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof entry.name - 1));
        }
    }
    return 1;
}

// The old entry supplies the user name and current password, the new entry only the new password;
// a name in the new entry is not used, so this cannot rename a user.
int32_t ZLNET_OperateUser(int32_t login, int32_t operation, const ZLNET_UserEntry* newEntry,
                          const ZLNET_UserEntry* oldEntry, int32_t waitMs)
{
    if (operation != ZLNET_USER_SET_PASSWORD)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (!newEntry || !oldEntry)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    auto text = [](const char* field, std::size_t size) {
        const void* end = std::memchr(field, '\0', size);
        return std::string(field, end ? static_cast<const char*>(end) - field : size);
    };
    return ask(login,
               {{"op", "users.setPassword"},
                {"user", text(oldEntry->name, sizeof oldEntry->name)},
                {"old", text(oldEntry->password, sizeof oldEntry->password)},
                {"password", text(newEntry->password, sizeof newEntry->password)}},
               waitMs)
               ? 1
               : 0;
}

} // extern "C"
