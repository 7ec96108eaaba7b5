#include "netsdk/NetsdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "common/FramePacket.h"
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
    fillPacketFromFrame(frame, frame.frameType == NETSDK_FRAME_AUDIO, speedLevel, family, clock, packet);
}

} // namespace zsdk::backends::netsdk
