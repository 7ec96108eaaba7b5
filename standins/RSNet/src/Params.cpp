// libRSNet's parameters: each kind is a translation between the device's state (its sections) and the
// library's records. Reads and writes are whole sections: a write reads the section, changes what the
// records carry and stores it back.

#include "Library.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace rsnet {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Record> Bytes bytesOf(const Record& record)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(begin, begin + sizeof record);
}

template <typename Record> Record recordOf(const void* data)
{
    Record record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

json& arrayMember(json& object, const char* key)
{
    if (!object.contains(key) || !object[key].is_array())
        object[key] = json::array();
    return object[key];
}

json memberOr(const json& object, const char* key, json otherwise)
{
    return object.is_object() && object.contains(key) ? object[key] : otherwise;
}

std::string hexOf(const std::uint8_t* data, std::size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
}

void bytesFromHex(const std::string& text, std::uint8_t* out, std::size_t size)
{
    for (std::size_t i = 0; i < size && 2 * i + 1 < text.size(); ++i)
        out[i] = static_cast<std::uint8_t>(hexDigit(text[2 * i]) << 4 | hexDigit(text[2 * i + 1]));
}

// --- Users (505) -----------------------------------------------------------------------------------

void readUsers(const json& users, Bytes& main, std::vector<Bytes>& elements)
{
    main.assign(RSNET_USER_BLOCK_SIZE, 0);
    const std::uint32_t size = RSNET_USER_BLOCK_SIZE;
    std::memcpy(main.data(), &size, sizeof size);
    for (const json& user : users.is_array() ? users : json::array()) {
        RssdkUserRecord record{};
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
        record.index = static_cast<std::uint8_t>(std::max(disk.value("number", 1) - 1, 0));
        const json partitions = disk.value("partitions", json::array());
        bool faulty = false;
        for (const json& partition : partitions) {
            record.capacity += static_cast<std::uint64_t>(partition.value("totalMB", 0.0) * 1024);
            record.free += static_cast<std::uint64_t>(partition.value("freeMB", 0.0) * 1024);
            faulty = faulty || partition.value("status", 0) != 0;
        }
        // A disk without partitions is not ready for use: both state words stay 0.
        if (!partitions.empty()) {
            record.state = faulty ? RSNET_DISK_FAULTY : RSNET_DISK_READY;
            record.stateError = faulty ? 1 : 0;
        }
        elements.push_back(bytesOf(record));
        ++storage.diskCount;
    }
    main = bytesOf(storage);
}

// --- Channel names (573) ---------------------------------------------------------------------------

void readChannels(const json& channels, std::vector<Bytes>& elements)
{
    for (const json& channel : channels.is_array() ? channels : json::array()) {
        RssdkChannelRecord record{};
        copyText(record.name, sizeof record.name - 1, channel.value("name", ""));
        elements.push_back(bytesOf(record));
    }
}

void writeChannels(const std::vector<RssdkChannelRecord>& records, json& channels)
{
    for (std::size_t i = 0; i < records.size() && i < channels.size(); ++i)
        channels[i]["name"] = fieldText(records[i].newName, sizeof records[i].newName);
}

// --- Digital channels (530) ------------------------------------------------------------------------

std::uint8_t stateByte(const std::string& state)
{
    if (state == "connected")
        return 2;
    if (state == "offline")
        return 1;
    return 0;
}

void readDigital(const json& list, std::vector<Bytes>& elements)
{
    int position = 0;
    for (const json& entry : list.is_array() ? list : json::array()) {
        RssdkDigitalChannelRecord record{};
        record.size = sizeof record;
        record.mask = position < 32 ? 1u << position : static_cast<std::uint32_t>(position - 65536);
        record.enabled = entry.value("enabled", false) ? 1 : 0;
        if (record.enabled) {
            record.port = entry.value("port", 0);
            copyText(record.user, sizeof record.user, entry.value("user", ""));
            copyText(record.password, sizeof record.password, entry.value("password", ""));
            record.protocol = entry.value("protocol", "native") == "onvif" ? RSNET_PROTOCOL_ONVIF : 0;
            record.state = stateByte(entry.value("state", "unknown"));
            copyText(record.configName, sizeof record.configName - 1, entry.value("configName", ""));
            copyText(record.address, sizeof record.address - 1, entry.value("address", ""));
        }
        elements.push_back(bytesOf(record));
        ++position;
    }
}

void writeDigital(const std::vector<RssdkDigitalChannelRecord>& records, json& list)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RssdkDigitalChannelRecord& record = records[i];
        while (list.size() <= i)
            list.push_back({{"enabled", false}});
        json& entry = list[i];
        entry["enabled"] = record.enabled != 0;
        entry["port"] = record.port;
        entry["user"] = fieldText(record.user, sizeof record.user);
        entry["password"] = fieldText(record.password, sizeof record.password);
        entry["protocol"] = record.protocol == RSNET_PROTOCOL_ONVIF ? "onvif" : "native";
        entry["address"] = fieldText(record.address, sizeof record.address);
        // The device connects what is enabled; an empty channel has nothing to connect.
        entry["state"] = record.enabled ? entry.value("state", "connected") : "unknown";
    }
}

