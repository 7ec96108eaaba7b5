/*
 * Converts between the fixed-layout records of libzlnetsdk and the layer's own structures, mostly
 * as pairs of one reader and one writer. The functions keep no state of their own; what carries
 * over between calls, such as the packet clock or the list of archive intervals, belongs to the
 * caller. The two configuration writers, for recording and for motion, change an existing record
 * in place and leave the fields they don't know as they were, so they need a record already filled
 * with the device's current settings. The digital channel writer differs: it starts from a blank
 * entry.
 */
#include "zlnetsdk/ZlnetsdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "common/ArchiveFlow.h"
#include "common/VendorTables.h"
#include "core/Utils.h"
#include "zlnetsdk/ZlnetsdkTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zsdk::backends::zlnetsdk {
namespace {

// A template because the video and the audio parameter records are separate types that share these
// field names. The casts narrow each field to the packet's width without a range check.
template <typename Param> void fillDateTime(const Param& param, ZSDK_MediaPacket& packet)
{
    packet.dateTime.year = static_cast<uint16_t>(param.year);
    packet.dateTime.month = static_cast<uint8_t>(param.month);
    packet.dateTime.day = static_cast<uint8_t>(param.day);
    packet.dateTime.hour = static_cast<uint8_t>(param.hour);
    packet.dateTime.minute = static_cast<uint8_t>(param.minute);
    packet.dateTime.second = static_cast<uint8_t>(param.second);
}

} // namespace

// Gives nullopt when a channel count is negative or above kMaxChannels, so later loops over
// channels can rely on the range. The three counts are checked one by one; their sum is not
// compared with the total.
std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const ZLNET_DeviceInfo& record)
{
    const int32_t total = record.totalChannels;
    int32_t analog = record.analogChannels;
    int32_t digital = record.digitalChannels;
    // A device that reports no split has all its channels counted as analog: total 16 with 0 and 0
    // becomes 16 analog, 0 digital. This comes before the range check, so the substituted value is
    // checked too.
    if (analog == 0 && digital == 0)
        analog = total;
    if (total < 0 || analog < 0 || digital < 0 || total > kMaxChannels || analog > kMaxChannels ||
        digital > kMaxChannels)
        return std::nullopt;
    ZSDK_DeviceInfo info;
    const bool camera = fixedText(record.deviceType, sizeof record.deviceType) == ZLNET_IPC_TYPE;
    info.deviceType = camera ? 2 : 1;
    info.typeName = BaseSdkInterface::deviceTypeName(info.deviceType);
    info.firmwareStamp = "U.6.B." + fixedText(record.board, sizeof record.board);
    info.totalChannels = total;
    info.analogChannels = analog;
    info.digitalChannels = digital;
    return info;
}

// Returns false for a frame without parameters or of another data type, and then leaves the packet
// untouched. Otherwise the packet is reset first, so nothing from an earlier frame remains in
// fields this frame doesn't set.
bool fillMediaPacket(const Frame& frame, const FamilyDescriptor& family, int32_t speedLevel,
                     PacketClock& clock, ZSDK_MediaPacket& packet)
{
    if (!frame.param || (frame.dataType != ZLNET_DATA_VIDEO && frame.dataType != ZLNET_DATA_AUDIO))
        return false;
    packet = ZSDK_MediaPacket{};
    packet.data = frame.data;
    packet.size = frame.size;
    if (frame.dataType == ZLNET_DATA_VIDEO) {
        ZLNET_VideoFrameParam param;
        // Copied bytewise because the parameters arrive as an untyped pointer; the copy needs no
        // particular alignment from it.
        std::memcpy(&param, frame.param, sizeof param);
        packet.vendorTime = param.frameTime;
        // The clock receives the packet with vendorTime already filled in, so that assignment has
        // to stay ahead of this call. Video stamping also takes the frame rate and the speed
        // level, which audio stamping below does without.
        clock.stampVideo(param.frameRate, speedLevel, packet);
        packet.width = param.width;
        packet.height = param.height;
        packet.codec = family.codec(param.encoding);
        packet.frameKind = family.frameKind(param.frameType);
        fillDateTime(param, packet);
        return true;
    }
    ZLNET_AudioFrameParam param;
    std::memcpy(&param, frame.param, sizeof param);
    packet.audio = 1;
    packet.vendorTime = param.frameTime;
    clock.stampAudio(packet);
    // The first audio field is the sample rate in Hz, then the record's parameters A and B.
    packet.audioParam1 =
        param.sampleRateIndex < kSampleRates.size() ? kSampleRates[param.sampleRateIndex] : 0;
    packet.audioParam2 = param.channels;
    packet.audioParam3 = param.bitsPerSample;
    fillDateTime(param, packet);
    return true;
}

