#include "playback/PacketClock.h"

#include "backend/BaseSdkInterface.h"

namespace zsdk {

void PacketClock::stampVideo(uint32_t vendorRate, int32_t speedLevel, ZSDK_MediaPacket& packet)
{
    const uint32_t rate = vendorRate != 0 ? vendorRate : (lastRate_ != 0 ? lastRate_ : kDefaultRate);
    // A slow level can scale a rate of 1 or 2 down to nothing; one frame a second is the slowest step.
    uint32_t scaled = BaseSdkInterface::playbackSpeedFactor(rate, speedLevel);
    if (scaled == 0)
        scaled = 1;
    clockMs_ += static_cast<uint64_t>(BaseSdkInterface::frameIntervalMs(scaled));
    packet.frameRate = static_cast<int32_t>(scaled);
    packet.playTimestamp = clockMs_;
    lastRate_ = rate;
}

} // namespace zsdk
