#pragma once

#include "core/InternalApi.h"
#include "playback/PlayCallbacks.h"
#include "zsdk/firmware.h"
#include "zsdk/play.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

// What every backend's archive, download and upload callbacks do alike once its library handed them
// a frame or a state: each looks the layer's record up by its handle (the callback's user value),
// drops what belongs to another vendor handle (an old playback the record restarted from), and hands
// the rest to the layer.
namespace zsdk::backends {

// A recorded minute m of a searched day (0 to 1439) of record type t, minutes in ascending order:
// extends the last interval when it has type t and ends at m - 1, else appends {m, m, t}.
ZSDK_INTERNAL void appendArchiveMinute(std::list<ZSDK_ArchiveInterval>& intervals, int32_t minute,
                                       int32_t recordType);

// A recording from minute `begin` to minute `end` of a searched day (0 to 1440) of record type t,
// recordings in time order: extends the last interval when it has type t and ends at `begin`, else
// appends {begin, end, t}; nothing for a recording with no minute on the day (end <= begin).
ZSDK_INTERNAL void appendArchiveSpan(std::list<ZSDK_ArchiveInterval>& intervals, int32_t begin, int32_t end,
                                     int32_t recordType);

// How a delivered frame fared.
enum class ArchiveDelivery
{
    Queued,
    NoPlay,      // the play is no longer registered
    OtherVendor, // the frame belongs to another vendor playback of the play
};

// Queues an archive frame of vendor playback `vendorHandle` in play `playHandle`'s pacing queue; a
// play whose vendor handle is 0 (being started) takes it.
ZSDK_INTERNAL ArchiveDelivery deliverArchivePacket(int32_t playHandle, int32_t vendorHandle,
                                                   const ZSDK_MediaPacket& packet);

// Vendor playback `vendorHandle` of play `playHandle` broke off before the end of its range
// (`vendorCode`: what the library said): the play reports it cannot go on, after its last picture.
// A playback's end at the end of its range is no such report. False (nothing reported) when the play
// is no longer registered or runs with another vendor playback; one whose vendor handle is still 0
// (being started) takes it.
ZSDK_INTERNAL bool reportArchiveBrokenOff(int32_t playHandle, int32_t vendorHandle, int32_t vendorCode);
// The same for a library whose playback callbacks carry no playback handle: whichever vendor playback
// the play runs.
ZSDK_INTERNAL bool reportArchiveBrokenOff(int32_t playHandle, int32_t vendorCode);

// Writes a downloaded frame without its `headerBytes`-byte vendor header into the export's temporary
// file; a write that fails ends the export (writeExportData). A frame no longer than its header is
// skipped (false), as is one of another vendor download; one that comes while the start runs (the
// export's vendor handle still 0) is the export's.
ZSDK_INTERNAL bool writeDownloadedFrame(int32_t exportHandle, int32_t vendorHandle, const uint8_t* data,
                                        std::size_t size, std::size_t headerBytes);

using zsdk::failDownloadedExport;

// True when export `exportHandle` runs with vendor download `vendorHandle`, or is being started (its
// vendor handle is 0).
ZSDK_INTERNAL bool exportRunsWith(int32_t exportHandle, int32_t vendorHandle);

// Reports an upload state of vendor upload `vendorHandle`; false (nothing reported) when the upload
// is no longer registered or runs with another vendor handle. A report that comes while the start
// runs (the upload's vendor handle still 0) is the upload's.
ZSDK_INTERNAL bool reportUpgradeState(int32_t upgradeHandle, int32_t vendorHandle, ZSDK_FirmwareStates state,
                                      uint8_t progress);

// The states of an upgrade report of the libraries that report (total, sent) pairs, in order:
// (size, sent) uploading at sent / size; (-1, percent) upgrading; (0, -1) rebooting at 101, then
// finished; sent -2 (whatever the total) the upgrade failed, at `failureProgress`. None for a pair that
// means nothing.
ZSDK_INTERNAL std::vector<std::pair<ZSDK_FirmwareStates, uint8_t>>
upgradeStatesOfPair(int32_t total, int32_t sent, uint8_t failureProgress);

} // namespace zsdk::backends
