#include "netsdk/NetsdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "netsdk/NetsdkTables.h"

#include <algorithm>

namespace zsdk::backends::netsdk {

std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const NetsdkDeviceRecord& record)
{
    const int32_t analog = record.analogChannels;
    const int32_t digital = record.digitalChannels;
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
    packet = ZSDK_MediaPacket{};
    packet.data = frame.data;
    packet.size = frame.size;
    packet.vendorTime = frame.frameTime;
    packet.audio = frame.frameType == NETSDK_FRAME_AUDIO ? 1 : 0;
    if (packet.audio) {
        clock.stampAudio(packet);
    } else {
        clock.stampVideo(frame.frameRate, speedLevel, packet);
        packet.width = frame.width;
        packet.height = frame.height;
        packet.codec = family.codec(frame.coding);
        packet.frameKind = family.frameKind(frame.frameType);
    }
    packet.dateTime.year = static_cast<uint16_t>(frame.year);
    packet.dateTime.month = static_cast<uint8_t>(frame.month);
    packet.dateTime.day = static_cast<uint8_t>(frame.day);
    packet.dateTime.hour = static_cast<uint8_t>(frame.hour);
    packet.dateTime.minute = static_cast<uint8_t>(frame.minute);
    packet.dateTime.second = static_cast<uint8_t>(frame.second);
}

} // namespace zsdk::backends::netsdk
