#pragma once

#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"

#include <cstdint>
#include <type_traits>

class BaseSdkInterface;

namespace zsdk::backends {

// Hands the frames of the vendors' live data callbacks to the layer's live plays.
//
// A backend opens an entry for a play before it gives the vendor its data callback, passes the
// returned key as the callback's user value, and closes the entry once the vendor stream is
// stopped. Every frame is looked up by that key: a frame of a play that is not (yet, or no longer)
// registered with its backend is dropped, and so is a frame of another vendor stream. close() waits
// for a delivery of the entry in progress on another thread and none follows it, so a backend never
// outlives a delivery even when a vendor's stop failed; from inside the play's own packet callback
// it returns at once. No lock of the layer is held while the packet callback runs. Each play's
// packet clock is kept in the layer's play record, and its pictures start at a key frame: a decoder
// given inter frames before the first key frame has no parameter sets.
class ZSDK_INTERNAL LiveStreams
{
public:
    enum class Outcome
    {
        Delivered,
        NoPlay,            // the key or its play is not registered
        OtherVendorHandle, // the frame belongs to another vendor stream
        BeforeKeyFrame,    // an inter picture before the play's first key frame
    };

    // The user value for the vendor's callback of a play of `backend`.
    static uintptr_t open(BaseSdkInterface& backend, int32_t playHandle);
    // Ends an entry; a delivery of it in progress on another thread has returned when this returns
    // (it may wait for as long as the caller's packet callback takes).
    static void close(uintptr_t key);

    // Called on a vendor thread with a frame of the vendor stream `vendorHandle`: fill(clock, packet)
    // builds the packet with the play's clock, which is kept only when the packet is delivered.
    template <typename Fill> static Outcome deliver(uintptr_t key, int32_t vendorHandle, Fill&& fill)
    {
        using FillType = std::remove_reference_t<Fill>;
        return deliverWith(
            key, vendorHandle,
            [](void* context, PacketClock& clock, ZSDK_MediaPacket& packet) {
                (*static_cast<FillType*>(context))(clock, packet);
            },
            const_cast<std::remove_const_t<FillType>*>(&fill));
    }

    // Number of open entries (for tests).
    static std::size_t openCount();

private:
    using FillThunk = void (*)(void* context, PacketClock& clock, ZSDK_MediaPacket& packet);
    static Outcome deliverWith(uintptr_t key, int32_t vendorHandle, FillThunk fill, void* context);
};

} // namespace zsdk::backends
