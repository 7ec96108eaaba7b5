// The protocol-7 backend: connection with its asynchronous status, features, storage check and live
// video. Settings, recording and motion, and archive work are in the other files of this folder.
#include "rssdk/RssdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/FamilyWaits.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "playback/LivePlayInfo.h"
#include "rssdk/RssdkRecords.h"
#include "rssdk/RssdkResults.h"
#include "rssdk/RssdkTables.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace rssdk = zsdk::backends::rssdk;
using rssdk::lastError;
using rssdk::succeed;

namespace {

// `result` is optional across these calls, so a null pointer just drops the outcome.
void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

// Looks the row up once, on the first call, and hands out the same reference afterwards. Protocol
// 7 must have its row in the table, because the pointer is dereferenced at once.
const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(7);
    return row;
}

// The previews' handles by their plays' keys: the library's frames carry no handle of their own.
class PreviewHandles
{
public:
    void set(uintptr_t key, int32_t preview)
    {
        std::lock_guard lock(mutex_);
        handles_[key] = preview;
    }
    // Gives 0 for a key that is not recorded, for example after forget(). A started preview never
    // has the handle 0, so the two cannot be confused.
    int32_t of(uintptr_t key) const
    {
        std::lock_guard lock(mutex_);
        const auto found = handles_.find(key);
        return found == handles_.end() ? 0 : found->second;
    }
    // Searches by handle because the stop operation is given the preview and not the key. erase()
    // returns the next element, which keeps the loop valid while it removes.
    void forget(int32_t preview)
    {
        std::lock_guard lock(mutex_);
        for (auto it = handles_.begin(); it != handles_.end();)
            it = it->second == preview ? handles_.erase(it) : std::next(it);
    }

private:
    mutable std::mutex mutex_;
    std::map<uintptr_t, int32_t> handles_;
};

PreviewHandles& previews()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static PreviewHandles& handles = *new PreviewHandles();
    return handles;
}

// The library's live calls in the shape of the common live flow: the preview takes its callback
// and the play's key at its start, and its stop also ends the callbacks.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t key, int32_t* vendorPlay) {
        RssdkPreviewRecord record{};
        record.channel = request.channel;
        // Kind 0 stays stream 0 and every other kind becomes stream 1.
        record.stream = request.streamKind == 0 ? 0 : 1;
        record.one = 1;
        record.callback = &RssdkInterface::liveVideoCallback;
        // The key travels through the library as a plain number in the pointer; liveVideoCallback
        // casts it back and never dereferences it.
        record.user = reinterpret_cast<void*>(key);
        const RSHANDLE preview = RSNetStartPreview(static_cast<RSHANDLE>(session), &record);
        *vendorPlay = static_cast<int32_t>(preview);
        if (preview != 0)
            previews().set(key, *vendorPlay);
        return preview != 0;
    },
    nullptr,
    nullptr,
    [](uintptr_t session, int32_t vendorPlay) {
        RSHANDLE preview = static_cast<RSHANDLE>(vendorPlay);
        RSNetStopPreview(static_cast<RSHANDLE>(session), &preview);
        // Forgotten only after the stop, so a frame delivered while the stop runs still finds its
        // handle.
        previews().forget(vendorPlay);
        return true; // the library's answer is not looked at: no frame follows in any case
    },
    lastError,
};

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) {
        RSHANDLE connection = static_cast<RSHANDLE>(login);
        RSNetConnectionStop(&connection);
        return true;
    },
    lastError,
    // Its lost logins show in its error numbers.
    nullptr,
};

// Built on first use and shared by play, stop and the frame callback, so a frame meets the same
// flow that started its play.
const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// Installs the backend of protocol 7 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(
        7, [](const zsdk::BackendContext& context) { return std::make_unique<RssdkInterface>(context); });
    zsdk::setVendorLibrary(7, zsdk::VendorLibrary{&RssdkInterface::init, &RssdkInterface::cleanup});
    return true;
}();

} // namespace

RssdkInterface::RssdkInterface(zsdk::BackendContext context)
    : BaseSdkInterface(std::move(context)), session_(family(), kSessionOperations)
{}

RssdkInterface::~RssdkInterface()
{
    endConnection();
    // A vendor job of an ended archive play still runs in this backend's code until it returns.
    awaitEndedArchivePlays();
}

bool RssdkInterface::init(ZSDK_Result* result)
{
    // The library's error number is read only when the start failed; a success reports 0.
    const bool ready = RSNetInit() != 0;
    return zsdk::backends::libraryResult(ready, ZSDK_ERR_VENDOR_INIT, ready ? 0 : lastError(), result);
}

bool RssdkInterface::cleanup(ZSDK_Result* result)
{
    RSNetRelease();
    return zsdk::backends::libraryResult(true, ZSDK_ERR_VENDOR_CLEANUP, 0, result);
}

