/* NetSDK: the device library of protocol-1 recorders and cameras.
 *
 * Handles are positive 32-bit numbers, never reused while the process runs; waits are milliseconds.
 * After a failed call, the library's last error (NetSdk_GetLastError) holds the reason; it is kept
 * per calling thread. Callbacks run on the library's own threads, never inside the call that set
 * them up. Records are little-endian; pointer-free records have the exact sizes given below.
 */
#ifndef NETSDK_H
#define NETSDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NETSDK_API __attribute__((visibility("default")))

/* Ordinal numbers of the entry points, by which the device library's callers know them. */
enum NetSdkOrdinal
{
    NETSDK_ORD_INIT = 1,                    /* H264_DVR_Init */
    NETSDK_ORD_CLEANUP = 2,                 /* NetSdk_Cleanup */
    NETSDK_ORD_GET_LAST_ERROR = 3,          /* NetSdk_GetLastError */
    NETSDK_ORD_SET_CONNECT_TIME = 4,        /* H264_DVR_SetConnectTime */
    NETSDK_ORD_LOGIN = 5,                   /* NetSdk_Login */
    NETSDK_ORD_LOGOUT = 7,                  /* NetSdk_Logout */
    NETSDK_ORD_GET_DEV_CONFIG = 11,         /* H264_DVR_GetDevConfig */
    NETSDK_ORD_SET_DEV_CONFIG = 12,         /* H264_DVR_SetDevConfig */
    NETSDK_ORD_REAL_PLAY = 15,              /* NetSdk_RealPlay */
    NETSDK_ORD_STOP_REAL_PLAY = 16,         /* NetSdk_StopRealPlay */
    NETSDK_ORD_SET_REAL_DATA_CALLBACK = 19, /* NetSdk_SetRealDataCallback */
    NETSDK_ORD_DEL_REAL_DATA_CALLBACK = 21, /* NetSdk_DelRealDataCallback */
    NETSDK_ORD_PTZ_CONTROL = 37,            /* NetSdk_PTZControl */
    NETSDK_ORD_CONTROL_DEVICE = 39,         /* NetSdk_ControlDevice */
    NETSDK_ORD_SEARCH_BY_TIME = 23,         /* NetSdk_SearchByTime */
    NETSDK_ORD_STOP_PLAYBACK = 28,          /* NetSdk_StopPlayBack */
    NETSDK_ORD_PLAYBACK_CONTROL = 29,       /* H264_DVR_PlayBackControl */
    NETSDK_ORD_STOP_DOWNLOAD = 32,          /* NetSdk_StopGetFile */
    NETSDK_ORD_DOWNLOAD_POSITION = 33,      /* NetSdk_GetDownloadPos */
    NETSDK_ORD_UPGRADE = 34,                /* NetSdk_Upgrade */
    NETSDK_ORD_CLOSE_UPGRADE = 36,          /* NetSdk_CloseUpgradeHandle */
    NETSDK_ORD_PLAYBACK_BY_TIME = 99,       /* NetSdk_PlayBackByTime */
    NETSDK_ORD_DOWNLOAD_BY_TIME = 105,      /* NetSdk_GetFileByTime */
};

/* Error numbers (negative) of NetSdk_GetLastError and of the login's error out. */
enum NetSdkError
{
    NETSDK_OK = 0,
    NETSDK_ERR_FAILED = -10000,          /* a failure without a number of its own */
    NETSDK_ERR_NOT_INITIALISED = -10001, /* H264_DVR_Init has not run */
    NETSDK_ERR_BAD_ARGUMENT = -10002,    /* a null or too small record, an unknown handle */
    NETSDK_ERR_TIMEOUT = -10003,         /* the device did not answer within the wait */
    NETSDK_ERR_CONNECT = -10005,         /* no device answers at the address, or it went away */
    NETSDK_ERR_NOT_LOGGED_IN = -11200,   /* the login handle is not (or no longer) valid */
    NETSDK_ERR_PASSWORD = -11301,        /* wrong password */
    NETSDK_ERR_USER = -11302,            /* unknown user name */
    NETSDK_ERR_SESSIONS = -11307,        /* the device takes no further session */
    NETSDK_ERR_NEEDS_REBOOT = -11401,    /* stored; takes effect after a reboot */
    NETSDK_ERR_UNSUPPORTED = -11000,     /* a command or operation the device does not offer */
    NETSDK_ERR_CHANNEL = -11500,         /* no such channel, or the channel has no PTZ */
};

