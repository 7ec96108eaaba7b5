#pragma once

#include <cstdint>
#include <string>

namespace zsdk::test {

// What libavformat reads back from a media file.
struct MediaProbe
{
    bool opened = false;
    std::string container; // the demuxer's name, e.g. "avi"
    std::string codec;     // of the first video stream
    int64_t videoPackets = 0;
    int64_t keyPackets = 0;
    double durationSeconds = 0; // from the first packet's start to the last packet's end
};

MediaProbe probeMedia(const std::string& path);

} // namespace zsdk::test
