// The protocol-7 backend's archive: search, playback, export into a file the library writes, and the
// firmware upload.
#include "Families.h"
#include "common/ArchiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "export/ExportFileName.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/FirmwareUpgradeInfo.h"
#include "playback/PlayCallbacks.h"
#include "playback/PlayRegistries.h"
#include "rssdk/RssdkInterface.h"
#include "rssdk/RssdkRecords.h"
#include "rssdk/RssdkResults.h"
#include "rssdk/RssdkTables.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace rssdk = zsdk::backends::rssdk;
using rssdk::lastError;
using rssdk::succeed;

namespace zsdk::backends::rssdk {

// The day query's answer of one export start: kept with shared ownership, so an answer after the
// wait finds it closed and changes nothing.
struct DayAnswer
{
    std::mutex mutex;
    bool open = true;
    std::vector<RssdkFileEntry> entries;
};

// The user value of an upgrade's reports: its layer handle and the backend whose connection it uses.
struct UpgradeContext
{
    RssdkInterface* owner = nullptr;
    int32_t handle = 0;
};

} // namespace zsdk::backends::rssdk

namespace {

void uintptrHandle(void* user, int32_t& handle)
{
    handle = static_cast<int32_t>(reinterpret_cast<uintptr_t>(user));
}

void* userOf(int32_t handle)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(handle)));
}

void recordQueryCallback(const RssdkFileEntry* entry, void* user)
{
    if (!entry || !user)
        return;
    auto* info = static_cast<ZSDK_ArchiveSearchInfo*>(user);
    rssdk::addInterval(*entry, info->begin, info->intervals);
}

void dayQueryCallback(const RssdkFileEntry* entries, int32_t count, void* user)
{
    auto* answer = static_cast<rssdk::DayAnswer*>(user);
    std::lock_guard lock(answer->mutex);
    if (!answer->open || count < 0 || (count > 0 && !entries))
        return;
    answer->entries.assign(entries, entries + count);
}

} // namespace

bool RssdkInterface::archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    info->intervals.clear();
    RssdkRecordQuery query{};
    query.magic = 101;
    query.channel = info->channel;
    query.begin = rssdk::vendorDateTime(info->begin);
    query.end = rssdk::vendorDateTime(info->end);
    query.type = rssdk::vendorRecordType(info->recordType);
    query.callback = &recordQueryCallback;
    query.user = info;
    if (RSNetQueryRecordEx(connection_, &query) == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH, lastError());
    return succeed(result);
}

bool RssdkInterface::doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchivePlayInfo& request = play->request();
    zsdk::logLine("doArchiveVideoPlay chanel = " + std::to_string(request.channel));
    RssdkPlaybackRecord record{};
    record.channel = request.channel;
    record.type = rssdk::vendorRecordType(request.recordType);
    // A restart after a pause begins where the picture stopped.
    record.begin = rssdk::vendorDateTime(play->resumeTime());
    record.end = rssdk::vendorDateTime(request.end);
    record.callback = &RssdkInterface::archiveVideoCallback;
    record.user = userOf(play->playHandle());
    record.stream = request.streamKind == 0 ? 0 : 1;
    const RSHANDLE playback = RSNetStartRecordPlayEx(connection_, &record);
    if (playback == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_PLAY, lastError());
    play->setVendorHandle(static_cast<int32_t>(playback));
    return succeed(result);
}

bool RssdkInterface::doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("RssdkInterface::doArchiveVideoStop() playInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(play->playHandle())));
    // Not under the play's mutex: the stop waits for a running frame callback, which takes it.
    RSHANDLE playback = static_cast<RSHANDLE>(play->vendorHandle());
    if (playback != 0)
        RSNetStopRecordPlay(&playback);
    play->setVendorHandle(0);
    return succeed(result);
}

int32_t RssdkInterface::archiveVideoCallback(const RssdkFrameRecord* frame, uint32_t reason, void* user)
{
    int32_t handle = 0;
    uintptrHandle(user, handle);
    if (!frame) {
        // The playback's end: at the end of what is recorded the pacing queue plays out what it
        // holds; broken off, the play says so after its last picture.
        if (reason != RSNET_OK)
            zsdk::backends::reportArchiveBrokenOff(handle, static_cast<int32_t>(reason));
        return 0;
    }
    ZSDK_MediaPacket packet;
    rssdk::fillArchivePacket(*frame, *zsdk::backends::findFamilyDescriptor(7), packet);
    if (!zsdk::pushArchivePacket(handle, packet)) {
        zsdk::logLine("RssdkInterface::archiveVideoCallback() invalid internalPlayInfo: " +
                      zsdk::handleToString(static_cast<uint32_t>(handle)));
        return 0;
    }
    return 1;
}

