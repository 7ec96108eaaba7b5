/* zlnetsdk: the device library of protocol-6 recorders and cameras.
 *
 * Callers know the entry points by ordinal (table below). Handles are positive 32-bit numbers,
 * never reused while the process runs; 0 is failure, as is a BOOL result of 0. After a failed call,
 * ZLNET_GetLastError holds the reason; it is kept per calling thread. Callbacks run on the library's
 * own threads. Records are little-endian; pointer-free records have the exact sizes given below,
 * and their texts are NUL-terminated within their fields.
 */
#ifndef ZLNETSDK_H
#define ZLNETSDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZLNET_API __attribute__((visibility("default")))

/* Ordinal numbers of the entry points, by which the device library's callers know them. */
enum ZlnetOrdinal
{
    ZLNET_ORD_INIT = 1,                         /* ZLNET_Init */
    ZLNET_ORD_CLEANUP = 2,                      /* ZLNET_Cleanup */
    ZLNET_ORD_LOGOUT = 6,                       /* ZLNET_Logout */
    ZLNET_ORD_GET_DEV_CONFIG = 72,              /* ZLNET_GetDevConfig */
    ZLNET_ORD_SET_DEV_CONFIG = 73,              /* ZLNET_SetDevConfig */
    ZLNET_ORD_QUERY_SYSTEM_INFO = 78,           /* ZLNET_QuerySystemInfo */
    ZLNET_ORD_REBOOT = 79,                      /* ZLNET_RebootDev */
    ZLNET_ORD_CONTROL_DEVICE = 102,             /* ZLNET_ControlDevice */
    ZLNET_ORD_QUERY_USER_INFO = 124,            /* ZLNET_QueryUserInfo */
    ZLNET_ORD_OPERATE_USER = 125,               /* ZLNET_OperateUser */
    ZLNET_ORD_GET_CHANNEL_NAMES = 325,          /* ZLNET_GetChannelNames */
    ZLNET_ORD_SET_CHANNEL_NAMES = 413,          /* ZLNET_SetChannelNames */
    ZLNET_ORD_PTZ_CONTROL = 41,                 /* ZLNET_PTZControl */
    ZLNET_ORD_SET_REAL_DATA_CALLBACK = 81,      /* ZLNET_SetRealDataCallBackEx */
    ZLNET_ORD_QUERY_DEV_STATE = 83,             /* ZLNET_QueryDevState */
    ZLNET_ORD_REAL_PLAY = 88,                   /* ZLNET_RealPlay */
    ZLNET_ORD_STOP_REAL_PLAY = 89,              /* ZLNET_StopRealPlay */
    ZLNET_ORD_GET_LAST_ERROR = 90,              /* ZLNET_GetLastError */
    ZLNET_ORD_SEARCH_DEVICES = 134,             /* ZLNET_SearchDevices */
    ZLNET_ORD_LOGIN = 486,                      /* ZLNET_Login */
    ZLNET_ORD_GET_DIGITAL_CHANNEL_CONFIG = 567, /* ZLNET_GetDigitalChannelConfig */
    ZLNET_ORD_SET_DIGITAL_CHANNEL_CONFIG = 566, /* ZLNET_SetDigitalChannelConfig */
    ZLNET_ORD_QUERY_CHANNEL_STATE = 485,        /* ZLNET_QueryChannelState */
    ZLNET_ORD_SET_SEARCH_DEVICE_CALLBACK = 390, /* ZLNET_SetSearchDeviceCallBack */
    ZLNET_ORD_SEARCH_DEVICE_CONTROL = 389,      /* ZLNET_SearchDeviceControl */
    ZLNET_ORD_QUERY_RECORD_FILE = 459,          /* ZLNET_QueryRecordFile */
    ZLNET_ORD_PLAY_BACK_BY_TIME = 460,          /* ZLNET_PlayBackByTime */
    ZLNET_ORD_STOP_PLAY_BACK = 26,              /* ZLNET_StopPlayBack */
    ZLNET_ORD_PAUSE_PLAY_BACK = 24,             /* ZLNET_PausePlayBack */
    ZLNET_ORD_FAST_PLAY_BACK = 27,              /* ZLNET_FastPlayBack */
    ZLNET_ORD_SLOW_PLAY_BACK = 28,              /* ZLNET_SlowPlayBack */
    ZLNET_ORD_SET_DOWNLOAD_FILE_MODE = 169,     /* ZLNET_SetDownloadFileMode */
    ZLNET_ORD_DOWNLOAD_BY_TIME = 562,           /* ZLNET_DownloadByTime */
    ZLNET_ORD_STOP_DOWNLOAD = 33,               /* ZLNET_StopDownload */
    ZLNET_ORD_START_UPGRADE_EX = 121,           /* ZLNET_StartUpgradeEx */
    ZLNET_ORD_SEND_UPGRADE = 49,                /* ZLNET_SendUpgrade */
    ZLNET_ORD_CLOSE_UPGRADE = 50,               /* ZLNET_CloseUpgrade */
};