ZSDK_StorageList storageFromDiskState(const ZLNET_DiskState& state)
{
    ZSDK_StorageList list;
    // The count comes from the record, so it is limited to the entries the array really has.
    const uint32_t count = std::min<uint32_t>(state.count, std::size(state.entries));
    for (uint32_t i = 0; i < count; ++i) {
        const ZLNET_DiskEntry& entry = state.entries[i];
        // Entries without capacity are dropped, so a position in the returned list can differ from
        // the index in state.entries. The disk and partition numbers are what identify an entry.
        if (entry.capacityMB == 0)
            continue;
        ZSDK_StorageInfo disk;
        // The library's numbers are raised by one: disk 0, partition 0 is given out as disk 1,
        // partition 1.
        disk.diskNumber = entry.disk + 1;
        disk.partitionNumber = entry.partition + 1;
        disk.partitionId = 0;
        disk.error = entry.status == 1 ? 0 : 1;
        // Megabytes to gigabytes in floating point: 1536 MB gives 1.5.
        disk.totalSize = entry.capacityMB / 1024.0;
        disk.freeSize = entry.freeMB / 1024.0;
        list.push_back(disk);
    }
    return list;
}

namespace {

// The flag bits that recordSettingsToConfig may replace; the other bits of a period's flags
// survive a write.
constexpr uint32_t kKindBits = ZLNET_RECORD_REGULAR | ZLNET_RECORD_MOTION | ZLNET_RECORD_ALARM;
constexpr int kPeriodsRead = 4;

} // namespace

// Every day gets exactly kPeriodsRead periods, including those with no kind set, so a period's
// index in the list equals its index in the record.
ZSDK_RecordSettings recordSettingsFromConfig(const ZLNET_RecordConfig& record)
{
    ZSDK_RecordSettings settings;
    settings.redundancy = record.redundancy != 0 ? 1 : 0;
    for (int day = 0; day < 7; ++day) {
        std::vector<ZSDK_SchedulePeriod>& periods = settings.schedule[day];
        for (int p = 0; p < kPeriodsRead; ++p) {
            const ZLNET_TimePeriod& in = record.periods[day][p];
            ZSDK_SchedulePeriod period;
            period.begin.hour = static_cast<uint8_t>(in.beginHour);
            period.begin.minute = static_cast<uint8_t>(in.beginMinute);
            // The record ends a full day at 23:59, the layer at 24:00. An end of 23:59 is
            // therefore read as 24:00, while 23:58 stays as it is; recordSettingsToConfig turns it
            // back.
            const bool endOfDay = in.endHour == 23 && in.endMinute == 59;
            period.end.hour = static_cast<uint8_t>(endOfDay ? 24 : in.endHour);
            period.end.minute = static_cast<uint8_t>(endOfDay ? 0 : in.endMinute);
            period.regular = (in.flags & ZLNET_RECORD_REGULAR) ? 1 : 0;
            period.motion = (in.flags & ZLNET_RECORD_MOTION) ? 1 : 0;
            period.alarm = (in.flags & ZLNET_RECORD_ALARM) ? 1 : 0;
            periods.push_back(period);
        }
    }
    return settings;
}

