#include "integrator/SdkIntegrator.h"

#include "backend/BackendFactory.h"
#include "core/LayerSettings.h"
#include "core/ScopeExit.h"
#include "core/Utils.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace zsdk {

namespace {

// How long the exit waits for other threads' calls that wait outside the lock.
constexpr std::chrono::seconds kExitWaitForCalls{10};

} // namespace

bool runLibrarySteps(const std::vector<std::function<bool(ZSDK_Result*)>>& steps, ZSDK_Error failureCode,
                     ZSDK_Result& merged)
{
    // Each library writes its own result and only failures merge: a later failure replaces an
    // earlier one, a later success never wipes it. A library that failed without a code still failed.
    bool answer = true;
    for (const auto& step : steps) {
        if (!step) {
            continue;
        }
        ZSDK_Result own{};
        if (step(&own)) {
            continue;
        }
        merged = own;
        if (merged.code == ZSDK_OK) {
            merged.code = failureCode;
        }
        answer = false;
    }
    return answer;
}

SdkIntegrator& SdkIntegrator::instance()
{
    static SdkIntegrator integrator;
    return integrator;
}

SdkIntegrator::SdkIntegrator()
{
    // The process-wide registries this object uses in its destructor must outlive it:
    // constructing them first makes them be destroyed after it.
    vendorLibrariesInInitOrder();
    backendFactory(0);
    cloudClientFactory();
    LayerSettings::instance();
    logLine("ZSDK instance created");
}

SdkIntegrator::~SdkIntegrator()
{
    try {
        // A program may return from main while another thread's call waits outside the lock (a stop
        // or logout that waits for the caller's packet callback, or for a device): its backend must
        // outlive that wait. The libraries end their device waits first, so such a call returns soon.
        abortDeviceCalls();
        std::lock_guard control(searchControl_);
        stopSearchOutsideLock();
        std::unique_lock lock(mutex_);
        if (!waitOutsideEnded_.wait_for(lock, kExitWaitForCalls,
                                        [this] { return waitingOutside_.empty(); })) {
            // One still waits: its backend is left to the end of the process, never freed under it.
            logLine("SdkIntegrator: a call still waits at exit; its login is left as it is");
            backends_.abandon();
        }
        if (initialised_) {
            ZSDK_Result ignored{};
            bool answer = false;
            cleanupLocked(ignored, answer);
            initialised_ = false;
        }
        if (searchManager_) {
            searchManager_->stop();
        }
        logLine("ZSDK instance destroyed");
    } catch (...) {
        // Nothing can be reported at process exit.
    }
}

bool SdkIntegrator::init(ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        // Checked before the cloud client is replaced, so a rejected call keeps the
        // running cloud session.
        if (initialised_) {
            return failWith(local, ZSDK_ERR_ALREADY_INITIALISED);
        }
        const CloudClientFactory makeCloudClient = cloudClientFactory();
        std::unique_ptr<CloudClient> client = makeCloudClient ? makeCloudClient() : nullptr;
        {
            std::lock_guard cloudClient(cloudClientMutex_);
            apiCloud_ = std::move(client);
        }
        std::vector<std::function<bool(ZSDK_Result*)>> steps;
        for (const VendorLibrary& library : vendorLibrariesInInitOrder()) {
            steps.push_back(library.init);
        }
        const bool answer = runLibrarySteps(steps, ZSDK_ERR_VENDOR_INIT, local);
        {
            std::lock_guard libraries(librariesMutex_);
            librariesLive_ = true;
            librariesCleanedUp_ = true;
            librariesCleanup_ = ZSDK_Result{};
            deviceCallsAborted_.store(false);
        }
        initialised_ = true;
        return answer;
    });
}

void SdkIntegrator::cleanupLocked(ZSDK_Result& local, bool& answer)
{
    // A running search ends before the layer goes. The libraries' searches need no login: one that
    // runs while the close cleans the libraries up ends by its own time, and its logins are refused.
    if (searchManager_) {
        searchManager_->stop();
    }
    awaitNoWaitOutside();
    // The libraries are cleaned up before the backends go (unless the close did it already), so a
    // backend's ending sends nothing that could wait for a device.
    abortDeviceCalls();
    retired_.awaitAll();
    backends_.clear();
    {
        std::lock_guard libraries(librariesMutex_);
        answer = librariesCleanedUp_;
        if (!answer) {
            local = librariesCleanup_;
        }
    }
    {
        std::lock_guard cloudClient(cloudClientMutex_);
        apiCloud_.reset();
    }
    timeouts_.restoreDefaults();
    traceLine(std::string("Cleanup sdk res ") + (answer ? "1" : "0"));
}