// --- Recording (519, 520) --------------------------------------------------------------------------

constexpr int kLengthMinutes[4] = {15, 30, 45, 60};

json recordingChannel(const json& recording, std::size_t index)
{
    const json channels = memberOr(recording, "channels", json::array());
    json entry = index < channels.size() ? channels[index] : json::object();
    if (!entry.contains("record"))
        entry["record"] = true;
    if (!entry.contains("preRecord"))
        entry["preRecord"] = recording.value("preRecordSeconds", 0) > 0;
    if (!entry.contains("schedule") || !entry["schedule"].is_array())
        entry["schedule"] = json::array();
    while (entry["schedule"].size() < 7)
        entry["schedule"].push_back(std::string(48, '1'));
    return entry;
}

void readRecordMain(const json& recording, std::size_t channelCount, Bytes& main,
                    std::vector<Bytes>& elements)
{
    RssdkRecordMainRecord record{};
    record.size = sizeof record;
    const std::string mode = recording.value("mode", "schedule");
    record.mode = mode == "off" ? 1 : mode == "manual" ? 2 : 0;
    const int minutes = recording.value("fileLengthMinutes", 60);
    record.lengthClass = 3;
    for (std::uint8_t c = 0; c < 4; ++c) {
        if (minutes <= kLengthMinutes[c]) {
            record.lengthClass = c;
            break;
        }
    }
    record.redundancy = recording.value("redundancy", false) ? 1 : 0;
    main = bytesOf(record);
    for (std::size_t i = 0; i < channelCount; ++i) {
        const json entry = recordingChannel(recording, i);
        RssdkRecordChannelRecord channel{};
        channel.record = entry.value("record", true) ? 1 : 0;
        channel.preRecord = entry.value("preRecord", false) ? 1 : 0;
        elements.push_back(bytesOf(channel));
    }
}

void readSchedules(const json& recording, std::size_t channelCount, std::vector<Bytes>& elements)
{
    for (std::size_t i = 0; i < channelCount; ++i) {
        const json entry = recordingChannel(recording, i);
        RssdkRecordScheduleRecord record{};
        for (int day = 0; day < 7; ++day) {
            const std::string slots = entry["schedule"][day].is_string()
                                          ? entry["schedule"][day].get<std::string>()
                                          : std::string();
            for (int slot = 0; slot < 48 && slot < static_cast<int>(slots.size()); ++slot)
                record.slots[day][slot] = static_cast<std::uint8_t>(hexDigit(slots[slot]) & 7);
        }
        elements.push_back(bytesOf(record));
    }
}

