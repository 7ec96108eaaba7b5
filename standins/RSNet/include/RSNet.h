/* RSNet: the device library of protocol-7 recorders and cameras.
 *
 * Callbacks run on the library's own threads, except those of RSNetQueryParam and
 * RSNetQueryRecordEx, which are all made on the calling thread before the call returns. Records are
 * little-endian; pointer-free records have the exact sizes and offsets given below (the offsets are
 * in the comments), and their texts are NUL-terminated within their fields. Records that carry
 * pointers keep their fields in order with native pointers. After a failed call RSNetGetLastError
 * gives the reason; it is kept per calling thread. Handles are positive numbers, never reused while
 * the process runs.
 *
 * Stopping: a stop of a connection, preview, playback, download or upgrade called on another thread
 * returns after a running callback of it has returned, and no callback of it follows; called from
 * inside that callback it returns at once. No lock of the library is held while a callback runs.
 */
#ifndef RSNET_H
#define RSNET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RSNET_API __attribute__((visibility("default")))

typedef uint32_t RSHANDLE;

/* --- Error numbers of RSNetGetLastError ---------------------------------------------------------- */

enum RSNetError
{
    RSNET_OK = 0,
    RSNET_ERR_NOT_INITIALISED = 1, /* RSNetInit has not run */
    RSNET_ERR_BAD_ARGUMENT = 2,    /* a null or too small record, an unknown kind or handle */
    RSNET_ERR_NOT_CONNECTED = 3,   /* the connection is not (or no longer) up */
    RSNET_ERR_TIMEOUT = 4,         /* the device did not answer within the wait */
    RSNET_ERR_CONNECT = 5,         /* no device answers at the address, or it went away */
    RSNET_ERR_REFUSED = 6,         /* the device refused the request */
    RSNET_ERR_UNSUPPORTED = 7,     /* a kind or action the device does not offer */
    RSNET_ERR_CHANNEL = 8,         /* no such channel */
    RSNET_ERR_NO_RECORD = 9,       /* nothing recorded in the range */
    RSNET_ERR_FILE = 10,           /* the target file cannot be written */
    RSNET_ERR_BUSY = 11,           /* the device runs an operation of that kind already */
};

/* --- Connection status (the status callback's first argument) ------------------------------------ */

enum RSNetStatus
{
    RSNET_STATUS_DISCONNECTED = 2, /* the connection broke (device gone, restarted) */
    RSNET_STATUS_CONNECTING = 3,   /* still trying */
    RSNET_STATUS_UNREACHABLE = 4,  /* no device answers at the address */
    RSNET_STATUS_CONNECTED = 101,
    RSNET_STATUS_BAD_PASSWORD = 102,
    RSNET_STATUS_BAD_USER = 103,
    RSNET_STATUS_LOCKED = 104,      /* the user is locked out */
    RSNET_STATUS_NO_SESSION = 105,  /* the device takes no further session */
    RSNET_STATUS_NOT_ALLOWED = 106, /* the user may not log in remotely */
};

/* --- Records shared by several calls -------------------------------------------------------------- */

/* A date-time without zone (8 bytes). */
typedef struct RssdkDateTime
{
    uint16_t year;
    uint8_t month; /* 1 to 12 */
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved;
} RssdkDateTime;

/* Frame header (40 bytes) given to the preview and playback callbacks; the frame's bytes follow it
 * (RSNET_FRAME_DATA). Video: H.264/HEVC access units in Annex B with the parameter sets before every
 * key frame, or whole JPEG pictures. Audio: G.711 A-law, 8000 Hz mono. */
typedef struct RssdkFrameRecord
{
    uint8_t reserved0[4];
    uint8_t type;   /* 4: RSNetFrameType */
    uint8_t coding; /* 5: RSNetCoding of video frames */
    uint8_t reserved6[2];
    uint32_t frameTime; /* 8: the device's clock in milliseconds, low 32 bits */
    uint32_t size;      /* 12: bytes of frame data */
    uint64_t timeUs;    /* 16: the frame's wall-clock time, microseconds since 1970 */
    uint8_t reserved24[8];
    union {
        struct
        {
            uint16_t width;  /* 32 */
            uint16_t height; /* 34 */
        } video;
        uint32_t audioSampleRate; /* 32: audio: first parameter (samples per second) */
    } u;
    uint8_t rate;      /* 36: video: frames per second (0 = not given); audio: channels */
    uint8_t audioBits; /* 37: audio: bits per sample of the decoded signal */
    uint8_t reserved38[2];
} RssdkFrameRecord;
#define RSNET_FRAME_DATA(frame) ((const uint8_t*)((frame) + 1))

