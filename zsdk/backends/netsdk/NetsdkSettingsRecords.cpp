/*
 * Converts recorder settings between the device's fixed-size records and the layer's own
 * structures, working only on the memory passed in. Values go through small lookup helpers, and
 * device counts are clamped before they index an array. For recording and motion the write
 * direction edits a record the caller has already read, so whatever the settings don't cover keeps
 * the device's value. The digital channel write instead builds its record from zero. Text enters
 * fixed fields through one bounded copy and leaves them through one bounded read.
 */
#include "netsdk/NetsdkSettingsRecords.h"

#include "common/VendorTables.h"
#include "core/Utils.h"

#include <algorithm>
#include <cstring>

namespace zsdk::backends::netsdk {
namespace {

// The device's value (UTC minus local time, minutes) of each time-zone index.
constexpr std::array<int32_t, 34> kTimeZones{
    720,  660,  600,  540,  480,  420,  360,  300,  270,  240,  210,  180,  120,  60,   0,    -60,  -120,
    -180, -210, -240, -270, -300, -330, -345, -360, -390, -420, -480, -540, -570, -600, -660, -720, -780};
// Must stay the position of the 0 entry in the table above, since it is also the answer for
// offsets the table lacks.
constexpr int32_t kUtcIndex = 14;

// Minutes by length class. The limits in recordLengthClass repeat these values, so the two must
// change together.
constexpr std::array<int32_t, 4> kRecordLengths{15, 30, 45, 60};

// Kind masks of a recording section.
constexpr uint32_t kMaskRegular = 1;
// The masks are single bits and combine: regular plus motion is 1 | 4 = 5.
constexpr uint32_t kMaskAlarm = 2;
constexpr uint32_t kMaskMotion = 4;

// Periods a day reads back, and the sections a day holds.
constexpr std::size_t kPeriodsRead = 4;
// Bounds what a write may put into one day; reading stops earlier, at kPeriodsRead.
constexpr std::size_t kSectionsPerDay = 6;
constexpr int32_t kDays = 7;

// Clamps to the byte range and not to a valid clock time: 300 becomes 255 and -1 becomes 0, where
// a bare cast would wrap 256 to 0. An hour of 24 passes unchanged.
ZSDK_DateTime clockTime(int32_t hour, int32_t minute)
{
    ZSDK_DateTime time;
    time.hour = static_cast<uint8_t>(std::clamp(hour, 0, 255));
    time.minute = static_cast<uint8_t>(std::clamp(minute, 0, 255));
    return time;
}

// The array reference lets the compiler deduce the field's size, so the read cannot run past the
// field; a plain pointer does not compile here.
template <std::size_t N> std::string textOf(const char (&field)[N])
{
    return fixedText(field, N);
}

} // namespace

// Zones east of UTC are negative: index 22 gives -330, which is UTC+5:30. A result of 0 can mean
// index 14 or an index outside the table.
int32_t timeZoneOffsetFromIndex(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(kTimeZones.size()))
        return 0;
    return kTimeZones[static_cast<std::size_t>(index)];
}

// Matches exactly, without rounding to a neighbour: -345 gives 23, but -350 gives 14.
int32_t timeZoneIndexFromOffset(int32_t minutesWest)
{
    const auto found = std::find(kTimeZones.begin(), kTimeZones.end(), minutesWest);
    return found == kTimeZones.end() ? kUtcIndex : static_cast<int32_t>(found - kTimeZones.begin());
}

// Compares the whole name, case included. The first server needs no test because it shares index 0
// with unknown names.
int32_t ntpServerIndex(const std::string& server)
{
    if (server == kNtpServers[2])
        return 2;
    if (server == kNtpServers[1])
        return 1;
    return 0;
}

