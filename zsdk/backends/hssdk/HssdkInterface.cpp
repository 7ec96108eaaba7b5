#include "hssdk/HssdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/ArchiveFlow.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "hssdk/HssdkRecords.h"
#include "hssdk/HssdkTables.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayCallbacks.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace records = zsdk::backends::hssdk;

namespace {

// Every live request of this library asks for raw data in this mode.
constexpr int32_t kRawDataMode = 2;

const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(9);
    return row;
}

bool succeed(ZSDK_Result* result)
{
    if (result)
        *result = ZSDK_Result{};
    return true;
}

// The library takes the data callback with the start, and its stop is by the stream's identifier.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t key, int32_t* vendorPlay) {
        const HssdkRealDataRequest record{request.channel, request.streamKind == 0 ? 0 : 1, kRawDataMode};
        *vendorPlay = IPCNET_StartRawData(static_cast<int32_t>(session), &record,
                                          &HssdkInterface::liveVideoCallback, key);
        zsdk::traceLine("-------------------------HssdkInterface RealDataID " + std::to_string(*vendorPlay) +
                        "-------------------------");
        return *vendorPlay >= 0;
    },
    nullptr,
    nullptr,
    [](uintptr_t, int32_t vendorPlay) { return IPCNET_StopRawData(vendorPlay); },
    &IPCNET_GetLastError,
};

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) { return IPCNET_Logout(login); },
    &IPCNET_GetLastError,
    // Its lost logins show in its error numbers.
    nullptr,
};

const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// The export of each running download: the library's reports carry the download's identifier alone,
// and a download starts before its start returns the identifier, so its first reports may come before
// the export knows it. Such a report (of an identifier not stored yet, while a start runs) waits until
// the running starts stored theirs; the reports of a stored download, and every playback frame, never
// wait, so no start's network wait holds up another device's archive.
struct DownloadTargets
{
    std::mutex mutex;
    std::condition_variable stored;
    int starting = 0;
    std::map<int32_t, int32_t> exportOf;
    std::set<int32_t> ended; // stopped while a start ran: their late reports do not wait for it

    void beginStart()
    {
        std::lock_guard lock(mutex);
        ++starting;
    }
    // `download` 0: the start failed.
    void endStart(int32_t download, int32_t exportHandle)
    {
        {
            std::lock_guard lock(mutex);
            if (download != 0)
                exportOf[download] = exportHandle;
            if (--starting == 0)
                ended.clear();
        }
        stored.notify_all();
    }
    void erase(int32_t download)
    {
        std::lock_guard lock(mutex);
        exportOf.erase(download);
        if (starting > 0)
            ended.insert(download);
    }
    int32_t find(int32_t download)
    {
        std::unique_lock lock(mutex);
        stored.wait(lock, [&] { return starting == 0 || exportOf.count(download) || ended.count(download); });
        const auto found = exportOf.find(download);
        return found == exportOf.end() ? 0 : found->second;
    }
};

DownloadTargets& downloadTargets()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static DownloadTargets& targets = *new DownloadTargets();
    return targets;
}

// Installs the backend of protocol 9 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(
        9, [](const zsdk::BackendContext& context) { return std::make_unique<HssdkInterface>(context); });
    zsdk::setVendorLibrary(9, zsdk::VendorLibrary{&HssdkInterface::init, &HssdkInterface::cleanup});
    return true;
}();

} // namespace

HssdkInterface::HssdkInterface(zsdk::BackendContext context)
    : BaseSdkInterface(std::move(context)), session_(family(), kSessionOperations)
{}

HssdkInterface::~HssdkInterface()
{
    session_.end(*this, nullptr);
    // A vendor job of an ended archive play still runs in this backend's code until it returns.
    awaitEndedArchivePlays();
}

uintptr_t HssdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

bool HssdkInterface::init(ZSDK_Result* result)
{
    const bool ready = IPCNET_Init();
    if (ready) {
        IPCNET_SetNetExceptionCallBack(&HssdkInterface::netExceptionCallback, 0);
        IPCNET_SetDownloadCallBack(&HssdkInterface::downloadCallback, 0);
    }
    return zsdk::backends::libraryResult(ready, ZSDK_ERR_VENDOR_INIT, ready ? 0 : IPCNET_GetLastError(),
                                         result);
}

bool HssdkInterface::cleanup(ZSDK_Result* result)
{
    IPCNET_SetNetExceptionCallBack(nullptr, 0);
    IPCNET_SetDownloadCallBack(nullptr, 0);
    const bool done = IPCNET_Cleanup();
    return zsdk::backends::libraryResult(done, ZSDK_ERR_VENDOR_CLEANUP, done ? 0 : IPCNET_GetLastError(),
                                         result);
}

