// The libraries the LAN search calls: the search library and the three vendor searches. The
// manager reaches them through this table so that tests can put scripted stand-ins in their place.
#pragma once

#include "NetSDK.h"
#include "RSNet.h"
#include "ZSDKSearchR.h"
#include "core/InternalApi.h"
#include "zlnetsdk.h"

#include <cstdint>
#include <functional>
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

    // NetSDK (ordinals 106 and 3)
    std::function<int32_t(NetsdkSearchCallback callback, void* user, int32_t waitMs)> netsdkSearchDevice;
    std::function<int32_t()> netsdkLastError;
    // RSNet
    std::function<int32_t(const RSNetSearchParam* param)> rsnetSearchDev;
    // zlnetsdk (ordinals 134 and 90)
    std::function<int32_t(char* buffer, int32_t size, int32_t* returnedLength, int32_t waitMs)>
        zlnetSearchDevices;
    std::function<uint32_t()> zlnetLastError;

    // The stand-in libraries linked with the layer.
    static SearchLibraries linked();
};

} // namespace zsdk::search
