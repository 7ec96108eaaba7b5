#pragma once

// What the backends' vendor callbacks call. Each looks its record up by handle; a handle that is not
// (or no longer) registered is ignored and the call answers false. The records are shared, so none
// is freed under a callback, and no user callback runs under a lock of the layer: an export's or an
// upload's reports run through its gate, and the call that ends it returns after the last one.

#include "core/InternalApi.h"
#include "zsdk/firmware.h"
#include "zsdk/play.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class ExportInfo;

class BaseSdkInterface;

namespace zsdk {

// Live data callback: hands the frame to the play's packet callback.
ZSDK_INTERNAL bool deliverLivePacket(BaseSdkInterface& backend, int32_t playHandle,
                                     const ZSDK_MediaPacket& packet);

// Archive data callback: queues the frame for release at its play time. The packet's frame rate is
// the vendor's (0 when it gives none); the layer scales it and sets the play timestamp.
ZSDK_INTERNAL bool pushArchivePacket(int32_t playHandle, const ZSDK_MediaPacket& packet);

// Download callbacks of the backends that download into the export's temporary file. A write that
// fails ends the export at once as failed, with its cause (no room, a folder that cannot be written):
// a download with a hole is not the asked range. False when nothing was written.
ZSDK_INTERNAL bool writeExportData(int32_t exportHandle, int32_t vendorHandle, const void* data,
                                   std::size_t length);
ZSDK_INTERNAL bool reportExportProgress(int32_t exportHandle, uint8_t percent);
// The end of an export that its vendor download reports, from the download's own callback on its
// thread: claims the end (false when a stop or a logout claimed it first, or it ended already), waits
// for the reports running on other threads, stores `vendorHandle` when the start has not stored the
// export's yet, and runs `end`, which makes the last reports and ends the export with its backend.
// The export leaves the registry first; a stop or a logout meanwhile waits until `end` returned.
ZSDK_INTERNAL bool endExport(int32_t exportHandle, int32_t vendorHandle,
                             const std::function<void(ExportInfo&)>& end);
// End of such a download: closes the temporary file, reports stage 1, converts the file into the
// target folder (without any lock), ends the export with its backend, and reports stage 2 with 100
// (or 0 and the failure code in the request's result) last.
ZSDK_INTERNAL bool finishDownloadedExport(int32_t exportHandle, int32_t vendorHandle);
// Vendor download `vendorHandle` of an export stopped short: stage 2 with 0 and `code` (vendor error
// kept) in the request's result, and the export ends. Callable from the download's own callback thread.
ZSDK_INTERNAL void failDownloadedExport(int32_t exportHandle, int32_t vendorHandle, ZSDK_Error code,
                                        int32_t vendorError);

// Upgrade callbacks: reports the state; a final state (99 or 4) is the upload's end, after which its
// record is gone and nothing more is reported.
ZSDK_INTERNAL bool reportFirmwareState(int32_t upgradeHandle, ZSDK_FirmwareStates state, uint8_t progress);

} // namespace zsdk
