// The protocol-6 backend's archive: record search, playback with pause and speed steps, export into
// a file the library writes, and the firmware upload.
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
#include "zlnetsdk/ZlnetsdkInterface.h"
#include "zlnetsdk/ZlnetsdkRecords.h"

#include <cstring>
#include <memory>
#include <string>

namespace records = zsdk::backends::zlnetsdk;

namespace {

const zsdk::backends::FamilyDescriptor& family()
{
    static const zsdk::backends::FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(6);
    return row;
}

int32_t lastError()
{
    return static_cast<int32_t>(ZLNET_GetLastError());
}

bool succeed(ZSDK_Result* result)
{
    if (result)
        *result = ZSDK_Result{};
    return true;
}

uintptr_t userOf(int32_t handle)
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(handle));
}

// The play type of a playback param: the value the library's playback by time expects.
constexpr int32_t kPlayBackFlags = 18;
// The library writes export files as containers chosen by their extension.
constexpr int32_t kFileMode = ZLNET_FILE_MODE_CONTAINER;
constexpr int32_t kFirmwareUpgrade = 1;

} // namespace

// Archive search.

bool ZlnetsdkInterface::archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    info->intervals.clear();
    ZLNET_RecordQuery query{};
    query.channel = info->channel;
    query.type = records::queryTypeOf(info->recordType);
    query.begin = records::vendorTime(info->begin);
    query.end = records::vendorTime(info->end);
    // One day of recordings is a large record: not on the caller's stack.
    auto files = std::make_unique<ZLNET_RecordFileInfo[]>(ZLNET_RECORD_FILES);
    int32_t count = 0;
    if (ZLNET_QueryRecordFile(session_.login(), &query, files.get(),
                              static_cast<int32_t>(ZLNET_RECORD_FILES * sizeof(ZLNET_RecordFileInfo)), &count,
                              waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH, lastError());
    const int32_t found = std::min<int32_t>(std::max(count, 0), ZLNET_RECORD_FILES);
    for (int32_t n = 0; n < found; ++n)
        records::addRecordFile(files[n], info->begin, info->intervals);
    return succeed(result);
}

// Playback.

bool ZlnetsdkInterface::doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchivePlayInfo& request = play->request();
    ZLNET_PlayBackParam param{};
    param.channel = request.channel;
    param.stream = request.streamKind == 0 ? 0 : 1;
    // A restart after a failed resume begins where the picture stopped.
    param.begin = records::vendorTime(play->resumeTime());
    param.end = records::vendorTime(request.end);
    param.flags = kPlayBackFlags;
    const int32_t vendorPlay = ZLNET_PlayBackByTime(
        session_.login(), &param, 0, 0, &ZlnetsdkInterface::archiveVideoCallback, userOf(play->playHandle()));
    if (vendorPlay == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_PLAY, lastError());
    play->setVendorHandle(vendorPlay);
    return succeed(result);
}

bool ZlnetsdkInterface::doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("ZlnetsdkInterface::doArchiveVideoStop() playInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(play->playHandle())));
    // Not under the play's mutex: the stop waits for a running frame callback, which takes it.
    if (ZLNET_StopPlayBack(play->vendorHandle()) == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, lastError());
    // No frame of it follows: a restart's first frames are taken before its handle is stored.
    play->setVendorHandle(0);
    return succeed(result);
}

namespace {

// A playback control: the library's answer, logged when it failed; no result code (the base keeps
// its own pause flag and speed level).
bool playBackControl(int32_t done, const char* operation, const char* call, bool logSuccess)
{
    const std::string prefix = std::string("ZlnetsdkInterface::") + operation + "() " + call + "() ";
    if (done == 0) {
        const int32_t error = lastError();
        if (logSuccess)
            zsdk::logLine(prefix + "bool false");
        zsdk::logLine(prefix + "error: " + std::to_string(error));
        return false;
    }
    if (logSuccess)
        zsdk::logLine(prefix + "bool true");
    return true;
}

} // namespace