/* Device record filled by the login (832 bytes). */
typedef struct NetsdkDeviceRecord
{
    char firmware[288];      /* 0: NUL-terminated firmware text */
    int32_t analogChannels;  /* 288 */
    uint8_t reserved1[32];   /* 292 */
    int32_t digitalChannels; /* 324 */
    int32_t reserved2;       /* 328 */
    int32_t deviceKind;      /* 332: 0, 1, 3, 4, 5 recorders; other values IP cameras */
    uint8_t reserved3[496];  /* 336 */
} NetsdkDeviceRecord;

/* Live request (20 bytes). */
typedef struct NetsdkClientRecord
{
    int32_t channel; /* from 0 */
    int32_t stream;  /* 0 main stream, 1 sub stream */
    int32_t reserved[3];
} NetsdkClientRecord;

/* Device kinds this library reports in NetsdkDeviceRecord.deviceKind. */
enum NetSdkDeviceKind
{
    NETSDK_KIND_RECORDER = 1,
    NETSDK_KIND_IP_CAMERA = 2,
};

/* Frame types and video codings of NetsdkFrameRecord. */
enum NetSdkFrameType
{
    NETSDK_FRAME_KEY = 1,
    NETSDK_FRAME_OTHER = 3,
    NETSDK_FRAME_AUDIO = 10,
};
enum NetSdkCoding
{
    NETSDK_CODING_H264 = 2,
    NETSDK_CODING_MJPEG = 3,
    NETSDK_CODING_HEVC = 5,
};

/* One frame given to a data callback. `data` points into the library's buffer and is valid only
 * during the callback. Video: H.264/HEVC access units in Annex B with the parameter sets before
 * every key frame, or whole JPEG pictures. Audio: an 8-byte prefix, then G.711 A-law, 8000 Hz mono. */
typedef struct NetsdkFrameRecord
{
    int32_t frameType;                              /* NetSdkFrameType */
    const uint8_t* data;                            /* the frame's bytes */
    uint32_t size;                                  /* their number */
    int32_t coding;                                 /* NetSdkCoding of video frames; 0 for audio */
    int32_t year, month, day, hour, minute, second; /* the device's wall-clock time of the frame */
    int32_t reserved[2];
    uint32_t frameTime; /* the device clock in milliseconds, low 32 bits */
    uint32_t frameRate; /* frames per second of the stream; 0 = not given */
    uint16_t width;
    uint16_t height;
} NetsdkFrameRecord;

/* Data callback: (play handle, frame, user value); the library ignores its result. */
typedef int32_t (*NetsdkDataCallback)(int32_t playHandle, const NetsdkFrameRecord* frame, uintptr_t user);
/* Disconnect callback (login handle, device host text, port, user value). */
typedef void (*NetsdkDisconnectCallback)(int32_t login, const char* host, int32_t port, uintptr_t user);

/* Configuration commands this library serves (H264_DVR_GetDevConfig / H264_DVR_SetDevConfig). */
enum NetSdkConfigCommand
{
    NETSDK_CONFIG_ABILITY = 9,  /* 204 bytes, read, channel -1: byte 54 non-zero = Wi-Fi */
    NETSDK_CONFIG_STORAGE = 34, /* 5188 bytes, read, channel 0: disks and partitions */
};
#define NETSDK_ABILITY_SIZE 204
#define NETSDK_STORAGE_SIZE 5188

/* Command 9: the device's abilities (204 bytes). */
typedef struct NetsdkAbilityRecord
{
    uint8_t reserved1[54]; /* 0 */
    uint8_t wifi;          /* 54: non-zero when the device has Wi-Fi */
    uint8_t reserved2[149];
} NetsdkAbilityRecord;

