// The per-channel configuration records: channel names, recording, motion detection and the
// digital channels of a recorder.

#include "ConfigCommands.h"
#include "DeviceReplies.h"
#include "NetSDK.h"
#include "RecordBytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace netsdk {
namespace {

using nlohmann::json;

// Converts per-channel settings between the fixed binary records of the C interface and the
// device's JSON. findChannelCommand gives the table entry for a command number, with the record's
// size and its read and write functions. A read starts from the caller's bytes, fills in the
// fields it knows and saves them back. Most writes fetch the device's current value first and
// change only the members the record carries, so the others survive; the digital channel's write
// sends a value built from the record alone. Failures go through DeviceLink, and a read that
// succeeds returns 1.
static_assert(sizeof(NetsdkChannelNameRecord) == 4096);
static_assert(sizeof(NetsdkRecordingRecord) == 1360);
static_assert(offsetof(NetsdkRecordingRecord, lengthMinutes) == 8);
static_assert(offsetof(NetsdkRecordingRecord, sections) == 16);
// Seven days of six sections at 28 bytes take 1176, so the kinds start at 16 + 1176 = 1192; their
// 42 words of 4 bytes end the record at 1360.
static_assert(offsetof(NetsdkRecordingRecord, kinds) == 1192);
static_assert(sizeof(NetsdkTimeSection) == 28);
static_assert(sizeof(NetsdkMotionRecord) == 2692);
static_assert(offsetof(NetsdkMotionRecord, level) == 4);
static_assert(offsetof(NetsdkMotionRecord, region) == 8);
// The region's 32 words fill bytes 8 to 136.
static_assert(offsetof(NetsdkMotionRecord, recordChannels) == 136);
static_assert(offsetof(NetsdkMotionRecord, ptzLinks) == 788);
// 64 links of two 4-byte numbers lie between 788 and 1300.
static_assert(offsetof(NetsdkMotionRecord, sections) == 1300);
static_assert(offsetof(NetsdkMotionRecord, ptzAction) == 2480);
static_assert(offsetof(NetsdkMotionRecord, email) == 2482);
static_assert(sizeof(NetsdkMotionGridRecord) == 8);
static_assert(sizeof(NetsdkDigitalEntry) == 604);
static_assert(offsetof(NetsdkDigitalEntry, protocol) == 260);
static_assert(offsetof(NetsdkDigitalEntry, name) == 276);
static_assert(offsetof(NetsdkDigitalEntry, stream) == 344);
static_assert(sizeof(NetsdkDigitalChannelRecord) == 19356);
static_assert(offsetof(NetsdkDigitalChannelRecord, current) == 12);
static_assert(offsetof(NetsdkDigitalChannelRecord, entries) == 20);
// The entries fill bytes 20 to 19348, room for 32 of 604 bytes each.
static_assert(offsetof(NetsdkDigitalChannelRecord, enabledAgain) == 19348);
static_assert(sizeof(NetsdkDigitalState) == 214);
// Room for 64 states of 214 bytes.
static_assert(sizeof(NetsdkDigitalStateRecord) == 13696);

// Command 31: one name slot per channel of the device's "channels" section.
std::int32_t readNames(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto channels = device.section("channels");
    if (!channels)
        return device.failed();
    auto record = load<NetsdkChannelNameRecord>(bytes);
    // A section that is no array counts as no channels: the read succeeds and leaves the names as
    // they came in.
    const std::size_t count =
        channels->is_array() ? std::min<std::size_t>(channels->size(), NETSDK_MAX_CHANNELS) : 0;
    for (std::size_t i = 0; i < count; ++i)
        putText(record.names[i], textMember((*channels)[i], "name"));
    save(bytes, record);
    return 1;
}

std::int32_t writeNames(const DeviceLink& device, std::int32_t, const std::uint8_t* bytes)
{
    // The whole section is fetched, changed and stored again, so other members of a channel, and
    // channels beyond the record's slots, go back as they were.
    auto channels = device.section("channels");
    if (!channels)
        return device.failed();
    if (!channels->is_array())
        return device.failed(NETSDK_ERR_UNSUPPORTED);
    const auto record = load<NetsdkChannelNameRecord>(bytes);
    // Slots past the device's own number of channels are ignored; a write can't add a channel.
    const std::size_t count = std::min<std::size_t>(channels->size(), NETSDK_MAX_CHANNELS);
    for (std::size_t i = 0; i < count; ++i) {
        if ((*channels)[i].is_object())
            (*channels)[i]["name"] = fieldText(record.names[i]);
    }
    return device.store("channels", *channels);
}

// The device's schedule kinds (1 regular, 2 motion, 4 alarm, 8 manual) and the record's masks
// (1 regular, 2 alarm, 4 motion, 8 manual).
std::uint32_t maskOfKinds(std::int32_t kinds)
{
    // Motion and alarm trade places between the two numberings: device kinds 3 (regular and
    // motion) become mask 5. Bits above 8 are dropped.
    return (kinds & 1 ? 1u : 0u) | (kinds & 2 ? 4u : 0u) | (kinds & 4 ? 2u : 0u) | (kinds & 8 ? 8u : 0u);
}

// The inverse of maskOfKinds: mask 5 gives kinds 3 again. A change to one needs the same change in
// the other, or a record read and written back would alter the schedule.
std::int32_t kindsOfMask(std::uint32_t mask)
{
    return (mask & 1u ? 1 : 0) | (mask & 4u ? 2 : 0) | (mask & 2u ? 4 : 0) | (mask & 8u ? 8 : 0);
}

void putSeconds(std::int32_t seconds, std::int32_t& hour, std::int32_t& minute, std::int32_t& second)
{
    // The upper bound is 86400, not 86399, so that the end of a day comes out as 24:00:00. As an
    // example within the day, 30661 gives 8:31:01.
    seconds = std::clamp(seconds, 0, 86400);
    hour = seconds / 3600;
    minute = seconds / 60 % 60;
    second = seconds % 60;
}

// Seconds of the day of a section's hour, minute and second; -1 when they are no time of a day.
std::int32_t secondsOf(std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    const std::int32_t seconds = hour * 3600 + minute * 60 + second;
    // 24:00:00 is the one time allowed in hour 24: it gives 86400, while 24:00:01 gives 86401 and
    // is refused. This matches what putSeconds writes for the end of a day.
    return seconds > 86400 ? -1 : seconds;
}

// The position in this list is the record's mode number, for reading and writing both, so the
// order must stay.
constexpr std::array<const char*, 3> kRecordModes{"off", "manual", "schedule"};

// Command 23: a channel's recording, from its schedule; the recording defaults of the device's
// "recording" section stand where the schedule has none of its own.
std::int32_t readRecording(const DeviceLink& device, std::int32_t channel, std::uint8_t* bytes)
{
    const auto reply = device.ask({{"op", "recording.get"}, {"channel", channel}});
    if (!reply)
        return device.failed();
    const json schedule = objectOr(reply->value("value", json()));
    const auto defaults = device.section("recording");
    // Failing to get the defaults doesn't fail the read; the fixed values further down then stand
    // in for them.
    const json fallback = defaults ? objectOr(*defaults) : objectOr(json());
    auto member = [&](const char* key) {
        // A member counts as the schedule's own as soon as it is there, even with a wrong type; in
        // that case the fixed value below is used, not the device's default.
        return schedule.contains(key) ? schedule[key] : fallback.value(key, json());
    };
    auto record = load<NetsdkRecordingRecord>(bytes);
    const json preRecord = member("preRecordSeconds");
    record.preRecord = preRecord.is_number_integer() ? preRecord.get<std::int32_t>() : 0;
    const json redundancy = member("redundancy");
    record.redundancy = redundancy.is_boolean() && redundancy.get<bool>() ? 1 : 0;
    const json length = member("fileLengthMinutes");
    record.lengthMinutes = length.is_number_integer() ? length.get<std::int32_t>() : 60;
    const json mode = member("mode");
    // Index 2, "schedule", stands when the mode is missing or not in the list.
    record.mode = 2;
    for (std::size_t m = 0; m < kRecordModes.size(); ++m) {
        if (mode.is_string() && mode.get<std::string>() == kRecordModes[m])
            record.mode = static_cast<std::int32_t>(m);
    }
    const json days = schedule.value("days", json::array());
    for (std::size_t d = 0; d < 7; ++d) {
        const json periods =
            days.is_array() && d < days.size() && days[d].is_array() ? days[d] : json::array();
        // The record has six slots a day, so periods past the sixth are not shown.
        for (std::size_t s = 0; s < 6; ++s) {
            NetsdkTimeSection& section = record.sections[d][s];
            // Slots without a period are cleared too, so that nothing from the caller's bytes
            // looks like a section of the schedule.
            section = NetsdkTimeSection{};
            record.kinds[d][s] = 0;
            if (s >= periods.size())
                continue;
            const json period = objectOr(periods[s]);
            section.enabled = 1;
            putSeconds(int32Member(period, "begin", 0), section.startHour, section.startMinute,
                       section.startSecond);
            putSeconds(int32Member(period, "end", 0), section.endHour, section.endMinute, section.endSecond);
            record.kinds[d][s] = maskOfKinds(int32Member(period, "kinds", 0));
        }
    }
    save(bytes, record);
    return 1;
}

// A day's sections as the device's periods: every section with a kind is one.
bool periodsOf(const NetsdkTimeSection (&sections)[6], const std::uint32_t (&kinds)[6], json& periods)
{
    periods = json::array();
    for (std::size_t s = 0; s < 6; ++s) {
        // An unused slot is skipped before its times are looked at, so whatever they hold can't
        // fail the write. The section's `enabled` is not consulted.
        if (kinds[s] == 0)
            continue;
        const NetsdkTimeSection& section = sections[s];
        const std::int32_t begin = secondsOf(section.startHour, section.startMinute, section.startSecond);
        const std::int32_t end = secondsOf(section.endHour, section.endMinute, section.endSecond);
        // One bad section fails the whole day. A begin equal to the end is accepted.
        if (begin < 0 || end < 0 || begin > end)
            return false;
        periods.push_back({{"begin", begin}, {"end", end}, {"kinds", kindsOfMask(kinds[s])}});
    }
    return true;
}

std::int32_t writeRecording(const DeviceLink& device, std::int32_t channel, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkRecordingRecord>(bytes);
    const auto current = device.ask({{"op", "recording.get"}, {"channel", channel}});
    if (!current)
        return device.failed();
    // Checked before the mode is used as an index into kRecordModes below.
    if (record.mode < 0 || record.mode >= static_cast<std::int32_t>(kRecordModes.size()))
        return device.failed(NETSDK_ERR_BAD_VALUE);
    // Starts from the device's own schedule, so members the record has no field for are sent back
    // unchanged.
    json schedule = objectOr(current->value("value", json()));
    json days = json::array();
    for (std::size_t d = 0; d < 7; ++d) {
        json periods;
        // Nothing has been sent to the device yet, so a bad section on any day leaves its schedule
        // as it was.
        if (!periodsOf(record.sections[d], record.kinds[d], periods))
            return device.failed(NETSDK_ERR_BAD_VALUE);
        days.push_back(periods);
    }
    schedule["days"] = days;
    // These four settings become the schedule's own, including values readRecording had taken from
    // the device's defaults. Once the device keeps them, a later change of the defaults no longer
    // shows for this channel.
    schedule["preRecordSeconds"] = record.preRecord;
    schedule["redundancy"] = record.redundancy != 0;
    schedule["fileLengthMinutes"] = record.lengthMinutes;
    schedule["mode"] = kRecordModes[static_cast<std::size_t>(record.mode)];
    return device.answerOf(device.ask({{"op", "recording.set"}, {"channel", channel}, {"value", schedule}}));
}

// The grid of a motion area as region words: a 7 x 7 area one word per row, any other cell by cell.
bool rowWords(const json& area)
{
    return int32Member(area, "rows", 0) == 7 && int32Member(area, "cols", 0) == 7;
}

void putRegion(const json& area, std::uint32_t (&words)[32])
{
    // Cleared first, since the loop below only sets bits.
    std::fill(std::begin(words), std::end(words), 0u);
    const json grid = area.value("grid", json::array());
    const std::int32_t columns = int32Member(area, "cols", 0);
    const bool byRow = rowWords(area);
    for (std::size_t r = 0; grid.is_array() && r < grid.size(); ++r) {
        const std::string row = grid[r].is_string() ? grid[r].get<std::string>() : std::string();
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c] != '1')
                continue;
            // In a 7 x 7 area, row 2 column 3 is cell 67: word 2, bit 3. In any other the rows
            // follow one another without gaps: with 22 columns, row 1 column 4 is cell 26, which
            // is word 0, bit 26.
            const std::size_t cell = byRow ? r * 32 + c : r * static_cast<std::size_t>(columns) + c;
            // The record holds 32 words of 32 bits; cells from 1024 on have no bit and are left
            // out.
            if (cell / 32 < 32)
                words[cell / 32] |= 1u << (cell % 32);
        }
    }
}