// Days outside 0 to 6 are ignored. Days missing from the map, and periods beyond those supplied,
// keep what the record held, so a shorter list does not clear the remaining periods.
void recordSettingsToConfig(const ZSDK_RecordSettings& settings, ZLNET_RecordConfig& record)
{
    record.redundancy = settings.redundancy ? 1 : 0;
    for (const auto& [day, periods] : settings.schedule) {
        if (day < 0 || day > 6)
            continue;
        const std::size_t count = std::min<std::size_t>(periods.size(), ZLNET_PERIODS_PER_DAY);
        for (std::size_t p = 0; p < count; ++p) {
            const ZSDK_SchedulePeriod& in = periods[p];
            ZLNET_TimePeriod& out = record.periods[day][p];
            // Clears the three kind bits before setting the wanted ones, so that a kind switched
            // off really goes away.
            out.flags = (out.flags & ~kKindBits) | (in.regular ? ZLNET_RECORD_REGULAR : 0u) |
                        (in.motion ? ZLNET_RECORD_MOTION : 0u) | (in.alarm ? ZLNET_RECORD_ALARM : 0u);
            out.beginHour = in.begin.hour;
            out.beginMinute = in.begin.minute;
            out.beginSecond = 0;
            const bool endOfDay = in.end.hour >= 24;
            out.endHour = endOfDay ? 23 : in.end.hour;
            out.endMinute = endOfDay ? 59 : in.end.minute;
            out.endSecond = 0;
        }
    }
}

namespace {

constexpr int kGridSide = 32;
constexpr uint32_t kPtzAvailable = 4;
constexpr uint32_t kPtzOn = 4;
constexpr uint32_t kEmailOn = 8;
constexpr int32_t kMaxPtzLinks = 48; // the block's room

// Zero means the size was not given and counts as the full grid: 0 gives 32, 18 gives 18, 40 is
// cut to 32. This keeps grid indexes within 32 by 32.
int gridSide(uint16_t value)
{
    return value == 0 ? kGridSide : std::min<int>(value, kGridSide);
}

// Defines the bit order shared by the reader and the writer: row by row, each row from its last
// column to its first, with no gap between rows. With 22 columns, bit 0 is row 0 column 21, bit 21
// is row 0 column 0, and bit 22 is row 1 column 21. A full grid uses bits 0 to 1023, which is 32
// words.
template <typename Cell> void forEachCell(const ZLNET_MotionBlock& block, Cell&& cell)
{
    const int rows = gridSide(block.rows);
    const int columns = gridSide(block.columns);
    int bit = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = columns - 1; c >= 0; --c, ++bit)
            cell(r, c, bit);
    }
}

} // namespace

ZSDK_VideoMotionSettings motionSettingsFromBlock(const ZLNET_MotionBlock& block, int32_t channels)
{
    ZSDK_VideoMotionSettings settings;
    settings.motionDetection = block.enable != 0 ? 1 : 0;
    // The scales run in opposite directions: level 0 is sensitivity 6, level 6 is sensitivity 0.
    settings.sensitivity = 6 - block.level;
    settings.regionEnabled = 1;
    settings.alarmSchedule = 1;
    settings.regionRows = gridSide(block.rows);
    settings.regionColumns = gridSide(block.columns);
    forEachCell(block, [&](int r, int c, int bit) {
        // Bit 40, for example, lands in word 1 as bit 8.
        if (block.grid[r][c])
            settings.region[bit / 32] |= 1u << (bit % 32);
    });
    for (int day = 0; day < 7; ++day) {
        // Only the first period of each day is carried, and its times pass through without the
        // 24:00 conversion of the record schedule.
        const ZLNET_TimePeriod& in = block.schedule[day][0];
        ZSDK_SchedulePeriod period;
        period.begin.hour = static_cast<uint8_t>(in.beginHour);
        period.begin.minute = static_cast<uint8_t>(in.beginMinute);
        period.end.hour = static_cast<uint8_t>(in.endHour);
        period.end.minute = static_cast<uint8_t>(in.endMinute);
        period.alarm = in.flags != 0 ? 1 : 0; // the period's enabled flag
        settings.schedule.push_back(period);
    }
    // These three fields hold the masked bit itself, so they are 4 or 0 here and 8 or 0 for the
    // e-mail. Test them for non-zero, not for 1.
    settings.ptzSettings = static_cast<uint8_t>(block.actionMask & kPtzAvailable);
    settings.deviceByte = static_cast<uint8_t>(block.actionFlags & kPtzOn);
    settings.sendEmail = static_cast<int32_t>(block.actionFlags & kEmailOn);
    for (int32_t n = 0; n < std::min(channels, kMaxPtzLinks); ++n)
        settings.ptzActions.push_back({block.ptzLinks[n][0], block.ptzLinks[n][1]});
    for (int32_t n = 0; n < std::min<int32_t>(channels, ZSDK_MOTION_RECORD_CHANNELS); ++n)
        settings.recordChannels[n] = block.recordChannels[n];
    return settings;
}

