/*
 * Holds archive packets that a vendor delivers at its own pace and hands them to the owner at
 * playing speed. push copies each packet and stamps it with a play time; tick advances a clock and
 * releases what has become due. When too many packets wait, the queue asks the owner to pause the
 * vendor; if that is refused, it has the vendor stopped and later restarted from a remembered
 * time, with hold_ tracking the stage. The mutex guards the shared state and is released by push
 * and tick before they call the owner.
 */
#include "ArchivePacingQueue.h"

#include "PacingTimer.h"
#include "backend/BaseSdkInterface.h"
#include "core/Utils.h"

#include <algorithm>
#include <chrono>

namespace {

// Seconds since 1970 of a date-time; -1 for the zero date-time (none given).
int64_t secondOf(const ZSDK_DateTime& dateTime)
{
    return zsdk::isZeroDateTime(dateTime) ? -1 : zsdk::netTimeToTime(dateTime);
}

} // namespace

ArchivePacingQueue::ArchivePacingQueue(ArchivePacingOwner& owner, std::recursive_mutex& mutex,
                                       std::unique_ptr<zsdk::TickSource> ticks)
    : owner_(owner), mutex_(mutex), ticks_(std::move(ticks))
{
    // A caller can pass its own tick source, for instance to drive the clock by hand; without one
    // a real timer is used.
    if (!ticks_)
        ticks_ = std::make_unique<PacingTimer>(std::chrono::milliseconds(kTickMs));
}

ArchivePacingQueue::~ArchivePacingQueue()
{
    // Stopped before the mutex is taken, because a tick still running needs that mutex to finish.
    ticks_->stop();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    packets_.clear();
}

// Expects the vendor's own rate, not one already scaled, and the mutex held for speedLevel_.
int32_t ArchivePacingQueue::scaledRate(int32_t baseRate) const
{
    const uint32_t scaled =
        BaseSdkInterface::playbackSpeedFactor(static_cast<uint32_t>(baseRate), speedLevel_);
    // A slow level can round a low rate down to 0; the play timestamps then still advance.
    return scaled == 0 ? 1 : static_cast<int32_t>(scaled);
}

// Decides everything under the lock, notes in three flags what is to be asked of others, and acts
// on them after the lock's scope has ended.
void ArchivePacingQueue::push(const ZSDK_MediaPacket& packet)
{
    bool startTicks = false;
    bool askPause = false;
    bool askStop = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Set under the lock so that only one push or vendorBrokeOff starts the ticks.
        startTicks = !ticksStarted_;
        ticksStarted_ = true;
        if (admitLocked(packet, askStop)) {
            Entry entry;
            entry.packet = packet;
            // The caller's buffer is copied because the packet is released much later. A packet
            // without data gets an empty copy, and its size is set to match below.
            entry.bytes.assign(packet.data, packet.data + (packet.data ? packet.size : 0));
            entry.packet.size = static_cast<uint32_t>(entry.bytes.size());
            // A packet without a frame rate takes over the last known one, so its interval can
            // still be worked out.
            entry.baseFrameRate = packet.frameRate > 0 ? packet.frameRate : lastFrameRate_;
            lastFrameRate_ = entry.baseFrameRate;
            entry.packet.frameRate = scaledRate(entry.baseFrameRate);
            // A video packet is stamped first and then moves the next stamp on by one frame
            // interval. Audio takes the stamp without moving it, so it is due together with the
            // picture that follows. At an interval of 40 ms, video, audio, video get 0, 40, 40.
            entry.packet.playTimestamp = nextPlayTimestamp_;
            if (packet.audio == 0)
                nextPlayTimestamp_ +=
                    static_cast<uint64_t>(BaseSdkInterface::frameIntervalMs(entry.packet.frameRate));
            packets_.push_back(std::move(entry));
            peakSize_ = std::max(peakSize_, packets_.size());
        }
        // The flag is set before the owner is asked, so a push from another thread in the meantime
        // does not ask a second time.
        if (packets_.size() > kPauseAbove && !vendorPausedByQueue_ && !vendorCannotPause_) {
            vendorPausedByQueue_ = true;
            askPause = true;
        }
    }
    if (startTicks)
        ticks_->start([this](uint64_t elapsedMs) { return tick(elapsedMs); });
    // The vendor refused to pause. This is remembered, and from here on admitLocked limits the
    // queue by stopping and restarting the vendor instead.
    if (askPause && !owner_.pauseVendor()) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        vendorPausedByQueue_ = false;
        vendorCannotPause_ = true;
        if (hold_ == Hold::Admitting) {
            hold_ = Hold::Finishing;
            // The second now being queued is still let in to its end, so that the restart can
            // begin at a whole second.
            finishSecond_ = secondOf(lastQueuedDateTimeLocked());
        }
    }
    if (askStop)
        owner_.stopVendor();
}

