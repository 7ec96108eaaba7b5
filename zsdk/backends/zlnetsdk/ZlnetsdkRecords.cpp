#include "zlnetsdk/ZlnetsdkRecords.h"

#include "backend/BaseSdkInterface.h"
#include "common/VendorTables.h"
#include "zlnetsdk/ZlnetsdkTables.h"

#include <cstring>

namespace zsdk::backends::zlnetsdk {
namespace {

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

std::optional<ZSDK_DeviceInfo> deviceInfoFromRecord(const ZLNET_DeviceInfo& record)
{
    const int32_t total = record.totalChannels;
    int32_t analog = record.analogChannels;
    int32_t digital = record.digitalChannels;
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
        std::memcpy(&param, frame.param, sizeof param);
        packet.vendorTime = param.frameTime;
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

} // namespace zsdk::backends::zlnetsdk