/* One partition of a disk (160 bytes); sizes in MB. */
typedef struct NetsdkPartitionRecord
{
    uint8_t reserved1[8]; /* 0 */
    uint32_t totalMB;     /* 8 */
    uint32_t freeMB;      /* 12 */
    int32_t status;       /* 16 */
    int32_t logical;      /* 20: the partition's logical number */
    uint8_t reserved2[136];
} NetsdkPartitionRecord;

/* One disk (648 bytes). */
typedef struct NetsdkDiskRecord
{
    int32_t number;         /* 0: from 0 */
    int32_t partitionCount; /* 4: 0 to 4 */
    NetsdkPartitionRecord partitions[4];
} NetsdkDiskRecord;

/* Command 34: disks and partitions (5188 bytes). */
typedef struct NetsdkStorageRecord
{
    int32_t diskCount; /* 0: 0 to 8 */
    NetsdkDiskRecord disks[8];
} NetsdkStorageRecord;

/* --- Life cycle --------------------------------------------------------------------------------- */

/* Readies the library (the disconnect callback may be null). Greater than 0: ready. */
NETSDK_API int32_t H264_DVR_Init(NetsdkDisconnectCallback disconnected, uintptr_t user);
/* Ends every play and login; false when the library was not initialised. */
NETSDK_API bool NetSdk_Cleanup(void);
/* The error of the last failed call on the calling thread. */
NETSDK_API int32_t NetSdk_GetLastError(void);
/* Wait for a connection (ms, > 0) and the number of tries (>= 1) of later logins. */
NETSDK_API bool H264_DVR_SetConnectTime(int32_t waitMs, int32_t tries);

/* --- Login -------------------------------------------------------------------------------------- */

/* Logs in and fills the device record (832 bytes, may not be null). Returns the login handle, or 0
 * with *error (when error is not null) and the last error set. The last argument is unused (0). */
NETSDK_API int32_t NetSdk_Login(const char* host, uint16_t port, const char* user, const char* password,
                                NetsdkDeviceRecord* device, int32_t* error, int32_t unused);
/* Ends the login and its plays. Non-zero: done. */
NETSDK_API int32_t NetSdk_Logout(int32_t login);

/* --- Configuration ------------------------------------------------------------------------------ */

/* Reads a configuration record into buffer (size at least the command's record size). 1: filled,
 * *returned (may be null) = the record's size; 0 or less: failed, last error set. waitMs 0: 10000. */
NETSDK_API int32_t H264_DVR_GetDevConfig(int32_t login, uint32_t command, int32_t channel, void* buffer,
                                         uint32_t size, uint32_t* returned, int32_t waitMs);
/* Writes a configuration record. 1: stored; NETSDK_ERR_NEEDS_REBOOT: stored, takes effect after a
 * reboot; other values: failed, last error set. */
NETSDK_API int32_t H264_DVR_SetDevConfig(int32_t login, uint32_t command, int32_t channel, const void* buffer,
                                         uint32_t size, int32_t waitMs);

/* --- Live video --------------------------------------------------------------------------------- */

/* Starts a live stream; the play handle (>= 0), negative on failure. Frames are delivered only
 * once a data callback is set. */
NETSDK_API int32_t NetSdk_RealPlay(int32_t login, const NetsdkClientRecord* request);
/* Stops a live stream. Called on another thread, it returns after a running callback of the stream
 * has returned, and no callback of the stream follows; called from inside that callback it returns
 * at once. The last argument is unused (0). */
NETSDK_API bool NetSdk_StopRealPlay(int32_t play, int32_t unused);
/* Sets the data callback of a stream; the user value is passed back with every frame. */
NETSDK_API bool NetSdk_SetRealDataCallback(int32_t play, NetsdkDataCallback callback, uintptr_t user);
/* Removes the data callback, with the same waiting rule as NetSdk_StopRealPlay. */
NETSDK_API bool NetSdk_DelRealDataCallback(int32_t play, NetsdkDataCallback callback, uintptr_t unused);

/* --- Device control ----------------------------------------------------------------------------- */