// The grid size is taken from the block, not from regionRows and regionColumns, so the region bits
// must be laid out for the block's own size.
void motionSettingsToBlock(const ZSDK_VideoMotionSettings& settings, int32_t channels,
                           ZLNET_MotionBlock& block)
{
    block.enable = settings.motionDetection ? 1 : 0;
    // Out-of-range sensitivities are pulled to the nearest end before narrowing: 9 gives -3,
    // stored as level 0.
    block.level = static_cast<uint16_t>(std::clamp(6 - settings.sensitivity, 0, 6));
    forEachCell(block, [&](int r, int c, int bit) {
        block.grid[r][c] = (settings.region[bit / 32] >> (bit % 32)) & 1u;
    });
    // Without PTZ support or without any actions, both the PTZ flag and the links stay as the
    // device had them.
    if (settings.ptzSettings && !settings.ptzActions.empty()) {
        block.actionFlags =
            settings.deviceByte ? (block.actionFlags | kPtzOn) : (block.actionFlags & ~kPtzOn);
        const int32_t links =
            std::min({channels, kMaxPtzLinks, static_cast<int32_t>(settings.ptzActions.size())});
        for (int32_t n = 0; n < links; ++n) {
            block.ptzLinks[n][0] = settings.ptzActions[n].type;
            block.ptzLinks[n][1] = settings.ptzActions[n].number;
        }
    }
    for (int32_t n = 0; n < std::min<int32_t>(channels, ZSDK_MOTION_RECORD_CHANNELS); ++n)
        block.recordChannels[n] = settings.recordChannels[n];
    block.actionFlags = settings.sendEmail ? (block.actionFlags | kEmailOn) : (block.actionFlags & ~kEmailOn);
    // A schedule with fewer than seven days leaves the later days unchanged.
    const std::size_t days = std::min<std::size_t>(settings.schedule.size(), 7);
    for (std::size_t day = 0; day < days; ++day) {
        const ZSDK_SchedulePeriod& in = settings.schedule[day];
        ZLNET_TimePeriod& out = block.schedule[day][0];
        out.flags = in.alarm ? 1 : 0;
        out.beginHour = in.begin.hour;
        out.beginMinute = in.begin.minute;
        out.endHour = in.end.hour;
        out.endMinute = in.end.minute;
    }
}

