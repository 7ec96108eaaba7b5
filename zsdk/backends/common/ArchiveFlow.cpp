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
    if (!intervals.empty() && intervals.back().recordType == recordType &&
        intervals.back().endMinute == minute - 1) {
        intervals.back().endMinute = minute;
        return;
    }
    intervals.push_back(ZSDK_ArchiveInterval{minute, minute, recordType});
}

ArchiveDelivery deliverArchivePacket(int32_t playHandle, int32_t vendorHandle, const ZSDK_MediaPacket& packet)
{
    ArchiveDelivery outcome = ArchiveDelivery::OtherVendor;
    const bool found = archivePlays().withRecord(playHandle, [&](ArchivePlayInfo& play) {
        if (play.vendorHandle() != vendorHandle)
            return;
        play.pushPacket(packet);
        outcome = ArchiveDelivery::Queued;
    });
    return found ? outcome : ArchiveDelivery::NoPlay;
}

bool exportRunsWith(int32_t exportHandle, int32_t vendorHandle)
{
    bool same = false;
    exports().withRecord(exportHandle, [&](ExportInfo& info) { same = info.vendorHandle() == vendorHandle; });
    return same;
}

bool writeDownloadedFrame(int32_t exportHandle, int32_t vendorHandle, const uint8_t* data, std::size_t size,
                          std::size_t headerBytes)
{
    if (!data || size <= headerBytes)
        return false;
    bool written = false;
    exports().withRecord(exportHandle, [&](ExportInfo& info) {
        if (info.vendorHandle() == vendorHandle)
            written = info.writeExportTempFile(data + headerBytes, size - headerBytes);
    });
    return written;
}

void failDownloadedExport(int32_t exportHandle, ZSDK_Error code, int32_t vendorError)
{
    // As at a finished download: out of the registry first, then reported and ended by its owner.
    const std::shared_ptr<ExportInfo> info = exports().take(exportHandle);
    if (!info)
        return;
    info->closeExportTempFile();
    fail(info->request().result, code, vendorError);
    info->reportProgress(ZSDK_EXPORT_FINISHED, 0);
    info->owner()->doArchiveVideoStopExport(info.get(), nullptr);
}

bool reportUpgradeState(int32_t upgradeHandle, int32_t vendorHandle, ZSDK_FirmwareStates state,
                        uint8_t progress)
{
    bool same = false;
    firmwareUpgrades().withRecord(
        upgradeHandle, [&](FirmwareUpgradeInfo& upgrade) { same = upgrade.vendorHandle() == vendorHandle; });
    return same && reportFirmwareState(upgradeHandle, state, progress);
}

} // namespace zsdk::backends