bool SdkIntegrator::cleanup(ZSDK_Result* result)
{
    // Outside the lock, which a login under way holds: the libraries end its connect or read now.
    abortDeviceCalls();
    std::lock_guard control(searchControl_);
    stopSearchOutsideLock();
    return frame(result, [&](ZSDK_Result& local) {
        if (!initialised_) {
            return failWith(local, ZSDK_ERR_NOT_INITIALISED);
        }
        bool answer = false;
        cleanupLocked(local, answer);
        initialised_ = false;
        return answer;
    });
}

void SdkIntegrator::abortServiceRequests()
{
    std::lock_guard cloudClient(cloudClientMutex_);
    if (apiCloud_) {
        apiCloud_->abortRequests();
    }
    logLine("Service requests aborted");
}

void SdkIntegrator::abortDeviceCalls()
{
    std::lock_guard libraries(librariesMutex_);
    // Set before the libraries end their calls, so that a login they end reads as cancelled.
    deviceCallsAborted_.store(true);
    if (!librariesLive_) {
        return;
    }
    librariesLive_ = false;
    std::vector<std::function<bool(ZSDK_Result*)>> steps;
    for (const VendorLibrary& library : vendorLibrariesInInitOrder()) {
        steps.push_back(library.cleanup);
    }
    librariesCleanup_ = ZSDK_Result{};
    librariesCleanedUp_ = runLibrarySteps(steps, ZSDK_ERR_VENDOR_CLEANUP, librariesCleanup_);
    logLine("Device calls aborted");
}

bool SdkIntegrator::initCloud(const char* accessText)
{
    const std::string& expected = LayerSettings::instance().cloudAccessText;
    if (accessText && !expected.empty() && expected == accessText) {
        cloudEnabled_.store(true);
    }
    logLine(cloudEnabled_.load() ? "Cloud functions enabled" : "Cloud functions disabled");
    return true;
}

bool SdkIntegrator::getTimeout(int32_t kind, int32_t* valueMs, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        const std::optional<int32_t> value = timeouts_.ofKind(kind);
        if (!valueMs || !value) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        *valueMs = *value;
        return true;
    });
}

bool SdkIntegrator::setTimeout(int32_t kind, int32_t valueMs, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        return timeouts_.setKind(kind, valueMs) || failWith(local, ZSDK_ERR_BAD_ARGUMENT);
    });
}

bool SdkIntegrator::logout(ZSDK_LoginId id, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        BaseSdkInterface* const backend = readyBackend(id);
        if (!backend) {
            logLine("SdkIntegrator::logout() invalid loginId: " + handleToString(id));
            return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
        }
        // Registered until its logout returns: the logout may wait for an export's end without the
        // lock, and a call of this login meanwhile (a stop of that export, a second logout) waits for
        // it as for any wait of the login, so it finds no login only after the export's last report.
        // The login goes whatever the answer; its backend with it, or once a vendor job of an ended
        // archive play that still waits for the device has returned.
        const ScopeExit unregister([&] { retired_.retire(backends_.take(id)); });
        return backend->logout(&local);
    });
}

bool SdkIntegrator::getSupported(ZSDK_LoginId id, int32_t feature)
{
    return frame(nullptr, [&](ZSDK_Result&) {
        BaseSdkInterface* backend = readyBackend(id);
        return backend && backend->getSupported(feature);
    });
}

bool SdkIntegrator::getSystemtimeAndTimezone(ZSDK_LoginId id, ZSDK_SystemTimeInfo* info)
{
    return frame(nullptr, [&](ZSDK_Result&) {
        BaseSdkInterface* backend = readyBackend(id);
        if (!backend || !info) {
            return false;
        }
        backend->localTimeAndZone(info);
        return true;
    });
}

bool SdkIntegrator::changePassword(const ZSDK_LoginInfo* login, std::string newPassword, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!login) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        BaseSdkInterface* backend = readyBackend(login->loginId);
        if (!backend) {
            return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
        }
        auto shared = std::make_shared<ZSDK_LoginInfoInternal>(*login);
        return backend->changePassword(shared, std::move(newPassword), &local);
    });
}

ZSDK_GeneralDeviceInfo SdkIntegrator::cloudProbe(const ZSDK_LoginInfoInternal& info)
{
    return apiCloud_ ? apiCloud_->probeDevice(info.mac) : ZSDK_GeneralDeviceInfo{};
}

bool SdkIntegrator::getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info,
                                         ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!cloudEnabled_.load()) {
            return failWith(local, ZSDK_ERR_CLOUD_OFF);
        }
        if (!login || !info) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        const ZSDK_LoginInfoInternal shared(*login);
        if (login->protocol == 0 && shared.connectionKind == ZSDK_LoginInfoInternal::CloudDevice) {
            if (!apiCloud_) {
                return failWith(local, missingCloudClientCode());
            }
            *info = cloudProbe(shared);
            login->protocol = info->udid;
        }
        return true;
    });
}

