/*
 * Reports the end of a playback through tell once, with the reason that comes first: an end event,
 * an error event or the end of the stream.
 */
#include "zstandin/PlaybackEnd.h"

#include <nlohmann/json.hpp>
#include <string>

namespace zstandin {

std::shared_ptr<const std::atomic<bool>> tellPlaybackEndOnce(MediaStream& stream, PlaybackEndCodes codes,
                                                             std::function<void(std::int64_t)> tell)
{
    auto told = std::make_shared<std::atomic<bool>>(false);
    const auto finish = [told, tell = std::move(tell)](std::int64_t reason) {
        if (!told->exchange(true))
            tell(reason);
    };
    stream.setEventHandler([finish, codes](const nlohmann::json& event) {
        const std::string name = event.value("event", "");
        if (name == "end") {
            finish(codes.rangeEnd);
        } else if (name == "error") {
            const std::int64_t error = event.value("vendorError", codes.deviceError);
            // An error event that carries the rangeEnd number would read as a normal finish, so
            // deviceError replaces it.
            finish(error == codes.rangeEnd ? codes.deviceError : error);
        }
    });
    stream.setEndHandler([finish, codes](StreamEnd) { finish(codes.streamLost); });
    return told;
}

} // namespace zstandin