/* Moves a PTZ camera: command 0-7 directions, 8 zoom out, 9 zoom in, 10 focus far, 11 focus near. */
NETSDK_API bool NetSdk_PTZControl(int32_t login, int32_t channel, int32_t command, uint8_t stop,
                                  uint8_t speed);
/* Device control: type 0 reboots the device. */
NETSDK_API bool NetSdk_ControlDevice(int32_t login, int32_t type, int32_t waitMs);

/* --- Archive ----------------------------------------------------------------------------------- */

/* Vendor file types of a request (0: every kind), and record kinds of a minute map (0: nothing). */
enum NetSdkFileType
{
    NETSDK_FILE_ALL = 0,
    NETSDK_FILE_ALARM = 1,
    NETSDK_FILE_MOTION = 2,
    NETSDK_FILE_REGULAR = 3,
};
enum NetSdkRecordKind
{
    NETSDK_RECORD_NONE = 0,
    NETSDK_RECORD_REGULAR = 1,
    NETSDK_RECORD_ALARM = 2,
    NETSDK_RECORD_MOTION = 3,
    NETSDK_RECORD_MANUAL = 4,
};

/* A date-time of the device's wall clock (24 bytes). */
typedef struct NetsdkTime
{
    int32_t year, month, day, hour, minute, second;
} NetsdkTime;

/* Playback and download request (96 bytes). */
typedef struct NetsdkFindRecord
{
    int32_t channel;   /* 0: from 0 */
    int32_t fileType;  /* 4: NetSdkFileType */
    NetsdkTime begin;  /* 8 */
    NetsdkTime end;    /* 32 */
    char fileName[32]; /* 56: empty */
    int32_t window;    /* 88: 0 */
    int32_t stream;    /* 92: 0 main stream, 1 sub stream */
} NetsdkFindRecord;

/* A date-time of the search by time (32 bytes). */
typedef struct NetsdkSearchTime
{
    int32_t year, month, day, reserved1, hour, minute, second, reserved2;
} NetsdkSearchTime;

/* Search-by-time request (88 bytes). */
typedef struct NetsdkTimeSearchRequest
{
    int32_t reserved1;      /* 0 */
    int32_t channelMask;    /* 4: bit n = channel n (0 to 31); the lowest set bit is searched */
    int32_t fileType;       /* 8: NetSdkFileType */
    NetsdkSearchTime begin; /* 12 */
    NetsdkSearchTime end;   /* 44: on begin's day */
    int32_t reserved2[3];   /* 76 */
} NetsdkTimeSearchRequest;

/* One channel's minute map of the searched day (724 bytes): byte i holds minute 2i in its high four
 * bits and minute 2i+1 in its low four bits, each a NetSdkRecordKind. */
typedef struct NetsdkMinuteMap
{
    int32_t channel;
    uint8_t minutes[720];
} NetsdkMinuteMap;

/* Search-by-time result (46340 bytes). */
typedef struct NetsdkTimeSearchResult
{
    int32_t count; /* 0: entries filled */
    NetsdkMinuteMap entries[64];
} NetsdkTimeSearchResult;

/* Download position callback: (download handle, total bytes, bytes downloaded, user value). The
 * downloaded value is -1 once every frame was delivered, -2 when the download failed; no callback of
 * the download follows either. */
typedef void (*NetsdkDownloadPositionCallback)(int32_t download, int32_t total, int32_t downloaded,
                                               uintptr_t user);
/* Upgrade callback: (login, upgrade handle, total, sent, user value). While uploading total is the
 * package size and sent the bytes sent; while the device installs, total -1 and sent the percent;
 * total 0 with sent -1: installed, the device restarts; total 0 with sent -2: the upgrade failed. No
 * callback of the upgrade follows the last two. */
typedef void (*NetsdkUpgradeCallback)(int32_t login, int32_t upgrade, int32_t total, int32_t sent,
                                      uintptr_t user);

/* Searches one day of a channel. Non-zero: filled (count 1, or 0 when the channel is not searched). */
NETSDK_API int32_t NetSdk_SearchByTime(int32_t login, const NetsdkTimeSearchRequest* request,
                                       NetsdkTimeSearchResult* result, int32_t waitMs);
