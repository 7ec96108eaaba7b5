#pragma once

// What the backends' vendor callbacks call. Each looks its record up by handle under the registry's
// shared lock and uses it only while holding it, so a record is never freed under a callback; a
// handle that is not (or no longer) registered is ignored and the call answers false.

#include "core/InternalApi.h"
#include "zsdk/firmware.h"
#include "zsdk/play.h"

#include <cstddef>
#include <cstdint>

class BaseSdkInterface;

namespace zsdk {

// Live data callback: hands the frame to the play's packet callback.
ZSDK_INTERNAL bool deliverLivePacket(BaseSdkInterface& backend, int32_t playHandle,
                                     const ZSDK_MediaPacket& packet);

// Archive data callback: queues the frame for release at its play time. The packet's frame rate is
// the vendor's (0 when it gives none); the layer scales it and sets the play timestamp.
ZSDK_INTERNAL bool pushArchivePacket(int32_t playHandle, const ZSDK_MediaPacket& packet);

// Download callbacks of the backends that download into the export's temporary file.
ZSDK_INTERNAL bool writeExportData(int32_t exportHandle, const void* data, std::size_t length);
ZSDK_INTERNAL bool reportExportProgress(int32_t exportHandle, uint8_t percent);
// End of such a download: takes the export out of the registry, closes the temporary file, reports
// stage 1, converts the file into the target folder (without the registry's lock), ends the export
// with its backend, and reports stage 2 with 100 (or 0 and the failure code in the request's result)
// last. Called from inside the download's own callback, on its thread.
ZSDK_INTERNAL bool finishDownloadedExport(int32_t exportHandle);

// Upgrade callbacks: reports the state; after a final state (99 or 4) the record is freed.
ZSDK_INTERNAL bool reportFirmwareState(int32_t upgradeHandle, ZSDK_FirmwareStates state, uint8_t progress);

} // namespace zsdk