enum RSNetFrameType
{
    RSNET_FRAME_AUDIO = 'A',
    RSNET_FRAME_KEY = 'I',
    RSNET_FRAME_OTHER = 'P',
};
enum RSNetCoding
{
    RSNET_CODING_H264 = 1,
    RSNET_CODING_MJPEG = 4,
    RSNET_CODING_HEVC = 7,
};

/* --- Life cycle ----------------------------------------------------------------------------------- */

/* Readies the library; non-zero: ready. */
RSNET_API int32_t RSNetInit(void);
/* Ends every connection and what runs on it. */
RSNET_API void RSNetRelease(void);
/* The error of the last failed call on the calling thread (RSNetError). */
RSNET_API uint32_t RSNetGetLastError(void);

/* --- Connection ----------------------------------------------------------------------------------- */

typedef void (*RSNetStatusCallback)(int32_t status, void* user);

/* Argument of RSNetConnectionStart. */
typedef struct RssdkConnectRecord
{
    const char* host;     /* address text */
    int32_t port;         /* the device's port (9988 usually) */
    const char* user;     /* user name text */
    const char* password; /* password text */
    int32_t reserved1[2];
    void* userValue; /* handed back to the status callback */
    int32_t reserved2[2];
    int32_t one; /* 1 */
    RSNetStatusCallback statusCallback;
} RssdkConnectRecord;

/* Starts a connection and returns its handle at once (0: refused, last error set); the texts are
 * copied. The status callback then reports, on a thread of the library, RSNET_STATUS_CONNECTED or why
 * the connection failed, and later RSNET_STATUS_DISCONNECTED when an established connection breaks.
 * It is never called after RSNetConnectionStop returned. */
RSNET_API RSHANDLE RSNetConnectionStart(const RssdkConnectRecord* record);
/* Ends a connection and everything that runs on it; sets *handle to 0. */
RSNET_API void RSNetConnectionStop(RSHANDLE* handle);

/* Device record (1232 bytes) of RSNetGetDevInfo. */
typedef struct RssdkDeviceRecord
{
    uint8_t reserved0[5];
    uint8_t kind; /* 5: low 4 bits: RSNET_KIND_IP_CAMERA, or a recorder */
    uint8_t reserved6[2];
    char board[152];     /* 8: IP camera: board and firmware text, e.g. "ABC-123-X" */
    uint32_t deviceWord; /* 160: the device's number for its own camera search */
    uint8_t reserved164[2];
    uint8_t totalChannels; /* 166 */
    uint8_t reserved167[78];
    uint8_t analogChannels; /* 245 */
    uint8_t reserved246[170];
    uint32_t motionSupport; /* 416: non-zero: motion alarms */
    uint8_t reserved420[12];
    uint32_t abilities; /* 432: RSNET_ABILITY_WIFI */
    uint8_t reserved436[152];
    char version[644]; /* 588: recorder: version text, e.g. "V4.2.13.7" */
} RssdkDeviceRecord;
#define RSNET_KIND_RECORDER 3
#define RSNET_KIND_IP_CAMERA 4
#define RSNET_ABILITY_WIFI 0x40000u

/* Fills the device record (size must be 1232). Non-zero: filled. */
RSNET_API int32_t RSNetGetDevInfo(RSHANDLE connection, RssdkDeviceRecord* record, uint32_t size);

/* --- Parameters ----------------------------------------------------------------------------------- */

