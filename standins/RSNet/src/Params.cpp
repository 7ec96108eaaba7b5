// libRSNet's parameters: each kind is a translation between the device's state and the library's
// records. Per-channel schedules and motion areas, digital channels and the clock go through the
// device's own operations for them; the rest are whole sections. A write reads what it changes,
// changes what the records carry and stores it back.

#include "Library.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace rsnet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the record's raw memory, padding included, so Record must be trivially copyable. The
// vector is exactly as long as the record; RSNetQueryParam widens it later if the caller's size is
// larger.
template <typename Record> Bytes bytesOf(const Record& record)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(begin, begin + sizeof record);
}

// Copies instead of casting the pointer, because the caller's block need not be aligned for
// Record. It reads sizeof(Record) bytes whatever the caller meant to pass, so the block must hold
// at least that many.
template <typename Record> Record recordOf(const void* data)
{
    Record record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

// Tests for an object and for the key first: operator[] on a const json must not be given a
// missing key, and value() throws on anything but an object. The member is returned whatever its
// type, so a null or a text comes back as it is, not as the fallback.
json memberOr(const json& object, const char* key, json otherwise)
{
    return object.is_object() && object.contains(key) ? object[key] : otherwise;
}

// --- Users (505) -----------------------------------------------------------------------------------

void readUsers(const json& users, Bytes& main, std::vector<Bytes>& elements)
{
    // The main block has no record type here: a zeroed buffer of fixed size whose first four bytes
    // hold that size.
    main.assign(RSNET_USER_BLOCK_SIZE, 0);
    const std::uint32_t size = RSNET_USER_BLOCK_SIZE;
    std::memcpy(main.data(), &size, sizeof size);
    // Anything but an array counts as an empty list. The conditional yields a temporary copy,
    // which the range-for keeps alive until the loop ends.
    for (const json& user : users.is_array() ? users : json::array()) {
        RssdkUserRecord record{};
        // Name and password may fill their whole fields, and then no NUL follows them. Whoever
        // reads them back must bound the read by the field's size, as fieldText does.
        copyText(record.name, sizeof record.name, user.value("user", ""));
        copyText(record.password, sizeof record.password, user.value("password", ""));
        elements.push_back(bytesOf(record));
    }
}

// --- Storage (503) ---------------------------------------------------------------------------------

void readStorage(const json& disks, Bytes& main, std::vector<Bytes>& elements)
{
    RssdkStorageRecord storage{};
    storage.size = sizeof storage;
    for (const json& disk : disks.is_array() ? disks : json::array()) {
        RssdkDiskRecord record{};
        // The device numbers its disks from 1 and the record from 0, so number 3 becomes index 2.
        // A missing number or a 0 gives index 0 instead of wrapping round.
        record.index = static_cast<std::uint8_t>(std::max(disk.value("number", 1) - 1, 0));
        const json partitions = disk.value("partitions", json::array());
        bool faulty = false;
        for (const json& partition : partitions) {
            // The device gives megabytes, possibly fractional, and the record holds 1024ths of
            // them. The multiplication is done in floating point before the cast, so 1.5 becomes
            // 1536 and not 1024. The partitions of a disk are summed.
            record.capacity += static_cast<std::uint64_t>(partition.value("totalMB", 0.0) * 1024);
            record.free += static_cast<std::uint64_t>(partition.value("freeMB", 0.0) * 1024);
            // One partition with a status other than 0 marks the whole disk as faulty; later good
            // partitions do not clear it.
            faulty = faulty || partition.value("status", 0) != 0;
        }
        // A disk without partitions is not ready for use: both state words stay 0.
        if (!partitions.empty()) {
            record.state = faulty ? RSNET_DISK_FAULTY : RSNET_DISK_READY;
            record.stateError = faulty ? 1 : 0;
        }
        elements.push_back(bytesOf(record));
        // Counted together with the push above, so the main block's diskCount equals the number of
        // element records handed over.
        ++storage.diskCount;
    }
    main = bytesOf(storage);
}

// --- Channel names (573) ---------------------------------------------------------------------------

void readChannels(const json& channels, std::vector<Bytes>& elements)
{
    // This kind has no main block: the caller's main buffer stays empty, and RSNetQueryParam then
    // skips the main callback.
    for (const json& channel : channels.is_array() ? channels : json::array()) {
        RssdkChannelRecord record{};
        copyText(record.name, sizeof record.name - 1, channel.value("name", ""));
        elements.push_back(bytesOf(record));
    }
}

// Records and channels are matched by position, and surplus ones on either side are left alone.
// The name is taken from newName, while readChannels fills name only. A record that was read and
// is passed back without newName set therefore stores an empty name.
void writeChannels(const std::vector<RssdkChannelRecord>& records, json& channels)
{
    for (std::size_t i = 0; i < records.size() && i < channels.size(); ++i)
        channels[i]["name"] = fieldText(records[i].newName, sizeof records[i].newName);
}

// --- Per-channel state (recording.*, motion.*) -----------------------------------------------------

std::optional<json> getChannel(RSHANDLE connection, const char* op, std::size_t channel, std::uint32_t waitMs)
{
    auto reply = ask(connection, {{"op", op}, {"channel", channel}}, waitMs);
    if (!reply)
        return std::nullopt;
    // An answer without a value, or with one that is not an object, becomes an empty object. The
    // translations can then call value() on it without a throw, and their defaults apply.
    json value = reply->value("value", json::object());
    return value.is_object() ? value : json::object();
}

// Reads a channel's state with `get`, changes it and stores it with `set`; false (last error set)
// when a step failed.
template <typename Change>
bool changeChannel(RSHANDLE connection, const char* get, const char* set, std::size_t channel,
                   std::uint32_t waitMs, Change&& change)
{
    // The whole state is read and stored again, so members that the change does not touch go back
    // as they came. Each of the two requests gets the full waitMs, so one change may take up to
    // twice that time.
    auto value = getChannel(connection, get, channel, waitMs);
    if (!value)
        return false;
    change(*value);
    return ask(connection, {{"op", set}, {"channel", channel}, {"value", *value}}, waitMs).has_value();
}

// --- Digital channels (530) ------------------------------------------------------------------------

std::uint8_t stateByte(const std::string& state)
{
    // Any other word, "disabled" included, gives 0.
    if (state == "connected")
        return 2;
    if (state == "offline")
        return 1;
    return 0;
}

// Every entry of the device's list yields one element, disabled channels too, so an element's
// position is the channel's index. RSNetSetParam relies on the same numbering when it sends
// digital.set.
void readDigital(const json& list, std::vector<Bytes>& elements)
{
    int position = 0;
    for (const json& entry : list.is_array() ? list : json::array()) {
        RssdkDigitalChannelRecord record{};
        record.size = sizeof record;
        // The first 32 positions are single bits: position 3 gives 8. From 32 on, no bit is left
        // and the position itself goes into the low half under a high half of all ones: position
        // 32 gives 0xFFFF0020.
        record.mask = position < 32 ? 1u << position : static_cast<std::uint32_t>(position - 65536);
        record.enabled = entry.value("enabled", false) ? 1 : 0;
        // For a disabled channel only size, mask and enabled are filled. Link, state and name stay
        // zero even if the device still lists values for them.
        if (record.enabled) {
            record.port = entry.value("port", 0);
            copyText(record.user, sizeof record.user, entry.value("user", ""));
            copyText(record.password, sizeof record.password, entry.value("password", ""));
            record.protocol = entry.value("protocol", "native") == "onvif" ? RSNET_PROTOCOL_ONVIF : 0;
            record.state = stateByte(entry.value("state", "disabled"));
            copyText(record.configName, sizeof record.configName - 1, entry.value("name", ""));
            copyText(record.address, sizeof record.address - 1, entry.value("address", ""));
        }
        elements.push_back(bytesOf(record));
        ++position;
    }
}

// The reverse of readDigital for the link only: name and state are not sent. Any protocol number
// other than ONVIF counts as native. A record read from a disabled channel goes back with port 0
// and empty texts.
json digitalLinkOf(const RssdkDigitalChannelRecord& record)
{
    return {{"enabled", record.enabled != 0},
            {"port", record.port},
            {"user", fieldText(record.user, sizeof record.user)},
            {"password", fieldText(record.password, sizeof record.password)},
            {"protocol", record.protocol == RSNET_PROTOCOL_ONVIF ? "onvif" : "native"},
            {"address", fieldText(record.address, sizeof record.address)}};
}

// --- Recording (519, 520) --------------------------------------------------------------------------

constexpr int kLengthMinutes[4] = {15, 30, 45, 60};
// Half an hour; the 48 slots of a day make 86400 seconds.
constexpr int kSlotSeconds = 1800;
// Applied in both directions, so a bit outside these three neither reaches the library's record
// nor goes back to the device.
constexpr int kSlotKinds = RSNET_SLOT_REGULAR | RSNET_SLOT_MOTION | RSNET_SLOT_ALARM;

// The device keeps a channel's schedule as periods; the library's record as half-hour slots of kind
// bits. A slot takes the kinds of every period that touches it.
void slotsOf(const json& schedule, RssdkRecordScheduleRecord& record)
{
    // Kinds are ORed into the slots, so the record must come in zeroed.
    const json days = memberOr(schedule, "days", json::array());
    // Days past the seventh are ignored, and days the device does not list keep empty slots.
    for (std::size_t day = 0; day < 7 && day < days.size(); ++day) {
        for (const json& period : days[day].is_array() ? days[day] : json::array()) {
            const int begin = period.value("begin", 0);
            const int end = period.value("end", 0);
            const int kinds = period.value("kinds", 0) & kSlotKinds;
            for (int slot = 0; slot < 48; ++slot) {
                // Both comparisons are strict, so a period that merely ends where a slot begins
                // does not touch it. 2000 to 3600 marks slot 1 alone; 1700 to 1900 marks slots 0
                // and 1. Reading a schedule and writing it back therefore widens the latter to 0
                // to 3600.
                if (begin < (slot + 1) * kSlotSeconds && end > slot * kSlotSeconds)
                    record.slots[day][slot] |= static_cast<std::uint8_t>(kinds);
            }
        }
    }
}

// Runs of equal slots as periods (a slot without kinds records nothing).
json daysOf(const RssdkRecordScheduleRecord& record)
{
    json days = json::array();
    for (int day = 0; day < 7; ++day) {
        json periods = json::array();
        // No step in the loop header: each pass handles one run and moves slot to the run's end,
        // which is at least one further.
        for (int slot = 0; slot < 48;) {
            const int kinds = record.slots[day][slot] & kSlotKinds;
            int end = slot + 1;
            // Compared under the mask, so stray bits cannot split a run. Slots 16 to 35 with the
            // same kinds become one period from 28800 to 64800. A run stops at slot 48, so a
            // period never crosses midnight.
            while (end < 48 && (record.slots[day][end] & kSlotKinds) == kinds)
                ++end;
            if (kinds != 0)
                periods.push_back(
                    {{"begin", slot * kSlotSeconds}, {"end", end * kSlotSeconds}, {"kinds", kinds}});
            slot = end;
        }
        // Pushed even when empty: the position in the outer array is the day, and leaving one out
        // would shift the days after it.
        days.push_back(periods);
    }
    return days;
}

// Builds the main block from the "recording" section, with writeRecordMain as its counterpart. A
// mode other than "off" or "manual" reads as schedule.
RssdkRecordMainRecord recordMainOf(const json& recording)
{
    RssdkRecordMainRecord record{};
    record.size = sizeof record;
    const std::string mode = recording.value("mode", "schedule");
    record.mode = mode == "off" ? 1 : mode == "manual" ? 2 : 0;
    const int minutes = recording.value("fileLengthMinutes", 60);
    record.lengthClass = 3;
    for (std::uint8_t c = 0; c < 4; ++c) {
        // Picks the shortest class that is long enough: 20 minutes gives class 1, which is 30
        // minutes. Anything above 60 keeps class 3, set before the loop.
        if (minutes <= kLengthMinutes[c]) {
            record.lengthClass = c;
            break;
        }
    }
    record.redundancy = recording.value("redundancy", false) ? 1 : 0;
    return record;
}

// Replaces just these three members, so the rest of the section, such as preRecordSeconds, is
// stored back unchanged.
void writeRecordMain(const RssdkRecordMainRecord& main, json& recording)
{
    recording["mode"] = main.mode == 1 ? "off" : main.mode == 2 ? "manual" : "schedule";
    // lengthClass comes from the caller and indexes the table, so a value above 3 is taken as 3,
    // that is 60 minutes.
    recording["fileLengthMinutes"] = kLengthMinutes[std::min<int>(main.lengthClass, 3)];
    recording["redundancy"] = main.redundancy != 0;
}

// A channel's own recording flags live beside its schedule on the device.
RssdkRecordChannelRecord recordChannelOf(const json& schedule, const json& recording)
{
    RssdkRecordChannelRecord record{};
    record.record = schedule.value("record", true) ? 1 : 0;
    // A channel without a preRecord flag of its own follows the general section: it counts as on
    // when preRecordSeconds is above 0.
    record.preRecord = schedule.value("preRecord", recording.value("preRecordSeconds", 0) > 0) ? 1 : 0;
    return record;
}

// --- Motion (516) ----------------------------------------------------------------------------------

// The device's grid is rows of '0'/'1'; the record's cells are bits, row by row (bit i of byte b is
// cell 8b + i). Cells beyond what the record holds are not read.
void cellsOf(const json& area, RssdkMotionRecord& record)
{
    // The record's rows and columns must already be set, since they bound both loops and give the
    // cell numbers; the cells must start at zero.
    const json grid = memberOr(area, "grid", json::array());
    const int cols = record.columns;
    for (int row = 0; row < record.rows && row < static_cast<int>(grid.size()); ++row) {
        // A row that is not a text counts as empty, so its cells stay off. A row shorter than the
        // column count leaves its remaining cells off too.
        const std::string line = grid[row].is_string() ? grid[row].get<std::string>() : std::string();
        for (int col = 0; col < cols && col < static_cast<int>(line.size()); ++col) {
            const int cell = row * cols + col;
            // Rows and columns may each be up to 255, far more cells than the array holds, so
            // every cell is checked before it is written. With 22 columns, row 1 and column 3 give
            // cell 25, which is bit 1 of byte 3.
            if (cell < RSNET_MOTION_MAX_CELLS && line[col] == '1')
                record.cells[cell / 8] |= static_cast<std::uint8_t>(1u << (cell % 8));
        }
    }
}

// The reverse of cellsOf, but without its limit on the cell number. It relies on RSNetSetParam
// having refused any record with more than RSNET_MOTION_MAX_CELLS cells before a store begins.
json gridOf(const RssdkMotionRecord& record)
{
    json grid = json::array();
    for (int row = 0; row < record.rows; ++row) {
        std::string line(record.columns, '0');
        for (int col = 0; col < record.columns; ++col) {
            const int cell = row * record.columns + col;
            if (record.cells[cell / 8] & (1u << (cell % 8)))
                line[col] = '1';
        }
        grid.push_back(line);
    }
    return grid;
}

RssdkMotionRecord motionRecordOf(const json& area, std::size_t channel)
{
    RssdkMotionRecord record{};
    record.level = static_cast<std::uint8_t>(std::clamp(area.value("level", 3), 0, 6));
    record.enabled = area.value("enabled", true) ? 1 : 0;
    record.email = area.value("email", false) ? 1 : 0;
    // Clamped before the cast: a count of 256 would otherwise wrap to 0 and lose the whole grid.
    record.rows = static_cast<std::uint8_t>(std::clamp(area.value("rows", 0), 0, 255));
    record.columns = static_cast<std::uint8_t>(std::clamp(area.value("cols", 0), 0, 255));
    cellsOf(area, record);
    // A channel records its own motion unless the device says otherwise.
    for (const json& n : memberOr(area, "record", json::array({static_cast<int>(channel)}))) {
        // Entries that are not whole numbers, or lie outside 0 to 63, are dropped. Channel 35 sets
        // bit 3 of recordHigh.
        const int index = n.is_number_integer() ? n.get<int>() : -1;
        if (index >= 0 && index < 32)
            record.recordLow |= 1u << index;
        else if (index >= 32 && index < 64)
            record.recordHigh |= 1u << (index - 32);
    }
    // Repeats bit 0 of recordLow in a byte of its own, which is the one writeMotion reads for a
    // camera.
    record.cameraRecord = (record.recordLow & 1) ? 1 : 0;
    return record;
}

void writeMotion(const RssdkMotionRecord& record, bool camera, json& area)
{
    area["level"] = record.level;
    area["enabled"] = record.enabled != 0;
    area["email"] = record.email != 0;
    area["rows"] = record.rows;
    area["cols"] = record.columns;
    area["grid"] = gridOf(record);
    json channels = json::array();
    // For a camera the two mask words are ignored and cameraRecord alone decides whether channel 0
    // is listed. For a recorder it is the other way round.
    if (camera) {
        if (record.cameraRecord)
            channels.push_back(0);
    } else {
        for (int n = 0; n < 64; ++n) {
            const std::uint32_t word = n < 32 ? record.recordLow : record.recordHigh;
            if (word & (1u << (n % 32)))
                channels.push_back(n);
        }
    }
    // Stored even when empty. Without the member, motionRecordOf would assume that the channel
    // records its own motion, so switching that off needs the empty list.
    area["record"] = channels;
}

// --- Network (511), Wi-Fi (532), system (502) ------------------------------------------------------

void readNetwork(const json& network, RssdkNetworkRecord& record)
{
    parseAddress(network.value("address", ""), record.address);
    parseAddress(network.value("mask", ""), record.netmask);
    parseAddress(network.value("gateway", ""), record.gateway);
    parseAddress(network.value("dns1", ""), record.dns1);
    parseAddress(network.value("dns2", ""), record.dns2);
    const bool dhcp = network.value("dhcp", false);
    // DHCP is shown twice, as mode 0 and as the dhcp byte; a fixed address is mode 2.
    record.mode = dhcp ? 0 : 2;
    record.dhcp = dhcp ? 1 : 0;
}

void writeNetwork(const RssdkNetworkRecord& record, json& network)
{
    network["address"] = addressText(record.address);
    network["mask"] = addressText(record.netmask);
    network["gateway"] = addressText(record.gateway);
    network["dns1"] = addressText(record.dns1);
    network["dns2"] = addressText(record.dns2);
    // Only mode decides here, and any value but 0 means a fixed address. A caller who changes just
    // the dhcp byte changes nothing.
    network["dhcp"] = record.mode == 0;
}

// --- Time (524) ------------------------------------------------------------------------------------

// time: the device's answer to time.get (its wall clock, zone, DST and NTP); zoneIndex: the index of
// its zone in the library's table, which the device keeps for the library.
void readTime(const json& time, int zoneIndex, RssdkTimeRecord& record)
{
    // The device's seconds already are its wall clock, so they are split as UTC; applying a zone
    // here would shift the time shown.
    const RssdkDateTime now = dateTimeOf(time.value("time", std::int64_t{0}));
    record.format = 44;
    // The record counts years from 2000, so 2024 is 24; timeRequestOf adds the 2000 back.
    record.year = static_cast<std::uint16_t>(now.year - 2000);
    record.month = now.month;
    record.day = now.day;
    record.hour = now.hour;
    record.minute = now.minute;
    record.second = now.second;
    record.dateOrder = 2;
    record.dst = time.value("dst", false) ? 1 : 0;
    // These five words are the same whatever the device answers, as are format, dateOrder and
    // ntpPeriod. None of them is sent back: timeRequestOf takes just the dst flag.
    const std::uint32_t rule[5] = {0x10403, 1, 0x1040A, 1, 20};
    std::memcpy(record.dstRule, rule, sizeof rule);
    const json ntp = memberOr(time, "ntp", json::object());
    record.ntp = ntp.value("enabled", false) ? 1 : 0;
    // An index outside 0 to 2 is moved to the nearer end.
    record.ntpServer = static_cast<std::uint32_t>(std::clamp(ntp.value("serverIndex", 0), 0, 2));
    record.zone = static_cast<std::uint8_t>(std::clamp(zoneIndex, 0, 255));
    record.ntpPeriod = 60;
}

// The time.set request of a record: the wall clock it names, DST and NTP (other NTP members kept).
json timeRequestOf(const RssdkTimeRecord& record, const json& current)
{
    RssdkDateTime wanted{};
    wanted.year = static_cast<std::uint16_t>(record.year + 2000);
    wanted.month = record.month;
    wanted.day = record.day;
    wanted.hour = record.hour;
    wanted.minute = record.minute;
    wanted.second = record.second;
    json ntp = memberOr(current, "ntp", json::object());
    // memberOr checks that the member exists, not what it is. Setting a key on a text or a number
    // would throw, so such a value gives way to an empty object.
    if (!ntp.is_object())
        ntp = json::object();
    ntp["enabled"] = record.ntp != 0;
    ntp["serverIndex"] = record.ntpServer & 0xFF;
    return {{"op", "time.set"}, {"time", secondsOf(wanted)}, {"dst", record.dst != 0}, {"ntp", ntp}};
}

// Counts the channels in the description the device gave at login, without asking it again.
std::size_t channelCountOf(RSHANDLE connection)
{
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    const json device = session->deviceInfo();
    return device.value("channels", json::array()).size();
}

// Also false when the connection is down, with the last error set. The first store after it then
// fails on the same check.
bool isCamera(RSHANDLE connection)
{
    const auto session = connectedSession(connection);
    return session && session->deviceInfo().value("kind", "") == "camera";
}

// The elements of a write, copied out of the caller's array.
template <typename Record> std::vector<Record> elementsOf(const RssdkSetParamRequest& request)
{
    // The caller's elements must lie packed, sizeof(Record) apart. The copy is also what makes
    // them properly aligned. RSNetSetParam has already limited count and refused a null array with
    // a count above 0.
    std::vector<Record> records(request.count);
    if (request.count > 0)
        std::memcpy(records.data(), request.elements, request.count * sizeof(Record));
    return records;
}

// Reads a section, changes it and stores it back; false (last error set) when a step failed.
template <typename Change>
bool changeSection(RSHANDLE connection, const std::string& section, std::uint32_t waitMs, Change&& change)
{
    // Works as changeChannel does, for a whole section. A section without a value arrives as null,
    // which turns into an object as soon as the change sets a key in it.
    auto value = getSection(connection, section, waitMs);
    if (!value)
        return false;
    change(*value);
    return setSection(connection, section, *value, waitMs);
}

} // namespace
} // namespace rsnet

