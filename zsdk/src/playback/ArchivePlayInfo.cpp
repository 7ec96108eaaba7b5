#include "ArchivePlayInfo.h"

#include "backend/BaseSdkInterface.h"
#include "core/Log.h"
#include "core/Utils.h"

ArchivePlayInfo::ArchivePlayInfo(const ZSDK_ArchivePlayInfo& request, BaseSdkInterface* owner,
                                 int32_t playHandle, std::unique_ptr<zsdk::TickSource> ticks)
    : request_(request), owner_(owner)
{
    request_.playHandle = playHandle;
    ArchivePacingOwner& self = *this;
    queue_ = std::make_unique<ArchivePacingQueue>(self, mutex_, std::move(ticks));
}

ArchivePlayInfo::~ArchivePlayInfo()
{
    // A stop or restart under way still uses the queue and the backend.
    vendorJobs_.close();
}

ZSDK_DateTime ArchivePlayInfo::resumeTime() const
{
    const ZSDK_DateTime from = queue_->resumeTime();
    return zsdk::isZeroDateTime(from) ? request_.begin : from;
}

void ArchivePlayInfo::releasePacket(const ZSDK_MediaPacket& packet)
{
    if (request_.packetCallback)
        request_.packetCallback(request_.playHandle, &packet, request_.userData);
}

void ArchivePlayInfo::vendorBrokeOff(int32_t vendorCode)
{
    zsdk::logLine("ArchivePlayInfo: the vendor playback of play " +
                  zsdk::handleToString(static_cast<uint32_t>(request_.playHandle)) + " broke off, vendor " +
                  std::to_string(vendorCode));
    queue_->vendorBrokeOff(ZSDK_ERR_ARCHIVE_PLAY);
}

bool ArchivePlayInfo::pauseVendor()
{
    return owner_ && owner_->archiveVideoPause(this, nullptr);
}

void ArchivePlayInfo::resumeVendor()
{
    if (owner_)
        owner_->archiveVideoResume(this, nullptr);
}

void ArchivePlayInfo::stopVendor()
{
    vendorJobs_.post([this] { runVendorStop(); });
}

void ArchivePlayInfo::restartVendor()
{
    vendorJobs_.post([this] { runVendorRestart(); });
}

bool ArchivePlayInfo::beginJob()
{
    std::lock_guard<std::mutex> lock(endMutex_);
    if (vendorEnded_ || !owner_)
        return false;
    jobRunning_ = true;
    return true;
}

bool ArchivePlayInfo::endJob()
{
    std::lock_guard<std::mutex> lock(endMutex_);
    if (!vendorEnded_)
        jobRunning_ = false;
    return vendorEnded_;
}

void ArchivePlayInfo::endedJobReturned()
{
    std::lock_guard<std::mutex> lock(endMutex_);
    jobRunning_ = false;
}

void ArchivePlayInfo::runVendorStop()
{
    if (!beginJob())
        return;
    std::lock_guard<std::mutex> lock(vendorMutex_);
    // Playback control may have restarted the vendor meanwhile: its new playback is not stopped,
    // unless the play has ended and left its last stop to this job.
    const bool ended = vendorEnded();
    if ((ended || queue_->wantsVendorStopped()) && !vendorStoppedByQueue_.load()) {
        owner_->doArchiveVideoStop(this, nullptr);
        // The restarted playback's first frames, which may come before its start returns, are the
        // play's.
        setVendorHandle(0);
        vendorStoppedByQueue_.store(true);
    }
    if (endJob()) {
        // The play ended while the stop ran: what the end left to it is done only if it stopped.
        if (!vendorStoppedByQueue_.load())
            owner_->doArchiveVideoStop(this, nullptr);
        endedJobReturned();
    }
}

bool ArchivePlayInfo::vendorEnded() const
{
    std::lock_guard<std::mutex> lock(endMutex_);
    return vendorEnded_;
}

bool ArchivePlayInfo::vendorJobRunning() const
{
    std::lock_guard<std::mutex> lock(endMutex_);
    return jobRunning_;
}

void ArchivePlayInfo::runVendorRestart()
{
    if (!beginJob())
        return;
    std::lock_guard<std::mutex> lock(vendorMutex_);
    ZSDK_Result result{};
    const bool began = queue_->beginRestart();
    const bool started = began && owner_->doArchiveVideoPlay(this, &result);
    if (endJob()) {
        // The play's end left its last vendor stop to this try: what runs (what the try started)
        // goes now, and nothing is told.
        if (!vendorStoppedByQueue_.load())
            owner_->doArchiveVideoStop(this, nullptr);
        endedJobReturned();
        return;
    }
    if (!began)
        return;
    if (started) {
        restartRefusals_ = 0;
        unansweredRestarts_ = 0;
        return;
    }
    zsdk::logLine("ArchivePlayInfo: the vendor playback did not start again, code " +
                  std::to_string(result.code) + " vendor " + std::to_string(result.vendorCode));
    if (owner_->answeredNothing(result.vendorCode))
        ++unansweredRestarts_;
    else
        unansweredRestarts_ = 0;
    // A busy device (another viewer took its playback slot) may take the next try.
    if (restartRefusals_ < kRestartPauses.size() && unansweredRestarts_ < kUnansweredRestarts &&
        !owner_->losesLogin(result.vendorCode)) {
        queue_->retryRestart();
        vendorJobs_.postAfter(kRestartPauses[restartRefusals_++], [this] { runVendorRestart(); });
        return;
    }
    queue_->restartFailed(result.code != ZSDK_OK ? result.code : ZSDK_ERR_ARCHIVE_PLAY);
}

bool ArchivePlayInfo::endVendorPlay(const std::function<bool()>& stop)
{
    {
        std::lock_guard<std::mutex> lock(endMutex_);
        vendorEnded_ = true;
        if (jobRunning_)
            return true;
    }
    std::lock_guard<std::mutex> lock(vendorMutex_);
    return vendorStoppedByQueue_.load() || stop();
}