/* Error numbers of ZLNET_GetLastError. */
#define ZLNET_OK 0u
#define ZLNET_ERR_NO_DISK 21u                 /* ZLNET_QueryDevState type 4: the device has no disk */
#define ZLNET_ERR_PASSWORD 100u               /* login: wrong password */
#define ZLNET_ERR_USER 101u                   /* login: unknown user name */
#define ZLNET_ERR_LOGIN_REFUSED 102u          /* login: the device refuses logins for now */
#define ZLNET_ERR_SESSIONS 107u               /* login: the device takes no further session */
#define ZLNET_ERR_FAILED 0x80000001u          /* a failure without a number of its own */
#define ZLNET_ERR_NETWORK 0x80000002u         /* no device answers at the address, or it went away */
#define ZLNET_ERR_TIMEOUT 0x80000004u         /* the device did not answer within the wait */
#define ZLNET_ERR_NOT_LOGGED_IN 0x80000005u   /* the login handle is not (or no longer) valid */
#define ZLNET_ERR_NOT_INITIALISED 0x80000006u /* ZLNET_Init has not run */
#define ZLNET_ERR_BAD_ARGUMENT 0x80000007u    /* a null or too small record, an unknown handle */
#define ZLNET_ERR_UNSUPPORTED 0x80000008u     /* a command or state the device does not offer */
#define ZLNET_ERR_CHANNEL 0x80000009u         /* no such channel, or the channel has no PTZ */
#define ZLNET_ERR_NO_RECORD 0x8000000Au       /* nothing was recorded in the asked range */
#define ZLNET_ERR_FILE 0x8000000Bu            /* a download's file could not be written */

/* Login request (668 bytes). */
typedef struct ZLNET_LoginParam
{
    int32_t reserved0;      /* 0: 0 */
    uint8_t reserved1[12];  /* 4 */
    char host[256];         /* 16 */
    int32_t port;           /* 272 */
    uint8_t reserved2[4];   /* 276 */
    char user[64];          /* 280 */
    char password[64];      /* 344 */
    uint8_t reserved3[260]; /* 408 */
} ZLNET_LoginParam;

#define ZLNET_LOGIN_OUT_SIZE 172 /* the login's second out record, unused by callers */

/* Device record filled by the login (7924 bytes). */
typedef struct ZLNET_DeviceInfo
{
    int32_t reserved0;       /* 0 */
    char deviceType[32];     /* 4: "ZL_IPC" for an IP camera */
    uint8_t reserved1[96];   /* 36 */
    int32_t totalChannels;   /* 132 */
    int32_t analogChannels;  /* 136 */
    int32_t digitalChannels; /* 140 */
    uint8_t reserved2[288];  /* 144 */
    char board[64];          /* 432: board text, used in the firmware stamp */
    uint8_t reserved3[7428]; /* 496 */
} ZLNET_DeviceInfo;

#define ZLNET_IPC_TYPE "ZL_IPC"

/* One digital channel of ZLNET_DigitalChannelConfig (440 bytes). */
typedef struct ZLNET_DigitalChannel
{
    int32_t linkKind;      /* 0: 3 ONVIF, else native */
    char ip[256];          /* 4 */
    int32_t port;          /* 260 */
    char user[64];         /* 264 */
    char password[64];     /* 328 */
    int32_t reserved0;     /* 392: 0 */
    int32_t enabled;       /* 396 */
    int32_t reserved1;     /* 400: 0 */
    int32_t reserved2;     /* 404: 1 */
    uint8_t reserved3[32]; /* 408 */
} ZLNET_DigitalChannel;

/* Digital channel configuration (450 564 bytes). */
typedef struct ZLNET_DigitalChannelConfig
{
    int32_t count; /* 0: the number of digital channels */
    ZLNET_DigitalChannel channels[1024];
} ZLNET_DigitalChannelConfig;

/* Device state types of ZLNET_QueryDevState. */
#define ZLNET_STATE_DISK 4