using namespace rsnet;

// The records cross the C interface as raw bytes, so their sizes and offsets are part of the
// contract with callers. A member added or moved by mistake stops the build here instead of
// shifting the fields a caller reads.
static_assert(sizeof(RssdkSystemRecord) == 700 && offsetof(RssdkSystemRecord, mac) == 81);
static_assert(sizeof(RssdkStorageRecord) == 912);
static_assert(sizeof(RssdkDiskRecord) == 48 && offsetof(RssdkDiskRecord, capacity) == 16 &&
              offsetof(RssdkDiskRecord, index) == 41);
static_assert(sizeof(RssdkUserRecord) == 272 && offsetof(RssdkUserRecord, password) == 80 &&
              offsetof(RssdkUserRecord, name) == 112);
static_assert(sizeof(RssdkNetworkRecord) == 460 && offsetof(RssdkNetworkRecord, mode) == 24 &&
              offsetof(RssdkNetworkRecord, dns1) == 28 && offsetof(RssdkNetworkRecord, dhcp) == 268);
static_assert(sizeof(RssdkResetRecord) == 24);
static_assert(sizeof(RssdkTimeRecord) == 292 && offsetof(RssdkTimeRecord, year) == 8 &&
              offsetof(RssdkTimeRecord, second) == 14 && offsetof(RssdkTimeRecord, dateOrder) == 17 &&
              offsetof(RssdkTimeRecord, dst) == 18 && offsetof(RssdkTimeRecord, dstRule) == 32 &&
              offsetof(RssdkTimeRecord, ntpServer) == 52 && offsetof(RssdkTimeRecord, ntp) == 56 &&
              offsetof(RssdkTimeRecord, zone) == 57 && offsetof(RssdkTimeRecord, ntpPeriod) == 60);
