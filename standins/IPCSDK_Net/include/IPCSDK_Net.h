/* IPCSDK_Net: the device library of protocol-9 cameras.
 *
 * Login and stream identifiers are positive numbers, never reused while the process runs; a negative
 * answer is a failure, whose number IPCNET_GetLastError gives on the same thread right after it.
 * Callbacks run on the library's own threads, never inside the call that set them up. Records are
 * little-endian and have the exact sizes given below.
 */
#ifndef IPCSDK_NET_H
#define IPCSDK_NET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IPCNET_API __attribute__((visibility("default")))

/* Error numbers (IPCNET_GetLastError). */
enum IpcnetError
{
    IPCNET_OK = 0,
    IPCNET_ERR_FAILED = 1,        /* a failure without a number of its own */
    IPCNET_ERR_BAD_ARGUMENT = 2,  /* a null record, an unknown identifier */
    IPCNET_ERR_NOT_LOGGED_IN = 3, /* the login identifier is not (or no longer) valid */
    IPCNET_ERR_PASSWORD = 5,      /* wrong password */
    IPCNET_ERR_USER = 6,          /* unknown user name */
    IPCNET_ERR_CONNECT = 9,       /* no device answers at the address, or it went away */
    IPCNET_ERR_TIMEOUT = 10,      /* the device did not answer within the wait */
    IPCNET_ERR_SESSIONS = 12,     /* the device takes no further session */
    IPCNET_ERR_LOCKED = 13,       /* the account is locked for a while */
    IPCNET_ERR_CHANNEL = 20,      /* no such channel */
    IPCNET_ERR_UNSUPPORTED = 21,  /* an operation the device does not offer */
    IPCNET_ERR_NO_FILE = 22,      /* no (further) recorded file, or a file name the device never gave */
    IPCNET_ERR_FILE = 23,         /* the local file cannot be written */
};

/* Frame classes, video codings and video frame kinds of the stream header. */
enum IpcnetFrameClass
{
    IPCNET_CLASS_VIDEO = 1,
    IPCNET_CLASS_AUDIO = 2,
};
enum IpcnetCoding
{
    IPCNET_CODING_H264 = 1,
    IPCNET_CODING_MJPEG = 2,
    IPCNET_CODING_HEVC = 4,
};
enum IpcnetFrameKind
{
    IPCNET_KIND_KEY = 1,
    IPCNET_KIND_OTHER = 2,
};

/* The description of one frame (20 bytes), given with every frame of a stream. Audio: G.711 A-law;
 * audio parameter 1 is the sample rate, 2 the bits per sample, 3 the channel count. */
typedef struct HssdkStreamHeader
{
    uint8_t frameClass;   /* 0: IpcnetFrameClass; other values carry no description */
    uint8_t coding;       /* 1: IpcnetCoding of video frames */
    uint8_t frameKind;    /* 2: IpcnetFrameKind of video frames */
    uint8_t frameRate;    /* 3 */
    uint16_t width;       /* 4 */
    uint16_t height;      /* 6 */
    uint8_t reserved[3];  /* 8 */
    uint8_t audioParam3;  /* 11 */
    uint16_t audioParam1; /* 12 */
    uint16_t audioParam2; /* 14 */
    uint32_t timeStamp;   /* 16: the device clock in milliseconds, low 32 bits */
} HssdkStreamHeader;

/* Live request (12 bytes). */
typedef struct HssdkRealDataRequest
{
    int32_t channel;   /* from 0 */
    int32_t subStream; /* 1 sub stream, 0 main stream */
    int32_t mode;      /* always 2 */
} HssdkRealDataRequest;

/* Search condition of IPCNET_FindFile (32 bytes). Times: the device's wall clock, seconds since 1970
 * read as UTC. An archive search lists every recorded file that overlaps the span, newest first; a
 * playback search gives one file from the first recording at or after the begin to the end, as one
 * playback or download plays it (gaps skipped). */
typedef struct HssdkFindCondition
{
    uint32_t begin;   /* 0 */
    uint32_t end;     /* 4 */
    uint32_t limit;   /* 8: 3000 */
    uint32_t purpose; /* 12: IPCNET_FIND_ARCHIVE or IPCNET_FIND_PLAYBACK */
    uint8_t zero[16]; /* 16 */
} HssdkFindCondition;
#define IPCNET_FIND_PLAYBACK 85
#define IPCNET_FIND_ARCHIVE 89

/* One recorded file (92 bytes), filled by IPCNET_FindNextFile. */
typedef struct HssdkFileRecord
{
    char name[64]; /* 0: ended by a zero byte; names the file to the library's other calls */
    int32_t type;  /* 64: IpcnetFileType */
    int32_t begin; /* 68: seconds, as in the search condition */
    int32_t end;   /* 72 */
    uint8_t reserved[16];
} HssdkFileRecord;

/* File types: why the camera recorded. */
enum IpcnetFileType
{
    IPCNET_FILE_REGULAR = 0,
    IPCNET_FILE_ALARM = 1,
    IPCNET_FILE_MOTION = 2,
    IPCNET_FILE_MANUAL = 8,
};

/* PTZ commands of IPCNET_PTZControl. */
enum IpcnetPtzCommand
{
    IPCNET_PTZ_ZOOM_IN = 0,
    IPCNET_PTZ_ZOOM_OUT = 1,
    IPCNET_PTZ_FOCUS_NEAR = 2,
    IPCNET_PTZ_FOCUS_FAR = 3,
    IPCNET_PTZ_UP = 6,
    IPCNET_PTZ_DOWN = 7,
    IPCNET_PTZ_LEFT = 8,
    IPCNET_PTZ_RIGHT = 9,
    IPCNET_PTZ_LEFT_UP = 10,
    IPCNET_PTZ_RIGHT_UP = 11,
    IPCNET_PTZ_LEFT_DOWN = 12,
    IPCNET_PTZ_RIGHT_DOWN = 13,
};

