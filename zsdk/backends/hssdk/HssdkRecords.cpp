/*
 * Turns the library's frames and file types into the layer's packets and record types, and builds
 * search conditions for the way back. Live frames come with header and bytes apart and get their
 * play time from the play's clock; archive frames come as one block and get none here. Both
 * converters first reset the caller's packet, so nothing of an earlier frame stays in it.
 */
#include "hssdk/HssdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "core/Utils.h"

#include <cstring>

namespace zsdk::backends::hssdk {

void fillMediaPacket(const HssdkFrame& frame, const FamilyDescriptor& family, PacketClock& clock,
                     ZSDK_MediaPacket& packet)
{
    packet = ZSDK_MediaPacket{};
    packet.data = frame.data;
    packet.size = frame.size;
    // Without a header there is nothing to describe the bytes by, and the clock is not called.
    if (!frame.header)
        return;
    const HssdkStreamHeader& header = *frame.header;
    if (header.frameClass == IPCNET_CLASS_VIDEO) {
        packet.vendorTime = header.timeStamp;
        // The play's own clock, not the device's stamp: the pacing of every family runs on it.
        clock.stampVideo(header.frameRate, 0, packet);
        packet.width = header.width;
        packet.height = header.height;
        packet.codec = family.codec(header.coding);
        packet.frameKind = family.frameKind(header.frameKind);
    } else if (header.frameClass == IPCNET_CLASS_AUDIO) {
        packet.vendorTime = header.timeStamp;
        packet.audio = 1;
        clock.stampAudio(packet);
        packet.audioParam1 = header.audioParam1;
        packet.audioParam2 = header.audioParam2;
        packet.audioParam3 = header.audioParam3;
    }
}

bool fillArchivePacket(const uint8_t* data, uint32_t size, const FamilyDescriptor& family,
                       ZSDK_MediaPacket& packet)
{
    packet = ZSDK_MediaPacket{};
    // The size test guards the copy and the unsigned subtraction below, which would wrap on a
    // shorter block. A block of exactly the header's size passes and gives a packet of 0 bytes.
    if (!data || size < sizeof(HssdkStreamHeader))
        return false;
    HssdkStreamHeader header;
    // Copied out, since a plain byte pointer need not be aligned for the header's fields.
    std::memcpy(&header, data, sizeof header);
    packet.data = data + sizeof header;
    packet.size = size - static_cast<uint32_t>(sizeof header);
    packet.vendorTime = header.timeStamp;
    packet.dateTime = zsdk::timeToNetTime(header.timeStamp);
    if (header.frameClass == IPCNET_CLASS_VIDEO) {
        packet.frameRate = header.frameRate;
        packet.width = header.width;
        packet.height = header.height;
        packet.codec = family.codec(header.coding);
        packet.frameKind = family.frameKind(header.frameKind);
    } else if (header.frameClass == IPCNET_CLASS_AUDIO) {
        packet.audio = 1;
        packet.audioParam1 = header.audioParam1;
        packet.audioParam2 = header.audioParam2;
        packet.audioParam3 = header.audioParam3;
    }
    return true;
}

int32_t recordTypeOfFile(int32_t fileType)
{
    switch (fileType) {
    case IPCNET_FILE_ALARM:
        return 3;
    case IPCNET_FILE_MOTION:
        return 4;
    case IPCNET_FILE_MANUAL:
        return 0;
    default:
        return 2;
    }
}

HssdkFindCondition findCondition(int64_t begin, int64_t end, uint32_t purpose)
{
    HssdkFindCondition condition{};
    // Seconds past 4294967295 wrap: 4294967301 becomes 5.
    condition.begin = static_cast<uint32_t>(begin);
    condition.end = static_cast<uint32_t>(end);
    condition.limit = 3000;
    condition.purpose = purpose;
    return condition;
}

ZSDK_DeviceInfo cameraDeviceInfo()
{
    ZSDK_DeviceInfo info;
    info.deviceType = 2;
    // Reads the type set just above, so these two lines keep their order.
    info.typeName = BaseSdkInterface::deviceTypeName(info.deviceType);
    info.totalChannels = 1;
    info.analogChannels = 1;
    return info;
}

} // namespace zsdk::backends::hssdk