// The inverse of putRegion, giving one string of '0' and '1' per row. The size comes from the
// device's area, as the record has none; an area without rows gives an empty grid. Cells from 1024
// on come out as '0'.
json gridOf(const json& area, const std::uint32_t (&words)[32])
{
    const std::int32_t rows = int32Member(area, "rows", 0);
    const std::int32_t columns = int32Member(area, "cols", 0);
    const bool byRow = rowWords(area);
    json grid = json::array();
    for (std::int32_t r = 0; r < rows; ++r) {
        std::string row;
        for (std::int32_t c = 0; c < columns; ++c) {
            const std::size_t cell = byRow ? static_cast<std::size_t>(r) * 32 + static_cast<std::size_t>(c)
                                           : static_cast<std::size_t>(r * columns + c);
            row.push_back(cell / 32 < 32 && (words[cell / 32] >> (cell % 32) & 1u) ? '1' : '0');
        }
        grid.push_back(row);
    }
    return grid;
}

// Command 24: a channel's motion detection, from its motion area; what the area does not say
// (record channels, e-mail, PTZ links, the weekly times) comes as "on for the whole day".
std::int32_t readMotion(const DeviceLink& device, std::int32_t channel, std::uint8_t* bytes)
{
    const auto reply = device.ask({{"op", "motion.get"}, {"channel", channel}});
    if (!reply)
        return device.failed();
    const json area = objectOr(reply->value("value", json()));
    auto record = load<NetsdkMotionRecord>(bytes);
    record.enabled = boolMember(area, "enabled", false) ? 1 : 0;
    record.level = int32Member(area, "level", 0);
    putRegion(area, record.region);
    const json channels = area.value("recordChannels", json::array());
    // All 64 entries are written, so channels the device doesn't list become 0 and don't keep the
    // caller's bytes. Any number but 0 becomes 1.
    for (std::size_t i = 0; i < 64; ++i)
        record.recordChannels[i] =
            channels.is_array() && i < channels.size() && channels[i].is_number_integer()
                ? static_cast<std::uint8_t>(channels[i].get<int>() != 0)
                : 0;
    const json links = area.value("ptzLinks", json::array());
    for (std::size_t i = 0; i < 64; ++i) {
        // A missing or malformed link is read as an empty object, which gives type 0 and number 0.
        const json link = links.is_array() && i < links.size() ? objectOr(links[i]) : objectOr(json());
        record.ptzLinks[i][0] = int32Member(link, "type", 0);
        record.ptzLinks[i][1] = int32Member(link, "number", 0);
    }
    const json week = area.value("week", json::array());
    for (std::size_t d = 0; d < 7; ++d) {
        const json day = week.is_array() && d < week.size() ? objectOr(week[d]) : objectOr(json());
        // The device has one span a day here, so only the first section is filled; the other
        // sections keep what the caller passed in.
        NetsdkTimeSection& section = record.sections[d][0];
        section.enabled = 1;
        putSeconds(int32Member(day, "begin", 0), section.startHour, section.startMinute, section.startSecond);
        // A day the device doesn't give runs from 0:00:00 to 24:00:00.
        putSeconds(int32Member(day, "end", 86400), section.endHour, section.endMinute, section.endSecond);
    }
    record.ptzAction = boolMember(area, "ptzAction", false) ? 1 : 0;
    record.email = boolMember(area, "email", false) ? 1 : 0;
    save(bytes, record);
    return 1;
}

