// The vendor searches of the LAN search's second phase, one worker (and thread) each: they collect
// what their vendor library finds, log in to each device unless the search asked for no logins,
// and merge the devices into the manager's list.
#pragma once

#include "core/InternalApi.h"
#include "search/SearchLibraries.h"
#include "zsdk/search.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zsdk::search {

class SdkSearchWorker;

class ZSDK_INTERNAL BaseSearchWorker
{
public:
    BaseSearchWorker(SdkSearchWorker& owner, int32_t searchTimeMs);
    virtual ~BaseSearchWorker();
    BaseSearchWorker(const BaseSearchWorker&) = delete;
    BaseSearchWorker& operator=(const BaseSearchWorker&) = delete;

    // Starts the worker's thread; false (and logged) when it cannot be made.
    bool start();
    // Waits for the worker's thread; every wait inside it is bounded.
    void join();

protected:
    // The vendor search; on success the subclass runs the base body, which logs in to each found
    // device (unless noLogin) and merges it into the owner's list.
    virtual void exec();

    SdkSearchWorker& owner_;
    const int32_t searchTimeMs_;
    std::vector<ZSDK_Search_DeviceInfo> devices_;

private:
    void run();

    std::thread thread_;
};

class ZSDK_INTERNAL NetsdkSearchWorker final : public BaseSearchWorker
{
public:
    using BaseSearchWorker::BaseSearchWorker;

    // Builds the device record of one NetSDK search record.
    static ZSDK_Search_DeviceInfo deviceOf(const NetsdkSearchRecord& record);

protected:
    void exec() override;

private:
    static void searchDeviceCallback(const NetsdkSearchRecord* record, void* user);
};

class ZSDK_INTERNAL RssdkSearchWorker final : public BaseSearchWorker
{
public:
    using BaseSearchWorker::BaseSearchWorker;

    static ZSDK_Search_DeviceInfo deviceOf(const RSNetSearchRecord& record);
    // Beyond the library's own search time, how long the end report may take.
    static constexpr int32_t kEndReportMarginMs = 2000;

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

public:
    // The library's callback; the user value is an id of a search in progress.
    static int32_t rsnetSearchDeviceCallback(const RSNetSearchRecord* record, void* user);
    // How many searches have a state that the callback can still reach.
    static std::size_t searchesInProgress();
};

class ZSDK_INTERNAL ZlnetsdkSearchWorker final : public BaseSearchWorker
{
public:
    using BaseSearchWorker::BaseSearchWorker;

    static constexpr int32_t kBufferSize = 39936;
    // The whole records within the returned length, never beyond the buffer.
    static std::vector<ZSDK_Search_DeviceInfo> devicesOf(const char* buffer, int32_t bufferSize,
                                                         int32_t returnedLength);

protected:
    void exec() override;
};

} // namespace zsdk::search