static_assert(sizeof(RssdkDigitalChannelRecord) == 528 && offsetof(RssdkDigitalChannelRecord, port) == 12 &&
              offsetof(RssdkDigitalChannelRecord, user) == 16 &&
              offsetof(RssdkDigitalChannelRecord, password) == 52 &&
              offsetof(RssdkDigitalChannelRecord, protocol) == 89 &&
              offsetof(RssdkDigitalChannelRecord, enabled) == 90 &&
              offsetof(RssdkDigitalChannelRecord, state) == 92 &&
              offsetof(RssdkDigitalChannelRecord, configName) == 176 &&
              offsetof(RssdkDigitalChannelRecord, address) == 328);
static_assert(sizeof(RssdkWifiRecord) == 72 && offsetof(RssdkWifiRecord, ssid) == 40);
static_assert(sizeof(RssdkChannelRecord) == 1696 && offsetof(RssdkChannelRecord, name) == 16 &&
              offsetof(RssdkChannelRecord, newName) == 72);
static_assert(sizeof(RssdkFoundCameraRecord) == 408 && offsetof(RssdkFoundCameraRecord, port) == 24 &&
              offsetof(RssdkFoundCameraRecord, name) == 32 &&
              offsetof(RssdkFoundCameraRecord, protocol) == 148 &&
              offsetof(RssdkFoundCameraRecord, mac) == 152);