/* Plays back the recordings of [begin, end) at their own pace; frames go to the callback as with
 * live streams. The handle, 0 on failure. The last two arguments are unused (null, 0). */
NETSDK_API int32_t NetSdk_PlayBackByTime(int32_t login, const NetsdkFindRecord* request,
                                         NetsdkDataCallback callback, uintptr_t user, void* unused1,
                                         uintptr_t unused2);
/* Stops a playback, with the waiting rule of NetSdk_StopRealPlay; true also when it had ended. */
NETSDK_API bool NetSdk_StopPlayBack(int32_t playback);
/* Playback control: action 0 pause, 1 resume, 3 faster and 4 slower (value: the steps from normal
 * speed, 0 to 4). Never waits for the delivery thread. The last argument is unused (0). */
NETSDK_API bool H264_DVR_PlayBackControl(int32_t playback, int32_t action, int32_t value, int32_t unused);
/* Downloads [begin, end) as fast as the device sends: each frame goes to the data callback with the
 * file's frame header in front of its bytes (16 bytes before a key frame, 8 before other video frames;
 * audio frames carry their 8-byte prefix), then the position callback reports. The folder must be
 * null and the flag 1. The handle, 0 on failure. */
NETSDK_API int32_t NetSdk_GetFileByTime(int32_t login, const NetsdkFindRecord* request, const char* folder,
                                        int32_t flag, NetsdkDownloadPositionCallback position, uintptr_t user,
                                        NetsdkDataCallback data);
/* Stops a download, with the waiting rule of NetSdk_StopRealPlay; true also when it had ended. */
NETSDK_API bool NetSdk_StopGetFile(int32_t download);
/* The percent of a download done (0 to 100); -1 for an unknown handle. */
NETSDK_API int32_t NetSdk_GetDownloadPos(int32_t download);

/* --- Firmware ----------------------------------------------------------------------------------- */

/* Uploads a firmware file to the device and reports through the callback on a thread of the
 * library. The third argument is unused (0). The handle, 0 on failure. */
NETSDK_API int32_t NetSdk_Upgrade(int32_t login, const char* path, int32_t unused,
                                  NetsdkUpgradeCallback callback, uintptr_t user);
/* Ends an upgrade's reports (the device goes on with what it received). Non-zero: done. */
NETSDK_API int32_t NetSdk_CloseUpgradeHandle(int32_t upgrade);

/* --- Diagnostics -------------------------------------------------------------------------------- */

/* Inside a data callback: the device's monotonic send time (ns) of the frame being delivered on the
 * calling thread; 0 elsewhere. For latency measurements. */
NETSDK_API uint64_t NetSdk_CurrentFrameSendTimeNs(void);

/* --- LAN device search --------------------------------------------------------------------------- */

#define NETSDK_ORD_SEARCH_DEVICE 106 /* H264_DVR_SearchDevice_V2 */

/* One device found by H264_DVR_SearchDevice_V2 (304 bytes). Addresses are IPv4 values with the
 * first octet in the lowest-order byte. */
typedef struct NetsdkSearchRecord
{
    char hostName[64];      /* 0 */
    uint32_t ip;            /* 64 */
    uint32_t netmask;       /* 68 */
    uint32_t gateway;       /* 72 */
    uint8_t reserved1[164]; /* 76 */
    int32_t port;           /* 240: the device's port */
    uint8_t reserved2[25];  /* 244 */
    char mac[32];           /* 269: "aa:bb:cc:dd:ee:ff", NUL-terminated */
    uint8_t reserved3[3];   /* 301 */
} NetsdkSearchRecord;

/* Receives one device; the record is valid during the call only. */
typedef void (*NetsdkSearchCallback)(const NetsdkSearchRecord* device, void* user);

/* Searches the LAN for up to waitMs and calls the callback once per device found, on the calling
 * thread; every call is made before it returns. Non-zero: done (also when nothing was found);
 * 0: failed, last error set. */
NETSDK_API int32_t H264_DVR_SearchDevice_V2(NetsdkSearchCallback callback, void* user, int32_t waitMs);

#ifdef __cplusplus
}
#endif

#endif /* NETSDK_H */
