#pragma once

#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <cstdint>

namespace zsdk {

// The play clock of one live play, kept by the layer for every vendor backend (the play's record
// holds it, with the play's last frame rate): each video frame moves it on by
// one frame interval at the frame's rate scaled by the speed level; an audio frame carries the clock
// as it stands. A frame without a rate takes the stream's last rate, and 25 before there is one.
class ZSDK_INTERNAL PacketClock
{
public:
    static constexpr uint32_t kDefaultRate = 25;

    // Writes the packet's frame rate (scaled) and play timestamp (the clock after the step).
    void stampVideo(uint32_t vendorRate, int32_t speedLevel, ZSDK_MediaPacket& packet);
    // Writes the packet's play timestamp; the clock does not move.
    void stampAudio(ZSDK_MediaPacket& packet) const { packet.playTimestamp = clockMs_; }

    uint64_t nowMs() const { return clockMs_; }
    uint32_t lastRate() const { return lastRate_; }

private:
    uint32_t lastRate_ = 0;
    uint64_t clockMs_ = 0;
};

} // namespace zsdk
