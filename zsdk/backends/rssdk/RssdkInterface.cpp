// The protocol-7 backend: connection with its asynchronous status, features, storage check and live
// video. Settings, recording and motion, and archive work are in the other files of this folder.
#include "rssdk/RssdkInterface.h"

#include "backend/BackendFactory.h"
#include "common/LiveStreams.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "integrator/SdkIntegrator.h"
#include "playback/LivePlayInfo.h"
#include "rssdk/RssdkRecords.h"
#include "rssdk/RssdkTables.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using zsdk::backends::LiveStreams;
namespace rssdk = zsdk::backends::rssdk;

namespace zsdk::backends::rssdk {

// The user value of a preview's frame callback: the play's key and, once the library gave it, the
// preview's handle.
struct PreviewContext
{
    uintptr_t key = 0;
    std::atomic<int32_t> preview{0};
};

} // namespace zsdk::backends::rssdk

namespace {

void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

bool succeed(ZSDK_Result* result)
{
    copyOut(ZSDK_Result{}, result);
    return true;
}

int32_t lastError()
{
    return static_cast<int32_t>(RSNetGetLastError());
}

// Installs the backend of protocol 7 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(7, [] { return std::make_unique<RssdkInterface>(); });
    zsdk::setVendorLibrary(7, zsdk::VendorLibrary{&RssdkInterface::init, &RssdkInterface::cleanup});
    return true;
}();

} // namespace

RssdkInterface::RssdkInterface() = default;

RssdkInterface::~RssdkInterface()
{
    endConnection();
}

bool RssdkInterface::init(ZSDK_Result* result)
{
    if (RSNetInit() == 0)
        return zsdk::fail(result, ZSDK_ERR_VENDOR_INIT, lastError());
    return succeed(result);
}

bool RssdkInterface::cleanup(ZSDK_Result* result)
{
    RSNetRelease();
    return succeed(result);
}

int32_t RssdkInterface::timeoutEntry(std::size_t entry)
{
    return zsdk::SdkIntegrator::instance().timeouts().at(entry);
}

void RssdkInterface::connectionCallback(int32_t status, void* user)
{
    zsdk::logLine("RssdkInterface::connectionCallback() status: " + std::to_string(status) +
                  " lparam: " + std::to_string(static_cast<intptr_t>(reinterpret_cast<uintptr_t>(user))));
    auto* self = static_cast<RssdkInterface*>(user);
    if (!self || std::find(rssdk::kKeptStatuses.begin(), rssdk::kKeptStatuses.end(), status) ==
                     rssdk::kKeptStatuses.end())
        return;
    {
        std::lock_guard lock(self->connectionMutex_);
        self->status_ = status;
    }
    self->connectionChanged_.notify_all();
}

bool RssdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    endConnection();
    {
        std::lock_guard lock(connectionMutex_);
        status_ = -1;
    }
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    const int32_t port = (info->port & 0xFFFF) == 0 ? rssdk::kDefaultPort : (info->port & 0xFFFF);

    RssdkConnectRecord record{};
    record.host = info->host.c_str();
    record.port = port;
    record.user = info->user.c_str();
    record.password = info->password.c_str();
    record.userValue = this;
    record.one = 1;
    record.statusCallback = &RssdkInterface::connectionCallback;
    connection_ = RSNetConnectionStart(&record);
    if (connection_ == 0)
        return zsdk::fail(result, ZSDK_ERR_LOGIN_FAILED, lastError());

    // Only the wait holds the connection mutex: the library's queries and its stop run without it,
    // so a status report arriving meanwhile never waits for them.
    ZSDK_Result local{};
    int32_t status = -1;
    {
        std::unique_lock lock(connectionMutex_);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(timeoutEntry(rssdk::kStatusWaitEntry));
        connectionChanged_.wait_until(lock, deadline, [this] { return status_ != -1; });
        status = status_;
    }
    if (status == -1) {
        local = ZSDK_Result{ZSDK_ERR_LOGIN_FAILED_3, lastError(), 0};
    } else if (status != RSNET_STATUS_CONNECTED) {
        local = ZSDK_Result{zsdk::backends::lookup(rssdk::kStatusCodes, status, rssdk::kOtherStatusCode),
                            status, 0};
    } else {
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
    if (local.code != ZSDK_OK) {
        endConnection();
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutEntry(rssdk::kFailedLoginPauseEntry)));
        copyOut(local, result);
        return false;
    }
    info->port = port;
    return succeed(result);
}

