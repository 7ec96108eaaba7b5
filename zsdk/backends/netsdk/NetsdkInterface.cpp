/*
 * Carries the layer's calls for one logged-in device to libNetSDK and turns the library's answers
 * into ZSDK_Result values. A successful login opens session_ and fills the cached device
 * information and the ability record, which the feature questions read later; the calls to the
 * device need that login. Live video goes through the common live flow, while playback, export and
 * firmware upload keep the vendor's handle in the layer's own object. These jobs pass the layer's
 * handle as the user value, and the static callbacks find their job again by it. Loading the code
 * registers the factory and the library's start-up and shutdown for protocol 1.
 */
#include "netsdk/NetsdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/ArchiveFlow.h"
#include "common/FamilyWaits.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "netsdk/NetsdkRecords.h"
#include "netsdk/NetsdkTables.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/FirmwareUpgradeInfo.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayCallbacks.h"

#include <cstdlib>
#include <string>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace tables = zsdk::backends::netsdk;

namespace {

// The row is looked up once, on the first call, and the reference is kept from then on. The family
// table must hold a row for protocol 1, because the pointer found is dereferenced at once.
const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(1);
    return row;
}

void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

int32_t lastError()
{
    return NetSdk_GetLastError();
}

// The library's live calls in the shape of the common live flow.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t, int32_t* vendorPlay) {
        // Two streams are known to the library here: kind 0 stays 0 and every other value becomes
        // 1, so a kind of 2 also asks for stream 1.
        const NetsdkClientRecord record{request.channel, request.streamKind == 0 ? 0 : 1, {0, 0, 0}};
        *vendorPlay = NetSdk_RealPlay(static_cast<int32_t>(session), &record);
        // For live streams 0 is a good handle and a negative one is the failure. Playback,
        // download and upgrade below treat 0 as the failure, so the tests must not be made alike.
        return *vendorPlay >= 0;
    },
    [](uintptr_t, int32_t vendorPlay, uintptr_t key) {
        // The key comes back as the user value of liveVideoCallback, which hands it on to the live
        // flow.
        return NetSdk_SetRealDataCallback(vendorPlay, &NetsdkInterface::liveVideoCallback, key);
    },
    [](uintptr_t, int32_t vendorPlay) {
        return NetSdk_DelRealDataCallback(vendorPlay, &NetsdkInterface::liveVideoCallback, 0);
    },
    [](uintptr_t, int32_t vendorPlay) { return NetSdk_StopRealPlay(vendorPlay, 0); },
    lastError,
};

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) { return NetSdk_Logout(login) != 0; },
    lastError,
    // Its lost logins show in its error numbers.
    nullptr,
};

// One flow serves all logins of this backend, because the static live callback has no backend
// object to ask and must reach the same flow as the play and stop calls.
const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// Installs the backend of protocol 1 and its library when the layer is loaded.
const bool kInstalled = [] {
    // This runs during static initialisation. The variable exists to run the lambda; the
    // registration is what counts, not the value true.
    zsdk::setBackendFactory(
        1, [](const zsdk::BackendContext& context) { return std::make_unique<NetsdkInterface>(context); });
    zsdk::setVendorLibrary(1, zsdk::VendorLibrary{&NetsdkInterface::init, &NetsdkInterface::cleanup});
    return true;
}();

} // namespace

NetsdkInterface::NetsdkInterface(zsdk::BackendContext context)
    : BaseSdkInterface(std::move(context)), session_(family(), kSessionOperations)
{}

// The session is ended first and the wait for ended archive plays follows. Both must stay in the
// destructor's body, while the members that a running job may still use exist.
NetsdkInterface::~NetsdkInterface()
{
    session_.end(*this, nullptr);
    // A vendor job of an ended archive play still runs in this backend's code until it returns.
    awaitEndedArchivePlays();
}

