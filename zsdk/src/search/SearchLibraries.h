// What the LAN search calls: the search library and the vendor searches of the families. The
// manager reaches them through this table so that tests can put scripted stand-ins in their place.
#pragma once

#include "ZSDKSearchR.h"
#include "core/InternalApi.h"
#include "search/BaseSearchWorker.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zsdk::search {

struct ZSDK_INTERNAL SearchLibraries
{
    // libZSDKSearchR
    std::function<void(int32_t timeMs, void* userData, ZSDKSearchR_DeviceCallback callback)> startScan;
    std::function<void()> stopScan;
    std::function<std::string(int32_t timeMs, const std::string& mac)> startScanByMac;
    std::function<int32_t(const std::string& mac, const std::string& user, const std::string& password,
                          const std::string& ip, const std::string& mask, const std::string& gateway,
                          const std::string& dns1, const std::string& dns2)>
        changeConfig;
    std::function<int32_t(const std::string& mac, const std::string& user, const std::string& password)>
        enableDhcp;
    std::function<int32_t(const std::string& mac, const std::string& user, const std::string& password)>
        reboot;

    // The vendor searches by protocol, each run on a worker of its own.
    std::map<int32_t, VendorSearchFactory> vendorSearches;

    // The search library linked with the layer and the installed vendor searches.
    static SearchLibraries linked();
};

} // namespace zsdk::search