std::int32_t writeMotion(const DeviceLink& device, std::int32_t channel, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkMotionRecord>(bytes);
    // The current area is needed even though most of it is replaced: its rows and columns tell
    // gridOf how to read the region's bits.
    const auto current = device.ask({{"op", "motion.get"}, {"channel", channel}});
    if (!current)
        return device.failed();
    json area = objectOr(current->value("value", json()));
    area["enabled"] = record.enabled != 0;
    area["level"] = record.level;
    area["grid"] = gridOf(area, record.region);
    json channels = json::array();
    for (std::uint8_t on : record.recordChannels)
        channels.push_back(on != 0 ? 1 : 0);
    area["recordChannels"] = channels;
    json links = json::array();
    for (const auto& link : record.ptzLinks)
        links.push_back({{"type", link[0]}, {"number", link[1]}});
    area["ptzLinks"] = links;
    json week = json::array();
    for (std::size_t d = 0; d < 7; ++d) {
        const NetsdkTimeSection& section = record.sections[d][0];
        const std::int32_t begin = secondsOf(section.startHour, section.startMinute, section.startSecond);
        const std::int32_t end = secondsOf(section.endHour, section.endMinute, section.endSecond);
        // The area is sent only after all seven days have passed, so a bad time changes nothing on
        // the device.
        if (begin < 0 || end < 0)
            return device.failed(NETSDK_ERR_BAD_VALUE);
        week.push_back({{"begin", begin}, {"end", end}});
    }
    area["week"] = week;
    area["ptzAction"] = record.ptzAction != 0;
    area["email"] = record.email != 0;
    return device.answerOf(device.ask({{"op", "motion.set"}, {"channel", channel}, {"value", area}}));
}

