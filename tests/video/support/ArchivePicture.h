#pragma once

#include "FixtureEncoder.h"

#include <zsdk/play.h>

// A small H.264 clip (CIF, 25 pictures), encoded once per test program.
inline const std::vector<FixtureEncoder::Packet>& cifH264()
{
    static const auto packets =
        FixtureEncoder::encode({"h264", "libx264", AV_CODEC_ID_H264, 352, 288, 25, 0});
    return packets;
}

// The clip's first (key) picture as the layer delivers an archive picture at minute:second of the
// day; it points at the clip's bytes.
inline ZSDK_MediaPacket archivePicture(int minute, int second)
{
    const FixtureEncoder::Packet& picture = cifH264().front();
    ZSDK_MediaPacket packet;
    packet.data = reinterpret_cast<const uint8_t*>(picture.data.constData());
    packet.size = uint32_t(picture.data.size());
    packet.codec = 27;
    packet.frameKind = 1;
    packet.dateTime.hour = uint8_t(minute / 60);
    packet.dateTime.minute = uint8_t(minute % 60);
    packet.dateTime.second = uint8_t(second);
    return packet;
}