// The -1 lets recordSettingsToRecord tell an unknown class from a real length and leave the
// record's length alone.
int32_t recordLengthOfClass(int32_t lengthClass)
{
    if (lengthClass < 0 || lengthClass >= static_cast<int32_t>(kRecordLengths.size()))
        return -1;
    return kRecordLengths[static_cast<std::size_t>(lengthClass)];
}

// Rounds up to the next class inside the range: 20 minutes gives class 1, which is written back as
// 30. The four table lengths survive a round trip unchanged.
int32_t recordLengthClass(int32_t lengthMinutes)
{
    // A length outside 0 to 60 reads as the nearest class.
    if (lengthMinutes <= 15)
        return 0;
    if (lengthMinutes <= 30)
        return 1;
    if (lengthMinutes <= 45)
        return 2;
    return 3;
}

ZSDK_RecordSettings recordSettingsFromRecord(const NetsdkRecordingRecord& record)
{
    ZSDK_RecordSettings settings;
    // Only on or off is kept, so the device's exact value does not reach the settings.
    settings.preRecord = record.preRecord > 0 ? 1 : 0;
    settings.redundancy = record.redundancy;
    settings.fileLengthClass = recordLengthClass(record.lengthMinutes);
    settings.recordMode = record.mode;
    for (int32_t day = 0; day < kDays; ++day) {
        // Indexing creates the day's entry, so the result has all seven days even when nothing is
        // scheduled.
        std::vector<ZSDK_SchedulePeriod>& periods = settings.schedule[day];
        for (std::size_t s = 0; s < kPeriodsRead; ++s) {
            const NetsdkTimeSection& section = record.sections[day][s];
            const uint32_t mask = record.kinds[day][s];
            ZSDK_SchedulePeriod period;
            period.regular = (mask & kMaskRegular) ? 1 : 0;
            period.motion = (mask & kMaskMotion) ? 1 : 0;
            period.alarm = (mask & kMaskAlarm) ? 1 : 0;
            // A section without a kind still yields a period, but its stored times are not passed
            // on. Pushing it anyway keeps period s matched to section s when the settings are
            // written back.
            if (period.regular || period.motion || period.alarm) {
                period.begin = clockTime(section.startHour, section.startMinute);
                period.end = clockTime(section.endHour, section.endMinute);
            }
            periods.push_back(period);
        }
    }
    return settings;
}

// Expects a record already read from the device. Missing days, and sections after a day's last
// period, keep their old content: two periods change sections 0 and 1 only. To switch a section
// off, pass a period with no kind set.
bool recordSettingsToRecord(const ZSDK_RecordSettings& settings, NetsdkRecordingRecord& record)
{
    // All days are checked before the first write, so a refusal leaves the record untouched. Days
    // outside 0 to 6 are not counted because the writing loop skips them too.
    for (const auto& [day, periods] : settings.schedule) {
        if (day >= 0 && day < kDays && periods.size() > kSectionsPerDay)
            return false;
    }
    record.redundancy = settings.redundancy;
    record.mode = settings.recordMode;
    record.preRecord = settings.preRecord ? 10 : 0;
    const int32_t length = recordLengthOfClass(settings.fileLengthClass);
    // An unknown class gives -1 and keeps the length the device had.
    if (length > 0)
        record.lengthMinutes = length;
    for (const auto& [day, periods] : settings.schedule) {
        if (day < 0 || day >= kDays)
            continue;
        for (std::size_t u = 0; u < periods.size(); ++u) {
            const ZSDK_SchedulePeriod& period = periods[u];
            const uint32_t mask = (period.regular ? kMaskRegular : 0) | (period.motion ? kMaskMotion : 0) |
                                  (period.alarm ? kMaskAlarm : 0);
            record.kinds[day][u] = mask;
            // Kind 0 is already stored and turns the section off; its old times stay in the
            // record.
            if (mask == 0)
                continue;
            NetsdkTimeSection& section = record.sections[day][u];
            section.startHour = period.begin.hour;
            section.startMinute = period.begin.minute;
            section.startSecond = 0;
            section.endHour = period.end.hour;
            section.endMinute = period.end.minute;
            section.endSecond = 0;
        }
    }
    return true;
}