/* Parameter kinds. */
enum RSNetParamKind
{
    RSNET_PARAM_DEVICE = 502,          /* RssdkSystemRecord, RSNetQueryParamEx */
    RSNET_PARAM_STORAGE = 503,         /* RssdkStorageRecord + RssdkDiskRecord elements */
    RSNET_PARAM_USERS = 505,           /* 48-byte block + RssdkUserRecord elements */
    RSNET_PARAM_NETWORK = 511,         /* RssdkNetworkRecord */
    RSNET_PARAM_MOTION = 516,          /* RssdkMotionRecord elements, one per channel */
    RSNET_PARAM_RECORD = 519,          /* RssdkRecordMainRecord + RssdkRecordChannelRecord elements */
    RSNET_PARAM_RECORD_SCHEDULE = 520, /* RssdkRecordScheduleRecord elements */
    RSNET_PARAM_RESET = 521,           /* RssdkResetRecord (write only) */
    RSNET_PARAM_TIME = 524,            /* RssdkTimeRecord */
    RSNET_PARAM_DIGITAL = 530,         /* RssdkDigitalChannelRecord elements */
    RSNET_PARAM_WIFI = 532,            /* RssdkWifiRecord */
    RSNET_PARAM_CHANNELS = 573,        /* RssdkChannelRecord elements, one per channel */
    RSNET_PARAM_FIND_CAMERAS = 310,    /* RssdkFoundCameraRecord elements, RSNetQueryTemporaryParam */
};

typedef void (*RSNetRecordCallback)(const void* record, void* user);

/* Argument of RSNetQueryParam. */
typedef struct RssdkParamQuery
{
    uint32_t kind;
    const void* input;                   /* RssdkChannelMask for per-channel kinds, or null */
    uint32_t mainSize;                   /* size of the main record, 0 when none is wanted */
    RSNetRecordCallback mainCallback;    /* receives the main record */
    uint32_t elementSize;                /* size of one element */
    RSNetRecordCallback elementCallback; /* receives each element, in channel or device order */
    void* user;
    uint32_t timeoutMs; /* 0: 10000 */
} RssdkParamQuery;

/* Reads a parameter kind with a list: every callback is made on the calling thread before the call
 * returns. Non-zero: read. */
RSNET_API int32_t RSNetQueryParam(RSHANDLE connection, const RssdkParamQuery* query);

/* Argument of RSNetQueryParamEx: the record's first word holds its size. */
typedef struct RssdkParamExQuery
{
    uint32_t kind;
    int32_t channel;
    void* record;
    uint32_t size;
    uint32_t reserved[3];
    uint32_t timeoutMs; /* 0: 10000 */
} RssdkParamExQuery;

/* Reads a one-record parameter kind into the record. 1: read; 0: failed. */
RSNET_API int32_t RSNetQueryParamEx(RSHANDLE connection, const RssdkParamExQuery* query);

/* Argument of RSNetSetParam. */
typedef struct RssdkSetParamRequest
{
    uint32_t kind;
    const void* main;     /* main record (first word = its size), or null */
    const void* elements; /* array of elements, or null */
    uint32_t count;       /* number of elements */
    uint32_t timeoutMs;   /* 0: 10000 */
} RssdkSetParamRequest;

/* Writes a parameter kind. 1: stored; 2: stored, the device applies it as it goes (channel names);
 * 0: failed. A list kind takes one element per channel (fewer leave the rest as they are). */
RSNET_API int32_t RSNetSetParam(RSHANDLE connection, const RssdkSetParamRequest* request);

/* Argument of RSNetQueryTemporaryParam. */
typedef struct RssdkTempParamQuery
{
    uint32_t kind;
    uint32_t reserved1;
    const void* input;
    uint32_t reserved2[2];
    uint32_t inputSize;
    uint32_t reserved3;
    uint32_t elementSize;
    RSNetRecordCallback elementCallback;
    void* user;
} RssdkTempParamQuery;

/* Starts a query whose elements arrive later, on a thread of the library, as the device finds them
 * (a camera search lasts about a second). Non-zero: started. The connection's stop ends it. */
RSNET_API int32_t RSNetQueryTemporaryParam(RSHANDLE connection, const RssdkTempParamQuery* query);

/* The per-channel kinds' input block: its size, then one byte 0xFF per selected channel group. */
typedef struct RssdkChannelMask
{
    uint32_t size; /* 36 */
    uint8_t channels[32];
} RssdkChannelMask;

/* Kind 502 (700 bytes). */
typedef struct RssdkSystemRecord
{
    uint32_t size;
    uint8_t reserved4[77];
    char mac[36]; /* 81: "AA:BB:CC:DD:EE:FF" */
    uint8_t reserved117[583];
} RssdkSystemRecord;

