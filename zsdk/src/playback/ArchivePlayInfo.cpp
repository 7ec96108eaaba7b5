#include "ArchivePlayInfo.h"

#include "backend/BaseSdkInterface.h"
#include "core/Utils.h"

ArchivePlayInfo::ArchivePlayInfo(const ZSDK_ArchivePlayInfo& request, BaseSdkInterface* owner,
                                 int32_t playHandle, std::unique_ptr<zsdk::TickSource> ticks)
    : request_(request), owner_(owner)
{
    request_.playHandle = playHandle;
    ArchivePacingOwner& self = *this;
    queue_ = std::make_unique<ArchivePacingQueue>(self, mutex_, std::move(ticks));
}

ArchivePlayInfo::~ArchivePlayInfo() = default;

ZSDK_DateTime ArchivePlayInfo::resumeTime() const
{
    const ZSDK_DateTime last = queue_->lastVideoDateTime();
    return zsdk::isZeroDateTime(last) ? request_.begin : last;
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
