/*
 * Runs a LAN search in two phases on one thread, and passes single-device requests straight to the
 * search library. start() ends a previous search, empties the list and launches run(). The
 * library's scan comes first, its finds arriving through onLibraryDevice and being reported as
 * they come; then the vendor workers run side by side, and what they added is reported after all
 * are joined. scanMutex_ guards the running flag and listMutex_ the device list. stopScan() lowers
 * the flag and joins the thread.
 */
#include "search/SdkSearchWorker.h"

#include "core/Log.h"
#include "core/ScopeExit.h"
#include "core/Utils.h"
#include "integrator/SdkIntegrator.h"
#include "search/BaseSearchWorker.h"
#include "search/DeviceDescription.h"

#include <memory>
#include <system_error>

namespace zsdk::search {

namespace {

int32_t timeoutOfKind(int32_t kind)
{
    // 3000 is used when no timeout is held for the kind.
    return SdkIntegrator::instance().timeouts().ofKind(kind).value_or(3000);
}

bool finish(ZSDK_Result& result, const ZSDK_Result& answer)
{
    result = answer;
    return answer.code == ZSDK_OK;
}

} // namespace

SdkSearchWorker::SdkSearchWorker(SearchLibraries libraries) : libraries_(std::move(libraries)) {}

SdkSearchWorker::~SdkSearchWorker()
{
    stopScan();
}

bool SdkSearchWorker::start(const ZSDK_Search_ScanInfo& info, ZSDK_Result& result)
{
    traceLine("SearchWorker::start ");
    // Joins the thread of a previous search, so scanInfo_ can be replaced below without a lock.
    stopScan();
    scanInfo_ = info;
    {
        std::lock_guard lock(listMutex_);
        devices_.clear();
        libraryDevices_ = 0;
    }
    {
        std::lock_guard lock(scanMutex_);
        // Raised before the thread exists: run() asks stillRunning() before the library's scan and
        // would skip it if the flag were still down.
        searchRunning_ = true;
    }
    traceLine("before this->thread ");
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Without its thread the search would never send FINISHED: the caller learns it now.
        traceLine("ERROR ");
        std::lock_guard lock(scanMutex_);
        searchRunning_ = false;
        result = ZSDK_Result{ZSDK_ERR_FAILED, 0, 0};
        return false;
    }
    traceLine("after this->thread ");
    result = ZSDK_Result{};
    return true;
}

void SdkSearchWorker::stop()
{
    stopScan();
}

