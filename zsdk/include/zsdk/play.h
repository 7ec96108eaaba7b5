// Live video, archive search and playback, archive export.
//
// Handles are non-zero 32-bit ids, never reused in the life of the process; a handle
// is valid from the call that wrote it back to its stop, the end of the export, the
// logout of its device or ZSDK_cleanup.
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"
#include "zsdk/types.h"

#include <cstdint>
#include <list>
#include <string>

// Codec numbers of ZSDK_MediaPacket::codec: FFmpeg's codec identifiers (the application checks them
// against FFmpeg's at compile time).
enum ZSDK_Codec : int32_t
{
    ZSDK_CODEC_NONE = 0, // unknown to the layer; the picture cannot be decoded
    ZSDK_CODEC_MJPEG = 7,
    ZSDK_CODEC_H264 = 27,
    ZSDK_CODEC_HEVC = 173,
};

// Frame kinds of ZSDK_MediaPacket::frameKind. A few families pass further kinds of their own
// through unchanged; receivers treat every kind but ZSDK_FRAME_KEY as a frame that needs earlier ones.
enum ZSDK_FrameKind : int32_t
{
    ZSDK_FRAME_NONE = 0, // audio, or a kind the family did not name
    ZSDK_FRAME_KEY = 1,
    ZSDK_FRAME_OTHER = 3,
};

// One audio or video frame.
struct ZSDK_MediaPacket
{
    const uint8_t* data = nullptr; // the frame's bytes; valid during the callback only
    uint32_t size = 0;
    uint8_t audio = 0;       // 1 audio, 0 video
    uint64_t vendorTime = 0; // the vendor library's frame time, in its own unit
    int32_t codec = 0;       // ZSDK_Codec: 27 H.264, 173 HEVC, 7 MJPEG, else 0
    int32_t frameKind = 0;   // ZSDK_FrameKind: 1 key frame, 3 other frame
    int32_t frameRate = 0;   // frames per second (archive: scaled by the speed level)
    int32_t width = 0;
    int32_t height = 0;
    int32_t audioParam1 = 0; // copied from the vendor's audio header
    int32_t audioParam2 = 0;
    int32_t audioParam3 = 0;
    uint64_t playTimestamp = 0; // milliseconds on the play's clock
    ZSDK_DateTime dateTime;     // wall-clock date-time of the frame
    // 0 for a frame. An archive play that cannot go on (the device refused to play on) says so once,
    // after its last frame, with a packet that is no frame: no data, and here the ZSDK_Error code.
    // Its handle stays valid until its stop.
    int32_t failure = 0;
};

// Receives every frame of a play, on a vendor thread (live) or the play's pacing thread
// (archive). packet and its bytes are valid during the call only; the receiver copies
// what it keeps and must not call any exported function.
typedef void (*ZSDK_PacketCallback)(int32_t playHandle, const ZSDK_MediaPacket* packet, void* userData);

// Request of ZSDK_liveVideoPlay.
struct ZSDK_LivePlayInfo
{
    int32_t playHandle = 0;                       // written back on success
    uint16_t channel = 0;                         // from 0
    uint8_t streamKind = 0;                       // 0 main, 1 sub stream
    ZSDK_PacketCallback packetCallback = nullptr; // required
    void* userData = nullptr;                     // caller's; must outlive the play
};

// Request of ZSDK_archiveVideoPlay.
struct ZSDK_ArchivePlayInfo
{
    int32_t playHandle = 0;                       // written back on success
    uint16_t channel = 0;                         // from 0
    uint8_t streamKind = 0;                       // 0 main, other values sub stream
    ZSDK_PacketCallback packetCallback = nullptr; // required
    void* userData = nullptr;                     // caller's; must outlive the play
    ZSDK_DateTime begin;                          // where playback starts
    ZSDK_DateTime end;                            // where playback ends
    int32_t recordType = 1;                       // 1, 2 or 4
};

// One recorded span of the searched day.
struct ZSDK_ArchiveInterval
{
    int32_t beginMinute = 0; // 0 to 1440
    int32_t endMinute = 0;   // 0 to 1440
    int32_t recordType = 0;  // 1, 2 or 4
};

// Request and answer of ZSDK_archiveSearch; begin and end on the same calendar day.
struct ZSDK_ArchiveSearchInfo
{
    int32_t channel = 0;
    ZSDK_DateTime begin;
    ZSDK_DateTime end;
    int32_t recordType = 0;                    // 2, 3 or 4 one kind; any other value every kind
    std::list<ZSDK_ArchiveInterval> intervals; // filled in time order; pass it empty
};

