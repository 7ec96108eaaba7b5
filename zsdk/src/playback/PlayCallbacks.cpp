#include "PlayCallbacks.h"

#include "PlayRegistries.h"
#include "backend/BaseSdkInterface.h"
#include "core/ResultCodes.h"
#include "core/ScopeExit.h"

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

bool writeExportData(int32_t exportHandle, int32_t vendorHandle, const void* data, std::size_t length)
{
    bool written = false;
    ZSDK_Error failure = ZSDK_OK;
    exports().withRecord(exportHandle, [&](ExportInfo& info) {
        written = info.writeExportTempFile(data, length);
        if (!written)
            failure = info.downloadFailure(ZSDK_ERR_EXPORT);
    });
    // Ended outside the registry's lock: the end reports to the user and stops the vendor download.
    if (failure != ZSDK_OK)
        failDownloadedExport(exportHandle, vendorHandle, failure, 0);
    return written;
}

bool reportExportProgress(int32_t exportHandle, uint8_t percent)
{
    // The record is shared, not locked, while the user's callback runs: it may call back into the
    // layer or take a lock whose holder is calling the layer.
    const std::shared_ptr<ExportInfo> info = exports().find(exportHandle);
    return info && info->gate().report([&] { info->reportProgress(ZSDK_EXPORT_DOWNLOADING, percent); });
}

bool endExport(int32_t exportHandle, int32_t vendorHandle, const std::function<void(ExportInfo&)>& end)
{
    const std::shared_ptr<ExportInfo> info = exports().find(exportHandle);
    if (!info)
        return false;
    EndClaim claim(info->gate(), EndClaim::VendorEnd);
    if (!claim)
        return false;
    // Set aside while its last reports run: a stop or a logout meanwhile still finds it and waits for
    // this end, and the backend that owns it lives until then. Forgotten before the end is announced.
    exports().retire(exportHandle);
    ScopeExit forget([exportHandle] { exports().forget(exportHandle); });
    // A download that ends before its start returned has no stored handle yet: the vendor download
    // to stop is the one reporting.
    if (info->vendorHandle() == 0)
        info->setVendorHandle(vendorHandle);
    end(*info);
    return true;
}

bool finishDownloadedExport(int32_t exportHandle, int32_t vendorHandle)
{
    bool converted = false;
    endExport(exportHandle, vendorHandle, [&converted](ExportInfo& info) {
        // The conversion runs without the registry's lock, so no exported call of any window waits
        // for the remux.
        const bool closed = info.closeExportTempFile();
        info.reportProgress(ZSDK_EXPORT_CONVERTING, 0);
        if (closed)
            converted = BaseSdkInterface::convertFile(&info, info.request().result);
        else
            fail(info.request().result, info.downloadFailure(ZSDK_ERR_EXPORT_CONVERT));
        // Ended with its backend before the last report: whoever hears of the end finds the vendor
        // download stopped, its connection free and the temporary file gone.
        info.owner()->doArchiveVideoStopExport(&info, nullptr);
        info.reportProgress(ZSDK_EXPORT_FINISHED, converted ? 100 : 0);
    });
    return converted;
}

void failDownloadedExport(int32_t exportHandle, int32_t vendorHandle, ZSDK_Error code, int32_t vendorError)
{
    // As at a finished download: ended by its owner, then reported.
    endExport(exportHandle, vendorHandle, [&](ExportInfo& info) {
        info.closeExportTempFile();
        fail(info.request().result, code, vendorError);
        info.owner()->doArchiveVideoStopExport(&info, nullptr);
        info.reportProgress(ZSDK_EXPORT_FINISHED, 0);
    });
}

bool reportFirmwareState(int32_t upgradeHandle, ZSDK_FirmwareStates state, uint8_t progress)
{
    const std::shared_ptr<FirmwareUpgradeInfo> upgrade = firmwareUpgrades().find(upgradeHandle);
    if (!upgrade)
        return false;
    if (!FirmwareUpgradeInfo::isFinalState(state))
        return upgrade->gate().report([&] { upgrade->reportState(state, progress); });
    EndClaim claim(upgrade->gate(), EndClaim::VendorEnd);
    if (!claim)
        return false;
    firmwareUpgrades().retire(upgradeHandle);
    ScopeExit forget([upgradeHandle] { firmwareUpgrades().forget(upgradeHandle); });
    upgrade->reportState(state, progress);
    return true;
}

} // namespace zsdk
