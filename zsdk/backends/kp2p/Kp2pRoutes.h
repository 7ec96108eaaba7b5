#pragma once

#include "core/InternalApi.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace zsdk::backends::kp2p {

// Where the library's frames go. The library tells a frame's connection, channel and stream flag;
// every live play is routed by all three, so two devices (or two streams of one channel) never
// feed each other's decoders. One vendor stream serves every play of its (connection, channel, flag).
//
// The library never tells that the device ended a stream: a dead stream stays open in it, and a play
// joining it gets nothing. A stop that finds its shared stream silent closes it, so that the next play
// of the stream opens it again and the plays that go on get its frames again.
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

    // A stream this long without a frame is taken for one the device ended; a stream that sends
    // slowly (a picture a second, say) only after kPaceTimes its usual gap between frames, up to
    // kSilentAtMostMs (below a tile's own silence limit, whose restart's stop closes it).
    static constexpr int64_t kSilentMs = 500;
    static constexpr int64_t kPaceTimes = 3;
    static constexpr int64_t kSilentAtMostMs = 5000;

    using MillisecondClock = std::function<int64_t()>;
    explicit Kp2pRoutes(MillisecondClock clock = steadyMilliseconds);

    // Reserves a play of the stream; its vendor handle, and whether the caller opens the vendor stream
    // now (it is closed: the stream's first play, or the first after a stop closed it) and tells the
    // outcome with opened(). Waits while another play opens or closes the stream.
    std::pair<int32_t, bool> reserve(const Stream& stream);
    // The vendor open that reserve asked for worked or failed (the stream stays closed: the caller
    // drops its reservation, and the next play tries again).
    void opened(const Stream& stream, bool ok);
    // Drops a reservation whose vendor stream did not open.
    void release(int32_t vendorPlay);
    // Starts routing frames of the play's stream to the key; false for an unknown play.
    bool route(int32_t vendorPlay, uintptr_t key);
    // Ends a play: its stream, and whether the caller closes the vendor stream now (the stream's last
    // play, or the stream delivered nothing for kSilentMs) and tells its end with closed(). None for
    // an unknown play.
    std::optional<std::pair<Stream, bool>> remove(int32_t vendorPlay);
    // The vendor close that remove asked for returned.
    void closed(const Stream& stream);
    // The plays a frame of the stream goes to, in the order they started.
    std::vector<Route> routesOf(const Stream& stream) const;
    // A frame of the stream arrived: its plays, as routesOf.
    std::vector<Route> frameArrived(const Stream& stream);

    // The process-wide routes of the library's callback.
    static Kp2pRoutes& instance();
    static int64_t steadyMilliseconds();

private:
    enum class State
    {
        Closed,
        Opening,
        Open,
        Closing,
    };
    struct Entry
    {
        State state = State::Closed;
        int64_t lastFrameMs = 0; // or when it opened
        bool framed = false;     // a frame arrived since it opened
        int64_t paceMs = 0;      // its recent longest gap between two frames, fading
        std::vector<Route> routes;
    };

    std::vector<Route> wantedOf(const Stream& stream) const; // under mutex_
    // Whether the stream has delivered nothing for longer than its pace explains (under mutex_).
    bool endedByDevice(const Entry& entry) const;
    // Forgets a closed stream without plays (under mutex_).
    void dropIfUnused(std::map<Stream, Entry>::iterator entry);

    const MillisecondClock clock_;
    mutable std::mutex mutex_;
    std::condition_variable settled_; // a stream left Opening or Closing
    int32_t nextPlay_ = 1;
    std::map<Stream, Entry> streams_;
    std::map<int32_t, Stream> plays_;
};

} // namespace zsdk::backends::kp2p
