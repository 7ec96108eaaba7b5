/*
 * Turns a live frame of the library into the layer's media packet, finding the codec by its name.
 * Frames are to pass isDelivered() first, since the converter takes every type but audio for
 * video.
 */
#include "kp2p/Kp2pFrames.h"

#include "P2PSDKClient.h"
#include "kp2p/Kp2pTables.h"

#include <strings.h>

namespace zsdk::backends::kp2p {

int32_t codingOfName(const char* name)
{
    // strcasecmp must not get a null pointer, so a missing name ends here with the answer of an
    // unknown one.
    if (!name)
        return 0;
    if (strcasecmp(name, "h264") == 0)
        return kCodingH264;
    if (strcasecmp(name, "h265") == 0)
        return kCodingH265;
    if (strcasecmp(name, "jpeg") == 0)
        return kCodingJpeg;
    return 0;
}

bool isDelivered(const Frame& frame)
{
    return frame.type != KP2P_FRAME_IGNORED;
}

void fillMediaPacket(const Frame& frame, const FamilyDescriptor& family, PacketClock& clock,
                     ZSDK_MediaPacket& packet)
{
    packet = ZSDK_MediaPacket{};
    packet.data = frame.data;
    packet.size = frame.size;
    if (frame.type == KP2P_FRAME_AUDIO) {
        packet.audio = 1;
        clock.stampAudio(packet);
        return;
    }
    // Live plays run at speed level 0.
    clock.stampVideo(0, 0, packet);
    packet.width = frame.width;
    packet.height = frame.height;
    packet.codec = family.codec(codingOfName(frame.codec));
    packet.frameKind = family.frameKind(frame.type);
}

} // namespace zsdk::backends::kp2p
