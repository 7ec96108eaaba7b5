#pragma once

#include "core/InternalApi.h"

#include <memory>
#include <mutex>
#include <vector>

class ArchivePlayInfo;

namespace zsdk {

// The archive plays of one backend that a stop or a logout ended while a restart of theirs still
// waited for the device. The end returned at once; each is kept here until its restart has returned
// (the restart stops what it started), and the backend that restart runs in is kept as long.
class ZSDK_INTERNAL EndedArchivePlays
{
public:
    // Keeps an ended play whose restart runs; lets go of those whose restart has returned.
    void keep(std::shared_ptr<ArchivePlayInfo> play);
    // Whether a kept play's restart still runs.
    bool anyRunning();
    // Waits until every kept play's restart has returned, and lets go of them. It may wait for a
    // device: called without the layer's lock, or once the libraries have ended their calls.
    void awaitAll();

private:
    // The plays whose restart has returned, taken out (freed by the caller, outside the lock).
    std::vector<std::shared_ptr<ArchivePlayInfo>> takeReturned();

    std::mutex mutex_;
    std::vector<std::shared_ptr<ArchivePlayInfo>> plays_;
};

} // namespace zsdk
