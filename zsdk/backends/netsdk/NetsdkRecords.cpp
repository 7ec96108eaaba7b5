/*
 * Translates between NetSDK's fixed records and the layer's own types: a login record becomes
 * device information, a frame a media packet, a date-time or range a search request, and a day's
 * minute map a list of intervals. The functions keep no state; the packet clock and the interval
 * list that carry over between calls belong to the caller.
 */
#include "netsdk/NetsdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "common/ArchiveFlow.h"
#include "common/FramePacket.h"
#include "netsdk/NetsdkTables.h"

#include <algorithm>

namespace zsdk::backends::netsdk {

std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const NetsdkDeviceRecord& record)
{
    const int32_t analog = record.analogChannels;
    const int32_t digital = record.digitalChannels;
    // The sign tests come first, and the limit is compared by subtraction: analog + digital could
    // overflow for huge counts, while kMaxChannels - analog cannot once analog lies within 0 to
    // kMaxChannels. With analog at kMaxChannels, only a digital count of 0 passes.
    if (analog < 0 || digital < 0 || analog > kMaxChannels || digital > kMaxChannels - analog)
        return std::nullopt;
    ZSDK_DeviceInfo info;
    const bool recorder =
        std::find(kRecorderKinds.begin(), kRecorderKinds.end(), record.deviceKind) != kRecorderKinds.end();
    info.deviceType = recorder ? 1 : 2;
    info.typeName = BaseSdkInterface::deviceTypeName(info.deviceType);
    info.firmwareStamp = "U.1.B." + fixedText(record.firmware, sizeof record.firmware);
    info.analogChannels = analog;
    info.digitalChannels = digital;
    info.totalChannels = analog + digital;
    return info;
}

void fillMediaPacket(const NetsdkFrameRecord& frame, const FamilyDescriptor& family, int32_t speedLevel,
                     PacketClock& clock, ZSDK_MediaPacket& packet)
{
    fillPacketFromFrame(frame, frame.frameType == NETSDK_FRAME_AUDIO, speedLevel, family, clock, packet);
}

NetsdkSearchTime searchTimeOf(const ZSDK_DateTime& time)
{
    NetsdkSearchTime out{};
    out.year = time.year;
    out.month = time.month;
    out.day = time.day;
    out.hour = time.hour;
    out.minute = time.minute;
    out.second = time.second;
    return out;
}

namespace {

NetsdkTime timeOf(const ZSDK_DateTime& time)
{
    return NetsdkTime{time.year, time.month, time.day, time.hour, time.minute, time.second};
}

} // namespace

NetsdkFindRecord findRecordOf(int32_t channel, int32_t recordType, const ZSDK_DateTime& begin,
                              const ZSDK_DateTime& end, int32_t stream)
{
    NetsdkFindRecord record{};
    record.channel = channel;
    record.fileType = fileTypeOf(recordType);
    record.begin = timeOf(begin);
    record.end = timeOf(end);
    record.stream = stream;
    return record;
}

void intervalsOfMinuteMap(const NetsdkMinuteMap& map, std::list<ZSDK_ArchiveInterval>& intervals)
{
    for (int32_t minute = 0; minute < 1440; ++minute) {
        const uint8_t byte = map.minutes[minute / 2];
        // Two minutes share a byte: minutes 6 and 7 both read byte 3, so a byte of 0x2f gives kind
        // 2 for minute 6 and kind 15 for minute 7.
        const int32_t kind = minute % 2 == 0 ? byte >> 4 : byte & 0x0f;
        const int32_t type = intervalTypeOf(kind);
        if (type != 0)
            appendArchiveMinute(intervals, minute, type);
    }
}

} // namespace zsdk::backends::netsdk