void HssdkInterface::netExceptionCallback(int32_t, int32_t, int32_t exception, uintptr_t)
{
    zsdk::logLine("HssdkInterface::doLiveVideoPlay() net exception: " + std::to_string(exception));
}

bool HssdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The library tells nothing of the device: every login is of a one-channel IP camera.
    cachedDeviceInfo_ = records::cameraDeviceInfo();
    const uint16_t port = session_.portFor(info->port);
    const int32_t login =
        IPCNET_Login(info->host.c_str(), port, info->user.c_str(), info->password.c_str(), 0);
    zsdk::traceLine("HssdkInterface LoginID = " + std::to_string(login));
    if (login <= 0) {
        const int32_t error = IPCNET_GetLastError();
        zsdk::traceLine("HssdkInterface LoginID = -1, error");
        return session_.loginFailed(error, result);
    }
    session_.opened(login);
    info->port = port;
    return succeed(result);
}

bool HssdkInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

bool HssdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    return row && row->served && row->rule == zsdk::backends::FeatureRule::Always;
}

bool HssdkInterface::PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    if (!control)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A command without a vendor command is refused before it reaches the device.
    const int32_t command = family().vendorPtz(control->command);
    if (command < 0)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t speed = records::ptzSpeed(control->speed);
    zsdk::traceLine("---------------- HssdkInterface::PTZControl channel " +
                    std::to_string(control->channel) + " speed " + std::to_string(control->speed / 2) +
                    " ---------");
    if (!IPCNET_PTZControl(session_.login(), control->channel, command, speed, speed, control->stop))
        return zsdk::fail(result, ZSDK_ERR_PTZ, IPCNET_GetLastError());
    return succeed(result);
}

bool HssdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().play(*this, sessionKey(), *play, result);
}

bool HssdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

bool HssdkInterface::getArchiveAvailable(bool* available, ZSDK_Result*)
{
    if (available)
        *available = true;
    return true;
}

bool HssdkInterface::archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    info->intervals.clear();
    const HssdkFindCondition condition = records::findCondition(
        zsdk::netTimeToTime(info->begin), zsdk::netTimeToTime(info->end), IPCNET_FIND_ARCHIVE);
    const int32_t search = IPCNET_FindFile(session_.login(), &condition);
    if (search < 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH, IPCNET_GetLastError());
    HssdkFileRecord record{};
    int32_t found = IPCNET_FindNextFile(search, &record);
    // A day without recordings is an empty answer, not a failure; any other error still is.
    const int32_t error = found < 0 ? IPCNET_GetLastError() : 0;
    while (found >= 0) {
        const ZSDK_ArchiveInterval interval{zsdk::minuteOfDay(record.begin, info->begin.day),
                                            zsdk::minuteOfDay(record.end, info->begin.day),
                                            records::recordTypeOfFile(record.type)};
        // The files come newest first: each goes in front.
        prependArchiveInterval(interval, info->intervals);
        record = HssdkFileRecord{};
        found = IPCNET_FindNextFile(search, &record);
    }
    IPCNET_FindClose(search);
    if (error != 0 && error != IPCNET_ERR_NO_FILE) {
        zsdk::traceLine("HssdkInterface IPCNET_FindNextFile error " + std::to_string(error));
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH_2, error);
    }
    return succeed(result);
}

std::optional<HssdkFileRecord> HssdkInterface::firstFile(const ZSDK_DateTime& begin, const ZSDK_DateTime& end,
                                                         ZSDK_Error searchFailed, ZSDK_Error code,
                                                         ZSDK_Result* result)
{
    const HssdkFindCondition condition =
        records::findCondition(zsdk::netTimeToTime(begin), zsdk::netTimeToTime(end), IPCNET_FIND_PLAYBACK);
    const int32_t search = IPCNET_FindFile(session_.login(), &condition);
    if (search < 0) {
        zsdk::fail(result, searchFailed, IPCNET_GetLastError());
        return std::nullopt;
    }
    HssdkFileRecord record{};
    const bool found = IPCNET_FindNextFile(search, &record) >= 0;
    const int32_t error = found ? 0 : IPCNET_GetLastError();
    IPCNET_FindClose(search);
    if (!found) {
        zsdk::fail(result, code, error);
        return std::nullopt;
    }
    record.name[sizeof record.name - 1] = '\0';
    return record;
}

