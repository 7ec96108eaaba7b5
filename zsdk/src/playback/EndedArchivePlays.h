#pragma once

#include "core/InternalApi.h"

#include <memory>
#include <mutex>
#include <vector>

class ArchivePlayInfo;

namespace zsdk {

// The archive plays of one backend that a stop or a logout ended while something of theirs still ran:
// a stop or restart the pacing queue asked for (which may wait for the device), or the tick whose
// packet callback ended the play. The end returned at once; each is kept here until that has returned
// (a job stops what it started), and the backend it runs in is kept as long.
class ZSDK_INTERNAL EndedArchivePlays
{
public:
    // Keeps an ended play that still runs; lets go of those that have returned.
    void keep(std::shared_ptr<ArchivePlayInfo> play);
    // Whether something of a kept play still runs.
    bool anyRunning();
    // Waits until everything of the kept plays has returned, and lets go of them. It may wait for a
    // device: called without the layer's lock, or once the libraries have ended their calls.
    void awaitAll();

private:
    // The plays that have returned, taken out (freed by the caller, outside the lock).
    std::vector<std::shared_ptr<ArchivePlayInfo>> takeReturned();

    std::mutex mutex_;
    std::vector<std::shared_ptr<ArchivePlayInfo>> plays_;
};

} // namespace zsdk