/* One disk partition of ZLNET_DiskState (12 bytes); sizes in MB. */
typedef struct ZLNET_DiskEntry
{
    uint32_t capacityMB; /* 0 */
    uint32_t freeMB;     /* 4 */
    uint8_t status;      /* 8: 1 good */
    uint8_t disk;        /* 9: from 0 */
    uint8_t partition;   /* 10: from 0 */
    uint8_t reserved;    /* 11 */
} ZLNET_DiskEntry;

/* State type 4: disks (3076 bytes). */
typedef struct ZLNET_DiskState
{
    uint32_t count; /* 0 */
    ZLNET_DiskEntry entries[256];
} ZLNET_DiskState;

/* Data types of the data callbacks. */
#define ZLNET_DATA_VIDEO 1
#define ZLNET_DATA_AUDIO 4
/* Flags of ZLNET_SetRealDataCallBackEx: 1 << data type for each type wanted. */
#define ZLNET_FLAGS_VIDEO_AUDIO 0x12u

/* Video encodings and frame types of ZLNET_VideoFrameParam. */
#define ZLNET_ENC_MJPEG 5
#define ZLNET_ENC_H264 8
#define ZLNET_ENC_HEVC 11
#define ZLNET_FRAME_I 0
#define ZLNET_FRAME_P 1

/* Parameters of a video frame. Live frames' bytes are the callback's arguments; archive frames
 * carry them in data and size. */
typedef struct ZLNET_VideoFrameParam
{
    uint8_t encoding;      /* 0 */
    uint8_t frameType;     /* 1 */
    uint8_t frameRate;     /* 2: 0 = not given */
    uint8_t reserved0;     /* 3 */
    int32_t width;         /* 4 */
    int32_t height;        /* 8 */
    int32_t year;          /* 12 */
    int32_t month;         /* 16 */
    int32_t day;           /* 20 */
    int32_t hour;          /* 24 */
    int32_t minute;        /* 28 */
    int32_t second;        /* 32 */
    int32_t reserved1;     /* 36 */
    uint32_t frameTime;    /* 40: the device clock in milliseconds, low 32 bits */
    uint8_t reserved2[28]; /* 44 */
    const uint8_t* data;   /* 72: archive frames only */
    uint32_t size;         /* 80: archive frames only */
    uint8_t reserved3[4];
} ZLNET_VideoFrameParam;

/* Parameters of an audio frame: G.711 A-law, mono. */
typedef struct ZLNET_AudioFrameParam
{
    uint8_t reserved0;       /* 0 */
    uint8_t bitsPerSample;   /* 1: parameter B */
    uint8_t sampleRateIndex; /* 2: 0-6 = 8000, 11025, 16000, 22050, 32000, 44100, 48000 Hz */
    uint8_t channels;        /* 3: parameter A */
    int32_t reserved1;       /* 4 */
    int32_t year;            /* 8 */
    int32_t month;           /* 12 */
    int32_t day;             /* 16 */
    int32_t hour;            /* 20 */
    int32_t minute;          /* 24 */
    int32_t second;          /* 28 */
    int32_t reserved2;       /* 32 */
    uint32_t frameTime;      /* 36 */
    uint8_t reserved3[28];   /* 40 */
    const uint8_t* data;     /* archive frames only */
    uint32_t size;
    uint8_t reserved4[4];
} ZLNET_AudioFrameParam;

/* Live data callback: (play handle, data type, bytes, their number, ZLNET_VideoFrameParam* or
 * ZLNET_AudioFrameParam* by type, user value). The bytes and the record are valid during the call. */
typedef void (*ZlnetRealDataCallback)(int32_t play, uint32_t dataType, const uint8_t* data, uint32_t size,
                                      const void* frameParam, uintptr_t user);

/* PTZ commands of ZLNET_PTZControl: 0 up, 1 down, 2 left, 3 right, 4 zoom in, 5 zoom out, 6 focus
 * near, 7 focus far, 32 left-up, 33 right-up, 34 left-down, 35 right-down. */

/* --- Life cycle --------------------------------------------------------------------------------- */

/* Readies the library; both arguments are unused (0). Non-zero: ready. */
ZLNET_API int32_t ZLNET_Init(uintptr_t unused1, uintptr_t unused2);
/* Ends every play and login. */
ZLNET_API void ZLNET_Cleanup(void);
/* The error of the last failed call on the calling thread. */
ZLNET_API uint32_t ZLNET_GetLastError(void);

/* --- Login -------------------------------------------------------------------------------------- */

/* Logs in within waitMs (0: 10000) and fills the device record. The out record (172 bytes) may be
 * null. Returns the login handle, 0 with the last error set on failure. */