bool RssdkInterface::doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchiveExportInfo& request = exportInfo->request();
    // The library writes under a hidden name beside the target, named when whole.
    const std::string target = exportInfo->partFilePath(zsdk::kExportAvi);
    RssdkDownloadRecord record{};
    // A path that does not fit the record would be cut and written elsewhere. The part name is some
    // thirty-five bytes longer than the target's, so a folder may be too deep for it alone: said as
    // such.
    if (target.empty())
        return zsdk::fail(result, ZSDK_ERR_EXPORT);
    if (target.size() >= sizeof record.path) {
        zsdk::logLine("RssdkInterface::doArchiveVideoStartExport() the target path is longer than " +
                      std::to_string(sizeof record.path - 1) + " bytes: " + target);
        return zsdk::fail(result, ZSDK_ERR_EXPORT_PATH_TOO_LONG);
    }
    // The library writes into the folder; one the user named but nobody made yet is made, as the
    // layer's own conversion does.
    if (!zsdk::ensureParentFolder(target)) {
        zsdk::logLine("RssdkInterface::doArchiveVideoStartExport() no folder for " + target);
        return zsdk::fail(result, ZSDK_ERR_EXPORT);
    }

    auto answer = std::make_shared<rssdk::DayAnswer>();
    RssdkDayQuery day{};
    day.channel = request.channel;
    day.type = RSNET_RECORD_ALL;
    day.begin = rssdk::vendorDateTime(request.begin);
    day.end = rssdk::vendorDateTime(request.end);
    day.three = 3;
    day.callback = &dayQueryCallback;
    day.user = answer.get();
    if (RSNetAsyncQueryRecordFileByDay(connection_, &day) == 0)
        return zsdk::fail(result, ZSDK_ERR_EXPORT, lastError());
    // The library may answer after the wait; the answer stays alive until the connection ends.
    callbackTargets_.push_back(answer);
    context_.outsideLayerLock(
        [this] { std::this_thread::sleep_for(std::chrono::milliseconds(waitMs("dayQuery"))); });
    std::vector<RssdkFileEntry> entries;
    {
        std::lock_guard lock(answer->mutex);
        answer->open = false;
        entries = std::move(answer->entries);
    }
    record.channel = request.channel;
    record.type = rssdk::vendorRecordType(request.recordType);
    record.begin = rssdk::vendorDateTime(request.begin);
    record.end = rssdk::vendorDateTime(request.end);
    std::memcpy(record.path, target.data(), target.size());
    record.one = 1;
    record.sizeEstimate = rssdk::exportSizeEstimate(entries, request.begin, request.end);
    record.callback = &RssdkInterface::downLoadPosCallback;
    record.user = userOf(exportInfo->exportHandle());
    RSHANDLE download = RSNetStartDownloadByTime(connection_, &record);
    if (download == 0)
        return zsdk::fail(result, ZSDK_ERR_EXPORT, lastError());
    exportInfo->setVendorHandle(static_cast<int32_t>(download));
    // The library's end report names no download: one that ended before this start returned could
    // not be stopped by its end, so it is stopped here.
    if (exportInfo->gate().ending())
        RSNetStopDownloadFile(&download);
    return succeed(result);
}

void RssdkInterface::downLoadPosCallback(int32_t code, int32_t param, int32_t index, void* user)
{
    int32_t handle = 0;
    uintptrHandle(user, handle);
    zsdk::traceLine("code = " + std::to_string(code) + " param = " + std::to_string(param) +
                    " nIndex = " + std::to_string(index));
    if (code == RSNET_DOWNLOAD_DONE || code == RSNET_DOWNLOAD_FAILED) {
        // The export ends here, reported finished once whoever else tries to end it meanwhile. The
        // library's callback names no download: the stored handle is the one to stop.
        const bool done = code == RSNET_DOWNLOAD_DONE;
        const bool ended = zsdk::endExport(handle, 0, [&](ExportInfo& info) {
            // A failed download is an error, never a percentage: stage 2 with 0 and the code.
            if (!done && info.request().result)
                *info.request().result = ZSDK_Result{ZSDK_ERR_EXPORT, param, 0};
            const ZSDK_Error published = done ? info.publishPartFile(zsdk::kExportAvi) : ZSDK_OK;
            if (published != ZSDK_OK)
                zsdk::fail(info.request().result, published);
            info.reportProgress(ZSDK_EXPORT_FINISHED,
                                done && published == ZSDK_OK ? static_cast<uint8_t>(param & 0xFF) : 0);
            // Called from the download's own callback: the library's stop returns at once.
            info.owner()->doArchiveVideoStopExport(&info, nullptr);
        });
        if (!ended)
            zsdk::logLine("RssdkInterface::downLoadPosCallback() invalid internalPlayInfo: " +
                          zsdk::handleToString(static_cast<uint32_t>(handle)));
        return;
    }
    zsdk::traceLine("percent = " + std::to_string(param & 0xFF));
    if (!zsdk::reportExportProgress(handle, static_cast<uint8_t>(param & 0xFF)))
        zsdk::logLine("RssdkInterface::downLoadPosCallback() invalid internalPlayInfo: " +
                      zsdk::handleToString(static_cast<uint32_t>(handle)));
}

