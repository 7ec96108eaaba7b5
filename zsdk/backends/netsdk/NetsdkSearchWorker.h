// NetSDK's search of the LAN search's vendor phase.
#pragma once

#include "NetSDK.h"
#include "search/BaseSearchWorker.h"

#include <functional>

namespace zsdk::search {

// The library calls of the search (ordinals 106 and 3); tests put scripted ones in their place.
struct ZSDK_INTERNAL NetsdkSearchCalls
{
    std::function<int32_t(NetsdkSearchCallback callback, void* user, int32_t waitMs)> search;
    std::function<int32_t()> lastError;

    static NetsdkSearchCalls linked();
};

class ZSDK_INTERNAL NetsdkSearchWorker final : public BaseSearchWorker
{
public:
    NetsdkSearchWorker(SdkSearchWorker& owner, int32_t searchTimeMs, NetsdkSearchCalls calls)
        : BaseSearchWorker(owner, searchTimeMs), calls_(std::move(calls))
    {}

    // Builds the device record of one NetSDK search record.
    static ZSDK_Search_DeviceInfo deviceOf(const NetsdkSearchRecord& record);

protected:
    void exec() override;

private:
    static void searchDeviceCallback(const NetsdkSearchRecord* record, void* user);

    const NetsdkSearchCalls calls_;
};

} // namespace zsdk::search
