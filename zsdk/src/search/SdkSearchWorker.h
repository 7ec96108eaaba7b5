// The LAN search manager: one search at a time, on a scan thread of its own. The search library's
// phase reports each described device at once; the vendor phase runs the NetSDK, RSNet and
// zlnetsdk searches at the same time, merges their devices by MAC address and reports the new
// ones when all three have ended. Also the search library's commands to one device.
#pragma once

#include "integrator/LayerServices.h"
#include "search/SearchLibraries.h"
#include "zsdk/search.h"

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace zsdk::search {

class ZSDK_INTERNAL SdkSearchWorker final : public SearchManager
{
public:
    explicit SdkSearchWorker(SearchLibraries libraries);
    // Ends a running search first.
    ~SdkSearchWorker() override;
    SdkSearchWorker(const SdkSearchWorker&) = delete;
    SdkSearchWorker& operator=(const SdkSearchWorker&) = delete;

    // Ends a running search, then starts a new one. False with code 1 when the scan thread
    // cannot be started (no event follows then).
    bool start(const ZSDK_Search_ScanInfo& info, ZSDK_Result& result) override;
    void stop() override;
    bool startScanByMAC(ZSDK_Search_ScanByMacInfo& info, int32_t timeoutMs, ZSDK_Result& result) override;
    bool setNetworkConfig(const ZSDK_Search_DeviceAuth& auth, const ZSDK_Search_NetworkConfig& config,
                          ZSDK_Result& result) override;
    bool enableDHCP(const ZSDK_Search_DeviceAuth& auth, ZSDK_Result& result) override;
    bool reboot(const ZSDK_Search_DeviceAuth& auth, ZSDK_Result& result) override;

    // For the vendor workers of the running search.
    const ZSDK_Search_ScanInfo& scanInfo() const { return scanInfo_; }
    const SearchLibraries& libraries() const { return libraries_; }
    // Appends the device unless one with the same MAC address (any case) is listed already.
    void addDevice(const ZSDK_Search_DeviceInfo& device);

private:
    void run();
    static void onLibraryDevice(const char* description, void* userData);
    void runVendorWorkers();
    void stopScan();
    bool stillRunning();
    void report(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device) const;

    const SearchLibraries libraries_;
    ZSDK_Search_ScanInfo scanInfo_;
    std::vector<ZSDK_Search_DeviceInfo> devices_;
    // Devices of the library phase, at the front of devices_; the vendor phase reports the rest.
    std::size_t libraryDevices_ = 0;
    bool searchRunning_ = false;
    std::thread thread_;
    std::mutex scanMutex_; // searchRunning_, the library's stop, the delivery of FINISHED
    std::mutex listMutex_; // devices_, libraryDevices_
};

} // namespace zsdk::search
