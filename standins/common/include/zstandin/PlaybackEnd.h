#pragma once

#include "zstandin/MediaStream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace zstandin {

// The numbers a library tells the end of a playback with.
struct PlaybackEndCodes
{
    std::int64_t rangeEnd;    // the device sent the end of the asked range
    std::int64_t deviceError; // the device's error event carried no number of its own
    std::int64_t streamLost;  // the stream closed without an end or error event
};

// Sets the stream's event and end handlers so that `tell` runs once per playback, on its delivery
// thread: at the device's end event, at its error event (with the event's number), or when the
// stream closed without either (the end event closes it too, and comes first). A stop tells nothing.
// The flag it returns is set once told: a library that delivers no frame after the end reads it.
std::shared_ptr<const std::atomic<bool>> tellPlaybackEndOnce(MediaStream& stream, PlaybackEndCodes codes,
                                                             std::function<void(std::int64_t)> tell);

} // namespace zstandin