// The step through uint32_t keeps a negative handle from being sign-extended: on a 64-bit platform
// -1 becomes 0xFFFFFFFF and not 0xFFFFFFFFFFFFFFFF. The live operations cast the value back to
// int32_t and get the same handle.
uintptr_t NetsdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

int32_t NetsdkInterface::waitMs(const char* name) const
{
    return zsdk::backends::familyWaitMs(family(), context_, name);
}

bool NetsdkInterface::init(ZSDK_Result* result)
{
    // An answer of 1 or more means the library has started; 0 and negative answers are failures,
    // and the last error is reported for those alone.
    const int32_t answer = H264_DVR_Init(nullptr, 0);
    if (answer < 1)
        zsdk::traceLine("H264_DVR_Init error");
    // The end callback is set once for the whole library and not per play, so it has to tell plays
    // apart by the handles it is given.
    NetSdk_SetPlayBackEndCallBack(&NetsdkInterface::archiveEndCallback);
    zsdk::traceLine("H264_DVR_Init " + std::to_string(answer));
    return zsdk::backends::libraryResult(answer >= 1, ZSDK_ERR_VENDOR_INIT, answer >= 1 ? 0 : lastError(),
                                         result);
}

bool NetsdkInterface::cleanup(ZSDK_Result* result)
{
    // The layer's temporary folder is left alone: it is the user's, shared by every client process
    // of that user, and each export removes its own temporary file.
    const bool done = NetSdk_Cleanup();
    return zsdk::backends::libraryResult(done, ZSDK_ERR_VENDOR_CLEANUP, done ? 0 : lastError(), result);
}

bool NetsdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZSDK_Result local{};
    // A connect time that cannot be set does not stop the login. Its vendor code is kept in local
    // and reaches the caller even when the login then succeeds and returns true.
    if (!H264_DVR_SetConnectTime(waitMs("connect"), 1)) {
        local.vendorCode = lastError();
        zsdk::logLine("NetsdkInterface::login() H264_DVR_SetConnectTime() error: " +
                      std::to_string(local.vendorCode));
    }
    // Both are cleared before the attempt, so that after a failed login the feature questions do
    // not answer from an earlier device's data.
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    ability_ = NetsdkAbilityRecord{};

    NetsdkDeviceRecord device{};
    const uint16_t port = session_.portFor(info->port);
    int32_t error = 0;
    const int32_t login = NetSdk_Login(info->host.c_str(), port, info->user.c_str(), info->password.c_str(),
                                       &device, &error, 0);
    zsdk::traceLine("NetSDK LoginID = " + std::to_string(login));
    // The reason for a refused login comes from the error argument that the login call filled, not
    // from the library's last error.
    if (login == 0) {
        zsdk::traceLine("NetSDK LoginID = 0, error");
        return session_.loginFailed(error, result);
    }

    // At this point the device has accepted the login but session_ does not know it yet. The
    // handle must therefore be logged out here, or nothing would close it.
    const std::optional<ZSDK_DeviceInfo> deviceInfo = tables::deviceInfoFromRecord(device);
    if (!deviceInfo) {
        zsdk::logLine("NetsdkInterface::login() the device record holds impossible channel counts");
        NetSdk_Logout(login);
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO);
    }
    session_.opened(login);
    cachedDeviceInfo_ = *deviceInfo;
    // The caller's login data receives the port that was really used, which portFor may have
    // chosen. It is written only after a login that is kept.
    info->port = port;

    // Each login reads its own device's abilities; a failed read leaves them all off.
    uint32_t returned = 0;
    // On an answer below 1 the record is cleared again, so that a half-filled one cannot switch a
    // feature on.
    if (H264_DVR_GetDevConfig(login, NETSDK_CONFIG_ABILITY, -1, &ability_, sizeof ability_, &returned,
                              waitMs("ability")) < 1)
        ability_ = NetsdkAbilityRecord{};
    copyOut(local, result);
    return true;
}

bool NetsdkInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

