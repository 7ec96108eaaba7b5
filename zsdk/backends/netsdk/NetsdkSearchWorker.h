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

class ZSDK_INTERNAL NetsdkSearchWorker final : public VendorSearchWorker<NetsdkSearchCalls>
{
public:
    using VendorSearchWorker::VendorSearchWorker;

    // Builds the device record of one NetSDK search record.
    static ZSDK_Search_DeviceInfo deviceOf(const NetsdkSearchRecord& record);

protected:
    void exec() override;

private:
    static void searchDeviceCallback(const NetsdkSearchRecord* record, void* user);
};

} // namespace zsdk::search