bool ZlnetsdkInterface::archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result*)
{
    return play && playBackControl(ZLNET_PausePlayBack(play->vendorHandle(), 1), "archiveVideoSuspend",
                                   "ZLNET_PausePlayBack", false);
}

bool ZlnetsdkInterface::archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result*)
{
    return play && playBackControl(ZLNET_PausePlayBack(play->vendorHandle(), 0), "archiveVideoResume",
                                   "ZLNET_PausePlayBack", false);
}

bool ZlnetsdkInterface::archiveVideoSlowDown(ArchivePlayInfo* play)
{
    return play && playBackControl(ZLNET_SlowPlayBack(play->vendorHandle()), "archiveVideoSlowDown",
                                   "ZLNET_SlowPlayBack", true);
}

bool ZlnetsdkInterface::archiveVideoSpeedUp(ArchivePlayInfo* play)
{
    return play && playBackControl(ZLNET_FastPlayBack(play->vendorHandle()), "archiveVideoSpeedUp",
                                   "ZLNET_FastPlayBack", true);
}

int32_t ZlnetsdkInterface::archiveVideoCallback(int32_t vendorPlay, uint32_t dataType, const void* frameParam,
                                                uint32_t, uintptr_t user)
{
    const auto playHandle = static_cast<int32_t>(user);
    if (!frameParam)
        return 0;
    records::Frame frame{dataType, nullptr, 0, frameParam};
    if (dataType == ZLNET_DATA_VIDEO) {
        const auto* param = static_cast<const ZLNET_VideoFrameParam*>(frameParam);
        frame.data = param->data;
        frame.size = param->size;
    } else if (dataType == ZLNET_DATA_AUDIO) {
        const auto* param = static_cast<const ZLNET_AudioFrameParam*>(frameParam);
        frame.data = param->data;
        frame.size = param->size;
    } else {
        zsdk::logLine("ZlnetsdkInterface::archiveVideoCallback() invalid dwDataType: " +
                      std::to_string(dataType));
        return 0;
    }
    if (!frame.data || frame.size == 0)
        return 0;
    ZSDK_MediaPacket packet;
    zsdk::PacketClock clock; // the play's own clock is its pacing queue's
    records::fillMediaPacket(frame, family(), 0, clock, packet);
    packet.frameRate =
        packet.audio ? 0
                     : static_cast<int32_t>(static_cast<const ZLNET_VideoFrameParam*>(frameParam)->frameRate);
    switch (zsdk::backends::deliverArchivePacket(playHandle, vendorPlay, packet)) {
    case zsdk::backends::ArchiveDelivery::Queued:
        return vendorPlay;
    case zsdk::backends::ArchiveDelivery::NoPlay:
        zsdk::logLine("ZlnetsdkInterface::archiveVideoCallback() invalid internalPlayInfo: " +
                      zsdk::handleToString(static_cast<uint32_t>(playHandle)));
        return 0;
    case zsdk::backends::ArchiveDelivery::OtherVendor:
        zsdk::logLine("ZlnetsdkInterface::archiveVideoCallback() invalid lRealHandle: " +
                      std::to_string(vendorPlay));
        return 0;
    }
    return 0;
}

void ZlnetsdkInterface::archiveEndCallback(int32_t vendorPlay, uint32_t reason, uintptr_t user)
{
    // A play at the end of what is recorded stays as it is: the pacing queue plays out what it holds.
    if (reason != ZLNET_OK)
        zsdk::backends::reportArchiveBrokenOff(static_cast<int32_t>(user), vendorPlay,
                                               static_cast<int32_t>(reason));
}

// Export.

