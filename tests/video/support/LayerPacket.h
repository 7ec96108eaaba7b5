#pragma once

#include <QByteArray>
#include <zsdk/play.h>

// A media packet as the layer delivers it, owning its bytes for tests; converts to the layer's record,
// which points at those bytes.
struct LayerPacket
{
    QByteArray data;
    int32_t width = 0;
    int32_t height = 0;
    bool audio = false;
    int32_t codec = 0;
    int32_t frameKind = 0; // 1 key frame, 3 other

    operator ZSDK_MediaPacket() const
    {
        ZSDK_MediaPacket p;
        p.data = reinterpret_cast<const uint8_t*>(data.constData());
        p.size = uint32_t(data.size());
        p.audio = audio ? 1 : 0;
        p.codec = codec;
        p.frameKind = frameKind;
        p.width = width;
        p.height = height;
        return p;
    }
};