void writeRecordMain(const RssdkRecordMainRecord* main, const std::vector<RssdkRecordChannelRecord>& channels,
                     json& recording)
{
    if (main) {
        recording["mode"] = main->mode == 1 ? "off" : main->mode == 2 ? "manual" : "schedule";
        recording["fileLengthMinutes"] = kLengthMinutes[std::min<int>(main->lengthClass, 3)];
        recording["redundancy"] = main->redundancy != 0;
    }
    json& list = arrayMember(recording, "channels");
    for (std::size_t i = 0; i < channels.size(); ++i) {
        while (list.size() <= i)
            list.push_back(recordingChannel(recording, list.size()));
        list[i]["record"] = channels[i].record != 0;
        list[i]["preRecord"] = channels[i].preRecord != 0;
    }
}

void writeSchedules(const std::vector<RssdkRecordScheduleRecord>& records, json& recording)
{
    static const char kDigits[] = "01234567";
    json& list = arrayMember(recording, "channels");
    for (std::size_t i = 0; i < records.size(); ++i) {
        while (list.size() <= i)
            list.push_back(recordingChannel(recording, list.size()));
        json days = json::array();
        for (int day = 0; day < 7; ++day) {
            std::string slots(48, '0');
            for (int slot = 0; slot < 48; ++slot)
                slots[slot] = kDigits[records[i].slots[day][slot] & 7];
            days.push_back(slots);
        }
        list[i]["schedule"] = days;
    }
}

// --- Motion (516) ----------------------------------------------------------------------------------

json motionChannel(const json& motion, std::size_t index)
{
    const json channels = memberOr(motion, "channels", json::array());
    json entry = index < channels.size() ? channels[index] : json::object();
    const int rows = std::clamp(entry.value("rows", motion.value("rows", 18)), 0, 255);
    const int cols = std::clamp(entry.value("cols", motion.value("cols", 22)), 0, 255);
    entry["rows"] = rows;
    entry["cols"] = cols;
    if (!entry.contains("enabled"))
        entry["enabled"] = motion.value("enabled", true);
    if (!entry.contains("level"))
        entry["level"] = std::clamp(motion.value("level", 3), 1, 6);
    if (!entry.contains("cells")) {
        // Every cell on, as a device's factory setting.
        const std::size_t cells = std::min<std::size_t>(static_cast<std::size_t>(rows * cols), 1920);
        std::vector<std::uint8_t> bits((cells + 7) / 8, 0xFF);
        if (cells % 8)
            bits.back() = static_cast<std::uint8_t>((1u << (cells % 8)) - 1);
        entry["cells"] = hexOf(bits.data(), bits.size());
    }
    return entry;
}

void readMotion(const json& motion, std::size_t channelCount, std::vector<Bytes>& elements)
{
    for (std::size_t i = 0; i < channelCount; ++i) {
        const json entry = motionChannel(motion, i);
        RssdkMotionRecord record{};
        record.level = static_cast<std::uint8_t>(entry.value("level", 3));
        record.enabled = entry.value("enabled", true) ? 1 : 0;
        record.email = entry.value("email", false) ? 1 : 0;
        record.rows = static_cast<std::uint8_t>(entry.value("rows", 0));
        record.columns = static_cast<std::uint8_t>(entry.value("cols", 0));
        bytesFromHex(entry.value("cells", ""), record.cells, sizeof record.cells);
        for (const json& n : entry.value("record", json::array({static_cast<int>(i)}))) {
            const int channel = n.is_number_integer() ? n.get<int>() : -1;
            if (channel >= 0 && channel < 32)
                record.recordLow |= 1u << channel;
            else if (channel >= 32 && channel < 64)
                record.recordHigh |= 1u << (channel - 32);
        }
        record.cameraRecord = (record.recordLow & 1) ? 1 : 0;
        elements.push_back(bytesOf(record));
    }
}

void writeMotion(const std::vector<RssdkMotionRecord>& records, bool camera, json& motion)
{
    json& list = arrayMember(motion, "channels");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RssdkMotionRecord& record = records[i];
        while (list.size() <= i)
            list.push_back(motionChannel(motion, list.size()));
        json& entry = list[i];
        entry["level"] = record.level;
        entry["enabled"] = record.enabled != 0;
        entry["email"] = record.email != 0;
        entry["rows"] = record.rows;
        entry["cols"] = record.columns;
        const std::size_t cells = std::min<std::size_t>(
            static_cast<std::size_t>(record.rows * record.columns), RSNET_MOTION_MAX_CELLS);
        entry["cells"] = hexOf(record.cells, (cells + 7) / 8);
        json channels = json::array();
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
        entry["record"] = channels;
    }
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
    network["dhcp"] = record.mode == 0;
}