bool isGridMotionRecord(const NetsdkMotionRecord& channel0)
{
    // Read unsigned: a grid whose first 32 cells are all on is a grid, not a 7 x 7 device.
    return channel0.region[0] > 65535u;
}

// The grid flag comes from the caller and decides the region size and which extras are reported;
// the size record is consulted only for a grid.
ZSDK_VideoMotionSettings motionSettingsFromRecord(const NetsdkMotionRecord& record, int32_t totalChannels,
                                                  bool grid, const NetsdkMotionGridRecord& size)
{
    // Keeps the per-channel loops inside the record's arrays, whatever total the caller passes.
    const int32_t channels = std::clamp(totalChannels, 0, NETSDK_MAX_CHANNELS);
    ZSDK_VideoMotionSettings settings;
    settings.motionDetection = record.enabled;
    // The device's level is one higher than the layer's sensitivity: level 4 reads as 3, and
    // motionSettingsToRecord adds the 1 back.
    settings.sensitivity = record.level - 1;
    settings.regionEnabled = 1;
    // The 64 words from offset 8 (the last 32 overlap the record-channel bytes, as the device has it).
    std::memcpy(settings.region,
                reinterpret_cast<const uint8_t*>(&record) + offsetof(NetsdkMotionRecord, region),
                sizeof settings.region);
    settings.regionRows = grid ? (size.rows <= 0 ? 32 : size.rows) : 7;
    settings.regionColumns = grid ? (size.columns <= 0 ? 32 : size.columns) : 7;
    settings.alarmSchedule = grid ? 0 : 1;
    settings.ptzSettings = grid ? 0 : 1;
    settings.deviceByte = record.ptzAction;
    settings.sendEmail = record.email;
    for (int32_t i = 0; i < channels; ++i)
        settings.ptzActions.push_back({record.ptzLinks[i][0], record.ptzLinks[i][1]});
    for (int32_t i = 0; i < channels; ++i)
        settings.recordChannels[i] = record.recordChannels[i];
    // Only the first section of each day is used, giving seven periods in day order, each marked
    // as alarm.
    for (int32_t day = 0; day < kDays; ++day) {
        const NetsdkTimeSection& section = record.sections[day][0];
        ZSDK_SchedulePeriod period;
        period.begin = clockTime(section.startHour, section.startMinute);
        period.end = clockTime(section.endHour, section.endMinute);
        period.alarm = 1;
        settings.schedule.push_back(period);
    }
    return settings;
}

void motionSettingsToRecord(const ZSDK_VideoMotionSettings& settings, int32_t totalChannels,
                            NetsdkMotionRecord& record)
{
    const int32_t channels = std::clamp(totalChannels, 0, NETSDK_MAX_CHANNELS);
    record.enabled = settings.motionDetection ? 1 : 0;
    record.level = settings.sensitivity + 1;
    // A 7 x 7 device keeps a word per row; a grid as many words as its cells take, up to the
    // record's room for region words.
    const bool sevenBySeven = settings.regionRows == 7 && settings.regionColumns == 7;
    // Widened to 64 bits before multiplying so large sizes cannot overflow; a negative side counts
    // as 0 and gives no cells.
    const int64_t cells = static_cast<int64_t>(std::max(settings.regionRows, 0)) *
                          static_cast<int64_t>(std::max(settings.regionColumns, 0));
    // Rounds up to whole 32-bit words: 18 rows of 22 columns are 396 cells, and (396 + 31) / 32
    // gives 13 words. Region words past the count keep the device's value.
    const std::size_t words =
        sevenBySeven
            ? 7
            : static_cast<std::size_t>(std::min<int64_t>((cells + 31) / 32, std::size(record.region)));
    std::copy_n(settings.region, words, record.region);
    // Links are written only when the record as read already has a PTZ action. The smaller of list
    // and channel count bounds the loop, so a short list leaves the remaining links as they were.
    if (record.ptzAction != 0 && !settings.ptzActions.empty()) {
        const std::size_t links = std::min(settings.ptzActions.size(), static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < links; ++i) {
            record.ptzLinks[i][0] = settings.ptzActions[i].type;
            record.ptzLinks[i][1] = settings.ptzActions[i].number;
        }
    }
    for (int32_t i = 0; i < channels; ++i)
        record.recordChannels[i] = settings.recordChannels[i];
    record.email = settings.sendEmail ? 1 : 0;
    // A schedule shorter than seven days leaves the later days unchanged, and entries past the
    // seventh are ignored.
    const std::size_t days = std::min(settings.schedule.size(), static_cast<std::size_t>(kDays));
    for (std::size_t day = 0; day < days; ++day) {
        NetsdkTimeSection& section = record.sections[day][0];
        section.startHour = settings.schedule[day].begin.hour;
        section.startMinute = settings.schedule[day].begin.minute;
        section.endHour = settings.schedule[day].end.hour;
        section.endMinute = settings.schedule[day].end.minute;
    }
}