ZSDK_DateTime ArchivePacingQueue::lastQueuedDateTimeLocked() const
{
    // Searches from the back, since packets without a time, such as some audio, may be the last
    // ones. With no dated packet waiting, the last released picture counts.
    for (auto it = packets_.rbegin(); it != packets_.rend(); ++it)
        if (!zsdk::isZeroDateTime(it->packet.dateTime))
            return it->packet.dateTime;
    return lastVideoDateTime_;
}

// Moves through Admitting, Finishing, Stopped, Restarting and back to Admitting. True means the
// packet is to be queued; false means it was counted as dropped. askStop is set just once per
// round, on the step into Stopped.
bool ArchivePacingQueue::admitLocked(const ZSDK_MediaPacket& incoming, bool& askStop)
{
    if (!vendorCannotPause_)
        return true;
    const int64_t second = secondOf(incoming.dateTime);
    switch (hold_) {
    case Hold::Admitting:
        if (packets_.size() < kPauseAbove)
            return true;
        hold_ = Hold::Finishing;
        finishSecond_ = secondOf(lastQueuedDateTimeLocked());
        [[fallthrough]];
    case Hold::Finishing:
        // Example: if the last queued packet is from 12:00:05, further packets of that second are
        // admitted and the first one of 12:00:06 ends the stage and becomes the resume time.
        // kMostWaiting ends it too, however long the second lasts. Packets without a time are let
        // in.
        if (packets_.size() < kMostWaiting && (second < 0 || finishSecond_ < 0 || second <= finishSecond_)) {
            if (finishSecond_ < 0)
                finishSecond_ = second;
            return true;
        }
        // The first packet of a later second: the vendor starts again here.
        resumeAt_ = second >= 0 ? incoming.dateTime : lastQueuedDateTimeLocked();
        hold_ = Hold::Stopped;
        restartAsked_ = false;
        askStop = true;
        break;
    case Hold::Stopped:
        break; // still on its way from the stopped playback
    case Hold::Restarting:
        if (second >= 0 && second < secondOf(resumeAt_))
            break; // the restarted playback began before the resume time: held already
        hold_ = Hold::Admitting;
        return true;
    }
    ++dropped_;
    return false;
}