ZLNET_API int32_t ZLNET_Login(const ZLNET_LoginParam* param, void* out, ZLNET_DeviceInfo* device,
                              int32_t waitMs);
/* Ends the login and its plays. Non-zero: done. */
ZLNET_API int32_t ZLNET_Logout(int32_t login);
/* Fills the digital channel configuration. Non-zero: filled. */
ZLNET_API int32_t ZLNET_GetDigitalChannelConfig(int32_t login, ZLNET_DigitalChannelConfig* config);
/* Reads a device state record: type ZLNET_STATE_DISK fills a ZLNET_DiskState (size at least 3076);
 * a device without a disk fails with ZLNET_ERR_NO_DISK. *returned (may be null) = bytes filled. */
ZLNET_API int32_t ZLNET_QueryDevState(int32_t login, int32_t type, void* buffer, int32_t size,
                                      int32_t* returned, int32_t waitMs);

/* --- Live video --------------------------------------------------------------------------------- */

/* Starts a live stream: play type 2 main stream, 3 sub stream; the second-last argument is unused
 * (0). Frames are delivered once a data callback is set. */
ZLNET_API int32_t ZLNET_RealPlay(int32_t login, int32_t channel, int32_t unused, int32_t playType);
/* Sets the data callback with flags (ZLNET_FLAGS_VIDEO_AUDIO), or removes it with (null, 0, 0): a
 * removal on another thread returns after a running callback of the stream has returned, from
 * inside that callback at once; no callback follows. */
ZLNET_API int32_t ZLNET_SetRealDataCallBackEx(int32_t play, ZlnetRealDataCallback callback, uintptr_t user,
                                              uint32_t flags);
/* Stops a live stream, with the waiting rule of the callback's removal. */
ZLNET_API int32_t ZLNET_StopRealPlay(int32_t play);

/* --- Device control ----------------------------------------------------------------------------- */

/* Moves a PTZ camera (commands above); speed1 and speed2 1-8, the reserved byte 0; stop non-zero
 * ends the move. */
ZLNET_API int32_t ZLNET_PTZControl(int32_t login, int32_t channel, uint32_t command, uint8_t speed1,
                                   uint8_t speed2, uint8_t reserved, int32_t stop);

/* --- Configuration ------------------------------------------------------------------------------ */

/* Configuration commands of ZLNET_GetDevConfig / ZLNET_SetDevConfig. */
#define ZLNET_CONFIG_RECORD 5 /* ZLNET_RecordConfig, per channel */
#define ZLNET_CONFIG_ALARM 7  /* ZLNET_AlarmConfig, the whole device (channel -1) */
#define ZLNET_CONFIG_NET 2    /* ZLNET_NetConfig, the whole device */
#define ZLNET_CONFIG_DNS 28   /* ZLNET_DnsConfig, the whole device */

/* One network interface of ZLNET_NetConfig (92 bytes). */
typedef struct ZLNET_Interface
{
    char ip[16];          /* 0 */
    char mask[16];        /* 16 */
    char gateway[16];     /* 32 */
    uint8_t reserved0[2]; /* 48 */
    uint8_t flags;        /* 50: ZLNET_IF_* */
    uint8_t reserved1;    /* 51 */
    char mac[40];         /* 52 */
} ZLNET_Interface;

#define ZLNET_IF_IN_USE 1u
#define ZLNET_IF_DHCP 2u

/* Command 2: network interfaces (1928 bytes): the wired one, then the wireless one. */
typedef struct ZLNET_NetConfig
{
    uint8_t reserved0[32];
    ZLNET_Interface interfaces[2]; /* 32, 124 */
    uint8_t reserved1[1712];
} ZLNET_NetConfig;

/* Command 28: DNS servers (288 bytes). */
typedef struct ZLNET_DnsConfig
{
    char primary[16];   /* 0 */
    char secondary[16]; /* 16 */
    uint8_t reserved[256];
} ZLNET_DnsConfig;

/* Recording kinds of a schedule period's flags word; other bits are the device's own. */
#define ZLNET_RECORD_MOTION 1u
#define ZLNET_RECORD_ALARM 2u
#define ZLNET_RECORD_REGULAR 4u
#define ZLNET_RECORD_MANUAL 8u

/* One schedule period (28 bytes); an end of 23:59 is the end of the day. */
typedef struct ZLNET_TimePeriod
{
    uint32_t flags; /* ZLNET_RECORD_* */
    int32_t beginHour, beginMinute, beginSecond;
    int32_t endHour, endMinute, endSecond;
} ZLNET_TimePeriod;

#define ZLNET_PERIODS_PER_DAY 6