ZLNET_Time vendorTime(const ZSDK_DateTime& time)
{
    // Filled by position, so the order must match the field order of ZLNET_Time.
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

// A record type without an entry in the table widens the search to all recordings.
int32_t queryTypeOf(int32_t recordType)
{
    const auto type = reverseLookup(kQueryTypes, recordType);
    return type ? *type : ZLNET_QUERY_ALL;
}

namespace {

// Seconds of a record's date and time read as UTC, as the layer's day minutes count them.
int64_t secondsOf(const ZLNET_Time& time)
{
    ZSDK_DateTime value;
    value.year = static_cast<uint16_t>(time.year);
    value.month = static_cast<uint8_t>(time.month);
    value.day = static_cast<uint8_t>(time.day);
    value.hour = static_cast<uint8_t>(time.hour);
    value.minute = static_cast<uint8_t>(time.minute);
    value.second = static_cast<uint8_t>(time.second);
    return zsdk::netTimeToTime(value);
}

} // namespace

void addRecordFile(const ZLNET_RecordFileInfo& file, const ZSDK_DateTime& searchedDay,
                   std::list<ZSDK_ArchiveInterval>& intervals)
{
    // Days count: a recording across midnight keeps its minutes of the searched day only.
    const int32_t begin = zsdk::minuteOfDay(secondsOf(file.start), searchedDay.day);
    const int32_t end = zsdk::minuteOfDay(secondsOf(file.end), searchedDay.day);
    appendArchiveSpan(intervals, begin, end, lookup(kIntervalTypes, static_cast<int32_t>(file.kind), 2));
}

ZSDK_DigitalChannelSettings digitalChannelOfEntry(const ZLNET_DigitalChannel& entry)
{
    ZSDK_DigitalChannelSettings channel;
    // Keeps the low byte only, as the layer's field is one byte wide.
    channel.enabled = static_cast<uint8_t>(entry.enabled & 0xff);
    channel.user = fixedText(entry.user, sizeof entry.user);
    channel.password = fixedText(entry.password, sizeof entry.password);
    std::string address = fixedText(entry.ip, sizeof entry.ip);
    if (!address.empty())
        zsdk::parseIpv4(address, channel.address.octets);
    channel.protocol = entry.linkKind == ZLNET_LINK_ONVIF ? 1 : 0;
    channel.port = entry.port;
    return channel;
}

bool digitalChannelToEntry(const ZSDK_DigitalChannelSettings& channel, ZLNET_DigitalChannel& entry)
{
    // Blanking the whole entry first gives the copied texts below their terminating zeros. That is
    // also why a text as long as its field is refused, and why the entry is left blank when false
    // is returned.
    entry = ZLNET_DigitalChannel{};
    // A name or password cut to the field would not log the camera in: refused, not cut.
    if (channel.user.size() >= sizeof entry.user || channel.password.size() >= sizeof entry.password)
        return false;
    entry.linkKind = channel.protocol == 1 ? ZLNET_LINK_ONVIF : ZLNET_LINK_NATIVE;
    const ZSDK_IPv4& a = channel.address;
    // A first octet of 0 means no address; the entry's text then stays empty, which
    // digitalChannelOfEntry skips when reading.
    if (a.octets[0] != 0) {
        const std::string text = std::to_string(a.octets[0]) + "." + std::to_string(a.octets[1]) + "." +
                                 std::to_string(a.octets[2]) + "." + std::to_string(a.octets[3]);
        std::memcpy(entry.ip, text.data(), text.size());
    }
    entry.port = channel.port;
    std::memcpy(entry.user, channel.user.data(), channel.user.size());
    std::memcpy(entry.password, channel.password.data(), channel.password.size());
    entry.enabled = channel.enabled;
    entry.reserved2 = 1;
    return true;
}

// Search results of any link kind other than native or ONVIF give nullopt, since the layer's
// protocol field here has only the values 0 and 1 for those two.
std::optional<ZSDK_DigitalChannelDevice> foundCameraOf(const ZLNET_SearchedDevice& device)
{
    if (device.kind != ZLNET_LINK_NATIVE && device.kind != ZLNET_LINK_ONVIF)
        return std::nullopt;
    ZSDK_DigitalChannelDevice camera;
    camera.name = fixedText(device.name, sizeof device.name);
    std::string address = fixedText(device.ip, sizeof device.ip);
    zsdk::parseIpv4(address, camera.address.octets);
    camera.port = device.port;
    camera.deviceKind = 2;
    camera.protocol = device.kind == ZLNET_LINK_ONVIF ? 1 : 0;
    return camera;
}

} // namespace zsdk::backends::zlnetsdk
