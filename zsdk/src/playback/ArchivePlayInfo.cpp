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

void ArchivePlayInfo::runVendorStop()
{
    std::lock_guard<std::mutex> lock(vendorMutex_);
    // Playback control may have restarted the vendor meanwhile: its new playback is not stopped.
    if (vendorEnded_ || !owner_ || !queue_->wantsVendorStopped())
        return;
    owner_->doArchiveVideoStop(this, nullptr);
    // The restarted playback's first frames, which may come before its start returns, are the play's.
    setVendorHandle(0);
    vendorStoppedByQueue_.store(true);
}

void ArchivePlayInfo::runVendorRestart()
{
    std::lock_guard<std::mutex> lock(vendorMutex_);
    if (vendorEnded_ || !owner_ || !queue_->beginRestart())
        return;
    ZSDK_Result result{};
    if (owner_->doArchiveVideoPlay(this, &result)) {
        restartRefusals_ = 0;
        return;
    }
    zsdk::logLine("ArchivePlayInfo: the vendor playback did not start again, code " +
                  std::to_string(result.code) + " vendor " + std::to_string(result.vendorCode));
    // A busy device (another viewer took its playback slot) may take the next try.
    if (restartRefusals_ < kRestartPauses.size() && !owner_->losesLogin(result.vendorCode)) {
        queue_->retryRestart();
        vendorJobs_.postAfter(kRestartPauses[restartRefusals_++], [this] { runVendorRestart(); });
        return;
    }
    queue_->restartFailed(result.code != ZSDK_OK ? result.code : ZSDK_ERR_ARCHIVE_PLAY);
}

bool ArchivePlayInfo::endVendorPlay(const std::function<bool()>& stop)
{
    std::lock_guard<std::mutex> lock(vendorMutex_);
    vendorEnded_ = true;
    return vendorStoppedByQueue_.load() || stop();
}