/* Kind 503: main record (912 bytes) and one element per disk (48 bytes). Capacities in KiB. */
typedef struct RssdkStorageRecord
{
    uint32_t size;
    uint32_t diskCount;
    uint8_t reserved8[904];
} RssdkStorageRecord;
typedef struct RssdkDiskRecord
{
    uint8_t reserved0[8];
    uint32_t state;      /* 8: RSNET_DISK_READY when usable */
    uint32_t stateError; /* 12: 0, or the fault */
    uint64_t capacity;   /* 16: total, KiB */
    uint64_t free;       /* 24: free, KiB */
    uint8_t reserved32[9];
    uint8_t index; /* 41: disk number - 1 */
    uint8_t reserved42[6];
} RssdkDiskRecord;
#define RSNET_DISK_READY 2
#define RSNET_DISK_FAULTY 3

/* Kind 505: a 48-byte block sent back unchanged, and one element per user (272 bytes). */
#define RSNET_USER_BLOCK_SIZE 48
typedef struct RssdkUserRecord
{
    uint8_t reserved0[80];
    char password[32]; /* 80 */
    char name[32];     /* 112 */
    uint8_t reserved144[128];
} RssdkUserRecord;

/* Kind 511 (460 bytes); addresses first octet first. */
typedef struct RssdkNetworkRecord
{
    uint32_t size;
    uint8_t address[4]; /* 4 */
    uint8_t netmask[4]; /* 8 */
    uint8_t gateway[4]; /* 12 */
    uint8_t reserved16[8];
    uint8_t mode; /* 24: 0 DHCP, 2 static */
    uint8_t reserved25[3];
    uint8_t dns1[4]; /* 28 */
    uint8_t dns2[4]; /* 32 */
    uint8_t reserved36[232];
    uint8_t dhcp; /* 268 */
    uint8_t reserved269[191];
} RssdkNetworkRecord;

/* Kind 521 (24 bytes): what to restore. */
typedef struct RssdkResetRecord
{
    uint32_t size;
    uint8_t parts[8]; /* 4: 1 for each part to restore */
    uint8_t reserved12[12];
} RssdkResetRecord;

/* Kind 524 (292 bytes). */
typedef struct RssdkTimeRecord
{
    uint32_t size;
    uint32_t format; /* 4 */
    uint16_t year;   /* 8: year - 2000 */
    uint8_t month;   /* 10 */
    uint8_t day;     /* 11 */
    uint8_t hour;    /* 12 */
    uint8_t minute;  /* 13 */
    uint8_t second;  /* 14 */
    uint8_t reserved15[2];
    uint8_t dateOrder; /* 17 */
    uint8_t dst;       /* 18: daylight saving on */
    uint8_t reserved19[13];
    uint32_t dstRule[5]; /* 32 */
    uint32_t ntpServer;  /* 52: 0, 1 or 2 (a byte) */
    uint8_t ntp;         /* 56: NTP on */
    uint8_t zone;        /* 57: time-zone index 0 to 33 */
    uint8_t reserved58[2];
    uint32_t ntpPeriod; /* 60 */
    uint8_t reserved64[228];
} RssdkTimeRecord;
#define RSNET_TIME_ZONES 34

/* Kind 530 (528 bytes), one element per digital channel. */
typedef struct RssdkDigitalChannelRecord
{
    uint32_t size;
    uint32_t mask; /* 4: 1 << position for 0 to 31, position - 65536 beyond */
    uint8_t reserved8[4];
    uint32_t port;     /* 12 */
    char user[36];     /* 16 */
    char password[36]; /* 52 */
    uint8_t reserved88;
    uint8_t protocol; /* 89: 4 ONVIF, other values the device's own */
    uint8_t enabled;  /* 90 */
    uint8_t reserved91;
    uint8_t state; /* 92: 2 or 3 connected, 0 unknown, other values offline */
    uint8_t reserved93[83];
    char configName[152]; /* 176 */
    char address[64];     /* 328: dotted text */
    uint8_t reserved392[136];
} RssdkDigitalChannelRecord;
#define RSNET_PROTOCOL_ONVIF 4

/* Kind 532 (72 bytes). */
typedef struct RssdkWifiRecord
{
    uint32_t size;
    uint8_t reserved4[36];
    char ssid[32]; /* 40 */
} RssdkWifiRecord;

/* Kind 573 (1696 bytes), one element per channel. */
typedef struct RssdkChannelRecord
{
    uint8_t reserved0[16];
    char name[56];    /* 16: the name as the device shows it */
    char newName[40]; /* 72: written: the new name, not necessarily terminated */
    uint8_t reserved112[1584];
} RssdkChannelRecord;