int32_t RssdkInterface::waitMs(const char* name) const
{
    return zsdk::backends::familyWaitMs(family(), context_, name);
}

// The step through uint32_t prevents sign extension: a login stored as -2 becomes 0xFFFFFFFE, not
// 0xFFFFFFFFFFFFFFFE where uintptr_t has 64 bits.
uintptr_t RssdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

// Hands a status from the library's thread to the login() waiting for it. `user` is the object
// login() put into the connect record. A status outside kKeptStatuses is dropped and leaves the
// wait running.
void RssdkInterface::connectionCallback(int32_t status, void* user)
{
    zsdk::logLine("RssdkInterface::connectionCallback() status: " + std::to_string(status) +
                  " lparam: " + std::to_string(static_cast<intptr_t>(reinterpret_cast<uintptr_t>(user))));
    auto* self = static_cast<RssdkInterface*>(user);
    if (!self || std::find(rssdk::kKeptStatuses.begin(), rssdk::kKeptStatuses.end(), status) ==
                     rssdk::kKeptStatuses.end())
        return;
    {
        // Written under the mutex so that the change cannot fall between the waiter's check of
        // status_ and its sleep, where the notification would be lost.
        std::lock_guard lock(self->connectionMutex_);
        self->status_ = status;
    }
    self->connectionChanged_.notify_all();
}

// Turns the asynchronous connection into a blocking call: start, wait for a status, read the
// device's records, and only then open the session. A failure after the start stops the connection
// again and pauses before returning. `info` gets the port actually used only on success.
bool RssdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    endConnection();
    {
        // -1 means that nothing has been reported yet. It must be set before the start, since a
        // status left from earlier would end the wait below at once.
        std::lock_guard lock(connectionMutex_);
        status_ = -1;
    }
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    const int32_t port = session_.portFor(info->port);

    RssdkConnectRecord record{};
    // The record borrows these strings; `info` is held by value, which keeps them alive through
    // the whole wait.
    record.host = info->host.c_str();
    record.port = port;
    record.user = info->user.c_str();
    record.password = info->password.c_str();
    record.userValue = this;
    record.one = 1;
    record.statusCallback = &RssdkInterface::connectionCallback;
    connection_ = RSNetConnectionStart(&record);
    // Without a handle there is nothing to stop, so this path skips both endConnection() and the
    // failedLogin pause.
    if (connection_ == 0)
        return zsdk::fail(result, ZSDK_ERR_LOGIN_FAILED, lastError());

    // Only the wait holds the connection mutex: the library's queries and its stop run without it,
    // so a status report arriving meanwhile never waits for them.
    ZSDK_Result local{};
    int32_t status = -1;
    {
        std::unique_lock lock(connectionMutex_);
        // The deadline is fixed once, so wake-ups without a status do not lengthen the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs("connect"));
        connectionChanged_.wait_until(lock, deadline, [this] { return status_ != -1; });
        status = status_;
    }
    if (status == -1) {
        local = ZSDK_Result{ZSDK_ERR_LOGIN_FAILED_3, lastError(), 0};
    } else if (status != RSNET_STATUS_CONNECTED) {
        // Here the reported status itself, not lastError(), is what the session makes the failure
        // from.
        session_.loginFailed(status, &local);
    } else {
        // Nothing reads this record's contents afterwards; the query only has to succeed for the
        // login to go on.
        RssdkSystemRecord system{};
        system.size = sizeof system;
        RssdkParamExQuery query{};
        query.kind = RSNET_PARAM_DEVICE;
        query.record = &system;
        query.size = sizeof system;
        RssdkDeviceRecord device{};
        if (RSNetQueryParamEx(connection_, &query) == 0) {
            local = ZSDK_Result{ZSDK_ERR_DEVICE_INFO, lastError(), 0};
        } else if (RSNetGetDevInfo(connection_, &device, sizeof device) == 0) {
            local = ZSDK_Result{ZSDK_ERR_DEVICE_INFO_2, lastError(), 0};
        } else {
            wifi_ = (device.abilities & RSNET_ABILITY_WIFI) != 0;
            cachedDeviceInfo_ = rssdk::deviceInfoFromRecord(device);
        }
    }
    // The failure was gathered in `local` with its error number already read, so the stop below
    // cannot replace that number.
    if (local.code != ZSDK_OK) {
        endConnection();
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs("failedLogin")));
        copyOut(local, result);
        return false;
    }
    // From here on endConnection() goes through the session; until now it would have stopped the
    // bare handle.
    session_.opened(static_cast<int32_t>(connection_));
    info->port = port;
    return succeed(result);
}

