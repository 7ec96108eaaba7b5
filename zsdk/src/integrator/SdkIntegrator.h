#pragma once

#include "backend/BaseSdkInterface.h"
#include "core/InternalApi.h"
#include "core/Log.h"
#include "integrator/LayerServices.h"
#include "integrator/LoginRegistry.h"
#include "integrator/RetiredBackends.h"
#include "integrator/TimeoutTable.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace zsdk {

// What an operation checks before it reaches the backend: a code written when a check
// failed before the login identifier is looked up, and one written after it was found.
struct Checks
{
    ZSDK_Error beforeLookup = ZSDK_OK;
    ZSDK_Error afterLookup = ZSDK_OK;
};

// ZSDK_OK when every pointer is set, otherwise code.
template <typename... Pointers> ZSDK_Error requirePointers(ZSDK_Error code, const Pointers*... pointers)
{
    return ((pointers != nullptr) && ...) ? ZSDK_OK : code;
}

// Runs the vendor libraries' start-up or shutdown steps, each with its own result: true when every
// step succeeded; otherwise false with the last failure in merged (failureCode when it had none).
ZSDK_INTERNAL bool runLibrarySteps(const std::vector<std::function<bool(ZSDK_Result*)>>& steps,
                                   ZSDK_Error failureCode, ZSDK_Result& merged);

// The one object behind the exported interface: one lock over every call, the logged-in
// devices, the time-outs, the cloud switch, the cloud client and the LAN search manager.
class ZSDK_INTERNAL SdkIntegrator
{
public:
    static SdkIntegrator& instance();
    ~SdkIntegrator();

    // Life cycle and settings.
    bool init(ZSDK_Result* result);
    bool cleanup(ZSDK_Result* result);
    bool initCloud(const char* accessText);
    bool isCloudEnabled() const { return cloudEnabled_.load(); }
    // See zsdk::abortServiceRequests.
    void abortServiceRequests();
    // See zsdk::abortDeviceCalls.
    void abortDeviceCalls();
    bool getTimeout(int32_t kind, int32_t* valueMs, ZSDK_Result* result);
    bool setTimeout(int32_t kind, int32_t valueMs, ZSDK_Result* result);
    // Read by backends and search workers without the lock.
    const TimeoutTable& timeouts() const { return timeouts_; }