bool ZlnetsdkInterface::doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchiveExportInfo& request = exportInfo->request();
    // The library writes under a hidden name beside the target, named when whole.
    const std::string target = exportInfo->partFilePath(zsdk::kExportAvi);
    ZLNET_DownloadParam param{};
    // A path the record cannot hold whole would be cut and the file written elsewhere. The part name
    // is some thirty-five bytes longer than the target's, so a folder may be too deep for it alone:
    // said as such.
    if (target.empty())
        return zsdk::fail(result, ZSDK_ERR_EXPORT);
    if (target.size() >= sizeof param.path) {
        zsdk::logLine("ZlnetsdkInterface::doArchiveVideoStartExport() the target path is longer than " +
                      std::to_string(sizeof param.path - 1) + " bytes: " + target);
        return zsdk::fail(result, ZSDK_ERR_EXPORT_PATH_TOO_LONG);
    }
    // The library writes into the folder; one the user named but nobody made yet is made, as the
    // layer's own conversion does.
    if (!zsdk::ensureParentFolder(target)) {
        zsdk::logLine("ZlnetsdkInterface::doArchiveVideoStartExport() no folder for " + target);
        return zsdk::fail(result, ZSDK_ERR_EXPORT);
    }
    param.channel = static_cast<uint8_t>(request.channel);
    param.begin = records::vendorTime(request.begin);
    param.end = records::vendorTime(request.end);
    std::memcpy(param.path, target.data(), target.size());
    if (ZLNET_SetDownloadFileMode(session_.login(), kFileMode) == 0)
        zsdk::logLine("Error downloading.FileMode Changing.");
    const int32_t download =
        ZLNET_DownloadByTime(session_.login(), &param, &ZlnetsdkInterface::downLoadPosCallback,
                             userOf(exportInfo->exportHandle()));
    if (download == 0)
        return zsdk::fail(result, ZSDK_ERR_EXPORT, lastError());
    exportInfo->setVendorHandle(download);
    return succeed(result);
}

bool ZlnetsdkInterface::doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The library removes the file of a download that did not end, and answers a finished one.
    if (ZLNET_StopDownload(exportInfo->vendorHandle()) == 0)
        return zsdk::fail(result, ZSDK_ERR_EXPORT, lastError());
    return succeed(result);
}

void ZlnetsdkInterface::downLoadPosCallback(int32_t vendorDownload, uint32_t total, uint32_t downloaded,
                                            int32_t index, ZLNET_RecordFileInfo, uintptr_t user)
{
    zsdk::logLine("dwDownLoadSize " + std::to_string(downloaded) + " dwTotalSize " + std::to_string(total));
    const auto handle = static_cast<int32_t>(user);
    if (!zsdk::backends::exportRunsWith(handle, vendorDownload)) {
        // An export that ended is dropped without a word; one of another download is logged.
        if (zsdk::exports().find(handle))
            zsdk::logLine("ZlnetsdkInterface::downLoadPosCallback() invalid lRealHandle: " +
                          std::to_string(vendorDownload));
        return;
    }
    if (index == ZLNET_DOWNLOAD_FAILED) {
        // The library gave up: what came is not the asked range, and no file is left.
        zsdk::backends::failDownloadedExport(handle, vendorDownload, ZSDK_ERR_EXPORT, lastError());
        return;
    }
    if (total == 0) {
        // The size is not known yet: the download has begun, it has not ended.
        zsdk::reportExportProgress(handle, 0);
        return;
    }
    if (downloaded < total) {
        const double fraction = static_cast<double>(downloaded) / static_cast<double>(total);
        zsdk::reportExportProgress(handle,
                                   static_cast<uint8_t>(static_cast<int32_t>(fraction * 100.0) & 0xff));
        return;
    }
    // The whole range is written: reported finished once, whoever else tries to end it meanwhile.
    zsdk::endExport(handle, vendorDownload, [handle](ExportInfo& info) {
        const ZSDK_Error published = info.publishPartFile(zsdk::kExportAvi);
        if (published != ZSDK_OK)
            zsdk::fail(info.request().result, published);
        info.reportProgress(ZSDK_EXPORT_FINISHED, published == ZSDK_OK ? 100 : 0);
        ZSDK_Result stopped{};
        // Called from the download's own callback: the library's stop returns at once.
        if (!info.owner()->doArchiveVideoStopExport(&info, &stopped))
            zsdk::logLine(
                "ZlnetsdkInterface::convertPosCallback() Error while stopping export. playHandle: " +
                zsdk::handleToString(static_cast<uint32_t>(handle)) +
                "; eroor: " + std::to_string(stopped.vendorCode));
    });
}