// Command 13: the grid of channel 0's motion area.
std::int32_t readMotionGrid(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto reply = device.ask({{"op", "motion.get"}, {"channel", 0}});
    if (!reply)
        return device.failed();
    const json area = objectOr(reply->value("value", json()));
    auto record = load<NetsdkMotionGridRecord>(bytes);
    // A size the device doesn't give is reported as 0, and the call still succeeds.
    record.rows = int32Member(area, "rows", 0);
    record.columns = int32Member(area, "cols", 0);
    save(bytes, record);
    return 1;
}

// Command 79: digital channel i is the device's link i; its one configuration entry is entry 1.
std::int32_t readDigital(const DeviceLink& device, std::int32_t channel, std::uint8_t* bytes)
{
    const auto reply = device.ask({{"op", "digital.get"}});
    if (!reply)
        return device.failed();
    const json links = reply->value("channels", json::array());
    // The channel is an index into the device's list of links, so one past its end is a channel
    // error, not an empty record.
    if (channel < 0 || !links.is_array() || static_cast<std::size_t>(channel) >= links.size())
        return device.failed(NETSDK_ERR_CHANNEL);
    const json link = objectOr(links[static_cast<std::size_t>(channel)]);
    auto record = load<NetsdkDigitalChannelRecord>(bytes);
    const bool enabled = boolMember(link, "enabled", false);
    record.enabled = enabled ? 1 : 0;
    record.enabledAgain = record.enabled;
    // Counts entries from 1, with 0 for none: an enabled link points at entry 1, which is
    // entries[0]. writeDigital undoes this with current - 1.
    record.current = enabled ? 1 : 0;
    NetsdkDigitalEntry& entry = record.entries[0];
    entry.used = 1;
    putText(entry.user, textMember(link, "user"));
    putText(entry.password, textMember(link, "password"));
    putText(entry.address, textMember(link, "address"));
    // Any protocol but "onvif" is shown as 0.
    entry.protocol = textMember(link, "protocol") == "onvif" ? 1 : 0;
    entry.port = int32Member(link, "port", 0);
    putText(entry.name, textMember(link, "name"));
    entry.stream = textMember(link, "stream") == "sub" ? 1 : 0;
    save(bytes, record);
    return 1;
}