bool NetsdkInterface::deviceOffers(int32_t feature)
{
    switch (feature) {
    case ZSDK_FEATURE_WIFI:
        return ability_.wifi != 0;
    case ZSDK_FEATURE_DIGITAL_CHANNELS:
        // Both conditions are needed: a device of type 1 with no digital channels does not offer
        // the feature, and neither does a device of another type that reports some.
        return cachedDeviceInfo_.digitalChannels >= 1 && cachedDeviceInfo_.deviceType == 1;
    case ZSDK_FEATURE_RECORD_SETTINGS: {
        bool available = false;
        // Unlike the two cases above, this one sends a request to the device at each call. A
        // failed read counts as not offered, and its error is dropped because no result is passed.
        return getArchiveAvailable(&available, nullptr) && available;
    }
    default:
        return false;
    }
}

bool NetsdkInterface::familyOffers(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    if (!row)
        return false;
    // A feature whose rule is Always is answered from the table alone; for other rules the device
    // decides. A feature without a row has already been answered with false.
    return row->rule == zsdk::backends::FeatureRule::Always || deviceOffers(feature);
}

bool NetsdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    // The served flag is tested before familyOffers, so a feature this backend does not serve
    // costs no device request.
    return row && row->served && familyOffers(feature);
}

bool NetsdkInterface::getArchiveAvailable(bool* available, ZSDK_Result* result)
{
    if (!available)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    *available = false;
    // The answer rests on the first disk: it must exist and have at least one partition. With
    // diskCount 1 and partitionCount 0 the call succeeds and *available stays false.
    NetsdkStorageRecord storage{};
    uint32_t returned = 0;
    if (H264_DVR_GetDevConfig(session_.login(), NETSDK_CONFIG_STORAGE, 0, &storage, sizeof storage, &returned,
                              waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_AVAILABLE, lastError());
    *available = storage.diskCount > 0 && storage.disks[0].partitionCount > 0;
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    if (!control)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A command without a vendor command is refused before it reaches the device.
    const int32_t command = family().vendorPtz(control->command);
    if (command < 0)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (!NetSdk_PTZControl(session_.login(), control->channel, command, control->stop, control->speed))
        return zsdk::fail(result, ZSDK_ERR_PTZ, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The session value is made in the same way as in sessionKey(), so that play and stop name one
    // login to the flow by the same number.
    return liveFlow().play(*this, static_cast<uintptr_t>(static_cast<uint32_t>(session_.login())), *play,
                           result);
}

bool NetsdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

// Archive.

bool NetsdkInterface::archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    info->intervals.clear();
    // The request's channel mask has room for channels 0 to 31 only.
    if (info->channel < 0 || info->channel >= 32)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH);
    NetsdkTimeSearchRequest request{};
    // One bit stands for one channel: channel 3 gives 1 << 3 = 8. The shift is done unsigned
    // because channel 31 needs the top bit, which a signed 1 could not be relied on to reach.
    request.channelMask = static_cast<int32_t>(1u << info->channel);
    request.fileType = tables::fileTypeOf(info->recordType);
    request.begin = tables::searchTimeOf(info->begin);
    request.end = tables::searchTimeOf(info->end);
    auto found = std::make_unique<NetsdkTimeSearchResult>();
    *found = NetsdkTimeSearchResult{};
    if (NetSdk_SearchByTime(session_.login(), &request, found.get(), waitMs("search")) == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH, lastError());
    // Finding nothing is a success with an empty interval list, not an error; the caller tells the
    // two apart by the return value.
    if (found->count == 0) {
        copyOut(ZSDK_Result{}, result);
        return true;
    }
    // The mask asked for a single channel, so exactly one entry can be used. Any other count,
    // negative ones included, is refused with a code of its own and without a vendor error.
    if (found->count != 1) {
        zsdk::logLine("NetsdkInterface::archiveSearch findResult.nInfoNum: " + std::to_string(found->count));
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH_2);
    }
    tables::intervalsOfMinuteMap(found->entries[0], info->intervals);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchivePlayInfo& request = play->request();
    // Playback begins at the play's resume time and not at the request's begin, while the end is
    // still the request's. A restarted play thus goes on from where the play says it should.
    const NetsdkFindRecord record =
        tables::findRecordOf(request.channel, request.recordType, play->resumeTime(), request.end,
                             request.streamKind == 0 ? 0 : 1);
    const int32_t vendorPlay =
        NetSdk_PlayBackByTime(session_.login(), &record, &NetsdkInterface::archiveVideoCallback,
                              static_cast<uintptr_t>(static_cast<uint32_t>(play->playHandle())), nullptr, 0);
    if (vendorPlay == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_PLAY, lastError());
    play->setVendorHandle(vendorPlay);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("NetsdkInterface::doArchiveVideoStop() playInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(play->playHandle())));
    // When the library refuses the stop, the vendor handle is kept, so the play still names the
    // vendor's playback and can be stopped again.
    if (!NetSdk_StopPlayBack(play->vendorHandle()))
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, lastError());
    // No frame of it follows: a restart's first frames are taken before its handle is stored.
    play->setVendorHandle(0);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::playBackControl(ArchivePlayInfo* play, int32_t action, int32_t value, const char* name,
                                      ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (!H264_DVR_PlayBackControl(play->vendorHandle(), action, value, 0)) {
        // The error is read before the log line is built and then used twice, so the log and the
        // result carry the same number.
        const int32_t error = lastError();
        zsdk::logLine(std::string("NetsdkInterface::") + name +
                      "() H264_DVR_PlayBackControl() error: " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_CONTROL, error);
    }
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result)
{
    return playBackControl(play, 0, 0, "archiveVideoPause", result);
}