/* Command 5: the recording schedule of one channel (1184 bytes). */
typedef struct ZLNET_RecordConfig
{
    int32_t size;                                       /* 0 */
    ZLNET_TimePeriod periods[7][ZLNET_PERIODS_PER_DAY]; /* 4: day 0 (Sunday) first */
    uint8_t reserved[1];                                /* 1180 */
    uint8_t redundancy;                                 /* 1181: non-zero = on */
    uint8_t reserved2[2];
} ZLNET_RecordConfig;

/* Motion detection of one channel inside ZLNET_AlarmConfig (2724 bytes). */
typedef struct ZLNET_MotionBlock
{
    uint8_t enable;                                      /* 0: non-zero = on */
    uint8_t reserved0;                                   /* 1 */
    uint16_t level;                                      /* 2: 1 most sensitive .. 6 least */
    uint16_t rows;                                       /* 4: 0 = 32 */
    uint16_t columns;                                    /* 6: 0 = 32 */
    uint8_t grid[32][32];                                /* 8: 1 = cell watched */
    ZLNET_TimePeriod schedule[7][ZLNET_PERIODS_PER_DAY]; /* 1032 */
    uint32_t actionMask;                                 /* 2208: 4 = PTZ action available */
    uint32_t actionFlags;                                /* 2212: 4 = PTZ action on, 8 = e-mail */
    uint8_t reserved1[20];                               /* 2216 */
    uint8_t recordChannels[100];                         /* 2236: one byte per channel */
    int32_t ptzLinks[48][2];                             /* 2336: per channel */
    uint8_t reserved2[4];                                /* 2720 */
} ZLNET_MotionBlock;

#define ZLNET_MOTION_BLOCKS 73 /* the channels whose motion block the record holds */

/* Command 7: alarm configuration (309 868 bytes); only the motion blocks are the library's. */
typedef struct ZLNET_AlarmConfig
{
    uint8_t reserved0[108548];
    ZLNET_MotionBlock motion[ZLNET_MOTION_BLOCKS]; /* 108548 */
    uint8_t reserved1[2468];
} ZLNET_AlarmConfig;

/* Device state type 1: the alarm state (104 bytes). */
#define ZLNET_STATE_ALARM 1
#define ZLNET_ALARM_STATE_SIZE 104

/* Reads a configuration record of a channel (or -1 for the device) into buffer. Non-zero: filled,
 * *returned (may be null) = the record's size. */
ZLNET_API int32_t ZLNET_GetDevConfig(int32_t login, uint32_t command, int32_t channel, void* buffer,
                                     uint32_t size, int32_t* returned, int32_t waitMs);
/* Writes a configuration record. Non-zero: stored. */
ZLNET_API int32_t ZLNET_SetDevConfig(int32_t login, uint32_t command, int32_t channel, const void* buffer,
                                     uint32_t size, int32_t waitMs);
/* System information of a type (7: the recording abilities, up to 1024 bytes). With a null buffer it
 * only asks whether the device answers. Non-zero: done. */
ZLNET_API int32_t ZLNET_QuerySystemInfo(int32_t login, int32_t type, void* buffer, int32_t size,
                                        int32_t* returned, int32_t waitMs);

/* Channel names (2696 bytes), channels 0 to 31. */
typedef struct ZLNET_ChannelNames
{
    uint8_t reserved0[8];
    int32_t set[32];    /* 8: 1 = the name of that channel is given */
    char names[32][64]; /* 136 */
    uint8_t reserved1[512];
} ZLNET_ChannelNames;

/* Reads the channel names into the record (the rest of it stays as passed). Non-zero: done. */
ZLNET_API int32_t ZLNET_GetChannelNames(int32_t login, ZLNET_ChannelNames* names);
/* Writes the names whose flag is 1. Non-zero: done. */
ZLNET_API int32_t ZLNET_SetChannelNames(int32_t login, const ZLNET_ChannelNames* names);

/* One user of ZLNET_UserInfo (2112 bytes). */
typedef struct ZLNET_UserEntry
{
    uint8_t reserved0[8];
    char name[16];     /* 8 */
    char password[16]; /* 24: not NUL-terminated when 16 long; the library never reads it back */
    uint8_t reserved1[2072];
} ZLNET_UserEntry;

#define ZLNET_USERS 200

/* The device's users (497 792 bytes). */
typedef struct ZLNET_UserInfo
{
    uint8_t reserved0[75132];
    ZLNET_UserEntry users[ZLNET_USERS]; /* 75132 */
    uint8_t reserved1[260];
} ZLNET_UserInfo;