std::int32_t writeDigital(const DeviceLink& device, std::int32_t channel, const std::uint8_t* bytes)
{
    const auto record = load<NetsdkDigitalChannelRecord>(bytes);
    // Built from the record alone, without fetching the current link first. Switching a channel
    // off sends only "enabled", so the address and the account are not part of that request.
    json value{{"enabled", record.enabled != 0}};
    if (record.enabled != 0) {
        // Checked only for an enabled channel, where it picks the entry; the 0 that readDigital
        // gives for a disabled one is therefore accepted on the way back.
        if (record.current < 1 || record.current > NETSDK_MAX_DIGITAL_ENTRIES)
            return device.failed(NETSDK_ERR_BAD_VALUE);
        const NetsdkDigitalEntry& entry = record.entries[record.current - 1];
        value["user"] = fieldText(entry.user);
        value["password"] = fieldText(entry.password);
        value["address"] = fieldText(entry.address);
        value["protocol"] = entry.protocol == 0 ? "native" : "onvif";
        value["port"] = entry.port;
        value["name"] = fieldText(entry.name);
    }
    // The channel number is not compared with the device's list here; the device's answer decides
    // whether the write succeeded.
    return device.answerOf(device.ask({{"op", "digital.set"}, {"index", channel}, {"value", value}}));
}

