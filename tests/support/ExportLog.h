#pragma once
// The reports an export's progress callback got: the callback has no user value of its own, so the
// one export a test runs at a time reports into the log set as current.

#include "zsdk/play.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

struct ExportLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;
    std::atomic<bool> finished{false};
    // What a test does at a report, on the reporting thread before the report is logged (set before
    // the export starts).
    std::function<void(int stage)> onReport;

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
        if (log->onReport)
            log->onReport(stage);
        {
            std::lock_guard lock(log->mutex);
            log->reports.emplace_back(stage, progress);
        }
        // The last thing the report touches: a test that saw it may let the log go.
        if (stage == ZSDK_EXPORT_FINISHED)
            log->finished = true;
    }
    // The reports so far.
    std::vector<std::pair<int, int>> snapshot()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    // The last report; {-1, -1} before the first.
    std::pair<int, int> last()
    {
        std::lock_guard lock(mutex);
        return reports.empty() ? std::pair<int, int>{-1, -1} : reports.back();
    }
};

} // namespace testsupport