// Firmware upload.

bool ZlnetsdkInterface::doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    if (!upgrade)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (session_.login() == 0) {
        zsdk::logLine("ZLNET Cannot connect to device");
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, lastError());
    }
    const std::string& path = upgrade->request().firmwareFile;
    const int32_t vendor =
        ZLNET_StartUpgradeEx(session_.login(), kFirmwareUpgrade, path.c_str(),
                             &ZlnetsdkInterface::firmwareUpgradeCallback, userOf(upgrade->handle()));
    upgrade->setVendorHandle(vendor);
    if (vendor == 0) {
        const int32_t error = lastError();
        zsdk::logLine("ZLNET_StartUpgradeEx() error:" + std::to_string(error));
        upgrade->setFailureState(UPGRADE_ERROR);
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, error);
    }
    if (ZLNET_SendUpgrade(vendor) == 0) {
        const int32_t error = lastError();
        zsdk::logLine("ZLNET_SendUpgrade() error:" + std::to_string(error));
        // An upgrade that sends nothing is not left open.
        ZLNET_CloseUpgrade(vendor);
        upgrade->setVendorHandle(0);
        upgrade->setFailureState(UPGRADE_ERROR);
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, error);
    }
    return succeed(result);
}

bool ZlnetsdkInterface::doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    if (!upgrade)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("ZlnetsdkInterface::doFirmwareCloseUpgrade() exportInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(upgrade->handle())));
    if (ZLNET_CloseUpgrade(upgrade->vendorHandle()) == 0)
        return zsdk::fail(result, ZSDK_ERR_FIRMWARE, lastError());
    return succeed(result);
}

void ZlnetsdkInterface::firmwareUpgradeCallback(int32_t login, int32_t vendorUpgrade, int32_t total,
                                                int32_t sent, uintptr_t user)
{
    zsdk::logLine("lLoginID: " + std::to_string(login) +
                  " lUpgradechannel: " + std::to_string(vendorUpgrade) +
                  " nTotalSize: " + std::to_string(total) + " nSendSize: " + std::to_string(sent));
    const auto handle = static_cast<int32_t>(user);
    bool ended = false;
    for (const auto& [state, progress] : zsdk::backends::upgradeStatesOfPair(total, sent, 100)) {
        switch (state) {
        case UPLOADING:
            zsdk::logLine("ZlnetsdkInterface ZSDK_FirmwareStates::UPLOADING");
            break;
        case UPGRADING:
            zsdk::logLine("ZlnetsdkInterface ZSDK_FirmwareStates::UPGRADING");
            break;
        case REBOOTING:
            zsdk::logLine("ZlnetsdkInterface ZSDK_FirmwareStates::REBOOTING");
            break;
        case UPGRADE_FINISHED:
            zsdk::logLine("ZlnetsdkInterface ZSDK_FirmwareStates::UPGRADE_FINISHED");
            break;
        default:
            break;
        }
        if (!zsdk::backends::reportUpgradeState(handle, vendorUpgrade, state, progress)) {
            zsdk::logLine("ZlnetsdkInterface::firmwareUpgradeCallback() invalid lUpgradechannel: " +
                          std::to_string(vendorUpgrade));
            return;
        }
        ended = FirmwareUpgradeInfo::isFinalState(state);
    }
    // The upload reported its end and its record is gone: the library's upgrade goes too (its close
    // returns at once from inside the upgrade's own report).
    if (ended)
        ZLNET_CloseUpgrade(vendorUpgrade);
}