bool RssdkInterface::doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RSHANDLE download = static_cast<RSHANDLE>(exportInfo->vendorHandle());
    RSNetStopDownloadFile(&download);
    return succeed(result);
}

bool RssdkInterface::doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    if (!upgrade)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const std::string& path = upgrade->request().firmwareFile;
    zsdk::traceLine(path);
    auto context = std::make_shared<rssdk::UpgradeContext>();
    context->owner = this;
    context->handle = upgrade->handle();
    const std::string libraryPath = rssdk::libraryPath(path);
    RssdkUpgradeRecord record{};
    record.path = libraryPath.c_str();
    record.callback = &RssdkInterface::firmwareUpgradeCallback;
    record.user = context.get();
    record.three = 3;
    const RSHANDLE vendor = RSNetStartRemoteUpgrade(connection_, &record);
    if (vendor == 0) {
        const int32_t error = lastError();
        const std::string text =
            "RSNetStartRemoteUpgrade() error: " + std::to_string(static_cast<uint32_t>(error));
        zsdk::logLine(text);
        zsdk::traceLine(text);
        upgrade->setFailureState(ZSDK_FirmwareStates(4));
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, error);
    }
    zsdk::traceLine("upgradeId:" + std::to_string(vendor));
    upgrade->setVendorHandle(static_cast<int32_t>(vendor));
    callbackTargets_.push_back(context);
    return succeed(result);
}

void RssdkInterface::firmwareUpgradeCallback(int32_t type, int32_t param, void* user)
{
    zsdk::logLine("type: " + std::to_string(type) + " param:" + std::to_string(param));
    const auto* context = static_cast<const rssdk::UpgradeContext*>(user);
    if (!context)
        return;
    const auto progress = static_cast<uint8_t>(param & 0xFF);
    switch (type) {
    case RSNET_UPGRADE_SENDING:
        zsdk::logLine("RssdkInterface ZSDK_FirmwareStates::UPLOADING");
        zsdk::reportFirmwareState(context->handle, ZSDK_FirmwareStates(2), progress);
        break;
    case RSNET_UPGRADE_UPGRADING:
        zsdk::logLine("RssdkInterface ZSDK_FirmwareStates::UPGRADING");
        zsdk::reportFirmwareState(context->handle, ZSDK_FirmwareStates(3), progress);
        break;
    case RSNET_UPGRADE_DONE:
    case RSNET_UPGRADE_DONE_REBOOT:
        // The device restarts with the new firmware: finished once it had the time to.
        if (context->owner->waitForUpgradeSettle())
            zsdk::logLine("RssdkInterface ZSDK_FirmwareStates::UPGRADE_FINISHED");
        zsdk::reportFirmwareState(context->handle, ZSDK_FirmwareStates(99), 100);
        break;
    case RSNET_UPGRADE_SEND_FAILED:
    case RSNET_UPGRADE_BAD_FILE:
    case RSNET_UPGRADE_REFUSED:
    case RSNET_UPGRADE_FAILED:
        zsdk::logLine("UPGRADE_ERROR");
        zsdk::logLine("type: " + std::to_string(type) + " param:" + std::to_string(param) + "error " +
                      std::to_string(lastError()));
        zsdk::reportFirmwareState(context->handle, ZSDK_FirmwareStates(4), 100);
        break;
    default:
        break;
    }
}

bool RssdkInterface::waitForUpgradeSettle()
{
    std::unique_lock lock(connectionMutex_);
    return !connectionChanged_.wait_for(lock, std::chrono::milliseconds(waitMs("upgradeSettle")),
                                        [this] { return closing_; });
}

bool RssdkInterface::doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    if (!upgrade)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const std::string text = "RssdkInterface::doFirmwareCloseUpgrade(): " +
                             zsdk::handleToString(static_cast<uint32_t>(upgrade->handle()));
    zsdk::logLine(text);
    zsdk::traceLine(text);
    RSHANDLE vendor = static_cast<RSHANDLE>(upgrade->vendorHandle());
    // A close called from the upgrade's own report returns at once; from elsewhere it waits for one.
    RSNetStopRemoteUpgrade(&vendor);
    return succeed(result);
}