// Can be called at any time and repeatedly: a zero connection_ makes it return at once. login(),
// logout() and the destructor all rely on that.
void RssdkInterface::endConnection()
{
    if (connection_ == 0)
        return;
    {
        std::lock_guard lock(connectionMutex_);
        closing_ = true;
    }
    connectionChanged_.notify_all();
    // Exactly one branch stops the connection: the session for a completed login, the direct call
    // for one that failed while opening.
    if (session_.isOpen()) {
        session_.end(*this, nullptr); // stops what runs, then the connection
    } else {
        RSHANDLE opening = connection_;
        RSNetConnectionStop(&opening);
    }
    connection_ = 0;
    // Released only after the stop, because until then the library may still write into them.
    callbackTargets_.clear();
    // Overwrites a status reported during the stop and lowers closing_, so waits on the next
    // connection do not end early.
    std::lock_guard lock(connectionMutex_);
    status_ = -1;
    closing_ = false;
}

bool RssdkInterface::logout(ZSDK_Result* result)
{
    endConnection();
    return succeed(result);
}

// Digital channels are judged from the record cached at login, while the other two features query
// the device on each call. A failed query counts as not offered, and so does a feature without a
// case here.
bool RssdkInterface::deviceOffers(int32_t feature)
{
    switch (feature) {
    case ZSDK_FEATURE_DIGITAL_CHANNELS:
        return cachedDeviceInfo_.digitalChannels >= 1 && cachedDeviceInfo_.deviceType == 1;
    case ZSDK_FEATURE_RECORD_SETTINGS: {
        bool available = false;
        return getArchiveAvailable(&available, nullptr) && available;
    }
    case ZSDK_FEATURE_MOTION_ALARMS: {
        RssdkDeviceRecord device{};
        return RSNetGetDevInfo(connection_, &device, sizeof device) != 0 && device.motionSupport != 0;
    }
    default:
        return false;
    }
}

// The order of the tests saves queries: an unknown or unserved feature is refused, and an Always
// feature accepted, without asking the device.
bool RssdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    return row && row->served && (row->rule == zsdk::backends::FeatureRule::Always || deviceOffers(feature));
}

namespace {

struct StorageLists
{
    RssdkStorageRecord storage{};
    std::vector<RssdkDiskRecord> disks;
};

void storageRecordCallback(const void* record, void* user)
{
    std::memcpy(&static_cast<StorageLists*>(user)->storage, record, sizeof(RssdkStorageRecord));
}

// Each call adds one disk to the list, copied out because the record belongs to the library.
void diskRecordCallback(const void* record, void* user)
{
    RssdkDiskRecord disk;
    std::memcpy(&disk, record, sizeof disk);
    static_cast<StorageLists*>(user)->disks.push_back(disk);
}

} // namespace

// The callbacks fill `lists` on this stack frame, so the code relies on them being finished when
// RSNetQueryParam returns. `disks` is replaced on success and left untouched on failure.
bool RssdkInterface::queryStorage(std::vector<RssdkDiskRecord>& disks)
{
    StorageLists lists;
    lists.storage.size = sizeof(RssdkStorageRecord);
    RssdkParamQuery query{};
    query.kind = RSNET_PARAM_STORAGE;
    query.mainSize = sizeof(RssdkStorageRecord);
    query.mainCallback = &storageRecordCallback;
    query.elementSize = sizeof(RssdkDiskRecord);
    query.elementCallback = &diskRecordCallback;
    query.user = &lists;
    query.timeoutMs = static_cast<uint32_t>(waitMs("general"));
    if (RSNetQueryParam(connection_, &query) == 0)
        return false;
    disks = std::move(lists.disks);
    return true;
}

bool RssdkInterface::getArchiveAvailable(bool* available, ZSDK_Result* result)
{
    if (!available)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    *available = false;
    std::vector<RssdkDiskRecord> disks;
    if (!queryStorage(disks))
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_AVAILABLE, lastError());
    // The archive counts as available when the disks' capacities add up to more than 0: disks of 0
    // and 500 give true, while a single disk of 0 or an empty list gives false.
    int64_t capacity = 0;
    for (const RssdkDiskRecord& disk : disks)
        capacity += static_cast<int64_t>(disk.capacity);
    *available = capacity > 0;
    return succeed(result);
}

bool RssdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("doLiveVideoPlay chanel = " + std::to_string(play->request().channel));
    return liveFlow().play(*this, sessionKey(), *play, result);
}

bool RssdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

// Runs on a library thread and works from the play's key alone, without touching any
// RssdkInterface object. A null frame is ignored.
int32_t RssdkInterface::liveVideoCallback(const RssdkFrameRecord* frame, uint32_t, void* user)
{
    if (!frame)
        return 0;
    const auto key = reinterpret_cast<uintptr_t>(user);
    return liveFlow().deliver(
        key, previews().of(key), *frame,
        [](const RssdkFrameRecord& record, const FamilyDescriptor& row, zsdk::PacketClock& clock,
           ZSDK_MediaPacket& packet) { rssdk::fillMediaPacket(record, row, 0, clock, packet); });
}