// Command 102: each digital channel's link state as the device's text.
std::int32_t readDigitalState(const DeviceLink& device, std::int32_t, std::uint8_t* bytes)
{
    const auto reply = device.ask({{"op", "digital.get"}});
    if (!reply)
        return device.failed();
    const json links = reply->value("channels", json::array());
    auto record = load<NetsdkDigitalStateRecord>(bytes);
    // Channels past the device's list keep the text the caller passed in.
    const std::size_t count = links.is_array() ? std::min<std::size_t>(links.size(), NETSDK_MAX_CHANNELS) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string state = textMember(objectOr(links[i]), "state");
        // Any other state, a missing one included, is shown as "Disabled".
        putText(record.channels[i].state, state == "connected" ? "Connected"
                                          : state == "offline" ? "Offline"
                                                               : "Disabled");
    }
    save(bytes, record);
    return 1;
}

// Each entry ties a command number to its record's size and its two functions; nullptr in the last
// place marks a command that can only be read. The size must belong to the record type that both
// functions load, since they get nothing but a byte pointer.
constexpr std::array kCommands{
    ConfigCommand{NETSDK_CONFIG_MOTION_GRID, sizeof(NetsdkMotionGridRecord), false, readMotionGrid, nullptr},
    ConfigCommand{NETSDK_CONFIG_RECORDING, sizeof(NetsdkRecordingRecord), false, readRecording,
                  writeRecording},
    ConfigCommand{NETSDK_CONFIG_MOTION, sizeof(NetsdkMotionRecord), true, readMotion, writeMotion},
    ConfigCommand{NETSDK_CONFIG_CHANNEL_NAMES, sizeof(NetsdkChannelNameRecord), false, readNames, writeNames},
    ConfigCommand{NETSDK_CONFIG_DIGITAL_CHANNEL, sizeof(NetsdkDigitalChannelRecord), false, readDigital,
                  writeDigital},
    ConfigCommand{NETSDK_CONFIG_DIGITAL_STATE, sizeof(NetsdkDigitalStateRecord), false, readDigitalState,
                  nullptr},
};

} // namespace

// The result points into kCommands, which lives as long as the program, so the caller must not
// free it. nullptr means the number is not one of the channel commands; no error is set for it
// here.
const ConfigCommand* findChannelCommand(std::uint32_t command)
{
    for (const auto& entry : kCommands) {
        if (entry.command == command)
            return &entry;
    }
    return nullptr;
}

} // namespace netsdk
