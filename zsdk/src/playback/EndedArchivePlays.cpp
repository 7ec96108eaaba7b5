/*
 * Holds ended archive plays until their remaining work has returned. keep and anyRunning first
 * sweep out the returned ones through takeReturned, so no thread of its own is needed.
 */
#include "EndedArchivePlays.h"

#include "ArchivePlayInfo.h"

#include <algorithm>

namespace zsdk {

std::vector<std::shared_ptr<ArchivePlayInfo>> EndedArchivePlays::takeReturned()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Running plays move to the front: of running, returned, running, two stay and one is taken.
    const auto returned = std::stable_partition(plays_.begin(), plays_.end(),
                                                [](const auto& play) { return play->stillRunning(); });
    std::vector<std::shared_ptr<ArchivePlayInfo>> taken(std::make_move_iterator(returned),
                                                        std::make_move_iterator(plays_.end()));
    plays_.erase(returned, plays_.end());
    return taken;
}

void EndedArchivePlays::keep(std::shared_ptr<ArchivePlayInfo> play)
{
    // Called before locking because takeReturned locks mutex_ itself; declared before the lock so
    // that the records are released after the unlock.
    const std::vector<std::shared_ptr<ArchivePlayInfo>> returned = takeReturned();
    std::lock_guard<std::mutex> lock(mutex_);
    plays_.push_back(std::move(play));
}

bool EndedArchivePlays::anyRunning()
{
    const std::vector<std::shared_ptr<ArchivePlayInfo>> returned = takeReturned();
    std::lock_guard<std::mutex> lock(mutex_);
    return !plays_.empty();
}

void EndedArchivePlays::awaitAll()
{
    std::vector<std::shared_ptr<ArchivePlayInfo>> plays;
    {
        // Only the swap is locked, so the waits below never block keep or anyRunning.
        std::lock_guard<std::mutex> lock(mutex_);
        plays.swap(plays_);
    }
    for (const std::shared_ptr<ArchivePlayInfo>& play : plays) {
        play->awaitVendorJobs();
        play->awaitReleases();
    }
}

} // namespace zsdk
