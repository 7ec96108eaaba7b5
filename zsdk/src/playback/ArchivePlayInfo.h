#pragma once

#include "ArchivePacingQueue.h"
#include "VendorJobs.h"
#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class BaseSdkInterface;

// One running archive play: the caller's request, the vendor's playback handle, the backend that
// started it, and the pacing queue that releases its packets at their play times. Owned by the
// process-wide archive registry once the play runs.
class ZSDK_INTERNAL ArchivePlayInfo final : private ArchivePacingOwner
{
public:
    // `ticks` replaces the queue's 20 ms timer (tests drive it by hand).
    ArchivePlayInfo(const ZSDK_ArchivePlayInfo& request, BaseSdkInterface* owner, int32_t playHandle,
                    std::unique_ptr<zsdk::TickSource> ticks = nullptr);
    ~ArchivePlayInfo();

    int32_t playHandle() const { return request_.playHandle; }
    const ZSDK_ArchivePlayInfo& request() const { return request_; }
    BaseSdkInterface* owner() const { return owner_; }

    // Written by the backend's doArchiveVideoPlay; read by its callbacks and stop.
    int32_t vendorHandle() const { return vendorHandle_.load(); }
    void setVendorHandle(int32_t handle)
    {
        vendorHandle_.store(handle);
        if (handle != 0)
            vendorStoppedByQueue_.store(false);
    }

    // Set while a pause command has paused the vendor playback.
    bool vendorPaused() const { return vendorPaused_.load(); }
    void setVendorPaused(bool paused) { vendorPaused_.store(paused); }

    // Guards the speed level and the pacing queue.
    std::recursive_mutex& mutex() { return mutex_; }
    ArchivePacingQueue& pacingQueue() { return *queue_; }
    // The speed level, -4 to 4.
    int32_t speed() const { return queue_->speedLevel(); }
    // The play timestamp the next video packet gets.
    uint64_t nextPlayTimestamp() const { return queue_->nextPlayTimestamp(); }
    // Where a (re)started vendor playback begins: where the pacing queue stopped a vendor that cannot
    // pause, else the date-time of the last released video packet, or the request's begin when none
    // was released yet.
    ZSDK_DateTime resumeTime() const;

    // A frame from the vendor: stamped and queued (see ArchivePacingQueue::push).
    void pushPacket(const ZSDK_MediaPacket& packet) { queue_->push(packet); }
    // The vendor's playback broke off before the end of its range (`vendorCode`: what its library
    // said): the play says it cannot go on after its last picture (ArchivePacingQueue::vendorBrokeOff).
    void vendorBrokeOff(int32_t vendorCode);

    // The vendor playback's starts and stops run one at a time: those of playback control hold this
    // lock, and those the pacing queue asks for take it on a thread of their own.
    std::unique_lock<std::mutex> vendorLock() { return std::unique_lock<std::mutex>(vendorMutex_); }
    // A restart the device refuses is tried again after these pauses, one after the other, from the
    // same resume time; past the last, or at once when the login is gone, the play is given up and says
    // so to its packet callback after its last picture. A restart the device leaves unanswered has
    // waited the family's whole wait: it is tried once more, after the next pause, and a second one
    // left unanswered gives the play up too.
    static constexpr std::array<std::chrono::milliseconds, 6> kRestartPauses{
        std::chrono::milliseconds(250),  std::chrono::milliseconds(500),  std::chrono::milliseconds(1000),
        std::chrono::milliseconds(2000), std::chrono::milliseconds(4000), std::chrono::milliseconds(8000)};
    static constexpr size_t kUnansweredRestarts = 2;

    // The play is ending: drops the stops and restarts the queue asked for and not begun. One under
    // way runs on (see endVendorPlay). Never waits.
    void endVendorJobs() { vendorJobs_.drop(); }
    // Runs `stop` (the play's last vendor stop) once no other start or stop of the play runs, and
    // answers its answer; no start the queue asked for follows. A vendor playback the queue stopped
    // already has nothing left to stop: true without `stop`. Neither is a stop or restart the queue
    // asked for and that runs meanwhile (it may wait for the device) waited for: true without `stop`;
    // that job, when it returns, stops what runs and reports nothing.
    bool endVendorPlay(const std::function<bool()>& stop);
    // After endVendorPlay: whether a stop or restart the queue asked for still runs.
    bool vendorJobRunning() const;
    // Waits until the play's vendor jobs have returned (a restart may wait for the device).
    void awaitVendorJobs() { vendorJobs_.close(); }
    // Ends the release of the play's packets: no tick hands one to the packet callback from now on.
    // Never waits.
    void endReleases() { queue_->endReleases(); }
    // After endReleases: waits for the tick under way, which may be inside the packet callback for as
    // long as the caller's code takes; nothing reaches the callback after this returns. Called from
    // inside that callback, it returns at once (the tick hands nothing more on).
    void awaitReleases() { queue_->stopReleasing(); }
    // Whether something of the ended play still runs: a vendor job, or the tick whose packet callback
    // ended it. Such a play is not to be freed until it is over (on that tick's thread, never).
    bool stillRunning() const { return vendorJobRunning() || queue_->tickRunning(); }

private:
    void releasePacket(const ZSDK_MediaPacket& packet) override;
    bool pauseVendor() override;
    void resumeVendor() override;
    void stopVendor() override;
    void restartVendor() override;
    void runVendorStop();
    void runVendorRestart();
    // A job's beginning: false when the play has ended (the job does nothing). Its end: true when the
    // play ended meanwhile (the job then stops what runs and calls endedJobReturned).
    bool beginJob();
    bool endJob();
    void endedJobReturned();
    bool vendorEnded() const;

    ZSDK_ArchivePlayInfo request_;
    BaseSdkInterface* const owner_;
    std::atomic<int32_t> vendorHandle_{0};
    std::atomic<bool> vendorPaused_{false};
    std::atomic<bool> vendorStoppedByQueue_{false}; // until a vendor playback starts again
    std::recursive_mutex mutex_;
    std::mutex vendorMutex_;
    // Taken alone or inside vendorMutex_, never the other way round.
    mutable std::mutex endMutex_;
    bool vendorEnded_ = false; // under endMutex_
    bool jobRunning_ = false;  // under endMutex_: a stop or restart the queue asked for is under way
    // In a row; on the jobs' thread.
    size_t restartRefusals_ = 0;
    size_t unansweredRestarts_ = 0;
    // Closed by the destructor (which waits for a job that runs) before any member goes; the queue's
    // later asks are dropped.
    VendorJobs vendorJobs_;
    // Last member: destroyed first, which stops its ticks before the rest goes.
    std::unique_ptr<ArchivePacingQueue> queue_;
};