// --- Time (524) ------------------------------------------------------------------------------------

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The device's wall clock as the simulated device keeps it: host time, its zone and its offset.
std::int64_t wallSeconds(const json& time)
{
    return nowSeconds() + time.value("offsetSeconds", 0) + 60ll * time.value("zoneMinutes", 0);
}

void readTime(const json& time, RssdkTimeRecord& record)
{
    const RssdkDateTime now = dateTimeOf(wallSeconds(time));
    record.format = 44;
    record.year = static_cast<std::uint16_t>(now.year - 2000);
    record.month = now.month;
    record.day = now.day;
    record.hour = now.hour;
    record.minute = now.minute;
    record.second = now.second;
    record.dateOrder = 2;
    record.dst = time.value("dst", false) ? 1 : 0;
    const std::uint32_t rule[5] = {0x10403, 1, 0x1040A, 1, 20};
    std::memcpy(record.dstRule, rule, sizeof rule);
    const json ntp = time.value("ntp", json::object());
    record.ntp = ntp.value("enabled", false) ? 1 : 0;
    record.ntpServer = static_cast<std::uint32_t>(std::clamp(ntp.value("serverIndex", 0), 0, 2));
    record.zone = static_cast<std::uint8_t>(time.value("zoneIndex", 14));
    record.ntpPeriod = 60;
}

void writeTime(const RssdkTimeRecord& record, json& time)
{
    RssdkDateTime wanted{};
    wanted.year = static_cast<std::uint16_t>(record.year + 2000);
    wanted.month = record.month;
    wanted.day = record.day;
    wanted.hour = record.hour;
    wanted.minute = record.minute;
    wanted.second = record.second;
    const std::int64_t zoneSeconds = 60ll * time.value("zoneMinutes", 0);
    time["offsetSeconds"] = secondsOf(wanted) - nowSeconds() - zoneSeconds;
    time["dst"] = record.dst != 0;
    time["zoneIndex"] = record.zone < RSNET_TIME_ZONES ? record.zone : 14;
    json& ntp = time["ntp"];
    if (!ntp.is_object())
        ntp = json::object();
    ntp["enabled"] = record.ntp != 0;
    ntp["serverIndex"] = record.ntpServer & 0xFF;
}

std::size_t channelCountOf(RSHANDLE connection)
{
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    const json device = session->deviceInfo();
    return device.value("channels", json::array()).size();
}

bool isCamera(RSHANDLE connection)
{
    const auto session = connectedSession(connection);
    return session && session->deviceInfo().value("kind", "") == "camera";
}

// The elements of a write, copied out of the caller's array.
template <typename Record> std::vector<Record> elementsOf(const RssdkSetParamRequest& request)
{
    std::vector<Record> records(request.count);
    if (request.count > 0)
        std::memcpy(records.data(), request.elements, request.count * sizeof(Record));
    return records;
}

// Reads a section, changes it and stores it back; false (last error set) when a step failed.
template <typename Change>
bool changeSection(RSHANDLE connection, const std::string& section, std::uint32_t waitMs, Change&& change)
{
    auto value = getSection(connection, section, waitMs);
    if (!value)
        return false;
    change(*value);
    return setSection(connection, section, *value, waitMs);
}

} // namespace
} // namespace rsnet

using namespace rsnet;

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

