// The base's play, export and firmware entry points: each wraps a backend's do-operation, keeps the
// layer's record of what runs in a registry under a never-reused handle, and frees the record when it
// ends. They run on the caller's thread under the integrator's lock; vendor threads reach the records
// only through the registries' shared locks (playback/PlayCallbacks.h).
#include "backend/BaseSdkInterface.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/ScopeExit.h"
#include "core/Utils.h"
#include "export/ExportFileName.h"
#include "export/ExportTarget.h"
#include "export/Remux.h"
#include "playback/EndedArchivePlays.h"
#include "playback/PlayHandles.h"
#include "playback/PlayRegistries.h"

#include <cmath>
#include <filesystem>
#include <string>

using zsdk::fail;

namespace {

void copyResult(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

void logHandle(const char* text, int32_t handle)
{
    zsdk::logLine(std::string(text) + zsdk::handleToString(static_cast<uint32_t>(handle)));
}

bool outOfHandles(ZSDK_Result* result)
{
    zsdk::logLine("BaseSdkInterface: no play handle left in this process");
    return fail(result, ZSDK_ERR_FAILED);
}

bool resumeVendorPlayback(BaseSdkInterface& backend, ArchivePlayInfo& play, ZSDK_Result& local)
{
    if (backend.archiveVideoResume(&play, &local)) {
        play.setVendorPaused(false);
        play.pacingQueue().vendorRunsAgain();
        return true;
    }
    // No working resume: restart the playback where the picture stopped. The old vendor playback is
    // stopped first, and the packets still waiting are dropped because the restart delivers them again.
    const std::unique_lock<std::mutex> vendor = play.vendorLock();
    backend.doArchiveVideoStop(&play, nullptr);
    play.pacingQueue().discardWaiting();
    local = ZSDK_Result{};
    const bool restarted = backend.doArchiveVideoPlay(&play, &local);
    play.setVendorPaused(!restarted);
    if (restarted)
        play.pacingQueue().vendorRunsAgain();
    return restarted;
}

} // namespace

// Live play.

bool BaseSdkInterface::liveVideoPlay(ZSDK_LivePlayInfo* info, ZSDK_Result* result)
{
    if (!info)
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t handle = zsdk::issuePlayHandle();
    if (handle == 0)
        return outOfHandles(result);
    auto play = std::make_shared<LivePlayInfo>(*info, this, handle);
    // Registered before the vendor starts: its first frames, the opening key frame among them,
    // may arrive before the start call returns.
    livePlays_->insert(handle, play);
    ZSDK_Result local{};
    if (!doLiveVideoPlay(play.get(), &local)) {
        livePlays_->take(handle);
        copyResult(local, result);
        return false;
    }
    info->playHandle = handle;
    logHandle("BaseSdkInterface::liveVideoPlay() playInfo->playHandle: ", handle);
    copyResult(local, result);
    return true;
}

bool BaseSdkInterface::liveVideoStop(int32_t playHandle, ZSDK_Result* result)
{
    std::shared_ptr<LivePlayInfo> play = livePlays_->take(playHandle);
    if (!play) {
        logHandle("BaseSdkInterface::liveVideoStop() invalid playHandle: ", playHandle);
        return fail(result, ZSDK_ERR_BAD_HANDLE);
    }
    // Out of the registry, so no new packet reaches the play. The vendor stop waits for a packet
    // callback under way on another thread, for as long as the caller's code takes: without the
    // layer's lock (at once when this stop is that callback's own).
    ZSDK_Result local{};
    bool stopped = false;
    context_.outsideLayerLock([&] { stopped = doLiveVideoStop(play.get(), &local); });
    copyResult(local, result);
    return stopped;
}

LivePlayInfo* BaseSdkInterface::findLivePlayInfo(int32_t playHandle)
{
    return livePlays_->findLocked(playHandle);
}

void BaseSdkInterface::stopAllLivePlays()
{
    for (int32_t handle : livePlays_->handlesWhere([](const LivePlayInfo&) { return true; })) {
        if (std::shared_ptr<LivePlayInfo> play = livePlays_->take(handle))
            doLiveVideoStop(play.get(), nullptr);
    }
}

// Archive play.

bool BaseSdkInterface::archiveVideoPlay(ZSDK_ArchivePlayInfo* info, ZSDK_Result* result)
{
    if (!info)
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t handle = zsdk::issuePlayHandle();
    if (handle == 0)
        return outOfHandles(result);
    auto play = std::make_shared<ArchivePlayInfo>(*info, this, handle, zsdk::makeArchiveTickSource());
    // Registered before the vendor starts: a vendor that delivers the recording at once would
    // otherwise lose its first pictures, the key frame among them, before the play is found.
    zsdk::archivePlays().insert(handle, play);
    ZSDK_Result local{};
    if (!doArchiveVideoPlay(play.get(), &local)) {
        zsdk::archivePlays().take(handle);
        copyResult(local, result);
        return false;
    }
    info->playHandle = handle;
    logHandle("BaseSdkInterface::archiveVideoPlay() playInfo->playHandle: ", handle);
    copyResult(local, result);
    return true;
}

bool BaseSdkInterface::archiveVideoStop(int32_t playHandle, ZSDK_Result* result)
{
    // The registry holds the plays of every backend: stop only one of this backend's, with its own
    // vendor library.
    std::shared_ptr<ArchivePlayInfo> play = zsdk::archivePlays().takeIf(
        playHandle, [this](const ArchivePlayInfo& p) { return p.owner() == this; });
    if (!play) {
        logHandle("BaseSdkInterface::archiveVideoStop() invalid playHandle: ", playHandle);
        return fail(result, ZSDK_ERR_BAD_HANDLE);
    }
    return endArchivePlay(play, result);
}

ArchivePlayInfo* BaseSdkInterface::findArchivePlayInfo(int32_t playHandle)
{
    return zsdk::archivePlays().findLocked(playHandle);
}

void BaseSdkInterface::stopAllArchivePlays()
{
    const auto mine = [this](const ArchivePlayInfo& p) { return p.owner() == this; };
    for (int32_t handle : zsdk::archivePlays().handlesWhere(mine)) {
        if (std::shared_ptr<ArchivePlayInfo> play = zsdk::archivePlays().takeIf(handle, mine))
            endArchivePlay(play, nullptr);
    }
}

bool BaseSdkInterface::endArchivePlay(const std::shared_ptr<ArchivePlayInfo>& play, ZSDK_Result* result)
{
    // The play is out of the registry, so nothing new reaches it, and its ticks hand nothing on from
    // now. A stop or restart the queue asked for may wait for a device that does not answer, up to
    // the family's whole wait: neither this login's calls nor other devices' wait for it. It stops
    // what runs when it returns, and this backend is kept until then.
    play->endVendorJobs();
    play->endReleases();
    ZSDK_Result local{};
    const bool stopped = play->endVendorPlay([&] { return doArchiveVideoStop(play.get(), &local); });
    // The tick under way may be in the caller's packet callback for as long as the caller's code
    // takes: awaited without the layer's lock (at once when this stop is that callback's own).
    context_.outsideLayerLock([&] { play->awaitReleases(); });
    // A play ended from its own packet callback is not freed on that tick's thread.
    if (play->stillRunning())
        endedArchivePlays_->keep(play);
    copyResult(local, result);
    return stopped;
}

bool BaseSdkInterface::endedArchivePlaysRunning() const
{
    return endedArchivePlays_->anyRunning();
}

void BaseSdkInterface::awaitEndedArchivePlays() const
{
    endedArchivePlays_->awaitAll();
}

bool BaseSdkInterface::archiveVideoPlayControl(int32_t playHandle, const ZSDK_ArchivePlayControl* control,
                                               ZSDK_Result* result)
{
    if (!control)
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const std::shared_ptr<ArchivePlayInfo> play = zsdk::archivePlays().find(playHandle);
    if (!play || play->owner() != this) {
        logHandle("BaseSdkInterface::archiveVideoPlayControl() invalid playHandle: ", playHandle);
        return fail(result, ZSDK_ERR_BAD_HANDLE);
    }
    ArchivePacingQueue& queue = play->pacingQueue();
    ZSDK_Result local{};
    bool answer = false;
    switch (control->command) {
    case ZSDK_PLAY_PAUSE:
        queue.pause();
        if (play->vendorPaused()) {
            answer = true;
            break;
        }
        answer = archiveVideoPause(play.get(), &local);
        play->setVendorPaused(answer);
        break;
    case ZSDK_PLAY_RESUME:
        queue.resume();
        answer = play->vendorPaused() ? resumeVendorPlayback(*this, *play, local) : true;
        break;
    case ZSDK_PLAY_SLOWER:
    case ZSDK_PLAY_FASTER: {
        const bool faster = control->command == ZSDK_PLAY_FASTER;
        switch (queue.changeSpeed(faster ? 1 : -1)) {
        case ArchivePacingQueue::SpeedChange::Paused:
            return fail(result, ZSDK_ERR_BAD_ARGUMENT);
        case ArchivePacingQueue::SpeedChange::AtLimit:
            answer = false; // nothing changed; the code stays 0
            break;
        case ArchivePacingQueue::SpeedChange::Changed:
            // The vendor's answer is not looked at: the layer's pacing already runs at the new speed.
            if (faster)
                archiveVideoSpeedUp(play.get());
            else
                archiveVideoSlowDown(play.get());
            answer = true;
            break;
        }
        break;
    }
    default:
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    }
    copyResult(local, result);
    return answer;
}

// Export.

bool BaseSdkInterface::addArchiveVideoExportInfo(ZSDK_ArchiveExportInfo* info, ZSDK_Result* result)
{
    if (!info)
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A family without exports says so whatever the folder: the folder is not at fault.
    if (!offersArchiveExport())
        return zsdk::notSupported(result);
    // A folder that cannot take the file is told now, not after the whole download.
    if (const ZSDK_Error folder = zsdk::checkExportFolder(info->targetFolder); folder != ZSDK_OK) {
        zsdk::logLine(
            "BaseSdkInterface::addArchiveVideoExportInfo() the target folder cannot take the file: " +
            info->targetFolder);
        return fail(result, folder);
    }
    // What a client killed during an export left in the folder would stay there, hidden, for good.
    zsdk::removeAbandonedPartFiles(info->targetFolder);
    const int32_t handle = zsdk::issuePlayHandle();
    if (handle == 0)
        return outOfHandles(result);
    auto exportInfo = std::make_shared<ExportInfo>(*info, this, handle);
    // Registered before the download starts, so that its first data and progress callbacks find it;
    // this call keeps its own share because a short download may end before the start returns.
    zsdk::exports().insert(handle, exportInfo);
    ZSDK_Result local{};
    if (!doArchiveVideoStartExport(exportInfo.get(), &local)) {
        zsdk::exports().take(handle);
        copyResult(local, result);
        return false;
    }
    info->exportHandle = exportInfo->exportHandle();
    if (exportInfo->exportHandle() == 0) {
        // The export ended inside the start: the registry lets it go, and the record goes with this
        // call's share (the registry is its one owner; no backend frees it).
        zsdk::logLine("BaseSdkInterface::addArchiveVideoExportInfo() invalid playHandle: ");
        zsdk::exports().take(handle);
    }
    copyResult(local, result);
    return true;
}

bool BaseSdkInterface::archiveVideoStopExport(int32_t exportHandle, ZSDK_Result* result)
{
    // The registry holds the exports of every login: stop only one of this backend's, as archive
    // stop and control do. One that is ending by itself is waited for: this call returns after the
    // export's last report either way.
    const std::shared_ptr<ExportInfo> exportInfo = zsdk::exports().findAny(exportHandle);
    if (!exportInfo || exportInfo->owner() != this) {
        logHandle("BaseSdkInterface::archiveVideoStopExport() invalid playHandle: ", exportHandle);
        return fail(result, ZSDK_ERR_BAD_HANDLE);
    }
    ZSDK_Result local{};
    bool stopped = false;
    const bool claimed = endUnlessEndedElsewhere(
        *exportInfo, [&] { stopped = doArchiveVideoStopExport(exportInfo.get(), &local); });
    if (!claimed) {
        logHandle("BaseSdkInterface::archiveVideoStopExport() ended meanwhile: ", exportHandle);
        return fail(result, ZSDK_ERR_BAD_HANDLE);
    }
    copyResult(local, result);
    return stopped;
}

bool BaseSdkInterface::endUnlessEndedElsewhere(ExportInfo& exportInfo, const std::function<void()>& stop)
{
    zsdk::ReportGate& gate = exportInfo.gate();
    for (;;) {
        if (gate.claimEndOnly()) {
            // Claimed under the lock: no report starts and nothing new reaches the export.
            const zsdk::ScopeExit end([&gate] { gate.ended(); });
            zsdk::exports().take(exportInfo.exportHandle());
            afterOtherReports(gate, stop);
            return true;
        }
        if (!gate.endingElsewhere()) {
            if (gate.ending())
                return false; // ended, or ending on this very thread
            continue;         // the other end failed and let the export run on
        }
        context_.outsideLayerLock([&gate] { gate.awaitEndElsewhere(); });
    }
}

void BaseSdkInterface::afterOtherReports(zsdk::ReportGate& gate, const std::function<void()>& end)
{
    // A report under way runs the caller's code, and the library's stop waits for its thread that
    // runs it: both without the layer's lock, as a play's stop. With none under way an export's stop
    // is short (the library ends its download here, asking the device nothing) and stays under the
    // lock: a stop that let it go would wait to take it back for as long as any other device's call
    // that took it meanwhile (a login to a slow device) holds it.
    if (!gate.othersReporting()) {
        end();
        return;
    }
    context_.outsideLayerLock([&] {
        gate.awaitOtherReports();
        end();
    });
}

ExportInfo* BaseSdkInterface::findExportInfo(int32_t exportHandle)
{
    return zsdk::exports().findLocked(exportHandle);
}

void BaseSdkInterface::stopAllExports()
{
    const auto mine = [this](const ExportInfo& e) { return e.owner() == this; };
    for (int32_t handle : zsdk::exports().handlesWhereAny(mine)) {
        // One that a vendor thread is ending is waited for: that end still uses this backend.
        const std::shared_ptr<ExportInfo> exportInfo = zsdk::exports().findAny(handle);
        if (!exportInfo)
            continue;
        endUnlessEndedElsewhere(*exportInfo, [&] { doArchiveVideoStopExport(exportInfo.get(), nullptr); });
    }
}

bool BaseSdkInterface::convertFile(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return fail(result, ZSDK_ERR_EXPORT_CONVERT);
    // Written under a hidden name beside the target and named when whole: a file under the
    // export's name is never a part of one, and never replaces another export's file.
    const std::string part = exportInfo->partFilePath(zsdk::kExportAvi);
    const zsdk::RemuxOutcome outcome = zsdk::remuxToFile(exportInfo->exportTempFilePath(), part);
    ZSDK_Error code = zsdk::exportFileError(outcome.writeError, ZSDK_ERR_EXPORT_CONVERT);
    if (outcome.ok && zsdk::fileSize(part) > 0) {
        code = exportInfo->publishPartFile(zsdk::kExportAvi);
        if (code == ZSDK_OK) {
            if (result)
                *result = ZSDK_Result{};
            return true;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    zsdk::logLine("BaseSdkInterface::convertFile() Error while file converting");
    return fail(result, code);
}

// Firmware upload.

bool BaseSdkInterface::firmwareStartUpgrade(ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result)
{
    if (!info)
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t handle = zsdk::issuePlayHandle();
    if (handle == 0)
        return outOfHandles(result);
    // Registered before the upload starts: the backend's state callbacks look it up from the first.
    auto upgrade = std::make_shared<FirmwareUpgradeInfo>(*info, this, handle);
    zsdk::firmwareUpgrades().insert(handle, upgrade);
    ZSDK_Result local{};
    if (!doFirmwareUpgrade(upgrade.get(), &local)) {
        zsdk::firmwareUpgrades().take(handle);
        copyResult(local, result);
        return false;
    }
    info->handle = handle;
    copyResult(local, result);
    return true;
}

bool BaseSdkInterface::firmwareStopUpgrade(const ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result)
{
    if (!info)
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The running upload's own record carries the vendor's upgrade handle; an upload that is not
    // (or no longer) registered gets a record made from the request, for backends that know their
    // upload by their own state. One that is ending by itself is waited for first.
    const auto mine = [this](const FirmwareUpgradeInfo& u) { return u.owner() == this; };
    std::shared_ptr<FirmwareUpgradeInfo> running = zsdk::firmwareUpgrades().findAny(info->handle);
    if (running && !mine(*running))
        running.reset();
    ZSDK_Result local{};
    while (running) {
        zsdk::ReportGate& gate = running->gate();
        if (gate.claimEndOnly()) {
            // Claimed under the lock, so no report starts. The report under way runs the caller's
            // code, and the library's close waits for the device to let the upload go: both without
            // the lock, even with no report under way.
            bool stopped = false;
            context_.outsideLayerLock([&] {
                gate.awaitOtherReports();
                stopped = doFirmwareCloseUpgrade(running.get(), &local);
            });
            // A stopped upload reports nothing more: its record goes. One the library would not
            // close runs on.
            if (stopped) {
                zsdk::firmwareUpgrades().takeIf(info->handle, mine);
                gate.ended();
            } else {
                gate.released();
            }
            copyResult(local, result);
            return stopped;
        }
        if (!gate.endingElsewhere())
            break; // ended, or ending on this very thread
        // Another end (the library's own) is waited for as before, without the lock.
        context_.outsideLayerLock([&gate] { gate.awaitEndElsewhere(); });
        if (!gate.ending())
            continue; // that end failed and let the upload run on
        break;
    }
    FirmwareUpgradeInfo request(*info, this, info->handle);
    const bool stopped = doFirmwareCloseUpgrade(&request, &local);
    copyResult(local, result);
    return stopped;
}

void BaseSdkInterface::stopAllFirmwareUpgrades()
{
    const auto mine = [this](const FirmwareUpgradeInfo& u) { return u.owner() == this; };
    for (int32_t handle : zsdk::firmwareUpgrades().handlesWhereAny(mine)) {
        const std::shared_ptr<FirmwareUpgradeInfo> upgrade = zsdk::firmwareUpgrades().findAny(handle);
        if (!upgrade)
            continue;
        zsdk::EndClaim claim(upgrade->gate(), zsdk::EndClaim::WaitForOtherEnd);
        if (!claim)
            continue;
        zsdk::firmwareUpgrades().take(handle);
        doFirmwareCloseUpgrade(upgrade.get(), nullptr);
    }
}

// Arithmetic shared by the backends and the pacing queue.

uint32_t BaseSdkInterface::playbackSpeedFactor(uint32_t value, int32_t level)
{
    if (level >= 0)
        return value * static_cast<uint32_t>(level + 1);
    const float scaled = static_cast<float>(value) / static_cast<float>(1 - level);
    const auto rounded = static_cast<uint32_t>(std::lround(scaled));
    // A low rate at a slow level must not become 0: frame intervals are computed from it.
    return value != 0 && rounded == 0 ? 1 : rounded;
}

int64_t BaseSdkInterface::frameIntervalMs(uint32_t frameRate)
{
    // A vendor that reports no rate is taken at 25 frames per second.
    const uint32_t rate = frameRate == 0 ? 25 : frameRate;
    return static_cast<int64_t>(1.0 / rate * 1000.0);
}

void BaseSdkInterface::prependArchiveInterval(const ZSDK_ArchiveInterval& interval,
                                              std::list<ZSDK_ArchiveInterval>& list)
{
    if (!list.empty() && list.front().recordType == interval.recordType &&
        list.front().beginMinute == interval.endMinute) {
        list.front().beginMinute = interval.beginMinute;
        return;
    }
    list.push_front(interval);
}