/* Kind 310 (408 bytes), one element per camera found. */
typedef struct RssdkFoundCameraRecord
{
    uint8_t reserved0[4];
    uint8_t address[4]; /* 4 */
    uint8_t netmask[4]; /* 8 */
    uint8_t gateway[4]; /* 12 */
    uint8_t reserved16[8];
    uint32_t port; /* 24 */
    uint8_t reserved28[4];
    char name[8]; /* 32 */
    uint8_t reserved40[108];
    uint8_t protocol; /* 148: 4 ONVIF, 0 the device's own, other values not a camera */
    uint8_t reserved149[3];
    char mac[36]; /* 152 */
    uint8_t reserved188[220];
} RssdkFoundCameraRecord;

/* Kind 519: device-wide main record (8 bytes) and one element per channel (116 bytes). */
typedef struct RssdkRecordMainRecord
{
    uint32_t size;
    uint8_t mode;        /* 4: 0 by schedule, 1 off, 2 manual */
    uint8_t lengthClass; /* 5: file length 0 to 3 */
    uint8_t reserved6;
    uint8_t redundancy; /* 7 */
} RssdkRecordMainRecord;
typedef struct RssdkRecordChannelRecord
{
    uint8_t reserved0[8];
    uint8_t record; /* 8: 1 records by its schedule */
    uint8_t reserved9;
    uint8_t preRecord; /* 10 */
    uint8_t reserved11[105];
} RssdkRecordChannelRecord;

/* Kind 520 (2268 bytes), one element per channel: 7 days x 48 half hours of event bits. */
typedef struct RssdkRecordScheduleRecord
{
    uint8_t reserved0[348];
    uint8_t slots[7][48]; /* 348: RSNET_SLOT_* bits */
    uint8_t reserved684[1584];
} RssdkRecordScheduleRecord;
#define RSNET_SLOT_REGULAR 1
#define RSNET_SLOT_MOTION 2
#define RSNET_SLOT_ALARM 4

/* Kind 516 (440 bytes), one element per channel. */
typedef struct RssdkMotionRecord
{
    uint8_t reserved0[8];
    uint8_t level;   /* 8: 1 most sensitive .. 6 least */
    uint8_t enabled; /* 9 */
    uint8_t email;   /* 10 */
    uint8_t reserved11;
    uint32_t recordLow; /* 12: record-on-motion bits of channels 0 to 31 */
    uint8_t reserved16;
    uint8_t cameraRecord; /* 17: record on motion (IP camera) */
    uint8_t reserved18[34];
    uint8_t rows;    /* 52 */
    uint8_t columns; /* 53 */
    uint8_t reserved54[18];
    uint8_t cells[240];  /* 72: bit i of byte b is cell 8b + i (rows x columns <= 1920) */
    uint32_t recordHigh; /* 312: channels 32 to 63 */
    uint8_t reserved316[124];
} RssdkMotionRecord;
#define RSNET_MOTION_MAX_CELLS 1920

/* --- Device actions ------------------------------------------------------------------------------- */

enum RSNetAction
{
    RSNET_ACTION_REBOOT = 303,
    RSNET_ACTION_FORMAT = 309,
};

typedef void (*RSNetRemoteTestCallback)(uint16_t type, const void* data, uint32_t size, void* user);

/* Argument of RSNetRemoteTest. */
typedef struct RssdkRemoteTestRequest
{
    uint16_t action;
    uint16_t reserved;
    const void* input; /* format: RssdkFormatRequest */
    uint32_t inputSize;
    void* user;
    RSNetRemoteTestCallback callback;
    uint32_t timeoutMs;
} RssdkRemoteTestRequest;

typedef struct RssdkFormatRequest
{
    uint32_t diskMask; /* bit n: disk number n + 1 */
    uint32_t reserved[4];
} RssdkFormatRequest;

/* Progress of a format (the callback's data, type RSNET_ACTION_FORMAT). */
typedef struct RssdkFormatProgress
{
    uint8_t disk;     /* disk number - 1 */
    uint8_t progress; /* 0 to 100 */
    uint8_t status;   /* 0 going well or done; other values: failed */
} RssdkFormatProgress;

/* Starts a device action; its reports arrive on a thread of the library. Non-zero: started. */
RSNET_API int32_t RSNetRemoteTest(RSHANDLE connection, const RssdkRemoteTestRequest* request);

