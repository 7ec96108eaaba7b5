/*
 * Keeps a live play's request under its issued handle, which deliverPacket passes to the callback
 * with each packet.
 */
#include "LivePlayInfo.h"

LivePlayInfo::LivePlayInfo(const ZSDK_LivePlayInfo& request, BaseSdkInterface* owner, int32_t playHandle)
    : request_(request), owner_(owner)
{
    request_.playHandle = playHandle;
}

void LivePlayInfo::deliverPacket(const ZSDK_MediaPacket& packet) const
{
    if (request_.packetCallback)
        request_.packetCallback(request_.playHandle, &packet, request_.userData);
}