    // Login and the operations that do more than call the device's backend.
    bool login(ZSDK_LoginInfo* request, ZSDK_Result* result);
    bool logout(ZSDK_LoginId id, ZSDK_Result* result);
    bool getSupported(ZSDK_LoginId id, int32_t feature);
    bool getSystemtimeAndTimezone(ZSDK_LoginId id, ZSDK_SystemTimeInfo* info);
    bool changePassword(const ZSDK_LoginInfo* login, std::string newPassword, ZSDK_Result* result);
    bool getGeneralDeviceInfo(ZSDK_LoginInfo* login, ZSDK_GeneralDeviceInfo* info, ZSDK_Result* result);
    bool getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device, ZSDK_FirmwareVersionInfo* info,
                                ZSDK_Result* result);
    bool firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result);
    bool upgradeFirmware(ZSDK_LoginId id, const ZSDK_LoginInfo* login, const char* workFolder,
                         const char* packagePath, ZSDK_Result* result);
    bool archiveVideoStopExport(ZSDK_LoginId id, int32_t exportHandle, ZSDK_Result* result);
    bool cloudLogin(const ZSDK_CloudLoginInfo* request, ZSDK_CloudUserInfo* user, ZSDK_Result* result);
    bool cloudGetUserDeviceList(ZSDK_CloudUserDeviceList* list, const ZSDK_CloudUserInfo* folder,
                                ZSDK_Result* result);
    bool cloudLogout(ZSDK_Result* result);

    // LAN search.
    bool searchStartScan(const ZSDK_Search_ScanInfo* info, ZSDK_Result* result);
    bool searchStopScan(ZSDK_Result* result);
    bool searchStartScanByMAC(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result);
    bool searchSetNetworkConfig(const ZSDK_Search_DeviceAuth* auth, const ZSDK_Search_NetworkConfig* config,
                                ZSDK_Result* result);
    bool searchEnableDHCP(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result);
    bool searchReboot(const ZSDK_Search_DeviceAuth* auth, ZSDK_Result* result);

    // The common frame of a device operation: the checks, the backend of id (code 6),
    // then call(backend, localResult) under the lock.
    template <typename Call> bool onDevice(ZSDK_LoginId id, ZSDK_Result* result, Checks checks, Call&& call)
    {
        return frame(result, [&](ZSDK_Result& local) {
            if (checks.beforeLookup != ZSDK_OK) {
                return failWith(local, checks.beforeLookup);
            }
            BaseSdkInterface* backend = readyBackend(id);
            if (!backend) {
                return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
            }
            if (checks.afterLookup != ZSDK_OK) {
                return failWith(local, checks.afterLookup);
            }
            const bool done = call(*backend, &local);
            // A library that reported the login's connection ended has said all about the login:
            // many of its calls fail without a number that would. A call the layer refused before
            // the device (not offered, a bad argument or handle) tells nothing of the login.
            if (!done && backend->loginDropped() && !refusedByLayer(local.code)) {
                local.flag |= ZSDK_FLAG_LOGIN_LOST;
            } else if (!done && local.vendorCode != 0 && backend->losesLogin(local.vendorCode)) {
                local.flag |= ZSDK_FLAG_LOGIN_LOST;
            } else if (!done && local.vendorCode != 0 && backend->answeredNothing(local.vendorCode)) {
                local.flag |= ZSDK_FLAG_NO_ANSWER;
            }
            return done;
        });
    }

    // The frame of a person-database operation: its answer comes back by value;
    // onFailure gives the answer when a check failed or the id is unknown.
    template <typename Answer, typename Call, typename OnFailure>
    Answer onPersonDevice(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_Error check, Call&& call,
                          OnFailure&& onFailure)
    {
        Answer answer{};
        bool reached = false;
        frame(result, [&](ZSDK_Result& local) {
            if (check != ZSDK_OK) {
                return failWith(local, check);
            }
            BaseSdkInterface* backend = readyBackend(id);
            if (!backend) {
                return failWith(local, ZSDK_ERR_NOT_LOGGED_IN);
            }
            answer = call(*backend, &local);
            reached = true;
            return true;
        });
        if (!reached) {
            answer = onFailure();
        }
        return answer;
    }

    // Number of logged-in devices.
    std::size_t loginCount();

    // Runs a backend's long device wait without the lock when this thread holds it for an operation
    // of that backend (the backends' BackendContext::waitOutsideLock); in place otherwise. The
    // login's own calls, its logout and the cleanup wait until it is over.
    void runOutsideLock(const std::function<void()>& wait);