/* --- Live video ----------------------------------------------------------------------------------- */

/* Frame callback of previews and playbacks: (frame, unused, user value); answer 1 when taken. */
typedef int32_t (*RSNetFrameCallback)(const RssdkFrameRecord* frame, uint32_t unused, void* user);

typedef struct RssdkPreviewRecord
{
    int32_t channel; /* from 0 */
    uint8_t stream;  /* 0 main, 1 sub */
    uint8_t reserved[3];
    int32_t zero;
    int32_t one;
    RSNetFrameCallback callback;
    void* user;
    int32_t reserved2[2];
} RssdkPreviewRecord;

/* Starts a live stream; frames may arrive before the call returns. 0: failed. */
RSNET_API RSHANDLE RSNetStartPreview(RSHANDLE connection, const RssdkPreviewRecord* record);
/* Stops a live stream (see Stopping); sets *preview to 0. */
RSNET_API int32_t RSNetStopPreview(RSHANDLE connection, RSHANDLE* preview);

/* --- Recordings ----------------------------------------------------------------------------------- */

/* Recording kinds. */
enum RSNetRecordType
{
    RSNET_RECORD_ALL = -1,
    RSNET_RECORD_REGULAR = 1,
    RSNET_RECORD_MOTION = 2,
    RSNET_RECORD_ALARM = 4,
    RSNET_RECORD_MANUAL = 8,
};

/* One recording (28 bytes). */
typedef struct RssdkFileEntry
{
    uint8_t reserved0[4];
    RssdkDateTime begin; /* 4 */
    RssdkDateTime end;   /* 12 */
    int32_t type;        /* 20: RSNetRecordType */
    uint32_t size;       /* 24: bytes */
} RssdkFileEntry;

typedef void (*RSNetFileCallback)(const RssdkFileEntry* entry, void* user);

typedef struct RssdkRecordQuery
{
    int32_t magic; /* 101 */
    int32_t channel;
    RssdkDateTime begin;
    RssdkDateTime end;
    int32_t type; /* RSNetRecordType */
    RSNetFileCallback callback;
    void* user;
    uint8_t zero;
} RssdkRecordQuery;

/* Lists the recordings of a channel that overlap the range, oldest first: the callback gets each on
 * the calling thread before the call returns. Non-zero: listed. */
RSNET_API int32_t RSNetQueryRecordEx(RSHANDLE connection, const RssdkRecordQuery* query);

typedef void (*RSNetDayCallback)(const RssdkFileEntry* entries, int32_t count, void* user);

typedef struct RssdkDayQuery
{
    int32_t channel;
    int32_t type; /* -1 */
    uint8_t zero;
    RssdkDateTime begin;
    RssdkDateTime end;
    int32_t three; /* 3 */
    RSNetDayCallback callback;
    void* user;
} RssdkDayQuery;

/* Starts a listing of the range's recordings; the callback gets them, on a thread of the library,
 * once the device answered. Non-zero: started. */
RSNET_API int32_t RSNetAsyncQueryRecordFileByDay(RSHANDLE connection, const RssdkDayQuery* query);

typedef struct RssdkPlaybackRecord
{
    int32_t channel;
    int32_t type; /* RSNetRecordType */
    RssdkDateTime begin;
    RssdkDateTime end;
    RSNetFrameCallback callback;
    int32_t zero;
    void* user;
    int32_t reserved[2];
    uint8_t stream; /* 0 main, 1 sub */
    uint8_t reserved2[3];
    int32_t reserved3[2];
} RssdkPlaybackRecord;

/* Plays a range back as fast as the connection allows; frames with the recording's wall-clock
 * times. 0: failed. After the last frame a null frame marks the end, once: its second argument is 0
 * at the end of the range, else the error number of what broke the playback off (RSNET_ERR_CONNECT
 * when the device closed or lost its stream, else the device's own error). A playback ended by
 * RSNetStopRecordPlay (or its connection's end) gets none. */
RSNET_API RSHANDLE RSNetStartRecordPlayEx(RSHANDLE connection, const RssdkPlaybackRecord* record);
/* Stops a playback (see Stopping); sets *playback to 0. */
RSNET_API int32_t RSNetStopRecordPlay(RSHANDLE* playback);