ZSDK_OperatingModeSettings operatingModesFromRecord(const NetsdkOperatingModeListRecord& record)
{
    ZSDK_OperatingModeSettings settings;
    const int32_t count = std::clamp(record.count, 0, NETSDK_MAX_OPERATING_MODES);
    // The count is passed on as the device reports it, while the list below is limited by the
    // clamped one.
    settings.modeCount = record.count;
    settings.currentMode = record.current;
    for (int32_t i = 0; i < count; ++i) {
        const auto& rowA = record.modes[i][0];
        const auto& rowB = record.modes[i][1];
        ZSDK_OperatingMode mode;
        mode.maxPlaybackChannels = rowA[6];
        for (int32_t r = 0; r <= 18; ++r) {
            // Positions 6 and 7 of a row are not resolutions, so the index jumps over them: r = 5
            // reads position 5, r = 6 reads 8 and r = 18 reads 20. A resolution with zeros in both
            // rows is left out.
            const int32_t p = r < 6 ? r : r + 2;
            if (rowA[p] != 0 || rowB[p] != 0)
                mode.channelsPerResolution.push_back({r, rowB[p], rowA[p]});
        }
        settings.modes.push_back(mode);
    }
    return settings;
}

// Adds to the list without clearing it, so entries already there stay in front.
void appendStorage(const NetsdkStorageRecord& record, ZSDK_StorageList& storage)
{
    const int32_t disks = std::clamp(record.diskCount, 0, static_cast<int32_t>(std::size(record.disks)));
    for (int32_t d = 0; d < disks; ++d) {
        const NetsdkDiskRecord& disk = record.disks[d];
        const int32_t partitions =
            std::clamp(disk.partitionCount, 0, static_cast<int32_t>(std::size(disk.partitions)));
        for (int32_t k = 0; k < partitions; ++k) {
            const NetsdkPartitionRecord& partition = disk.partitions[k];
            ZSDK_StorageInfo entry;
            // The disk number comes from the record and the partition number from its position;
            // both are counted from 1 for the layer.
            entry.diskNumber = disk.number + 1;
            entry.partitionNumber = k + 1;
            entry.partitionId = partition.logical;
            entry.error = partition.status != 0 ? 1 : 0;
            // Converted to double before dividing, so fractions survive: 1536 MB becomes 1.5 GB.
            entry.totalSize = static_cast<double>(partition.totalMB) / 1024.0;
            entry.freeSize = static_cast<double>(partition.freeMB) / 1024.0;
            storage.push_back(entry);
        }
    }
}