void SdkSearchWorker::stopScan()
{
    {
        std::lock_guard lock(scanMutex_);
        logLine(std::string("this->searchRunning") + (searchRunning_ ? "1" : "0"));
        if (searchRunning_ && libraries_.stopScan) {
            libraries_.stopScan();
        }
        searchRunning_ = false;
    }
    // Joined with scanMutex_ released, because run() takes that mutex in its last step and could
    // not finish otherwise. This happens even when the flag was already down: a search that ended
    // by itself leaves a joinable thread, and assigning a new one over it would terminate the
    // process.
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool SdkSearchWorker::stillRunning()
{
    std::lock_guard lock(scanMutex_);
    return searchRunning_;
}

void SdkSearchWorker::report(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device) const
{
    scanInfo_.callback(event, device, scanInfo_.userData);
}

void SdkSearchWorker::run()
{
    traceLine("SearchWorker::run ");
    // Runs on each way out of run(), be it the normal end, the early return after a stop or a
    // caught exception, so FINISHED is the last event of the search.
    const ScopeExit ending([this] {
        std::lock_guard lock(scanMutex_);
        searchRunning_ = false;
        report(FINISHED, nullptr);
    });
    try {
        report(ZENTRAVO_SEARCH_STARTED, nullptr);
        traceLine("start_scan from LibZSDKSearch ");
        traceLine("userData " + handleToString(scanInfo_.userData));
        // A stop that came before the library's search began would not reach it.
        if (stillRunning()) {
            libraries_.startScan(timeoutOfKind(ZSDK_TIMEOUT_LAN_SCAN), this,
                                 &SdkSearchWorker::onLibraryDevice);
        }
        traceLine("finish start_scan from LibZSDKSearch ");
        traceLine("user " + scanInfo_.user);
        traceLine("userData " + handleToString(scanInfo_.userData));
        // A stop during the library's scan skips the vendor phase.
        if (!stillRunning()) {
            return;
        }
        report(SDK_SEARCH_STARTED, nullptr);
        runVendorWorkers();
    } catch (const std::exception& error) {
        logLine(std::string("SearchWorker::run() ") + error.what());
    }
}

void SdkSearchWorker::onLibraryDevice(const char* description, void* userData)
{
    // The library takes a plain function and a pointer; run() passed the worker as that pointer.
    auto* self = static_cast<SdkSearchWorker*>(userData);
    if (!self || !description) {
        return;
    }
    ZSDK_Search_DeviceInfo device;
    // A description that cannot be read is dropped, with the reason already logged, and the scan
    // goes on.
    if (!parseDeviceJSON(description, device, nullptr)) {
        return;
    }
    {
        std::lock_guard lock(self->listMutex_);
        self->devices_.push_back(device);
        // Marks where the library's finds end in devices_. After three of them it is 3, so two
        // vendor finds land at indexes 3 and 4, and runVendorWorkers reports just those.
        self->libraryDevices_ = self->devices_.size();
    }
    // Sent from the local copy, after listMutex_ is let go.
    self->report(DEVICE_FOUND, &device);
}

void SdkSearchWorker::runVendorWorkers()
{
    const int32_t searchTime = timeoutOfKind(ZSDK_TIMEOUT_VENDOR_SEARCH);
    std::vector<std::unique_ptr<BaseSearchWorker>> workers;
    for (const auto& [protocol, make] : libraries_.vendorSearches) {
        if (make)
            workers.push_back(make(*this, searchTime));
    }
    for (auto& worker : workers) {
        // A worker that gets no thread has logged it; its join() then does nothing and the others
        // carry on.
        worker->start();
    }
    // Every wait of a worker is bounded, so these joins are too.
    for (auto& worker : workers) {
        worker->join();
    }
    std::lock_guard lock(listMutex_);
    for (std::size_t i = libraryDevices_; i < devices_.size(); ++i) {
        report(DEVICE_FOUND, &devices_[i]);
    }
}

void SdkSearchWorker::addDevice(const ZSDK_Search_DeviceInfo& device)
{
    const std::string mac = toUpper(device.mac);
    // The look-up and the append share one lock, since several workers add at the same time: two
    // that found the same device cannot both list it. The first entry stays, so a vendor's find
    // does not replace the library's.
    std::lock_guard lock(listMutex_);
    for (const ZSDK_Search_DeviceInfo& listed : devices_) {
        if (toUpper(listed.mac) == mac) {
            return;
        }
    }
    devices_.push_back(device);
}

bool SdkSearchWorker::startScanByMAC(ZSDK_Search_ScanByMacInfo& info, int32_t timeoutMs, ZSDK_Result& result)
{
    // The library is given the MAC in lower case, while parsed records hold it in upper case.
    const std::string description = libraries_.startScanByMac(timeoutMs, toLower(info.mac));
    if (description.empty()) {
        return finish(result, ZSDK_Result{ZSDK_ERR_SCAN_BY_MAC, 0, 0});
    }
    // Writes result on both outcomes and leaves info.device as it was on failure.
    return parseDeviceJSON(description, info.device, &result);
}

bool SdkSearchWorker::setNetworkConfig(const ZSDK_Search_DeviceAuth& auth,
                                       const ZSDK_Search_NetworkConfig& config, ZSDK_Result& result)
{
    // An answer of 0 returns true; 2 returns false with the second library code, and 2 stays in
    // vendorCode.
    return finish(result, searchResultToError(libraries_.changeConfig(
                              toLower(auth.mac), auth.user, auth.password, config.ip, config.netmask,
                              config.gateway, config.dns1, config.dns2)));
}

bool SdkSearchWorker::enableDHCP(const ZSDK_Search_DeviceAuth& auth, ZSDK_Result& result)
{
    return finish(result,
                  searchResultToError(libraries_.enableDhcp(toLower(auth.mac), auth.user, auth.password)));
}

bool SdkSearchWorker::reboot(const ZSDK_Search_DeviceAuth& auth, ZSDK_Result& result)
{
    return finish(result,
                  searchResultToError(libraries_.reboot(toLower(auth.mac), auth.user, auth.password)));
}

} // namespace zsdk::search