#define ZLNET_USER_SET_PASSWORD 6

/* Reads the user names (passwords are left empty). Non-zero: done. */
ZLNET_API int32_t ZLNET_QueryUserInfo(int32_t login, ZLNET_UserInfo* users, int32_t waitMs);
/* Changes a user: operation ZLNET_USER_SET_PASSWORD sets newEntry's password for the user of oldEntry,
 * whose password must be the current one. Non-zero: done. */
ZLNET_API int32_t ZLNET_OperateUser(int32_t login, int32_t operation, const ZLNET_UserEntry* newEntry,
                                    const ZLNET_UserEntry* oldEntry, int32_t waitMs);

/* --- Maintenance -------------------------------------------------------------------------------- */

/* Control types of ZLNET_ControlDevice. */
#define ZLNET_CONTROL_DISK 2    /* parameter: ZLNET_DiskControl; formats a disk */
#define ZLNET_CONTROL_RESET 110 /* parameter: int32 0x80000000; restores factory settings */
#define ZLNET_DISK_FORMAT 12

typedef struct ZLNET_DiskControl
{
    int32_t action; /* ZLNET_DISK_FORMAT */
    int32_t disk;   /* from 0 */
    int32_t partition;
} ZLNET_DiskControl;

/* Reboots the device. Non-zero: the device restarts. */
ZLNET_API int32_t ZLNET_RebootDev(int32_t login);
/* A device control of a type with its parameter; returns when the device has done it. */
ZLNET_API int32_t ZLNET_ControlDevice(int32_t login, int32_t type, void* param, int32_t waitMs);

/* --- Digital channels ------------------------------------------------------------------------- */

/* Writes the digital channel configuration: entries 0 to count - 1 replace the device's links of
 * the same index; count may not exceed the device's digital channels. Non-zero: stored. */
ZLNET_API int32_t ZLNET_SetDigitalChannelConfig(int32_t login, const ZLNET_DigitalChannelConfig* config);

/* One channel of ZLNET_ChannelState (40 bytes). */
typedef struct ZLNET_ChannelStateEntry
{
    int32_t channel;      /* 0: the device's channel number */
    int32_t state;        /* 4: ZLNET_CHANNEL_* */
    uint8_t reserved[32]; /* 8 */
} ZLNET_ChannelStateEntry;

#define ZLNET_CHANNEL_CONNECTED 0
#define ZLNET_CHANNEL_DISABLED 1
#define ZLNET_CHANNEL_OFFLINE 10

/* The connection state of the digital channels (40 964 bytes), in the configuration's order. */
typedef struct ZLNET_ChannelState
{
    int32_t count; /* 0 */
    ZLNET_ChannelStateEntry channels[1024];
} ZLNET_ChannelState;

/* Fills the digital channels' states. Non-zero: filled. */
ZLNET_API int32_t ZLNET_QueryChannelState(int32_t login, ZLNET_ChannelState* state);

/* Link kinds of a found camera and of a digital channel. */
#define ZLNET_LINK_NATIVE 0
#define ZLNET_LINK_ONVIF 3

/* One camera found by a recorder's search (256 bytes). */
typedef struct ZLNET_SearchedDevice
{
    int32_t kind;         /* 0: ZLNET_LINK_* */
    char name[64];        /* 4 */
    char ip[64];          /* 68: dotted text */
    int32_t port;         /* 132 */
    char mac[40];         /* 136 */
    uint8_t reserved[80]; /* 176 */
} ZLNET_SearchedDevice;

/* Camera search callback: (unused 0, the found camera, user value); the record is valid during the
 * call. */
typedef void (*ZlnetSearchDeviceCallback)(int32_t unused, const ZLNET_SearchedDevice* device, uintptr_t user);

/* Sets the library's one camera search callback; null removes it. A removal waits for a running
 * call on another thread (from inside it, it returns at once) and no call follows it. Non-zero: done. */
ZLNET_API int32_t ZLNET_SetSearchDeviceCallBack(ZlnetSearchDeviceCallback callback, uintptr_t user);
/* Starts (start 1) a recorder's search for cameras of a link kind; each camera found is handed to the
 * search callback on a library thread. Non-zero: the search runs. */
ZLNET_API int32_t ZLNET_SearchDeviceControl(int32_t login, int32_t start, int32_t kind);

/* --- Archive ------------------------------------------------------------------------------------ */

/* A date and time of the device's clock. */
typedef struct ZLNET_Time
{
    int32_t year, month, day, hour, minute, second;
} ZLNET_Time;

