#pragma once
// The reports an export's progress callback got: the callback has no user value of its own, so the
// one export a test runs at a time reports into the log set as current.

#include "zsdk/play.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

struct ExportLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;
    std::atomic<bool> finished{false};

    static ExportLog*& current()
    {
        static ExportLog* log = nullptr;
        return log;
    }
    static void callback(ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result*)
    {
        ExportLog* log = current();
        if (!log)
            return;
        {
            std::lock_guard lock(log->mutex);
            log->reports.emplace_back(stage, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (stage == ZSDK_EXPORT_FINISHED)
            log->finished = true;
    }
};

} // namespace testsupport