int32_t RSNetQueryParamEx(RSHANDLE connection, const RssdkParamExQuery* query)
{
    if (!query || !query->record)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const std::uint32_t waitMs = query->timeoutMs;
    auto fill = [&](const auto& record) {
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
        const auto time = getSection(connection, "time", waitMs);
        if (!time)
            return 0;
        RssdkTimeRecord record{};
        record.size = sizeof record;
        readTime(*time, record);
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
        const auto list = getSection(connection, "digitalChannels", waitMs);
        if (!list)
            return 0;
        readDigital(*list, elements);
        break;
    }
    case RSNET_PARAM_RECORD:
    case RSNET_PARAM_RECORD_SCHEDULE: {
        const auto recording = getSection(connection, "recording", waitMs);
        if (!recording)
            return 0;
        const std::size_t channels = channelCountOf(connection);
        if (query->kind == RSNET_PARAM_RECORD)
            readRecordMain(*recording, channels, main, elements);
        else
            readSchedules(*recording, channels, elements);
        break;
    }
    case RSNET_PARAM_MOTION: {
        const auto motion = getSection(connection, "motion", waitMs);
        if (!motion)
            return 0;
        readMotion(*motion, channelCountOf(connection), elements);
        break;
    }
    default:
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    }
    // The records are handed over in the caller's sizes: a smaller size gets the front of each.
    if (query->mainCallback && query->mainSize > 0 && !main.empty()) {
        main.resize(std::max<std::size_t>(main.size(), query->mainSize), 0);
        query->mainCallback(main.data(), query->user);
    }
    if (query->elementCallback && query->elementSize > 0) {
        for (Bytes& element : elements) {
            element.resize(std::max<std::size_t>(element.size(), query->elementSize), 0);
            query->elementCallback(element.data(), query->user);
        }
    }
    return 1;
}

int32_t RSNetSetParam(RSHANDLE connection, const RssdkSetParamRequest* request)
{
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
        if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > 31 || record.hour > 23 ||
            record.minute > 59 || record.second > 59)
            return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        return changeSection(connection, "time", waitMs, [&](json& time) { writeTime(record, time); }) ? 1
                                                                                                       : 0;
    }
    case RSNET_PARAM_USERS: {
        // Each changed user's password, through the device's own account change (it wants the
        // password being replaced, which the device's list holds).
        const auto records = elementsOf<RssdkUserRecord>(*request);
        const auto users = getSection(connection, "users", waitMs);
        if (!users)
            return 0;
        for (const RssdkUserRecord& record : records) {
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
        return changeSection(connection, "digitalChannels", waitMs,
                             [&](json& list) {
                                 if (!list.is_array())
                                     list = json::array();
                                 writeDigital(records, list);
                             })
                   ? 1
                   : 0;
    }
    case RSNET_PARAM_RECORD: {
        std::optional<RssdkRecordMainRecord> main;
        if (request->main)
            main = recordOf<RssdkRecordMainRecord>(request->main);
        const auto records = elementsOf<RssdkRecordChannelRecord>(*request);
        return changeSection(
                   connection, "recording", waitMs,
                   [&](json& recording) { writeRecordMain(main ? &*main : nullptr, records, recording); })
                   ? 1
                   : 0;
    }
    case RSNET_PARAM_RECORD_SCHEDULE: {
        const auto records = elementsOf<RssdkRecordScheduleRecord>(*request);
        return changeSection(connection, "recording", waitMs,
                             [&](json& recording) { writeSchedules(records, recording); })
                   ? 1
                   : 0;
    }
    case RSNET_PARAM_MOTION: {
        const auto records = elementsOf<RssdkMotionRecord>(*request);
        for (const auto& record : records) {
            if (record.rows * record.columns > RSNET_MOTION_MAX_CELLS)
                return fail(RSNET_ERR_BAD_ARGUMENT, 0);
        }
        const bool camera = isCamera(connection);
        return changeSection(connection, "motion", waitMs,
                             [&](json& motion) {
                                 if (!motion.is_object())
                                     motion = json::object();
                                 writeMotion(records, camera, motion);
                             })
                   ? 1
                   : 0;
    }
    case RSNET_PARAM_RESET:
        return ask(connection, {{"op", "control"}, {"action", "reset"}}, waitMs) ? 1 : 0;
    default:
        return fail(RSNET_ERR_UNSUPPORTED, 0);
    }
}

} // extern "C"