/* Data callback: (stream identifier, header, the frame's bytes, their number, user value). The
 * bytes are valid only during the call. */
typedef void (*IpcnetRealDataCallback)(int32_t realDataId, const HssdkStreamHeader* header,
                                       const uint8_t* data, uint32_t size, uintptr_t user);
/* Playback callback: (playback identifier, data, size, user value). Each call's data is one frame
 * behind its own 20-byte HssdkStreamHeader (its time stamp: the frame's wall-clock second, as in the
 * search condition); the bytes are valid only during the call. A call with null data ends the
 * recording (or tells that the device broke it off); no call of that playback follows. Its size is
 * 0 at the end of the recording, else the error number of what broke the playback off
 * (IPCNET_ERR_CONNECT when the device closed or lost its stream, else the device's own error). */
typedef void (*IpcnetPlaybackCallback)(int32_t playbackId, const uint8_t* data, uint32_t size,
                                       uintptr_t user);
/* Download reports of every download, on the download's own thread: (download identifier, state,
 * value, user value). IPCNET_DOWNLOAD_PROGRESS with the percent written; IPCNET_DOWNLOAD_DONE once
 * the local file holds the whole span and is closed; IPCNET_DOWNLOAD_FAILED with the error number
 * (the local file is incomplete). DONE and FAILED are the last report of a download. */
typedef void (*IpcnetDownloadCallback)(int32_t downloadId, int32_t state, int32_t value, uintptr_t user);
enum IpcnetDownloadState
{
    IPCNET_DOWNLOAD_PROGRESS = 1,
    IPCNET_DOWNLOAD_DONE = 2,
    IPCNET_DOWNLOAD_FAILED = 3,
};
/* Net exception callback: (login identifier, stream identifier or -1, exception number, user). */
typedef void (*IpcnetNetExceptionCallback)(int32_t login, int32_t realDataId, int32_t exception,
                                           uintptr_t user);

/* Exception numbers. */
enum IpcnetException
{
    IPCNET_EXCEPTION_DISCONNECTED = 1, /* the login's device went away */
};

IPCNET_API bool IPCNET_Init(void);
/* Ends every stream and login; false when the library was not initialised. */
IPCNET_API bool IPCNET_Cleanup(void);
IPCNET_API int32_t IPCNET_GetLastError(void);

/* Logs in (port 0: 91); the login identifier (> 0), negative on failure. The last argument is unused. */
IPCNET_API int32_t IPCNET_Login(const char* host, uint16_t port, const char* user, const char* password,
                                int32_t unused);
/* Ends the login and its streams. */
IPCNET_API bool IPCNET_Logout(int32_t login);

/* Starts a live stream with its data callback; the stream identifier (> 0), negative on failure. */
IPCNET_API int32_t IPCNET_StartRawData(int32_t login, const HssdkRealDataRequest* request,
                                       IpcnetRealDataCallback callback, uintptr_t user);
/* Stops the stream with this identifier, and only it. Called on another thread it returns after a
 * running callback of the stream has returned and no callback follows; from inside that callback it
 * returns at once. */
IPCNET_API bool IPCNET_StopRawData(int32_t realDataId);
/* Sets the net exception callback of every login (null removes it). */
IPCNET_API void IPCNET_SetNetExceptionCallBack(IpcnetNetExceptionCallback callback, uintptr_t user);

/* Archive search: the search identifier (> 0), negative on failure. */
IPCNET_API int32_t IPCNET_FindFile(int32_t login, const HssdkFindCondition* condition);
/* The next file of a search into *record: 0, or -1 when there is none (error IPCNET_ERR_NO_FILE). */
IPCNET_API int32_t IPCNET_FindNextFile(int32_t search, HssdkFileRecord* record);
IPCNET_API void IPCNET_FindClose(int32_t search);

/* Plays a file a search named, with its callback, as fast as the connection allows; the playback
 * identifier (> 0), negative on failure. The last argument is unused. */
IPCNET_API int32_t IPCNET_StartPlaybackRawData(int32_t login, const char* fileName,
                                               IpcnetPlaybackCallback callback, uintptr_t user,
                                               int32_t unused);
/* Stops that playback, and only it, under the rule of IPCNET_StopRawData. */
IPCNET_API bool IPCNET_StopPlaybackRawData(int32_t playbackId);

/* Downloads a file a search named into the local file (created or emptied, H.264 frames as they
 * come); the download identifier (> 0), 0 on failure. Reports go to the download callback. The last
 * argument is unused. */
IPCNET_API int32_t IPCNET_GetFileByName(int32_t login, const char* fileName, const char* localFile,
                                        int32_t unused);
/* Stops a download (under the rule of IPCNET_StopRawData); the local file stays as far as it came. */
IPCNET_API bool IPCNET_StopGetFile(int32_t downloadId);
/* Sets the download callback of every download (null removes it). */
IPCNET_API void IPCNET_SetDownloadCallBack(IpcnetDownloadCallback callback, uintptr_t user);

/* Moves a camera (IpcnetPtzCommand); speeds 1..100; stop non-zero ends the movement. */
IPCNET_API bool IPCNET_PTZControl(int32_t login, int32_t channel, int32_t command, int32_t panSpeed,
                                  int32_t tiltSpeed, uint8_t stop);

#ifdef __cplusplus
}
#endif

#endif /* IPCSDK_NET_H */