/* Download progress codes (the callback's first argument). */
enum RSNetDownloadCode
{
    RSNET_DOWNLOAD_PROGRESS = 7, /* param: percent done */
    RSNET_DOWNLOAD_DONE = 290,   /* param: 100; the file is complete */
    RSNET_DOWNLOAD_FAILED = 291, /* param: RSNetError; the file is incomplete */
};

typedef void (*RSNetDownloadCallback)(int32_t code, int32_t param, int32_t index, void* user);

typedef struct RssdkDownloadRecord
{
    int32_t channel;
    int32_t type;
    uint8_t zero;
    RssdkDateTime begin;
    RssdkDateTime end;
    char path[256]; /* the target file, NUL-terminated; its extension chooses the container */
    int32_t one;    /* 1 */
    uint64_t sizeEstimate;
    RSNetDownloadCallback callback;
    void* user;
    int32_t reserved;
} RssdkDownloadRecord;

/* Downloads a range into a file the library writes (".mp4", ".avi", or raw for other names). Every
 * report is made on the download's thread; RSNET_DOWNLOAD_DONE or RSNET_DOWNLOAD_FAILED is the
 * last. 0: failed. */
RSNET_API RSHANDLE RSNetStartDownloadByTime(RSHANDLE connection, const RssdkDownloadRecord* record);
/* Stops a download (see Stopping); sets *download to 0. */
RSNET_API int32_t RSNetStopDownloadFile(RSHANDLE* download);

/* --- Firmware ------------------------------------------------------------------------------------- */

/* Upgrade report types (the callback's first argument). */
enum RSNetUpgradeType
{
    RSNET_UPGRADE_SEND_FAILED = 390,
    RSNET_UPGRADE_DONE = 391,
    RSNET_UPGRADE_BAD_FILE = 392,
    RSNET_UPGRADE_REFUSED = 393,
    RSNET_UPGRADE_SENDING = 394, /* param: percent sent */
    RSNET_UPGRADE_FAILED = 395,
    RSNET_UPGRADE_UPGRADING = 396, /* param: percent applied */
    RSNET_UPGRADE_DONE_REBOOT = 397,
};

typedef void (*RSNetUpgradeCallback)(int32_t type, int32_t param, void* user);

typedef struct RssdkUpgradeRecord
{
    const char* path; /* the firmware file, with each '/' written as two backslashes */
    RSNetUpgradeCallback callback;
    void* user;
    int32_t three; /* 3 */
    int32_t zero;
} RssdkUpgradeRecord;

/* Sends a firmware file to the device and has it applied; reports on the upgrade's thread, the last
 * one a done or failure type. 0: failed. */
RSNET_API RSHANDLE RSNetStartRemoteUpgrade(RSHANDLE connection, const RssdkUpgradeRecord* record);
/* Stops an upgrade (see Stopping); sets *upgrade to 0. */
RSNET_API int32_t RSNetStopRemoteUpgrade(RSHANDLE* upgrade);

/* --- LAN device search -------------------------------------------------------------------------- */

/* One device found by RSNetSearchDev (260 bytes). */
typedef struct RSNetSearchRecord
{
    char ip[52];           /* 0: IPv4 address, dotted text */
    char netmask[16];      /* 52 */
    char gateway[48];      /* 68 */
    int32_t port;          /* 116: the device's port */
    uint8_t reserved[120]; /* 120 */
    char mac[20];          /* 240: "AA-BB-CC-DD-EE-FF" */
} RSNetSearchRecord;

/* Receives each device (answer 1), then once a null record at the end of the search (answer 0).
 * The record is valid during the call only. */
typedef int32_t (*RSNetSearchCallback)(const RSNetSearchRecord* device, void* user);

/* Parameter block of RSNetSearchDev: callback, user value, and a reserved slot that must be 0. */
typedef struct RSNetSearchParam
{
    RSNetSearchCallback callback;
    void* user;
    uintptr_t reserved;
} RSNetSearchParam;

/* How long a search listens for answers, in milliseconds. */
#define RSNET_SEARCH_TIME_MS 3000

/* Starts a search and returns at once (0: started; -1: a null block or callback). The callback
 * receives every device on a thread of the library, and then the end report (a null record)
 * exactly once, at the latest RSNET_SEARCH_TIME_MS after the start, also when the LAN could not
 * be reached. The block is copied; the user value must stay valid until the end report. */
RSNET_API int32_t RSNetSearchDev(const RSNetSearchParam* param);

#ifdef __cplusplus
}
#endif

#endif /* RSNET_H */