bool SdkIntegrator::getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device,
                                           ZSDK_FirmwareVersionInfo* info, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!device || !info) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        if (!apiCloud_) {
            return failWith(local, missingCloudClientCode());
        }
        // A board text that starts with "U" already holds a whole firmware stamp.
        const std::string code = !device->firmwareBoard.empty() && device->firmwareBoard[0] == 'U'
                                     ? device->firmwareBoard
                                     : "U." + std::to_string(device->udid) + ".B." + device->firmwareBoard +
                                           ".C." + device->cloudModuleName + ".S." + device->firmwareStamp;
        return apiCloud_->getLastFirmwareVersion(code, *info);
    });
}

bool SdkIntegrator::unpackFirmware(const std::string& workFolder, std::string& packagePath,
                                   ZSDK_Result& local)
{
    if (workFolder.empty()) {
        return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
    }
    const FirmwareUnpacker unpack = firmwareUnpacker();
    if (!unpack) {
        logLine("SdkIntegrator: no firmware package unpacker in this build");
        return failWith(local, ZSDK_ERR_NOT_SUPPORTED);
    }
    const std::optional<std::string> firmwareFile = unpack(workFolder, packagePath);
    if (!firmwareFile || firmwareFile->empty()) {
        return failWith(local, ZSDK_ERR_FIRMWARE);
    }
    packagePath = *firmwareFile;
    return true;
}

bool SdkIntegrator::firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        // Without a work folder the package would be unpacked at the filesystem's root.
        if (!info || info->firmwareFile.empty() || info->workFolder.empty()) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        BaseSdkInterface* backend = readyBackend(id);
        if (!backend) {
            return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
        }
        // A family without uploads says so whatever the package: nothing is unpacked for it.
        if (!backend->offersFirmwareUpload()) {
            return failWith(local, ZSDK_ERR_NOT_SUPPORTED);
        }
        if (!unpackFirmware(info->workFolder, info->firmwareFile, local)) {
            return false;
        }
        return backend->firmwareStartUpgrade(info, &local);
    });
}

bool SdkIntegrator::upgradeFirmware(ZSDK_LoginId id, const ZSDK_LoginInfo* login, const char* workFolder,
                                    const char* packagePath, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        ZSDK_FirmwareUpgradeInfo request;
        if (!packagePath || !*packagePath || !login || !workFolder || !*workFolder) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        BaseSdkInterface* backend = readyBackend(id);
        if (!backend) {
            return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
        }
        if (!backend->offersFirmwareUpload()) {
            return failWith(local, ZSDK_ERR_NOT_SUPPORTED);
        }
        request.workFolder = workFolder;
        request.firmwareFile = packagePath;
        if (!unpackFirmware(request.workFolder, request.firmwareFile, local)) {
            return false;
        }
        request.login = *login;
        return backend->firmwareStartUpgrade(&request, &local);
    });
}

bool SdkIntegrator::archiveVideoStopExport(ZSDK_LoginId id, int32_t exportHandle, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        BaseSdkInterface* backend = readyBackend(id);
        if (!backend) {
            return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
        }
        return backend->archiveVideoStopExport(exportHandle, &local);
    });
}

bool SdkIntegrator::cloudLogin(const ZSDK_CloudLoginInfo* request, ZSDK_CloudUserInfo* user,
                               ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!request || !user) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        traceLine("client_key ");
        traceLine("password ");
        if (request->clientKey.empty() || request->password.empty()) {
            return failWith(local, ZSDK_ERR_CLOUD_NO_KEY);
        }
        if (request->login.empty()) {
            return failWith(local, ZSDK_ERR_CLOUD_NO_LOGIN);
        }
        if (!apiCloud_) {
            return failWith(local, missingCloudClientCode());
        }
        ZSDK_Error code = ZSDK_OK;
        const bool answer = apiCloud_->login(*user, *request, code);
        local.code = code;
        return answer;
    });
}

bool SdkIntegrator::cloudGetUserDeviceList(ZSDK_CloudUserDeviceList* list, const ZSDK_CloudUserInfo* folder,
                                           ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!list || !folder) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        // A folder request without a folder is a bad argument, and a failed listing is never
        // reported with code 0: callers tell failure from an empty folder by the code.
        if (folder->groupId.empty()) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        if (!apiCloud_) {
            return failWith(local, missingCloudClientCode());
        }
        if (!apiCloud_->getUserDeviceList(*list, *folder)) {
            return failWith(local, ZSDK_ERR_FAILED);
        }
        return true;
    });
}

bool SdkIntegrator::cloudLogout(ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!apiCloud_) {
            return failWith(local, missingCloudClientCode());
        }
        apiCloud_->logout();
        return true;
    });
}