private:
    SdkIntegrator();

    // Without a cloud client: 11 outside a life cycle, 3 when no cloud client is built in.
    ZSDK_Error missingCloudClientCode() const
    {
        return initialised_ ? ZSDK_ERR_NOT_SUPPORTED : ZSDK_ERR_NOT_INITIALISED;
    }

    // The codes of a backend's refusals that never reach the device: a call not offered, a bad
    // argument or handle, an export's folder or path the layer cannot use or no room for its file.
    static bool refusedByLayer(ZSDK_Error code)
    {
        switch (code) {
        case ZSDK_ERR_NOT_SUPPORTED:
        case ZSDK_ERR_BAD_ARGUMENT:
        case ZSDK_ERR_BAD_HANDLE:
        case ZSDK_ERR_EXPORT_NO_ROOM:
        case ZSDK_ERR_EXPORT_FOLDER:
        case ZSDK_ERR_EXPORT_PATH_TOO_LONG:
            return true;
        default:
            return false;
        }
    }

    static bool failWith(ZSDK_Result& local, ZSDK_Error code)
    {
        local = ZSDK_Result{code, 0, 0};
        return false;
    }

    // Takes the lock, runs body with a fresh local result and copies that result to the
    // caller's record before the lock is released, on every way out. An exception from
    // body becomes code 1.
    template <typename Body> bool frame(ZSDK_Result* result, Body&& body) noexcept
    {
        ZSDK_Result local{};
        bool answer = false;
        try {
            std::unique_lock lock(mutex_);
            const FrameScope scope(lock);
            try {
                answer = body(local);
            } catch (...) {
                local = ZSDK_Result{ZSDK_ERR_FAILED, 0, 0};
                answer = false;
                logLine("SdkIntegrator: an operation ended with an exception");
            }
            if (result) {
                *result = local;
            }
        } catch (...) {
            if (result) {
                *result = ZSDK_Result{ZSDK_ERR_FAILED, 0, 0};
            }
            return false;
        }
        return answer;
    }

    // This thread's frame: its lock, and the backend its operation runs on (for runOutsideLock).
    struct FrameState
    {
        std::unique_lock<std::mutex>* lock = nullptr;
        BaseSdkInterface* backend = nullptr;
    };
    class ZSDK_INTERNAL FrameScope
    {
    public:
        explicit FrameScope(std::unique_lock<std::mutex>& lock);
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        FrameState state_;
        FrameState* outer_;
    };
    static FrameState*& currentFrame();
    // The backend of id, once no long wait of it runs outside the lock; null when not logged in.
    BaseSdkInterface* readyBackend(ZSDK_LoginId id);
    // Waits until no backend waits outside the lock (before the backends go).
    void awaitNoWaitOutside();

    bool loginWithProtocol(const std::shared_ptr<ZSDK_LoginInfoInternal>& info, ZSDK_Result& result);
    bool loginAutoDetect(const std::shared_ptr<ZSDK_LoginInfoInternal>& info, ZSDK_Result& result);
    ZSDK_GeneralDeviceInfo cloudProbe(const ZSDK_LoginInfoInternal& info);
    ZSDK_Error cloudRelayAddress(ZSDK_LoginInfoInternal& info);
    bool unpackFirmware(const std::string& workFolder, std::string& packagePath, ZSDK_Result& local);
    SearchManager* searchManager();
    // Ends a running search without holding mutex_ (see searchControl_).
    void stopSearchOutsideLock();
    void cleanupLocked(ZSDK_Result& local, bool& answer);

    std::mutex mutex_;
    // The vendor libraries' cleanup, which the close runs without mutex_ (abortDeviceCalls): it is
    // never held while mutex_ is taken. librariesLive_ is true from ZSDK_init until their cleanup,
    // whose answer and result the next ZSDK_cleanup reports.
    std::mutex librariesMutex_;
    bool librariesLive_ = false;
    bool librariesCleanedUp_ = true;
    ZSDK_Result librariesCleanup_{};
    // Set by abortDeviceCalls until the next ZSDK_init: logins answer ZSDK_ERR_CANCELLED.
    std::atomic<bool> deviceCallsAborted_{false};
    // The backends in a long wait without mutex_, and the signal that one ended.
    std::set<const BaseSdkInterface*> waitingOutside_;
    std::condition_variable waitOutsideEnded_;
    bool initialised_ = false;
    LoginRegistry backends_;
    // Logged-out backends kept while an ended archive play's restart still runs in them.
    RetiredBackends retired_;
    TimeoutTable timeouts_;
    std::atomic<bool> cloudEnabled_{false};
    std::unique_ptr<CloudClient> apiCloud_;
    // Held besides mutex_ where apiCloud_ changes, and alone to abort its requests: a request
    // under way holds mutex_.
    std::mutex cloudClientMutex_;
    std::unique_ptr<SearchManager> searchManager_;
    // Orders the starts and stops of the LAN search. They run outside mutex_: the vendor phase
    // of a running search logs in through the exported functions, which take mutex_, and a
    // start or stop waits for that phase to end.
    std::mutex searchControl_;
};

} // namespace zsdk