bool NetsdkInterface::archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result)
{
    return playBackControl(play, 1, 0, "archiveVideoResume", result);
}

bool NetsdkInterface::sendSpeedLevel(ArchivePlayInfo* play, const char* name)
{
    if (!play)
        return false;
    // The lock covers both reading the level and sending it. Without it another step could change
    // the level in between, and the device could be left at an older one.
    std::lock_guard lock(play->mutex());
    // The device takes a level, not a step: "fast" with n plays n + 1 times as fast, "slow" with n
    // 1 + n times slower. The sign of the new level chooses the action, whichever way the step went
    // (a step down from 3x is "fast" with 1).
    const int32_t level = play->speed();
    // Level 2 is sent as action 3 with value 2 (3x), and level -2 as action 4 with value 2 (3x
    // slower). Level 0 goes out as action 3 with value 0, which is normal speed. A failure is only
    // logged and returned as false, since no result is passed.
    return playBackControl(play, level >= 0 ? 3 : 4, std::abs(level), name, nullptr);
}

bool NetsdkInterface::archiveVideoSlowDown(ArchivePlayInfo* play)
{
    return sendSpeedLevel(play, "archiveVideoSlowDown");
}

bool NetsdkInterface::archiveVideoSpeedUp(ArchivePlayInfo* play)
{
    return sendSpeedLevel(play, "archiveVideoSpeedUp");
}

// Returns 1 only when the packet was queued. A missing frame, an unknown play and a vendor handle
// that is not the play's all give 0.
int32_t NetsdkInterface::archiveVideoCallback(int32_t vendorPlay, const NetsdkFrameRecord* frame,
                                              uintptr_t user)
{
    if (!frame)
        return 0;
    const auto playHandle = static_cast<int32_t>(user);
    ZSDK_MediaPacket packet;
    zsdk::PacketClock clock; // the play's own clock is the pacing queue's
    tables::fillMediaPacket(*frame, family(), 0, clock, packet);
    // This must follow fillMediaPacket, which decides whether the packet is audio. Audio carries a
    // frame rate of 0 whatever the record says.
    packet.frameRate = packet.audio ? 0 : static_cast<int32_t>(frame->frameRate);
    switch (zsdk::backends::deliverArchivePacket(playHandle, vendorPlay, packet)) {
    case zsdk::backends::ArchiveDelivery::Queued:
        return 1;
    case zsdk::backends::ArchiveDelivery::NoPlay:
        zsdk::logLine("NetsdkInterface::archiveVideoCallback() invalid internalPlayInfo: " +
                      zsdk::handleToString(static_cast<uint32_t>(playHandle)));
        return 0;
    case zsdk::backends::ArchiveDelivery::OtherVendor:
        zsdk::logLine("NetsdkInterface::archiveVideoCallback() invalid lRealHandle: " +
                      std::to_string(vendorPlay));
        return 0;
    }
    return 0;
}

