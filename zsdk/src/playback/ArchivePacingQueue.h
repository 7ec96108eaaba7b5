#pragma once

#include "TickSource.h"
#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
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
    // For a vendor that cannot pause: ends its playback, and later starts it again from the queue's
    // resume time (ArchivePacingQueue::beginRestart). Both only ask (called from the vendor's and the
    // timer's threads, they never wait for the vendor); the owner runs them in order, elsewhere.
    virtual void stopVendor() = 0;
    virtual void restartVendor() = 0;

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
//  - a vendor that cannot pause is stopped instead, and started again from where the queue ends once
//    no more than 250 wait: past 1000 waiting packets the queue takes the rest of the last queued
//    second (at most kMostWaiting in all), ends the vendor's playback at the first packet of a later
//    second and drops what still comes of it; the vendor restarts at that packet's date-time, and
//    what it delivers before that time is dropped. So no recording is skipped and none comes twice,
//    and the restarted playback begins at a whole second, where a vendor starts at a key frame.
//
// Locks: the play's mutex guards the queue's state and is never held while calling out (the packet
// callback, the vendor, the timer). Vendor threads push, the tick source ticks on its own thread, and
// playback control calls the rest.
class ZSDK_INTERNAL ArchivePacingQueue
{
public:
    static constexpr uint32_t kPauseAbove = 1000;
    static constexpr uint32_t kResumeAtOrBelow = 250;
    // The most packets that wait for a vendor that cannot pause: past 1000 the queue finishes the
    // second it holds; one whose date-times stand still is cut here.
    static constexpr uint32_t kMostWaiting = 1250;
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

    // The play ends: no tick releases a packet or asks the vendor anything from now on, a tick under
    // way included (it stops before its next packet). Never waits.
    void endReleases();
    // Stops the ticks as the destructor does, for a play that ends before it goes: nothing is
    // released after this returns. Waits for a tick under way, unless called from inside it.
    void stopReleasing() { ticks_->stop(); }
    // Whether a tick runs now, and whether it runs on the calling thread (a packet callback's call).
    bool tickRunning() const;
    bool insideTick() const;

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

    // Where a (re)started vendor playback begins: where the queue stopped the vendor while it holds
    // it stopped, else the date-time of the last released video packet (zero when none was).
    ZSDK_DateTime resumeTime() const;

    // Playback control resumed or restarted the vendor: a pause of the queue's own is over.
    void vendorRunsAgain();
    // Before the vendor restarts from the last released picture: the waiting packets would come again,
    // and a stop or restart the queue asked for is no longer wanted.
    void discardWaiting();

    // The owner, before it runs a stop the queue asked for: true while the queue still wants it.
    bool wantsVendorStopped() const;
    // The owner, right before it starts the vendor again: true while the queue still wants that; it
    // then takes the packets from its resume time on.
    bool beginRestart();
    // The restart was refused and is to be tried again: the queue waits for it, from the same resume
    // time (beginRestart takes it again).
    void retryRestart();
    // The restart is given up: the queue plays out what it holds, then releases the play's failure
    // report (a packet with no data whose `failure` is `code`), and asks nothing more.
    void restartFailed(int32_t code);
    // The vendor's playback ended before its range did (its stream was cut or closed, or the device
    // sent an error): as a restart given up, the queue plays out what it holds, then releases the
    // play's failure report, once. A playback the queue stopped itself is started again by the queue
    // (its restart reports for it): nothing then.
    void vendorBrokeOff(int32_t code);

    size_t size() const;
    // The most packets that waited at once since the play began.
    size_t peakSize() const;
    uint64_t clock() const;
    // Packets the queue did not keep: what a stopped vendor still delivered, and what a restarted one
    // delivered before the resume time.
    uint64_t droppedPackets() const;
    bool vendorPausedByQueue() const;

private:
    struct Entry
    {
        ZSDK_MediaPacket packet;
        std::vector<uint8_t> bytes;
        int32_t baseFrameRate = 0; // the vendor's rate, before the speed level
    };

    // What becomes of a packet of a vendor that cannot pause.
    enum class Hold
    {
        Admitting,  // below the bound
        Finishing,  // past it: takes the rest of the last queued second
        Stopped,    // the vendor is asked to stop: drops what still comes
        Restarting, // the vendor starts again: takes what comes from the resume time on
    };

    // Queues the play's failure report after the waiting packets (under the mutex).
    void queueFailureLocked(int32_t code);
    // True when `incoming` is kept; `askStop` is set when the vendor is to be stopped now.
    bool admitLocked(const ZSDK_MediaPacket& incoming, bool& askStop);
    // The date-time of the last waiting packet that has one, else of the last released picture.
    ZSDK_DateTime lastQueuedDateTimeLocked() const;
    uint64_t nextTickInLocked() const;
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
    size_t peakSize_ = 0;
    bool paused_ = false;
    bool ticksStarted_ = false;
    bool vendorPausedByQueue_ = false;
    bool vendorCannotPause_ = false;
    bool releasing_ = true;      // until endReleases
    std::thread::id tickThread_; // the thread of the tick under way; none between ticks
    Hold hold_ = Hold::Admitting;
    int64_t finishSecond_ = -1;  // Finishing: the last queued second (-1: none known)
    ZSDK_DateTime resumeAt_{};   // Stopped, Restarting: where the vendor starts again
    bool restartAsked_ = false;  // Stopped: the restart is asked for
    bool failureQueued_ = false; // the play's failure report waits or was released
};
