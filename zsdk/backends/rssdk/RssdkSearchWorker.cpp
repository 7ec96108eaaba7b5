/*
 * Runs the library's LAN search for protocol 7 and collects the devices it reports. exec()
 * registers a shared state under an id, starts the search with that id as the user value and
 * waits, with a time limit, for the end report. The callback finds the state by the id and fills
 * it under the state's mutex. Once exec() is done the id is forgotten, so a late callback finds
 * nothing.
 */
#include "rssdk/RssdkSearchWorker.h"

#include "core/Log.h"
#include "core/ScopeExit.h"
#include "core/Utils.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace zsdk::search {
namespace {

// Exists for the call in its initializer, which runs during static initialisation.
const bool kInstalled = installVendorSearch<RssdkSearchWorker>(7);

} // namespace

RssdkSearchCalls RssdkSearchCalls::linked()
{
    return RssdkSearchCalls{::RSNetSearchDev};
}

ZSDK_Search_DeviceInfo RssdkSearchWorker::deviceOf(const RSNetSearchRecord& record)
{
    ZSDK_Search_DeviceInfo device = vendorDevice(7);
    // The layer writes MAC addresses with colons: "00-11" becomes "00:11".
    device.mac = replaceAll(fieldText(record.mac), "-", ":");
    device.ip = fieldText(record.ip);
    device.netmask = fieldText(record.netmask);
    device.gateway = fieldText(record.gateway);
    device.port = record.port;
    return device;
}

class RssdkSearchWorker::SearchStates
{
public:
    static SearchStates& instance()
    {
        // Never destroyed: the layer's end at process exit, which comes after the statics built
        // later than the layer are gone, still ends the backends.
        static SearchStates& states = *new SearchStates();
        return states;
    }

    void* add(std::shared_ptr<SearchState> state)
    {
        std::lock_guard lock(mutex_);
        // Incremented before use, so the first id is 1 and the user value is not null.
        const std::uintptr_t id = ++lastId_;
        states_.emplace(id, std::move(state));
        return reinterpret_cast<void*>(id);
    }

    // Returns shared ownership, so a callback already under way keeps its state alive even if
    // exec() removes the entry meanwhile.
    std::shared_ptr<SearchState> find(void* user) const
    {
        std::lock_guard lock(mutex_);
        const auto it = states_.find(reinterpret_cast<std::uintptr_t>(user));
        return it == states_.end() ? nullptr : it->second;
    }

    void remove(void* user)
    {
        std::lock_guard lock(mutex_);
        states_.erase(reinterpret_cast<std::uintptr_t>(user));
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return states_.size();
    }

private:
    mutable std::mutex mutex_;
    std::uintptr_t lastId_ = 0;
    std::map<std::uintptr_t, std::shared_ptr<SearchState>> states_;
};

int32_t RssdkSearchWorker::rsnetSearchDeviceCallback(const RSNetSearchRecord* record, void* user)
{
    const std::shared_ptr<SearchState> state = SearchStates::instance().find(user);
    if (!state) {
        return 0;
    }
    std::lock_guard lock(state->mutex);
    // A null record is the library's end report.
    if (!record) {
        state->searchDone = true;
        state->ended.notify_all();
        return 0;
    }
    state->devices.push_back(deviceOf(*record));
    return 1;
}

std::size_t RssdkSearchWorker::searchesInProgress()
{
    return SearchStates::instance().size();
}

void RssdkSearchWorker::exec()
{
    const auto state = std::make_shared<SearchState>();
    SearchStates& states = SearchStates::instance();
    void* const user = states.add(state);
    // Set up before the search starts, so the entry goes away however exec() is left.
    const ScopeExit forget([&] { states.remove(user); });
    const RSNetSearchParam param{&RssdkSearchWorker::rsnetSearchDeviceCallback, user, 0};
    calls_.search(&param);
    // Bounded: a library that never sends its end report must not hold up the search, and a
    // later stop or start waits for this thread.
    const auto bound = std::chrono::milliseconds(std::max(searchTimeMs_, int32_t{RSNET_SEARCH_TIME_MS}) +
                                                 kEndReportMarginMs);
    {
        std::unique_lock lock(state->mutex);
        // The predicate covers an end report that came before the wait began, as well as spurious
        // wakeups.
        if (!state->ended.wait_for(lock, bound, [&] { return state->searchDone; })) {
            logLine("RssdkSearchWorker::exec() RSNetSearchDev() sent no end report in time");
        }
        // Copied under the lock because a callback may still be appending after a timeout; devices
        // found by then are kept.
        devices_ = state->devices;
    }
    BaseSearchWorker::exec();
}

} // namespace zsdk::search
