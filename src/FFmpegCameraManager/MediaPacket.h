#pragma once

#include <QByteArray>
#include <QMetaType>
#include <cstdint>

// The application's copy of one delivered media packet. `data` wraps the layer's bytes without copying
// and is valid only while the packet callback runs; the decoder copies what it keeps.
struct MediaPacket
{
    QByteArray data;
    int32_t width = 0;
    int32_t height = 0;
    bool isAudio = false;
    int32_t timestamp = 0;
    int32_t codecId = 0;
    int32_t frameKind = 0; // 1 key frame, 3 other
    int64_t frameTime = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

Q_DECLARE_METATYPE(MediaPacket)