static_assert(sizeof(RssdkChannelMask) == 36);
static_assert(sizeof(RssdkRecordMainRecord) == 8 && offsetof(RssdkRecordMainRecord, redundancy) == 7);
static_assert(sizeof(RssdkRecordChannelRecord) == 116 && offsetof(RssdkRecordChannelRecord, preRecord) == 10);
static_assert(sizeof(RssdkRecordScheduleRecord) == 2268 && offsetof(RssdkRecordScheduleRecord, slots) == 348);
static_assert(sizeof(RssdkMotionRecord) == 440 && offsetof(RssdkMotionRecord, recordLow) == 12 &&
              offsetof(RssdkMotionRecord, cameraRecord) == 17 && offsetof(RssdkMotionRecord, rows) == 52 &&
              offsetof(RssdkMotionRecord, cells) == 72 && offsetof(RssdkMotionRecord, recordHigh) == 312);
static_assert(sizeof(RssdkFileEntry) == 28 && offsetof(RssdkFileEntry, type) == 20);

extern "C" {

// Answers the kinds that are a single record, copied straight into the caller's buffer. Returns 1,
// or 0 with the last error set.
int32_t RSNetQueryParamEx(RSHANDLE connection, const RssdkParamExQuery* query)
{
    if (!query || !query->record)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const std::uint32_t waitMs = query->timeoutMs;
    auto fill = [&](const auto& record) {
        // Checked once the record is built, so a buffer that is too small is refused after the
        // device was asked. In a larger buffer the bytes past the record are left as they were.
        if (query->size < sizeof record)
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        std::memcpy(query->record, &record, sizeof record);
        return 1;
    };
    switch (query->kind) {
    case RSNET_PARAM_DEVICE: {
        const auto session = connectedSession(connection);
        if (!session)
            return 0;
        const auto reply = ask(*session, {{"op", "device.info"}}, waitMs);
        if (!reply)
            return 0;
        // Only size and mac are filled for this kind; every other field is handed over as zero.
        RssdkSystemRecord record{};
        record.size = sizeof record;
        copyText(record.mac, sizeof record.mac - 1, reply->value("device", json::object()).value("mac", ""));
        return fill(record);
    }
    case RSNET_PARAM_NETWORK: {
        const auto network = getSection(connection, "network", waitMs);
        if (!network)
            return 0;
        RssdkNetworkRecord record{};
        record.size = sizeof record;
        readNetwork(*network, record);
        return fill(record);
    }
    case RSNET_PARAM_TIME: {
        const auto time = ask(connection, {{"op", "time.get"}}, waitMs);
        // The clock and the zone index come from two places, so two requests are needed. If the
        // first fails, the second is not sent and the last error stays that of the first.
        const auto section = time ? getSection(connection, "time", waitMs) : std::nullopt;
        if (!section)
            return 0;
        RssdkTimeRecord record{};
        record.size = sizeof record;
        // 14 serves when the device has no index stored, the same number RSNetSetParam stores for
        // a zone outside the table.
        const int zone = section->is_object() ? section->value("zoneIndex", 14) : 14;
        readTime(*time, zone, record);
        return fill(record);
    }
    case RSNET_PARAM_WIFI: {
        const auto network = getSection(connection, "network", waitMs);
        if (!network)
            return 0;
        RssdkWifiRecord record{};
        record.size = sizeof record;
        copyText(record.ssid, sizeof record.ssid - 1,
                 network->value("wifi", json::object()).value("ssid", std::string()));
        return fill(record);
    }
    default:
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    }
}

// Answers the kinds that are lists. Everything is fetched and translated first and the callbacks
// run after that, on the calling thread, so a request that fails halfway returns 0 without any
// callback having run.
int32_t RSNetQueryParam(RSHANDLE connection, const RssdkParamQuery* query)
{
    if (!query)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    Bytes main;
    std::vector<Bytes> elements;
    const std::uint32_t waitMs = query->timeoutMs;
    switch (query->kind) {
    case RSNET_PARAM_STORAGE: {
        const auto disks = getSection(connection, "disks", waitMs);
        if (!disks)
            return 0;
        readStorage(*disks, main, elements);
        break;
    }
    case RSNET_PARAM_USERS: {
        const auto users = getSection(connection, "users", waitMs);
        if (!users)
            return 0;
        readUsers(*users, main, elements);
        break;
    }
    case RSNET_PARAM_CHANNELS: {
        const auto channels = getSection(connection, "channels", waitMs);
        if (!channels)
            return 0;
        readChannels(*channels, elements);
        break;
    }
    case RSNET_PARAM_DIGITAL: {
        const auto reply = ask(connection, {{"op", "digital.get"}}, waitMs);
        if (!reply)
            return 0;
        readDigital(reply->value("channels", json::array()), elements);
        break;
    }
    case RSNET_PARAM_RECORD:
    case RSNET_PARAM_RECORD_SCHEDULE: {
        const auto recording = getSection(connection, "recording", waitMs);
        if (!recording)
            return 0;
        // Only this kind has a main block; the schedule kind delivers elements alone.
        if (query->kind == RSNET_PARAM_RECORD)
            main = bytesOf(recordMainOf(*recording));
        const std::size_t channels = channelCountOf(connection);
        // One request per channel, each with the full waitMs: 16 channels after the section make
        // 17 requests, and with 1000 ms up to 17 seconds. The first failure ends the query.
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const auto schedule = getChannel(connection, "recording.get", channel, waitMs);
            if (!schedule)
                return 0;
            if (query->kind == RSNET_PARAM_RECORD) {
                elements.push_back(bytesOf(recordChannelOf(*schedule, *recording)));
            } else {
                // Must be zeroed for each channel, because slotsOf only adds bits.
                RssdkRecordScheduleRecord record{};
                slotsOf(*schedule, record);
                elements.push_back(bytesOf(record));
            }
        }
        break;
    }
    case RSNET_PARAM_MOTION: {
        const std::size_t channels = channelCountOf(connection);
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const auto area = getChannel(connection, "motion.get", channel, waitMs);
            if (!area)
                return 0;
            elements.push_back(bytesOf(motionRecordOf(*area, channel)));
        }
        break;
    }
    default:
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    }
    // The records are handed over in the caller's sizes: a smaller size gets the front of each.
    if (query->mainCallback && query->mainSize > 0 && !main.empty()) {
        // Only ever lengthened, with zeros, so that a caller may read mainSize bytes even if its
        // block is larger than the library's record.
        main.resize(std::max<std::size_t>(main.size(), query->mainSize), 0);
        // The pointer is good only during the call, as the buffer belongs to this function; the
        // callback must copy what it wants to keep.
        query->mainCallback(main.data(), query->user);
    }
    if (query->elementCallback && query->elementSize > 0) {
        for (Bytes& element : elements) {
            // A user record has 272 bytes: an elementSize of 300 gets 28 zero bytes after it, and
            // with 100 the caller simply reads the first 100.
            element.resize(std::max<std::size_t>(element.size(), query->elementSize), 0);
            query->elementCallback(element.data(), query->user);
        }
    }
    return 1;
}

