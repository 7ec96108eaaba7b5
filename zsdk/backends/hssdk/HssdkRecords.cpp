#include "hssdk/HssdkRecords.h"

#include "backend/BaseSdkInterface.h"

namespace zsdk::backends::hssdk {

void fillMediaPacket(const HssdkFrame& frame, const FamilyDescriptor& family, PacketClock& clock,
                     ZSDK_MediaPacket& packet)
{
    packet = ZSDK_MediaPacket{};
    packet.data = frame.data;
    packet.size = frame.size;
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

ZSDK_DeviceInfo cameraDeviceInfo()
{
    ZSDK_DeviceInfo info;
    info.deviceType = 2;
    info.typeName = BaseSdkInterface::deviceTypeName(info.deviceType);
    info.totalChannels = 1;
    info.analogChannels = 1;
    return info;
}

} // namespace zsdk::backends::hssdk