uint64_t ArchivePacingQueue::tick(uint64_t elapsedMs)
{
    std::vector<Entry> due;
    bool resumeVendor = false;
    bool restartVendor = false;
    uint64_t nextTickIn = kTickMs;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // While paused or ended, the elapsed time is not added, so the clock continues from the
        // same point after resume.
        if (paused_ || !releasing_)
            return kTickMs;
        // Lets insideTick recognise calls made from within a packet callback; it is reset at the
        // end of this tick.
        tickThread_ = std::this_thread::get_id();
        if (!packets_.empty()) {
            clock_ += elapsedMs;
            // Due packets are moved out under the lock and delivered later without it, so a slow
            // callback does not hold up push.
            while (!packets_.empty() && packets_.front().packet.playTimestamp <= clock_) {
                // Failure reports are left out, as they are no pictures and carry a borrowed time.
                if (packets_.front().packet.audio == 0 && packets_.front().packet.failure == 0)
                    lastVideoDateTime_ = packets_.front().packet.dateTime;
                due.push_back(std::move(packets_.front()));
                packets_.pop_front();
            }
        }
        // Resume only a vendor this queue paused, and only once; early enough that the vendor's
        // pictures arrive before the waiting ones run out, so the picture does not stall. A vendor
        // the queue stopped is started again at the same mark.
        if (vendorPausedByQueue_ && packets_.size() <= kResumeAtOrBelow) {
            vendorPausedByQueue_ = false;
            resumeVendor = true;
        }
        if (hold_ == Hold::Stopped && !restartAsked_ && packets_.size() <= kResumeAtOrBelow) {
            restartAsked_ = true;
            restartVendor = true;
        }
        nextTickIn = nextTickInLocked();
    }
    if (resumeVendor)
        owner_.resumeVendor();
    if (restartVendor)
        owner_.restartVendor();
    for (Entry& entry : due) {
        // A packet callback may end the play (or another thread may, meanwhile): the rest stays.
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (!releasing_)
                break;
        }
        // Set only now, because the pointer from push led to the vendor's buffer; it must lead to
        // the entry's own copy.
        entry.packet.data = entry.bytes.data();
        owner_.releasePacket(entry.packet);
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    tickThread_ = std::thread::id();
    return nextTickIn;
}

void ArchivePacingQueue::endReleases()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    releasing_ = false;
}

bool ArchivePacingQueue::tickRunning() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return tickThread_ != std::thread::id();
}

bool ArchivePacingQueue::insideTick() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return tickThread_ == std::this_thread::get_id();
}

uint64_t ArchivePacingQueue::nextTickInLocked() const
{
    // An empty queue's clock stands still; the packets that come are stamped from it.
    if (packets_.empty())
        return kTickMs;
    const uint64_t due = packets_.front().packet.playTimestamp;
    // With the front packet due at 120 and the clock at 100, the next tick comes in 20 ms, or in
    // kTickMs if that is shorter. An overdue packet gives 1 ms.
    return due > clock_ ? std::min(due - clock_, kTickMs) : 1;
}

void ArchivePacingQueue::pause()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    paused_ = true;
}

void ArchivePacingQueue::resume()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    paused_ = false;
}

bool ArchivePacingQueue::isPaused() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return paused_;
}

ArchivePacingQueue::SpeedChange ArchivePacingQueue::changeSpeed(int32_t step)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (paused_)
        return SpeedChange::Paused;
    // Only the sign of the step counts: a step of 5 still moves one level. The waiting packets are
    // stamped anew, so the change takes effect at once.
    const int32_t level = speedLevel_ + (step < 0 ? -1 : 1);
    if (level < kSlowestLevel || level > kFastestLevel)
        return SpeedChange::AtLimit;
    speedLevel_ = level;
    retimeLocked();
    return SpeedChange::Changed;
}

int32_t ArchivePacingQueue::speedLevel() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return speedLevel_;
}

uint64_t ArchivePacingQueue::retime()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return retimeLocked();
}

// Starts the timeline again at 0 and returns its length. Leading audio is removed first; later
// audio shares the stamp of the picture before it. At 40 ms per frame the waiting pictures become
// due at 40, 80, 120 and so on. The caller must hold the mutex.
uint64_t ArchivePacingQueue::retimeLocked()
{
    while (!packets_.empty() && packets_.front().packet.audio != 0)
        packets_.pop_front();
    clock_ = 0;
    uint64_t sum = 0;
    for (Entry& entry : packets_) {
        // Rescale from the vendor's rate, not from the rate of the previous level.
        entry.packet.frameRate = scaledRate(entry.baseFrameRate);
        if (entry.packet.audio == 0)
            sum += static_cast<uint64_t>(BaseSdkInterface::frameIntervalMs(entry.packet.frameRate));
        entry.packet.playTimestamp = sum;
    }
    nextPlayTimestamp_ = sum;
    return sum;
}