// Returns 0 with the last error set on failure, and 1 on success, except 2 for channel names.
// Kinds that store one element at a time stop at the first failure, and what was stored before it
// stays on the device.
int32_t RSNetSetParam(RSHANDLE connection, const RssdkSetParamRequest* request)
{
    // A null array is accepted only with a count of 0. The upper limit bounds the memory
    // elementsOf takes for its copy.
    if (!request || (request->count > 0 && !request->elements) || request->count > 4096)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const std::uint32_t waitMs = request->timeoutMs;
    switch (request->kind) {
    case RSNET_PARAM_NETWORK: {
        if (!request->main)
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        const auto record = recordOf<RssdkNetworkRecord>(request->main);
        return changeSection(connection, "network", waitMs,
                             [&](json& network) { writeNetwork(record, network); })
                   ? 1
                   : 0;
    }
    case RSNET_PARAM_TIME: {
        if (!request->main)
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        const auto record = recordOf<RssdkTimeRecord>(request->main);
        // Checked before anything is sent, because timegm accepts values out of range and carries
        // them over: hour 25 would quietly become 1 o'clock the next day.
        if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > 31 || record.hour > 23 ||
            record.minute > 59 || record.second > 59)
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        // The present state is read first so that timeRequestOf can keep the NTP members the
        // record does not carry.
        const auto current = ask(connection, {{"op", "time.get"}}, waitMs);
        if (!current || !ask(connection, timeRequestOf(record, *current), waitMs))
            return 0;
        // The zone's index is the library's own; the device keeps it beside its clock.
        const int zone = record.zone < RSNET_TIME_ZONES ? record.zone : 14;
        // A third step, after the clock is set: if it fails the call returns 0, yet the new time
        // is already in force.
        return changeSection(connection, "time", waitMs, [&](json& time) { time["zoneIndex"] = zone; }) ? 1
                                                                                                        : 0;
    }
    case RSNET_PARAM_USERS: {
        // Each changed user's password, through the device's own account change (it wants the
        // password being replaced, which the device's list holds).
        const auto records = elementsOf<RssdkUserRecord>(*request);
        // Read once, before the first change, so each old password is the one from before this
        // call.
        const auto users = getSection(connection, "users", waitMs);
        if (!users)
            return 0;
        for (const RssdkUserRecord& record : records) {
            // A name that is not on the list is still sent, with an empty old password, and the
            // device's answer decides.
            const std::string name = fieldText(record.name, sizeof record.name);
            std::string old;
            for (const json& user : users->is_array() ? *users : json::array()) {
                if (user.value("user", "") == name)
                    old = user.value("password", "");
            }
            if (!ask(connection,
                     {{"op", "users.setPassword"},
                      {"user", name},
                      {"old", old},
                      {"password", fieldText(record.password, sizeof record.password)}},
                     waitMs))
                return 0;
        }
        return 1;
    }
    case RSNET_PARAM_CHANNELS: {
        const auto records = elementsOf<RssdkChannelRecord>(*request);
        // Names take effect as the device goes: it answers 2.
        return changeSection(connection, "channels", waitMs,
                             [&](json& channels) { writeChannels(records, channels); })
                   ? 2
                   : 0;
    }
    case RSNET_PARAM_DIGITAL: {
        const auto records = elementsOf<RssdkDigitalChannelRecord>(*request);
        // The position in the array is the channel; mask and size in the record are not consulted.
        // To change the third channel, a caller passes the first two as well.
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!ask(connection, {{"op", "digital.set"}, {"index", i}, {"value", digitalLinkOf(records[i])}},
                     waitMs))
                return 0;
        }
        return 1;
    }
    case RSNET_PARAM_RECORD: {
        const auto records = elementsOf<RssdkRecordChannelRecord>(*request);
        // The main block is optional: without it only the channels' flags are written. With it,
        // the section is stored first, and a failure there leaves the channels untouched.
        if (request->main) {
            const auto main = recordOf<RssdkRecordMainRecord>(request->main);
            if (!changeSection(connection, "recording", waitMs,
                               [&](json& recording) { writeRecordMain(main, recording); }))
                return 0;
        }
        for (std::size_t channel = 0; channel < records.size(); ++channel) {
            if (!changeChannel(connection, "recording.get", "recording.set", channel, waitMs,
                               [&](json& schedule) {
                                   // Once stored, the channel's own preRecord flag takes
                                   // precedence over the general preRecordSeconds when
                                   // recordChannelOf reads it.
                                   schedule["record"] = records[channel].record != 0;
                                   schedule["preRecord"] = records[channel].preRecord != 0;
                               }))
                return 0;
        }
        return 1;
    }
    case RSNET_PARAM_RECORD_SCHEDULE: {
        const auto records = elementsOf<RssdkRecordScheduleRecord>(*request);
        for (std::size_t channel = 0; channel < records.size(); ++channel) {
            // The schedule shares its object with the channel's record and preRecord flags;
            // replacing only "days" keeps them.
            if (!changeChannel(connection, "recording.get", "recording.set", channel, waitMs,
                               [&](json& schedule) { schedule["days"] = daysOf(records[channel]); }))
                return 0;
        }
        return 1;
    }
    case RSNET_PARAM_MOTION: {
        const auto records = elementsOf<RssdkMotionRecord>(*request);
        // All records are checked before the first is stored, so one oversized grid does not leave
        // the channels before it changed. The check also keeps gridOf inside the cells array.
        for (const auto& record : records) {
            if (record.rows * record.columns > RSNET_MOTION_MAX_CELLS)
                return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        }
        const bool camera = isCamera(connection);
        for (std::size_t channel = 0; channel < records.size(); ++channel) {
            if (!changeChannel(connection, "motion.get", "motion.set", channel, waitMs,
                               [&](json& area) { writeMotion(records[channel], camera, area); }))
                return 0;
        }
        return 1;
    }
    case RSNET_PARAM_RESET:
        // Needs neither main block nor elements; 1 means that the device accepted the request.
        return ask(connection, {{"op", "control"}, {"action", "reset"}}, waitMs) ? 1 : 0;
    default:
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    }
}

} // extern "C"
