#pragma once
// The live plays of a library: each a media stream of one of its logins, under a handle that is
// never reused. A stop keeps the media stream's contract: a frame handler running on another thread
// has returned when it returns, and none follows.

#include "zstandin/HandleTable.h"
#include "zstandin/LibraryCore.h"
#include "zstandin/MediaStream.h"

#include <cstdint>
#include <memory>

namespace zstandin {

class LivePlays
{
public:
    // Opens the live stream of a login's channel (main or sub stream); the play handle, or -1 with
    // the library's last error set.
    std::int32_t start(const LibraryCore& core, std::int32_t login, std::int32_t channel, bool subStream,
                       Millis wait);
    // False for an unknown play.
    bool stop(std::int32_t play);
    bool setFrameHandler(std::int32_t play, MediaStream::FrameHandler handler);
    bool clearFrameHandler(std::int32_t play);
    // Stops the plays of a login, or every play.
    void stopOf(std::int32_t login);
    void stopAll();

private:
    struct Play
    {
        std::shared_ptr<MediaStream> stream;
        std::int32_t login = 0;
    };
    HandleTable<Play> plays_;
};

} // namespace zstandin
