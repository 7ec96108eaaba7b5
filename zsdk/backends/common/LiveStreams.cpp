#include "common/LiveStreams.h"

#include "backend/BaseSdkInterface.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayRegistries.h"
#include "playback/ReportGate.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zsdk::backends {
namespace {

struct Entry
{
    Entry(BaseSdkInterface& owner, int32_t handle) : backend(owner), playHandle(handle) {}

    BaseSdkInterface& backend;
    const int32_t playHandle;
    // Each delivery runs through it; close() ends it, waiting for a delivery on another thread.
    ReportGate deliveries;
    // Orders the deliveries' use of the play's clock; not held while the packet callback runs.
    std::mutex clockMutex;
};

class Directory
{
public:
    void add(uintptr_t key, std::shared_ptr<Entry> entry)
    {
        std::unique_lock lock(mutex_);
        entries_[key] = std::move(entry);
    }
    std::shared_ptr<Entry> take(uintptr_t key)
    {
        std::unique_lock lock(mutex_);
        const auto it = entries_.find(key);
        if (it == entries_.end())
            return nullptr;
        std::shared_ptr<Entry> entry = std::move(it->second);
        entries_.erase(it);
        return entry;
    }
    std::shared_ptr<Entry> find(uintptr_t key) const
    {
        std::shared_lock lock(mutex_);
        const auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : it->second;
    }
    std::size_t size() const
    {
        std::shared_lock lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<uintptr_t, std::shared_ptr<Entry>> entries_;
};

Directory& directory()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static Directory& instance = *new Directory();
    return instance;
}

// Inter-coded video whose stream has not shown a key frame yet cannot be decoded.
bool needsEarlierKeyFrame(const ZSDK_MediaPacket& packet)
{
    return packet.audio == 0 && (packet.codec == ZSDK_CODEC_H264 || packet.codec == ZSDK_CODEC_HEVC) &&
           packet.frameKind != ZSDK_FRAME_KEY;
}

} // namespace

uintptr_t LiveStreams::open(BaseSdkInterface& backend, int32_t playHandle)
{
    // Play handles are never reused in the process, so they serve as keys.
    const auto key = static_cast<uintptr_t>(static_cast<uint32_t>(playHandle));
    directory().add(key, std::make_shared<Entry>(backend, playHandle));
    return key;
}

void LiveStreams::close(uintptr_t key)
{
    const std::shared_ptr<Entry> entry = directory().take(key);
    if (!entry)
        return;
    const EndClaim end(entry->deliveries, EndClaim::WaitForOtherEnd);
}

std::size_t LiveStreams::openCount()
{
    return directory().size();
}

LiveStreams::Outcome LiveStreams::deliverWith(uintptr_t key, int32_t vendorHandle, FillThunk fill,
                                              void* context)
{
    const std::shared_ptr<Entry> entry = directory().find(key);
    if (!entry)
        return Outcome::NoPlay;
    Outcome outcome = Outcome::NoPlay;
    entry->deliveries.report([&] {
        // Shared with the registry, so that a stop taking the play out meanwhile frees nothing in
        // use; the registry's lock is not held while the packet callback runs, so that stop does not
        // wait for the caller's code under the layer's lock.
        const std::shared_ptr<LivePlayInfo> play = entry->backend.livePlays().find(entry->playHandle);
        if (!play)
            return;
        ZSDK_MediaPacket packet;
        {
            std::lock_guard lock(entry->clockMutex);
            if (play->vendorHandle() != vendorHandle) {
                outcome = Outcome::OtherVendorHandle;
                return;
            }
            // The layer's play keeps the clock; it moves on only with a delivered packet.
            PacketClock clock = play->clock();
            fill(context, clock, packet);
            if (!play->picturesBegun() && needsEarlierKeyFrame(packet)) {
                outcome = Outcome::BeforeKeyFrame;
                return;
            }
            if (packet.audio == 0)
                play->beginPictures();
            play->clock() = clock;
        }
        play->deliverPacket(packet);
        outcome = Outcome::Delivered;
    });
    return outcome;
}

} // namespace zsdk::backends
