#pragma once

#include "TickSource.h"
#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// What a pacing queue needs of the archive play that owns it.
class ArchivePacingOwner
{
public:
    // Hands a due packet to the play's packet callback.
    virtual void releasePacket(const ZSDK_MediaPacket& packet) = 0;
    // Asks the vendor to pause the playback; false when it cannot (or did not).
    virtual bool pauseVendor() = 0;
    virtual void resumeVendor() = 0;

protected:
    ~ArchivePacingOwner() = default;
};

// Holds the packets of one archive play until their play time and releases them then: the timer ticks
// every 20 ms, and sooner when the next packet is due before the next regular tick (at a fast speed the
// frames are 10 ms apart, at a slow one 166 ms, neither a multiple of 20). Vendors
// deliver recordings faster than real time, so the queue also keeps the vendor from running too far
// ahead:
//  - above 1000 waiting packets it pauses the vendor once, and resumes it once when no more than 250
//    wait (about ten seconds at 25 fps), early enough for the vendor to catch up without a stall; a
//    queue that runs empty at the end of a recording asks nothing more;
//  - a vendor that cannot pause gets a hard bound instead: when a packet would make the queue exceed
//    1000 packets, the oldest group of pictures (the packets before the next video key frame) is
//    dropped and the clock skips to the new first packet, so the released stream always restarts at
//    a key frame without a pause; when no later key frame waits, an incoming key frame replaces the
//    whole queue and any other incoming packet is dropped.
//
// Locks: the play's mutex guards the queue's state and is never held while calling out (the packet
// callback, the vendor, the timer). Vendor threads push, the tick source ticks on its own thread, and
// playback control calls the rest.
class ZSDK_INTERNAL ArchivePacingQueue
{
public:
    static constexpr uint32_t kPauseAbove = 1000;
    static constexpr uint32_t kResumeAtOrBelow = 250;
    static constexpr uint64_t kTickMs = 20;
    static constexpr int32_t kDefaultFrameRate = 25;
    static constexpr int32_t kSlowestLevel = -4;
    static constexpr int32_t kFastestLevel = 4;

    enum class SpeedChange
    {
        Changed,
        AtLimit, // already at -4 or 4: nothing changed
        Paused,  // the release is paused: nothing changed
    };

    // `ticks` defaults to a 20 ms PacingTimer; it is started by the first push.
    ArchivePacingQueue(ArchivePacingOwner& owner, std::recursive_mutex& mutex,
                       std::unique_ptr<zsdk::TickSource> ticks = nullptr);
    // Stops the ticks (waiting for a running one) before it frees the waiting packets, so no packet
    // of the play is delivered after this returns.
    ~ArchivePacingQueue();

    ArchivePacingQueue(const ArchivePacingQueue&) = delete;
    ArchivePacingQueue& operator=(const ArchivePacingQueue&) = delete;

    // A vendor frame: copied, given its frame rate at the play's speed (a rate of 0 means the last
    // known one, 25 at first) and its play timestamp, and queued.
    void push(const ZSDK_MediaPacket& packet);
    // One tick, `elapsedMs` after the previous one: moves the clock on, releases the packets that are
    // due and answers how many milliseconds later the next packet is due (20 at most, at least 1).
    uint64_t tick(uint64_t elapsedMs = kTickMs);

    void pause();
    void resume();
    bool isPaused() const;

    // One speed step slower (-1) or faster (+1); retimes the waiting packets.
    SpeedChange changeSpeed(int32_t step);
    int32_t speedLevel() const;
    // Restarts the clock and gives the waiting packets new play times at the current speed level;
    // returns the next play timestamp.
    uint64_t retime();
    uint64_t nextPlayTimestamp() const;
    ZSDK_DateTime lastVideoDateTime() const;

    // Playback control resumed or restarted the vendor: a pause of the queue's own is over.
    void vendorRunsAgain();
    // Before the vendor restarts from the last released picture: the waiting packets would come again.
    void discardWaiting();

    size_t size() const;
    uint64_t clock() const;
    uint64_t droppedPackets() const;
    bool vendorPausedByQueue() const;

private:
    struct Entry
    {
        ZSDK_MediaPacket packet;
        std::vector<uint8_t> bytes;
        int32_t baseFrameRate = 0; // the vendor's rate, before the speed level
    };

    bool admitLocked(const Entry& incoming);
    uint64_t nextTickInLocked() const;
    void skipClockTo(uint64_t playTimestamp);
    uint64_t retimeLocked();
    int32_t scaledRate(int32_t baseRate) const;

    ArchivePacingOwner& owner_;
    std::recursive_mutex& mutex_;
    std::unique_ptr<zsdk::TickSource> ticks_;

    std::deque<Entry> packets_;
    uint64_t clock_ = 0;
    uint64_t nextPlayTimestamp_ = 0;
    ZSDK_DateTime lastVideoDateTime_{};
    int32_t speedLevel_ = 0;
    int32_t lastFrameRate_ = kDefaultFrameRate;
    uint64_t dropped_ = 0;
    bool paused_ = false;
    bool ticksStarted_ = false;
    bool vendorPausedByQueue_ = false;
    bool vendorCannotPause_ = false;
};
