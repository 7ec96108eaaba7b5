#pragma once

// The media packet of a vendor frame record of the common shape (type, data, size, wall-clock
// fields, frame time, rate, width, height, coding): the shared part of the frame converters of the
// families whose libraries deliver such records.

#include "common/Family.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"

#include <cstdint>

namespace zsdk::backends {

// An audio frame keeps the play clock; a video frame moves it on and carries its size, the codec of
// its coding and the frame kind of its type from the family's tables. The packet points into the
// frame's buffer.
template <typename Frame>
void fillPacketFromFrame(const Frame& frame, bool audio, int32_t speedLevel, const FamilyDescriptor& family,
                         PacketClock& clock, ZSDK_MediaPacket& packet)
{
    packet = ZSDK_MediaPacket{};
    packet.data = frame.data;
    packet.size = frame.size;
    packet.vendorTime = frame.frameTime;
    packet.audio = audio ? 1 : 0;
    if (audio) {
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

} // namespace zsdk::backends
