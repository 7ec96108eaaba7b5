#include "PlayCallbacks.h"

#include "PlayRegistries.h"
#include "backend/BaseSdkInterface.h"
#include "core/ResultCodes.h"

namespace zsdk {

bool deliverLivePacket(BaseSdkInterface& backend, int32_t playHandle, const ZSDK_MediaPacket& packet)
{
    return backend.livePlays().withRecord(playHandle,
                                          [&](LivePlayInfo& play) { play.deliverPacket(packet); });
}

bool pushArchivePacket(int32_t playHandle, const ZSDK_MediaPacket& packet)
{
    return archivePlays().withRecord(playHandle, [&](ArchivePlayInfo& play) { play.pushPacket(packet); });
}

bool writeExportData(int32_t exportHandle, const void* data, std::size_t length)
{
    bool written = false;
    exports().withRecord(exportHandle,
                         [&](ExportInfo& info) { written = info.writeExportTempFile(data, length); });
    return written;
}

bool reportExportProgress(int32_t exportHandle, uint8_t percent)
{
    return exports().withRecord(
        exportHandle, [&](ExportInfo& info) { info.reportProgress(ZSDK_EXPORT_DOWNLOADING, percent); });
}

bool finishDownloadedExport(int32_t exportHandle)
{
    // Taken out of the registry first: the conversion runs without the registry's lock, so no
    // exported call of any window waits for the remux. The vendor thread calling this is inside the
    // download's own callback, so the backend that owns the export outlives it.
    const std::shared_ptr<ExportInfo> info = exports().take(exportHandle);
    if (!info)
        return false;
    const bool closed = info->closeExportTempFile();
    info->reportProgress(ZSDK_EXPORT_CONVERTING, 0);
    bool converted = false;
    if (closed)
        converted = BaseSdkInterface::convertFile(info.get(), info->request().result);
    else
        fail(info->request().result, ZSDK_ERR_EXPORT_CONVERT);
    // Ended with its backend before the last report: whoever hears of the end finds the vendor
    // download stopped, its connection free and the temporary file gone.
    info->owner()->doArchiveVideoStopExport(info.get(), nullptr);
    info->reportProgress(ZSDK_EXPORT_FINISHED, converted ? 100 : 0);
    return converted;
}

bool reportFirmwareState(int32_t upgradeHandle, ZSDK_FirmwareStates state, uint8_t progress)
{
    const bool found = firmwareUpgrades().withRecord(
        upgradeHandle, [&](FirmwareUpgradeInfo& upgrade) { upgrade.reportState(state, progress); });
    if (found && FirmwareUpgradeInfo::isFinalState(state))
        firmwareUpgrades().take(upgradeHandle);
    return found;
}

} // namespace zsdk