// Reasons other than NETSDK_OK are passed on with both handles, the layer's from the user value
// and the vendor's.
void NetsdkInterface::archiveEndCallback(int32_t vendorPlay, int32_t reason, uintptr_t user)
{
    // A play at the end of what is recorded stays as it is: the pacing queue plays out what it holds.
    if (reason != NETSDK_OK)
        zsdk::backends::reportArchiveBrokenOff(static_cast<int32_t>(user), vendorPlay, reason);
}

// Export.

bool NetsdkInterface::doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchiveExportInfo& request = exportInfo->request();
    const NetsdkFindRecord record =
        tables::findRecordOf(request.channel, request.recordType, request.begin, request.end, 0);
    exportInfo->setTempFileName(1);
    // The file is opened before the download is asked for, because the data callback may have
    // bytes to write as soon as the library has started.
    if (!exportInfo->openExportTempFile())
        return zsdk::fail(result, exportInfo->downloadFailure(ZSDK_ERR_EXPORT));
    const auto user = static_cast<uintptr_t>(static_cast<uint32_t>(exportInfo->exportHandle()));
    // The download's callbacks compare their handle with the export's: it is set before the first.
    const int32_t vendorDownload =
        NetSdk_GetFileByTime(session_.login(), &record, nullptr, 1, &NetsdkInterface::downLoadPosCallback,
                             user, &NetsdkInterface::downLoadDataCallback);
    if (vendorDownload == 0) {
        // The error is taken before the temporary file is removed, so that the clean-up cannot
        // change what is reported.
        const int32_t error = lastError();
        exportInfo->removeExportTempFile();
        return zsdk::fail(result, ZSDK_ERR_EXPORT, error);
    }
    exportInfo->setVendorHandle(vendorDownload);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("NetsdkInterface::doArchiveVideoStopExport() exportInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(exportInfo->exportHandle())));
    // The library answers true for a download that already ended.
    if (!NetSdk_StopGetFile(exportInfo->vendorHandle()))
        return zsdk::fail(result, ZSDK_ERR_EXPORT, lastError());
    // The file goes only after the library has agreed to stop. If it refuses, the call fails and
    // the file stays, as the download may still be writing to it.
    exportInfo->removeExportTempFile();
    copyOut(ZSDK_Result{}, result);
    return true;
}

// The answer is 1 on every path, including frames that are skipped, so the library does not learn
// from it whether a frame was written.
int32_t NetsdkInterface::downLoadDataCallback(int32_t vendorDownload, const NetsdkFrameRecord* frame,
                                              uintptr_t user)
{
    if (!frame)
        return 1;
    // A negative count marks a frame type that does not belong in the file. Audio is expected
    // among these and dropped silently; other types leave a trace line. For the rest the count is
    // passed on with the whole frame.
    const int32_t header = tables::downloadHeaderBytes(frame->frameType);
    if (header < 0) {
        if (frame->frameType != NETSDK_FRAME_AUDIO)
            zsdk::traceLine("UNKNOWN PACKET TYPE " + std::to_string(frame->frameType));
        return 1;
    }
    zsdk::backends::writeDownloadedFrame(static_cast<int32_t>(user), vendorDownload, frame->data, frame->size,
                                         static_cast<std::size_t>(header));
    return 1;
}