ZSDK_DigitalChannelSettings digitalChannelFromRecord(const NetsdkDigitalChannelRecord& record)
{
    ZSDK_DigitalChannelSettings channel;
    const int32_t k = record.current;
    // No current entry, or one past the record's 32: a channel without a configuration.
    if (k < 1 || k > NETSDK_MAX_DIGITAL_ENTRIES)
        return channel;
    // The current number counts from 1, so 1 selects entries[0]; the range check above must come
    // first.
    const NetsdkDigitalEntry& entry = record.entries[k - 1];
    channel.enabled = 1;
    channel.user = textOf(entry.user);
    channel.password = textOf(entry.password);
    std::string address = textOf(entry.address);
    zsdk::parseIpv4(address, channel.address.octets);
    channel.protocol = entry.protocol;
    channel.port = entry.port;
    channel.configName = textOf(entry.name);
    channel.streamType = entry.stream;
    return channel;
}

// Unlike the recording and motion writers, this keeps nothing of the record passed in. The
// configuration goes into the first entry, which current = 1 selects.
void digitalChannelToRecord(const ZSDK_DigitalChannelSettings& channel, NetsdkDigitalChannelRecord& record)
{
    std::memset(&record, 0, sizeof record);
    record.enabled = channel.enabled ? 1 : 0;
    record.reserved2[0] = 0;
    record.reserved2[1] = 10;
    record.current = 1;
    record.reserved3[0] = 1;
    record.enabledAgain = record.enabled;
    // A disabled channel stops here, leaving its entry zeroed and not marked as used.
    if (!channel.enabled)
        return;
    NetsdkDigitalEntry& entry = record.entries[0];
    entry.used = 1;
    putField(entry.user, sizeof entry.user, channel.user);
    putField(entry.password, sizeof entry.password, channel.password);
    const auto& o = channel.address.octets;
    putField(entry.address, sizeof entry.address,
             std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
                 std::to_string(o[3]));
    entry.protocol = channel.protocol;
    entry.port = channel.port;
    entry.reserved1[0] = 0;
    entry.reserved1[1] = 10;
    putField(entry.name, sizeof entry.name, channel.configName);
    entry.reserved2 = 1;
    entry.stream = 0;
}

// The match is exact, so a different case or an added space also gives 2.
int32_t digitalStateOf(const NetsdkDigitalState& state)
{
    const std::string text = textOf(state.state);
    if (text == "Connected")
        return 0;
    if (text == "Offline")
        return 1;
    return 2;
}

// The caller's search kind becomes the protocol, as the found record is not asked for it. Each
// copy takes its length from the device's array, so the octets must have at least that much room.
ZSDK_DigitalChannelDevice foundDeviceOf(const NetsdkFoundDevice& device, int32_t kind)
{
    ZSDK_DigitalChannelDevice found;
    found.name = textOf(device.name);
    std::copy(std::begin(device.address), std::end(device.address), found.address.octets);
    std::copy(std::begin(device.mask), std::end(device.mask), found.netmask.octets);
    std::copy(std::begin(device.gateway), std::end(device.gateway), found.gateway.octets);
    found.port = device.port;
    found.mac = textOf(device.mac);
    found.deviceKind = 2; // the search finds cameras
    found.protocol = kind;
    return found;
}

// The size includes the NUL, so at most size - 1 bytes of text fit. With size 0 nothing is
// written, and only an empty text counts as stored.
bool putField(char* field, std::size_t size, const std::string& text)
{
    if (size == 0)
        return text.empty();
    std::size_t length = std::min(text.size(), size - 1);
    // Never cut a UTF-8 character in two.
    if (length < text.size()) {
        // Looks at the first byte left out and steps back while it continues a character. "café"
        // is 5 bytes; in a field of 5 the length starts at 4, byte 4 is the second half of "é",
        // and "caf" is stored.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
            --length;
    }
    // Clearing the whole field supplies the NUL and removes any longer text that was there before.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), length);
    return length == text.size();
}

} // namespace zsdk::backends::netsdk
