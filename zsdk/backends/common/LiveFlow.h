#pragma once

#include "common/Family.h"
#include "common/LiveStreams.h"
#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <cstdint>
#include <string>

class BaseSdkInterface;
class LivePlayInfo;

namespace zsdk::backends {

// The vendor calls of one family's live streams. Each answers true on success; lastError gives the
// library's number of the last failure on this thread (null for a library without one: 0).
struct LiveOperations
{
    // Starts the vendor stream of a play for the login `session` and writes its vendor handle. A
    // library that takes the data callback with the start gets the play's key here as user value.
    bool (*start)(uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t key, int32_t* vendorPlay);
    // Gives the library the data callback with the play's key as user value; null when start did.
    bool (*setCallback)(uintptr_t session, int32_t vendorPlay, uintptr_t key);
    // Takes the data callback back; null when the library's stop does that.
    bool (*removeCallback)(uintptr_t session, int32_t vendorPlay);
    // Stops the vendor stream: no callback of it runs or follows once this returns (the stand-ins'
    // contract), also when called from inside that stream's own callback.
    bool (*stop)(uintptr_t session, int32_t vendorPlay);
    int32_t (*lastError)();
};

// The one live flow of every backend: start, set callback, stop, remove callback and close, keyed
// by the play inside (LiveStreams); a backend gives its operations and a frame converter.
//
// play(): the vendor start (code 26 on failure), the key's entry, the callback (code 28: the stream
// is stopped again and the entry closed). stop(): remove callback (code 31), stop (code 29), and the
// entry is closed in any case, so no frame of the play reaches the layer after it returns.
class ZSDK_INTERNAL LiveFlow
{
public:
    constexpr LiveFlow(const FamilyDescriptor& family, const LiveOperations& operations)
        : family_(family), operations_(operations)
    {}

    bool play(BaseSdkInterface& backend, uintptr_t session, LivePlayInfo& play, ZSDK_Result* result) const;
    bool stop(uintptr_t session, LivePlayInfo& play, ZSDK_Result* result) const;

    // For the backend's data callback: the frame of vendor stream `vendorPlay` with the user value
    // `key`, turned into a packet by convert(frame, family, clock, packet). 1 when a play took it.
    template <typename Frame, typename Convert>
    int32_t deliver(uintptr_t key, int32_t vendorPlay, const Frame& frame, Convert&& convert) const
    {
        const FamilyDescriptor& family = family_;
        const LiveStreams::Outcome outcome =
            LiveStreams::deliver(key, vendorPlay, [&](PacketClock& clock, ZSDK_MediaPacket& packet) {
                convert(frame, family, clock, packet);
            });
        return answerOf(outcome, key, vendorPlay);
    }

    const FamilyDescriptor& family() const { return family_; }

private:
    int32_t answerOf(LiveStreams::Outcome outcome, uintptr_t key, int32_t vendorPlay) const;
    int32_t lastError() const { return operations_.lastError ? operations_.lastError() : 0; }

    const FamilyDescriptor& family_;
    const LiveOperations& operations_;
};

} // namespace zsdk::backends