// Stages of a running export reported to its progress callback.
enum ZSDK_ArchiveExportStage : int32_t
{
    ZSDK_EXPORT_DOWNLOADING = 0, // progress: percentage downloaded
    ZSDK_EXPORT_CONVERTING = 1,  // download finished, conversion started; progress 0
    ZSDK_EXPORT_FINISHED = 2,    // progress 100 on success, 0 on failure (result carries the code)
};

// Reports an export's course on a vendor thread, with the request's result pointer.
// Must not call any exported function.
typedef void (*ZSDK_ExportProgressCallback)(ZSDK_ArchiveExportStage stage, uint8_t progress,
                                            ZSDK_Result* result);

// Request of ZSDK_archiveVideoStartExport.
struct ZSDK_ArchiveExportInfo
{
    int32_t exportHandle = 0; // written back; 0 when not kept running
    uint8_t channel = 0;      // from 0
    ZSDK_DateTime begin;
    ZSDK_DateTime end;
    int32_t recordType = 1;
    ZSDK_Result* result = nullptr;                          // caller's; must live until stage 2
    ZSDK_ExportProgressCallback progressCallback = nullptr; // may be null
    std::string targetFolder;                               // where the exported file is written
};

// Command of ZSDK_archiveVideoPlayControl.
enum ZSDK_ArchivePlayCommand : int32_t
{
    ZSDK_PLAY_PAUSE = 1,
    ZSDK_PLAY_RESUME = 2,
    ZSDK_PLAY_SLOWER = 3,
    ZSDK_PLAY_FASTER = 4,
};

struct ZSDK_ArchivePlayControl
{
    int32_t command = 0; // ZSDK_ArchivePlayCommand
    int32_t value = 0;   // not read; callers write 0
};

ZSDK_EXTERN_C_BEGIN

// Requests are the caller's and copied by the call; the callbacks and user data they
// carry must stay valid until the play or export ends. result may be null.

// Starts live video; writes info->playHandle. Codes 5, 6, 3, 26, 28.
ZSDK_API bool ZSDK_liveVideoPlay(ZSDK_LoginId id, ZSDK_LivePlayInfo* info, ZSDK_Result* result);
// Stops live video; no callback of the play runs after the return. Codes 6, 7, 29, 31.
ZSDK_API bool ZSDK_liveVideoStop(ZSDK_LoginId id, int32_t playHandle, ZSDK_Result* result);

// Writes whether the device has recordings into *available. Codes 5, 6, 3, 32.
ZSDK_API bool ZSDK_getArchiveAvailable(ZSDK_LoginId id, bool* available, ZSDK_Result* result);
// Fills info->intervals for one day. Codes 5, 6, 3, 33, 34.
ZSDK_API bool ZSDK_archiveSearch(ZSDK_LoginId id, ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result);
// Starts archive playback; writes info->playHandle. Codes 5, 6, 3, 35.
ZSDK_API bool ZSDK_archiveVideoPlay(ZSDK_LoginId id, ZSDK_ArchivePlayInfo* info, ZSDK_Result* result);
// Pause, resume, slower or faster. Codes 5, 6, 7, 36 (false with 0 at a speed limit).
ZSDK_API bool ZSDK_archiveVideoPlayControl(ZSDK_LoginId id, int32_t playHandle,
                                           const ZSDK_ArchivePlayControl* control, ZSDK_Result* result);
// Stops archive playback. Codes 6, 7, 37.
ZSDK_API bool ZSDK_archiveVideoStop(ZSDK_LoginId id, int32_t playHandle, ZSDK_Result* result);

// Starts an export; writes info->exportHandle. Codes 5, 6, 3, 38, and 82 or 83 for a target folder
// that is full or cannot be made or written (checked before the download starts); later failures
// (38, 39, 82, 83) arrive through the progress callback. The file is written whole under the
// export's name in the target folder, with " (2)", " (3)" ... before the extension when that name
// is taken: an export never replaces a file.
ZSDK_API bool ZSDK_archiveVideoStartExport(ZSDK_LoginId id, ZSDK_ArchiveExportInfo* info,
                                           ZSDK_Result* result);
// Stops a running export. Codes 6, 7, 38.
ZSDK_API bool ZSDK_archiveVideoStopExport(ZSDK_LoginId id, int32_t exportHandle, ZSDK_Result* result);

ZSDK_EXTERN_C_END
