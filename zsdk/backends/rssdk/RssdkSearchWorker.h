// RSNet's search of the LAN search's vendor phase.
#pragma once

#include "RSNet.h"
#include "search/BaseSearchWorker.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace zsdk::search {

// The library call of the search; tests put a scripted one in its place.
struct ZSDK_INTERNAL RssdkSearchCalls
{
    std::function<int32_t(const RSNetSearchParam* param)> search;

    static RssdkSearchCalls linked();
};

class ZSDK_INTERNAL RssdkSearchWorker final : public VendorSearchWorker<RssdkSearchCalls>
{
public:
    using VendorSearchWorker::VendorSearchWorker;

    static ZSDK_Search_DeviceInfo deviceOf(const RSNetSearchRecord& record);
    // Beyond the library's own search time, how long the end report may take.
    static constexpr int32_t kEndReportMarginMs = 2000;

    // The library's callback; the user value is an id of a search in progress.
    static int32_t rsnetSearchDeviceCallback(const RSNetSearchRecord* record, void* user);
    // How many searches have a state that the callback can still reach.
    static std::size_t searchesInProgress();

protected:
    void exec() override;

private:
    // Shared with the library's callback, which may come after this worker has given up waiting.
    struct SearchState
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool searchDone = false;
        std::vector<ZSDK_Search_DeviceInfo> devices;
    };
    // The searches in progress by a never-reused id, the library's user value: a callback that
    // comes after its search has ended finds nothing, and no state outlives its search.
    class SearchStates;
};

} // namespace zsdk::search