void NetsdkInterface::downLoadPosCallback(int32_t vendorDownload, int32_t, int32_t downloaded, uintptr_t user)
{
    const auto exportHandle = static_cast<int32_t>(user);
    // A late call from a download that is no longer this export's is dropped here, before it can
    // finish, fail or move the progress of the present one.
    if (!zsdk::backends::exportRunsWith(exportHandle, vendorDownload))
        return;
    // The exact value -1 means the download is complete and has to be tested before the general
    // negative case, which would otherwise report every finished export as failed.
    if (downloaded == -1) {
        zsdk::finishDownloadedExport(exportHandle, vendorDownload);
        return;
    }
    if (downloaded < 0) {
        // The library ended the download short: what came is not the asked range.
        zsdk::backends::failDownloadedExport(exportHandle, vendorDownload, ZSDK_ERR_EXPORT, lastError());
        return;
    }
    // The percentage is asked from the library rather than worked out from the byte counts. It is
    // held at 100 because it is cast to uint8_t, where 300 would turn into 44; a negative answer
    // is not reported at all.
    const int32_t percent = NetSdk_GetDownloadPos(vendorDownload);
    if (percent >= 0)
        zsdk::reportExportProgress(exportHandle, static_cast<uint8_t>(std::min(percent, 100)));
}

// Firmware upload.

bool NetsdkInterface::doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    if (!upgrade)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const std::string path = upgrade->request().firmwareFile;
    zsdk::logLine("inputFilePath = " + path);
    // A login handle of 0 means no session, so the upload is refused before the library is called.
    if (session_.login() == 0) {
        zsdk::logLine("Netsdk Cannot connect to device");
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, lastError());
    }
    const int32_t vendorUpgrade =
        NetSdk_Upgrade(session_.login(), path.c_str(), 0, &NetsdkInterface::firmwareUpgradeCallback,
                       static_cast<uintptr_t>(static_cast<uint32_t>(upgrade->handle())));
    // Here 0 is the failure value. The handle is stored only for an upload that has started, and
    // doFirmwareCloseUpgrade needs it later.
    if (vendorUpgrade == 0) {
        zsdk::logLine("Netsdk sdkPlayHandle = 0");
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, lastError());
    }
    upgrade->setVendorHandle(vendorUpgrade);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    if (!upgrade)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("NetsdkInterface::doFirmwareCloseUpgrade() exportInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(upgrade->handle())));
    if (NetSdk_CloseUpgradeHandle(upgrade->vendorHandle()) == 0)
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

void NetsdkInterface::firmwareUpgradeCallback(int32_t, int32_t vendorUpgrade, int32_t total, int32_t sent,
                                              uintptr_t user)
{
    const auto handle = static_cast<int32_t>(user);
    // One pair of numbers can give several states, which are reported in order. The first one
    // refused ends the loop, since the following states would go to the same handle.
    const auto state = zsdk::backends::upgradeStatesOfPair(total, sent, 0);
    for (const auto& [firmwareState, progress] : state) {
        if (!zsdk::backends::reportUpgradeState(handle, vendorUpgrade, firmwareState, progress)) {
            zsdk::logLine("NetsdkInterface::firmwareUpgradeCallback() invalid lUpgradechannel: " +
                          std::to_string(vendorUpgrade));
            return;
        }
    }
}

// The flow supplies the packet clock here, unlike the archive callback, which makes a new one for
// each frame. The lambda only converts the record; finding the play by its key is left to the
// flow.
int32_t NetsdkInterface::liveVideoCallback(int32_t vendorPlay, const NetsdkFrameRecord* frame, uintptr_t user)
{
    if (!frame)
        return 0;
    return liveFlow().deliver(
        user, vendorPlay, *frame,
        [](const NetsdkFrameRecord& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
           ZSDK_MediaPacket& packet) { tables::fillMediaPacket(f, row, 0, clock, packet); });
}