/* Record types of ZLNET_RecordQuery. */
#define ZLNET_QUERY_ALL 0
#define ZLNET_QUERY_ALARM 1
#define ZLNET_QUERY_MOTION 2

/* Record file query (592 bytes). */
typedef struct ZLNET_RecordQuery
{
    int32_t channel;        /* 0 */
    int32_t reserved0;      /* 4 */
    int32_t type;           /* 8: ZLNET_QUERY_* */
    ZLNET_Time begin;       /* 12 */
    ZLNET_Time end;         /* 36 */
    uint8_t reserved1[532]; /* 60 */
} ZLNET_RecordQuery;

/* Kinds of a found recording. */
#define ZLNET_KIND_REGULAR 0
#define ZLNET_KIND_ALARM 1
#define ZLNET_KIND_MOTION 2
#define ZLNET_KIND_MANUAL 3

/* One recording found (196 bytes). */
typedef struct ZLNET_RecordFileInfo
{
    int32_t channel;      /* 0 */
    char name[124];       /* 4 */
    uint32_t size;        /* 128: bytes, at most 4 GB - 1 */
    uint8_t reserved0[4]; /* 132 */
    ZLNET_Time start;     /* 136 */
    ZLNET_Time end;       /* 160 */
    uint8_t reserved1[8]; /* 184 */
    uint8_t kind;         /* 192: ZLNET_KIND_* */
    uint8_t reserved2[3]; /* 193 */
} ZLNET_RecordFileInfo;

#define ZLNET_RECORD_FILES 1440 /* the most recordings one query returns */

/* Finds the recordings of a channel between begin and end (at most 31 days apart), oldest first;
 * writes as many as fit in size bytes and *count = their number. Non-zero: done (also when nothing
 * was found). */
ZLNET_API int32_t ZLNET_QueryRecordFile(int32_t login, const ZLNET_RecordQuery* query,
                                        ZLNET_RecordFileInfo* files, int32_t size, int32_t* count,
                                        int32_t waitMs);

/* Playback by time (572 bytes). */
typedef struct ZLNET_PlayBackParam
{
    int32_t channel;        /* 0 */
    int32_t stream;         /* 4: 0 main, 1 sub */
    ZLNET_Time begin;       /* 8 */
    ZLNET_Time end;         /* 32 */
    int32_t reserved0;      /* 56: 0 */
    int32_t flags;          /* 60: 18 */
    uint8_t reserved1[508]; /* 64 */
} ZLNET_PlayBackParam;

/* Playback data callback: (playback handle, data type, ZLNET_VideoFrameParam* or
 * ZLNET_AudioFrameParam* by type with the frame's bytes in data and size, unused 0, user value).
 * Answers 0 when it did not take the frame. The record and bytes are valid during the call. */
typedef int32_t (*ZlnetPlayBackCallback)(int32_t play, uint32_t dataType, const void* frameParam,
                                         uint32_t unused, uintptr_t user);

/* Plays a channel's recordings from begin to end, gaps skipped, each recording from a key frame, at
 * the pace they were recorded; the two unused arguments are 0. Returns the playback handle. */
ZLNET_API int32_t ZLNET_PlayBackByTime(int32_t login, const ZLNET_PlayBackParam* param, uintptr_t unused1,
                                       uintptr_t unused2, ZlnetPlayBackCallback callback, uintptr_t user);
/* Ends a playback, with the waiting rule of ZLNET_SetRealDataCallBackEx. Non-zero: done. */
ZLNET_API int32_t ZLNET_StopPlayBack(int32_t play);
/* End callback of playbacks: (playback handle, reason, the playback's user value). Reason ZLNET_OK:
 * the playback reached the end of its range; else the error number of what broke it off
 * (ZLNET_ERR_NETWORK when the device closed or lost its stream, else the device's own error).
 * Called once, on the playback's thread after its last frame; never for a playback ended by
 * ZLNET_StopPlayBack (or a logout). */
typedef void (*ZlnetPlayBackEndCallback)(int32_t play, uint32_t reason, uintptr_t user);
/* Sets the end callback of every playback (null: none). */
ZLNET_API void ZLNET_SetPlayBackEndCallBack(ZlnetPlayBackEndCallback callback);
/* Pauses (pause 1) or resumes (0) a playback; never waits for its callback, so it may be called from
 * inside it. Non-zero: done. */
ZLNET_API int32_t ZLNET_PausePlayBack(int32_t play, int32_t pause);
/* One speed step faster or slower (four steps each way: 2 to 5 times faster, or slower). Non-zero:
 * done; 0 at the fastest or slowest step. */
