#pragma once

#include "core/InternalApi.h"
#include "playback/PacketClock.h"
#include "zsdk/play.h"

#include <atomic>
#include <cstdint>

class BaseSdkInterface;

// One running live play: the caller's request, the vendor's stream handle and the backend that
// started it. Owned by its backend's live registry once the play runs.
class ZSDK_INTERNAL LivePlayInfo
{
public:
    LivePlayInfo(const ZSDK_LivePlayInfo& request, BaseSdkInterface* owner, int32_t playHandle);

    int32_t playHandle() const { return request_.playHandle; }
    const ZSDK_LivePlayInfo& request() const { return request_; }
    BaseSdkInterface* owner() const { return owner_; }

    // Written by the backend's doLiveVideoPlay; read by its callbacks and stop.
    int32_t vendorHandle() const { return vendorHandle_.load(); }
    void setVendorHandle(int32_t handle) { vendorHandle_.store(handle); }

    // Calls the request's packet callback, when there is one.
    void deliverPacket(const ZSDK_MediaPacket& packet) const;

    // The play's clock and last frame rate, and whether its pictures have begun (at a key frame).
    // Only the delivery of a frame of this play uses them, one at a time (the live flow's entry of
    // the play orders them).
    zsdk::PacketClock& clock() { return clock_; }
    bool picturesBegun() const { return picturesBegun_; }
    void beginPictures() { picturesBegun_ = true; }

private:
    ZSDK_LivePlayInfo request_;
    BaseSdkInterface* const owner_;
    std::atomic<int32_t> vendorHandle_{0};
    zsdk::PacketClock clock_;
    bool picturesBegun_ = false;
};