bool HssdkInterface::doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Nothing recorded from the resume time on is a playback that does not start.
    // A search the device refuses is a failed search (33); one that finds nothing, a playback that
    // does not start (35).
    const auto file = firstFile(play->resumeTime(), play->request().end, ZSDK_ERR_ARCHIVE_SEARCH,
                                ZSDK_ERR_ARCHIVE_PLAY, result);
    if (!file)
        return false;
    // Frames that come before the identifier is stored are the play's: its vendor handle is still 0.
    const auto user = static_cast<uintptr_t>(static_cast<uint32_t>(play->playHandle()));
    const int32_t playback = IPCNET_StartPlaybackRawData(session_.login(), file->name,
                                                         &HssdkInterface::archiveVideoCallback, user, 554);
    if (playback < 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_PLAY, IPCNET_GetLastError());
    play->setVendorHandle(playback);
    return succeed(result);
}

bool HssdkInterface::doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("HssdkInterface::doArchiveVideoStop() playInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(play->playHandle())));
    // The play's own playback, not the one started last.
    if (!IPCNET_StopPlaybackRawData(play->vendorHandle()))
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, IPCNET_GetLastError());
    return succeed(result);
}

bool HssdkInterface::doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const ZSDK_ArchiveExportInfo& request = exportInfo->request();
    const auto file = firstFile(request.begin, request.end, ZSDK_ERR_EXPORT, ZSDK_ERR_EXPORT, result);
    if (!file)
        return false;
    exportInfo->setTempFileName(1);
    if (!exportInfo->openExportTempFile())
        return zsdk::fail(result, exportInfo->downloadFailure(ZSDK_ERR_EXPORT));
    // The library writes the temporary file itself.
    const std::string target = exportInfo->exportTempFilePath();
    downloadTargets().beginStart();
    const int32_t download = IPCNET_GetFileByName(session_.login(), file->name, target.c_str(), 8088);
    if (download == 0) {
        const int32_t error = IPCNET_GetLastError();
        downloadTargets().endStart(0, 0);
        exportInfo->removeExportTempFile();
        return zsdk::fail(result, ZSDK_ERR_EXPORT, error);
    }
    exportInfo->setVendorHandle(download);
    downloadTargets().endStart(download, exportInfo->exportHandle());
    return succeed(result);
}

bool HssdkInterface::doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("HssdkInterface::doArchiveVideoStopExport() exportInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(exportInfo->exportHandle())));
    const int32_t download = exportInfo->vendorHandle();
    downloadTargets().erase(download);
    const bool stopped = IPCNET_StopGetFile(download);
    const int32_t error = stopped ? 0 : IPCNET_GetLastError();
    exportInfo->removeExportTempFile();
    if (!stopped)
        return zsdk::fail(result, ZSDK_ERR_EXPORT, error);
    return succeed(result);
}

void HssdkInterface::archiveVideoCallback(int32_t playbackId, const uint8_t* data, uint32_t size,
                                          uintptr_t user)
{
    if (!data) {
        // At the end of the recording (size 0) the pacing queue plays out what it holds; a playback
        // the device broke off (size: the error) says so after its last picture.
        if (size != 0)
            zsdk::backends::reportArchiveBrokenOff(static_cast<int32_t>(user), playbackId,
                                                   static_cast<int32_t>(size));
        return;
    }
    ZSDK_MediaPacket packet;
    if (!records::fillArchivePacket(data, size, family(), packet))
        return;
    zsdk::backends::deliverArchivePacket(static_cast<int32_t>(user), playbackId, packet);
}

void HssdkInterface::downloadCallback(int32_t downloadId, int32_t state, int32_t value, uintptr_t)
{
    const int32_t exportHandle = downloadTargets().find(downloadId);
    if (exportHandle == 0 || !zsdk::backends::exportRunsWith(exportHandle, downloadId))
        return;
    switch (state) {
    case IPCNET_DOWNLOAD_PROGRESS:
        zsdk::reportExportProgress(exportHandle, static_cast<uint8_t>(std::clamp(value, 0, 100)));
        break;
    case IPCNET_DOWNLOAD_DONE:
        zsdk::finishDownloadedExport(exportHandle, downloadId);
        break;
    case IPCNET_DOWNLOAD_FAILED:
        zsdk::backends::failDownloadedExport(exportHandle, downloadId, ZSDK_ERR_EXPORT, value);
        break;
    default:
        break;
    }
}

void HssdkInterface::liveVideoCallback(int32_t realDataId, const HssdkStreamHeader* header,
                                       const uint8_t* data, uint32_t size, uintptr_t user)
{
    if (!user)
        return;
    liveFlow().deliver(user, realDataId, records::HssdkFrame{header, data, size},
                       [](const records::HssdkFrame& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
                          ZSDK_MediaPacket& packet) { records::fillMediaPacket(f, row, clock, packet); });
}