ZLNET_API int32_t ZLNET_FastPlayBack(int32_t play);
ZLNET_API int32_t ZLNET_SlowPlayBack(int32_t play);

/* Download file modes. */
#define ZLNET_FILE_MODE_RAW 1       /* the pictures' bytes as they come */
#define ZLNET_FILE_MODE_CONTAINER 2 /* a container chosen by the file's extension (".avi", ".mp4") */

/* Sets how this login's downloads write their files. Non-zero: done. */
ZLNET_API int32_t ZLNET_SetDownloadFileMode(int32_t login, int32_t mode);

/* Download by time (576 bytes). */
typedef struct ZLNET_DownloadParam
{
    int32_t channel;        /* 0 */
    uint8_t reserved0[8];   /* 4 */
    ZLNET_Time begin;       /* 12 */
    ZLNET_Time end;         /* 36 */
    char path[260];         /* 60: the file to write, NUL-terminated */
    uint8_t reserved1[256]; /* 320 */
} ZLNET_DownloadParam;

#define ZLNET_DOWNLOAD_FAILED (-1) /* the index of a download's failure report */

/* Download position callback: (download handle, total bytes, bytes downloaded, index, the recording
 * being downloaded, user value). Before the size is known total is 0. The last report of a complete
 * download has downloaded equal to total (non-zero), after the file was written; a failed download's
 * last report has index ZLNET_DOWNLOAD_FAILED, and ZLNET_GetLastError on the callback's thread tells
 * why (its file is removed). */
typedef void (*ZlnetDownloadPosCallback)(int32_t download, uint32_t total, uint32_t downloaded, int32_t index,
                                         ZLNET_RecordFileInfo file, uintptr_t user);

/* Downloads a channel's recordings from begin to end into the file at param->path, as fast as the
 * device sends them. Returns the download handle. */
ZLNET_API int32_t ZLNET_DownloadByTime(int32_t login, const ZLNET_DownloadParam* param,
                                       ZlnetDownloadPosCallback callback, uintptr_t user);
/* Ends a download with the waiting rule of ZLNET_SetRealDataCallBackEx; a download that is not complete
 * leaves no file. Also done for a download that ended already. Non-zero: done. */
ZLNET_API int32_t ZLNET_StopDownload(int32_t download);

/* --- Firmware upgrade --------------------------------------------------------------------------- */

/* Upgrade callback: (login, upgrade handle, total, sent, user value): (package bytes, bytes sent)
 * while sending; (-1, percent) while the device installs; (0, -1) installed, the device restarts;
 * (any, -2) the upgrade failed. No report follows the last two. */
typedef void (*ZlnetUpgradeCallback)(int32_t login, int32_t upgrade, int32_t total, int32_t sent,
                                     uintptr_t user);

/* Opens an upgrade of type 1 (the device's firmware) with the package file at path; nothing is sent
 * before ZLNET_SendUpgrade. Returns the upgrade handle. */
ZLNET_API int32_t ZLNET_StartUpgradeEx(int32_t login, int32_t type, const char* path,
                                       ZlnetUpgradeCallback callback, uintptr_t user);
/* Starts sending an opened upgrade's package; reports follow on a library thread. Non-zero: started. */
ZLNET_API int32_t ZLNET_SendUpgrade(int32_t upgrade);
/* Ends an upgrade's reports, with the waiting rule of ZLNET_SetRealDataCallBackEx (the device goes on
 * with what it received). Non-zero: done. */
ZLNET_API int32_t ZLNET_CloseUpgrade(int32_t upgrade);

/* --- LAN device search --------------------------------------------------------------------------- */

/* One device found by ZLNET_SearchDevices (156 bytes). */
typedef struct ZlnetSearchRecord
{
    char ip[16];           /* 0: IPv4 address, dotted text */
    int32_t port;          /* 16 */
    uint8_t reserved1[4];  /* 20 */
    char netmask[16];      /* 24 */
    char gateway[16];      /* 40 */
    char mac[20];          /* 56: "aa:bb:cc:dd:ee:ff" */
    uint8_t reserved2[80]; /* 76 */
} ZlnetSearchRecord;

/* Searches the LAN for up to waitMs and writes one record per device found into buffer, as many
 * whole records as fit in size bytes; *returnedLength = the bytes written. Non-zero: done (also
 * when nothing was found); 0: failed, last error set. */
ZLNET_API int32_t ZLNET_SearchDevices(char* buffer, int32_t size, int32_t* returnedLength, int32_t waitMs);

#ifdef __cplusplus
}
#endif

#endif /* ZLNETSDK_H */
