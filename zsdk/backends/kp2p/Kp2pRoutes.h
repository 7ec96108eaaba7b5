#pragma once

#include "core/InternalApi.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace zsdk::backends::kp2p {

// Where the library's frames go. The library tells a frame's connection, channel and stream flag;
// every live play is routed by all three, so two devices (or two streams of one channel) never
// feed each other's decoders. One vendor stream serves every play of its (connection, channel, flag).
class ZSDK_INTERNAL Kp2pRoutes
{
public:
    struct Stream
    {
        uint32_t connection = 0;
        uint32_t channel = 0;
        int32_t flag = 0;
        bool operator<(const Stream& other) const
        {
            return std::tie(connection, channel, flag) <
                   std::tie(other.connection, other.channel, other.flag);
        }
    };
    struct Route
    {
        uintptr_t key = 0; // the play's live-stream key; 0 until its frames are wanted
        int32_t vendorPlay = 0;
    };

    // Reserves a play of the stream; its vendor handle, and whether it is the stream's first play
    // (the caller opens the vendor stream then).
    std::pair<int32_t, bool> reserve(const Stream& stream);
    // Drops a reservation whose vendor stream did not open.
    void release(int32_t vendorPlay);
    // Starts routing frames of the play's stream to the key; false for an unknown play.
    bool route(int32_t vendorPlay, uintptr_t key);
    // Ends a play: its stream, and whether it was the stream's last play (the caller closes the
    // vendor stream then). None for an unknown play.
    std::optional<std::pair<Stream, bool>> remove(int32_t vendorPlay);
    // The plays a frame of the stream goes to, in the order they started.
    std::vector<Route> routesOf(const Stream& stream) const;

    // The process-wide routes of the library's callback.
    static Kp2pRoutes& instance();

private:
    mutable std::mutex mutex_;
    int32_t nextPlay_ = 1;
    std::map<Stream, std::vector<Route>> streams_;
    std::map<int32_t, Stream> plays_;
};

} // namespace zsdk::backends::kp2p