uint64_t ArchivePacingQueue::nextPlayTimestamp() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nextPlayTimestamp_;
}

ZSDK_DateTime ArchivePacingQueue::lastVideoDateTime() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return lastVideoDateTime_;
}

ZSDK_DateTime ArchivePacingQueue::resumeTime() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // During a stop or restart the released pictures lag behind what was queued, so the time noted
    // by admitLocked counts, not that of the last picture shown.
    return hold_ == Hold::Stopped || hold_ == Hold::Restarting ? resumeAt_ : lastVideoDateTime_;
}

void ArchivePacingQueue::vendorRunsAgain()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    vendorPausedByQueue_ = false;
}

void ArchivePacingQueue::discardWaiting()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    packets_.clear();
    // The next packet is stamped with the current clock and is thus due at once, instead of after
    // the time the discarded packets would have taken.
    nextPlayTimestamp_ = clock_;
    vendorPausedByQueue_ = false;
    hold_ = Hold::Admitting;
    restartAsked_ = false;
    failureQueued_ = false; // the vendor plays again
}

bool ArchivePacingQueue::wantsVendorStopped() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return hold_ == Hold::Stopped;
}

bool ArchivePacingQueue::beginRestart()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // True for one caller only per request of tick, since the flag is cleared below. False as well
    // when discardWaiting has ended the stop meanwhile.
    if (hold_ != Hold::Stopped || !restartAsked_)
        return false;
    hold_ = Hold::Restarting;
    restartAsked_ = false;
    return true;
}

void ArchivePacingQueue::retryRestart()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (hold_ != Hold::Restarting)
        return;
    hold_ = Hold::Stopped;
    // Left set so that beginRestart succeeds again while tick does not ask the owner a second
    // time.
    restartAsked_ = true;
}

void ArchivePacingQueue::restartFailed(int32_t code)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (hold_ != Hold::Restarting)
        return;
    // Back to Admitting, as no restarted playback will come to end the stage.
    hold_ = Hold::Admitting;
    queueFailureLocked(code);
}

void ArchivePacingQueue::vendorBrokeOff(int32_t code)
{
    bool startTicks = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Stopped: the stop the queue asked for is on its way and the restart follows it.
        if (hold_ == Hold::Stopped)
            return;
        hold_ = Hold::Admitting;
        // A vendor that has ended is neither resumed nor stopped by the queue.
        vendorPausedByQueue_ = false;
        queueFailureLocked(code);
        // A playback that broke off before its first frame has no ticks yet to release the report.
        startTicks = !ticksStarted_;
        ticksStarted_ = true;
    }
    if (startTicks)
        ticks_->start([this](uint64_t elapsedMs) { return tick(elapsedMs); });
}

void ArchivePacingQueue::queueFailureLocked(int32_t code)
{
    if (failureQueued_)
        return;
    // Keeps the play from reporting its end twice; discardWaiting clears it.
    failureQueued_ = true;
    // Due after the last waiting picture: the play shows all it got before it says it ends.
    Entry report;
    report.packet.failure = code;
    report.packet.dateTime = lastQueuedDateTimeLocked();
    report.packet.frameRate = scaledRate(lastFrameRate_);
    report.packet.playTimestamp = nextPlayTimestamp_;
    report.baseFrameRate = lastFrameRate_;
    packets_.push_back(std::move(report));
}

size_t ArchivePacingQueue::size() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return packets_.size();
}

size_t ArchivePacingQueue::peakSize() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return peakSize_;
}

uint64_t ArchivePacingQueue::clock() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return clock_;
}

uint64_t ArchivePacingQueue::droppedPackets() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return dropped_;
}

bool ArchivePacingQueue::vendorPausedByQueue() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return vendorPausedByQueue_;
}
