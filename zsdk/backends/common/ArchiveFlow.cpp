/*
 * Routes what a vendor library's callbacks deliver to the layer's record of a playback, export or
 * upgrade, and builds the interval lists of archive searches. A layer handle finds the record; the
 * vendor handle stored in it then decides whether the delivery belongs to it, with 0 accepting any
 * while a start is still running. For playbacks, the check and the action happen inside one
 * withRecord call. Exports and upgrades are looked up and checked first, then passed by handle to
 * the function that writes or reports.
 */
#include "common/ArchiveFlow.h"

#include "backend/BaseSdkInterface.h"
#include "core/ResultCodes.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/FirmwareUpgradeInfo.h"
#include "playback/PlayCallbacks.h"
#include "playback/PlayRegistries.h"

namespace zsdk::backends {

void appendArchiveMinute(std::list<ZSDK_ArchiveInterval>& intervals, int32_t minute, int32_t recordType)
{
    // Both ends are recorded minutes here: 5, 6, 7 become {5, 7}, and a following 9 opens {9, 9}.
    if (!intervals.empty() && intervals.back().recordType == recordType &&
        intervals.back().endMinute == minute - 1) {
        intervals.back().endMinute = minute;
        return;
    }
    intervals.push_back(ZSDK_ArchiveInterval{minute, minute, recordType});
}

void appendArchiveSpan(std::list<ZSDK_ArchiveInterval>& intervals, int32_t begin, int32_t end,
                       int32_t recordType)
{
    if (end <= begin)
        return;
    // The end is where the recording stops, so neighbours share a number: 60 to 90 followed by 90
    // to 120 becomes {60, 120}, while one from 91 gets its own interval.
    if (!intervals.empty() && intervals.back().recordType == recordType &&
        intervals.back().endMinute == begin) {
        intervals.back().endMinute = end;
        return;
    }
    intervals.push_back(ZSDK_ArchiveInterval{begin, end, recordType});
}

ArchiveDelivery deliverArchivePacket(int32_t playHandle, int32_t vendorHandle, const ZSDK_MediaPacket& packet)
{
    // Stays as it is when the callback returns early, which tells a frame of another vendor
    // playback from a play that is not found.
    ArchiveDelivery outcome = ArchiveDelivery::OtherVendor;
    const bool found = archivePlays().withRecord(playHandle, [&](ArchivePlayInfo& play) {
        // 0: the playback is being started and its handle not stored yet; its first frames (the
        // opening key frame) may come before the start returns. A stopped playback delivers nothing.
        if (play.vendorHandle() != 0 && play.vendorHandle() != vendorHandle)
            return;
        play.pushPacket(packet);
        outcome = ArchiveDelivery::Queued;
    });
    return found ? outcome : ArchiveDelivery::NoPlay;
}

bool reportArchiveBrokenOff(int32_t playHandle, int32_t vendorHandle, int32_t vendorCode)
{
    // Needs its own flag, because withRecord also finds a play whose vendor handle does not match.
    bool reported = false;
    archivePlays().withRecord(playHandle, [&](ArchivePlayInfo& play) {
        if (play.vendorHandle() != 0 && play.vendorHandle() != vendorHandle)
            return;
        play.vendorBrokeOff(vendorCode);
        reported = true;
    });
    return reported;
}

bool reportArchiveBrokenOff(int32_t playHandle, int32_t vendorCode)
{
    return archivePlays().withRecord(playHandle,
                                     [&](ArchivePlayInfo& play) { play.vendorBrokeOff(vendorCode); });
}

namespace {

// 0: the download or upload is being started; what it reports before its start returned (a short
// one may even end) belongs to it.
bool runsWith(int32_t stored, int32_t vendorHandle)
{
    return stored == 0 || stored == vendorHandle;
}

} // namespace

bool exportRunsWith(int32_t exportHandle, int32_t vendorHandle)
{
    // The shared pointer keeps the record alive during the check, even if the export is
    // unregistered meanwhile.
    const std::shared_ptr<ExportInfo> info = exports().find(exportHandle);
    return info && runsWith(info->vendorHandle(), vendorHandle);
}

bool writeDownloadedFrame(int32_t exportHandle, int32_t vendorHandle, const uint8_t* data, std::size_t size,
                          std::size_t headerBytes)
{
    // The vendor handle of an export only goes from 0 to its download's: a frame checked here is
    // still the export's when it is written.
    if (!data || size <= headerBytes || !exportRunsWith(exportHandle, vendorHandle))
        return false;
    // The size check above leaves at least one byte here and keeps the unsigned subtraction from
    // wrapping.
    return writeExportData(exportHandle, vendorHandle, data + headerBytes, size - headerBytes);
}

bool reportUpgradeState(int32_t upgradeHandle, int32_t vendorHandle, ZSDK_FirmwareStates state,
                        uint8_t progress)
{
    const std::shared_ptr<FirmwareUpgradeInfo> upgrade = firmwareUpgrades().find(upgradeHandle);
    // Nothing is reported unless both checks pass; after that the result is reportFirmwareState's
    // own.
    return upgrade && runsWith(upgrade->vendorHandle(), vendorHandle) &&
           reportFirmwareState(upgradeHandle, state, progress);
}

std::vector<std::pair<ZSDK_FirmwareStates, uint8_t>> upgradeStatesOfPair(int32_t total, int32_t sent,
                                                                         uint8_t failureProgress)
{
    if (total > 0 && sent > 0) {
        // Computed in double, since sent * 100 could overflow 32 bits for a large file. The
        // fraction is cut off: 2 of 3 gives 66.
        const double share = static_cast<double>(sent) / static_cast<double>(total) * 100.0;
        return {{UPLOADING, static_cast<uint8_t>(static_cast<int64_t>(share) & 0xff)}};
    }
    if (total == -1 && sent > 0)
        return {{UPGRADING, static_cast<uint8_t>(sent & 0xff)}};
    if (total == 0 && sent == -1)
        return {{REBOOTING, 101}, {UPGRADE_FINISHED, 100}};
    // Sent -2 matches no branch above, so the failure is recognised for any total.
    if (sent == -2)
        return {{UPGRADE_ERROR, failureProgress}};
    return {};
}

} // namespace zsdk::backends