void RssdkInterface::endConnection()
{
    if (connection_ == 0)
        return;
    {
        std::lock_guard lock(connectionMutex_);
        closing_ = true;
    }
    connectionChanged_.notify_all();
    stopAllLivePlays();
    stopAllArchivePlays();
    stopAllExports();
    stopAllFirmwareUpgrades();
    RSNetConnectionStop(&connection_);
    connection_ = 0;
    callbackTargets_.clear();
    std::lock_guard lock(connectionMutex_);
    status_ = -1;
    closing_ = false;
}

bool RssdkInterface::logout(ZSDK_Result* result)
{
    endConnection();
    return succeed(result);
}

bool RssdkInterface::getSupported(int32_t feature)
{
    if (std::find(rssdk::kAlwaysSupported.begin(), rssdk::kAlwaysSupported.end(), feature) !=
        rssdk::kAlwaysSupported.end())
        return true;
    switch (feature) {
    case ZSDK_FEATURE_DIGITAL_CHANNELS:
        return cachedDeviceInfo_.digitalChannels >= 1 && cachedDeviceInfo_.deviceType == 1;
    case ZSDK_FEATURE_RECORD_SETTINGS: {
        bool available = false;
        ZSDK_Result ignored{};
        return getArchiveAvailable(&available, &ignored) && available;
    }
    case ZSDK_FEATURE_MOTION_ALARMS: {
        RssdkDeviceRecord device{};
        return RSNetGetDevInfo(connection_, &device, sizeof device) != 0 && device.motionSupport != 0;
    }
    default:
        return false;
    }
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

void diskRecordCallback(const void* record, void* user)
{
    RssdkDiskRecord disk;
    std::memcpy(&disk, record, sizeof disk);
    static_cast<StorageLists*>(user)->disks.push_back(disk);
}

} // namespace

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
    query.timeoutMs = static_cast<uint32_t>(timeoutEntry(rssdk::kGeneralWaitEntry));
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
    auto context = std::make_unique<rssdk::PreviewContext>();
    context->key = LiveStreams::open(*this, play->playHandle());
    RssdkPreviewRecord record{};
    record.channel = play->request().channel;
    record.stream = play->request().streamKind == 0 ? 0 : 1;
    record.one = 1;
    record.callback = &RssdkInterface::liveVideoCallback;
    record.user = context.get();
    const RSHANDLE preview = RSNetStartPreview(connection_, &record);
    if (preview == 0) {
        const int32_t error = lastError();
        LiveStreams::close(context->key);
        return zsdk::fail(result, ZSDK_ERR_LIVE_START, error);
    }
    zsdk::traceLine("RssdkInterface::doLiveVideoPlay sdkPlayHandle " + std::to_string(preview));
    context->preview = static_cast<int32_t>(preview);
    play->setVendorHandle(static_cast<int32_t>(preview));
    std::lock_guard lock(previewsMutex_);
    previews_[play->playHandle()] = std::move(context);
    return succeed(result);
}

bool RssdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("RssdkInterface::doLiveVideoStop() playInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(play->playHandle())));
    RSHANDLE preview = static_cast<RSHANDLE>(play->vendorHandle());
    RSNetStopPreview(connection_, &preview);
    LiveStreams::close(static_cast<uintptr_t>(static_cast<uint32_t>(play->playHandle())));
    // No frame callback of the preview runs any more: its user value can go.
    std::lock_guard lock(previewsMutex_);
    previews_.erase(play->playHandle());
    return succeed(result);
}

int32_t RssdkInterface::liveVideoCallback(const RssdkFrameRecord* frame, uint32_t, void* user)
{
    if (!frame || !user)
        return 0;
    const auto* context = static_cast<const rssdk::PreviewContext*>(user);
    const LiveStreams::Outcome outcome =
        LiveStreams::deliver(context->key, context->preview.load(),
                             [frame](zsdk::backends::PacketClock& clock, ZSDK_MediaPacket& packet) {
                                 rssdk::fillMediaPacket(*frame, 0, clock, packet);
                             });
    if (outcome == LiveStreams::Outcome::NoPlay || outcome == LiveStreams::Outcome::OtherVendorHandle) {
        zsdk::logLine("RssdkInterface::liveVideoCallback() invalid internalPlayInfo: " +
                      zsdk::handleToString(static_cast<uint64_t>(context->key)));
        return 0;
    }
    return outcome == LiveStreams::Outcome::Delivered ? 1 : 0;
}