SearchManager* SdkIntegrator::searchManager()
{
    if (!searchManager_) {
        if (const SearchManagerFactory make = searchManagerFactory()) {
            searchManager_ = make();
        }
    }
    return searchManager_.get();
}

void SdkIntegrator::stopSearchOutsideLock()
{
    SearchManager* search = nullptr;
    {
        std::lock_guard lock(mutex_);
        search = searchManager_.get();
    }
    if (search) {
        search->stop();
    }
}

bool SdkIntegrator::searchStartScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result)
{
    traceLine("SdkIntegrator::search_startScan ");
    std::lock_guard control(searchControl_);
    SearchManager* search = nullptr;
    const bool checked = frame(result, [&](ZSDK_Result& local) {
        if (!info || !info->callback) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        search = searchManager();
        if (!search) {
            return failWith(local, ZSDK_ERR_NOT_SUPPORTED);
        }
        return true;
    });
    if (!checked) {
        return false;
    }
    ZSDK_Result local{};
    bool answer = false;
    try {
        answer = search->start(*info, local);
    } catch (...) {
        local = ZSDK_Result{ZSDK_ERR_FAILED, 0, 0};
    }
    if (result) {
        *result = local;
    }
    return answer;
}

bool SdkIntegrator::searchStopScan(ZSDK_Result* result)
{
    std::lock_guard control(searchControl_);
    stopSearchOutsideLock();
    if (result) {
        *result = ZSDK_Result{};
    }
    return true;
}

bool SdkIntegrator::searchStartScanByMAC(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!cloudEnabled_.load()) {
            return failWith(local, ZSDK_ERR_SCAN_BY_MAC);
        }
        if (!info) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        SearchManager* search = searchManager();
        if (!search) {
            return failWith(local, ZSDK_ERR_NOT_SUPPORTED);
        }
        return search->startScanByMAC(*info, timeouts_.ofKind(ZSDK_TIMEOUT_SCAN_BY_MAC).value_or(3000),
                                      local);
    });
}

bool SdkIntegrator::searchSetNetworkConfig(const ZSDK_Search_DeviceAuth* auth,
                                           const ZSDK_Search_NetworkConfig* config, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!auth || !config) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        SearchManager* search = searchManager();
        return search ? search->setNetworkConfig(*auth, *config, local)
                      : failWith(local, ZSDK_ERR_NOT_SUPPORTED);
    });
}

bool SdkIntegrator::searchEnableDHCP(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!auth) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        SearchManager* search = searchManager();
        return search ? search->enableDHCP(*auth, local) : failWith(local, ZSDK_ERR_NOT_SUPPORTED);
    });
}

bool SdkIntegrator::searchReboot(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result)
{
    return frame(result, [&](ZSDK_Result& local) {
        if (!auth) {
            return failWith(local, ZSDK_ERR_BAD_ARGUMENT);
        }
        SearchManager* search = searchManager();
        return search ? search->reboot(*auth, local) : failWith(local, ZSDK_ERR_NOT_SUPPORTED);
    });
}

SdkIntegrator::FrameScope::FrameScope(std::unique_lock<std::mutex>& lock) : outer_(currentFrame())
{
    state_.lock = &lock;
    currentFrame() = &state_;
}

SdkIntegrator::FrameScope::~FrameScope()
{
    currentFrame() = outer_;
}

SdkIntegrator::FrameState*& SdkIntegrator::currentFrame()
{
    thread_local FrameState* frame = nullptr;
    return frame;
}

BaseSdkInterface* SdkIntegrator::readyBackend(ZSDK_LoginId id)
{
    FrameState* const frame = currentFrame();
    BaseSdkInterface* backend = backends_.find(id);
    // The login's calls stay in order: one waits while an earlier one waits outside the lock.
    while (frame && backend && waitingOutside_.count(backend) != 0) {
        waitOutsideEnded_.wait(*frame->lock);
        backend = backends_.find(id);
    }
    if (frame)
        frame->backend = backend;
    return backend;
}

void SdkIntegrator::awaitNoWaitOutside()
{
    if (FrameState* const frame = currentFrame())
        waitOutsideEnded_.wait(*frame->lock, [this] { return waitingOutside_.empty(); });
}

void SdkIntegrator::runOutsideLock(const std::function<void()>& wait)
{
    FrameState* const frame = currentFrame();
    if (!frame || !frame->backend || !frame->lock->owns_lock()) {
        wait();
        return;
    }
    BaseSdkInterface* const backend = frame->backend;
    waitingOutside_.insert(backend);
    frame->lock->unlock();
    const ScopeExit relock([&] {
        frame->lock->lock();
        waitingOutside_.erase(backend);
        waitOutsideEnded_.notify_all();
    });
    wait();
}

std::size_t SdkIntegrator::loginCount()
{
    std::lock_guard lock(mutex_);
    return backends_.size();
}

} // namespace zsdk
