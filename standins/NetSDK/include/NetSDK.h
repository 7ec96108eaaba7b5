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
    NETSDK_ORD_SEARCH_DIGITAL = 87,         /* NetSdk_SearchDigitalDevices */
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
    NETSDK_ERR_BAD_VALUE = -11003,       /* the device refused a value of the record */
    NETSDK_ERR_BUSY = -11004,            /* the device is busy with the same work */
    NETSDK_ERR_NO_WIFI = -11005,         /* the device has no Wi-Fi, or the network is not there */
    NETSDK_ERR_WIFI_KEY = -11006,        /* the Wi-Fi network refused the key */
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

/* Configuration commands this library serves (H264_DVR_GetDevConfig / H264_DVR_SetDevConfig). Read
 * and write unless said otherwise; "channel" is the channel argument the command takes. */
enum NetSdkConfigCommand
{
    NETSDK_CONFIG_PASSWORD = 8,          /* 96 bytes, write only, channel 0: NetsdkPasswordRecord */
    NETSDK_CONFIG_ABILITY = 9,           /* 204 bytes, read, channel -1: byte 54 non-zero = Wi-Fi */
    NETSDK_CONFIG_MOTION_GRID = 13,      /* 8 bytes, read, channel 0: NetsdkMotionGridRecord */
    NETSDK_CONFIG_DST = 18,              /* 192 bytes: NetsdkDstRecord */
    NETSDK_CONFIG_NETWORK = 20,          /* 144 bytes, channel 0: NetsdkNetworkRecord */
    NETSDK_CONFIG_RECORDING = 23,        /* 1360 bytes, channel = channel: NetsdkRecordingRecord */
    NETSDK_CONFIG_MOTION = 24,           /* 2692 bytes a channel; channel -1 reads 64 records */
    NETSDK_CONFIG_FORMAT = 29,           /* 32 bytes, write only, channel -1: NetsdkFormatRequest */
    NETSDK_CONFIG_CHANNEL_NAMES = 31,    /* 4096 bytes, channel -1: NetsdkChannelNameRecord */
    NETSDK_CONFIG_RESET = 33,            /* 11 bytes, write only, channel -1: NetsdkResetRequest */
    NETSDK_CONFIG_STORAGE = 34,          /* 5188 bytes, read, channel 0: disks and partitions */
    NETSDK_CONFIG_DHCP = 37,             /* 165 bytes, channel 0: NetsdkDhcpRecord */
    NETSDK_CONFIG_NTP = 41,              /* 216 bytes, channel -1: NetsdkNtpRecord */
    NETSDK_CONFIG_DNS = 43,              /* 8 bytes, channel 0: NetsdkDnsRecord */
    NETSDK_CONFIG_SYSTEM_TIME = 45,      /* 32 bytes, channel -1: NetsdkSystemTimeRecord */
    NETSDK_CONFIG_WIFI = 66,             /* 284 bytes: NetsdkWifiRecord */
    NETSDK_CONFIG_WIFI_SCAN = 67,        /* 4484 bytes, read, channel -1: NetsdkWifiScanRecord */
    NETSDK_CONFIG_DIGITAL_CHANNEL = 79,  /* 19356 bytes, channel = digital channel from 0 */
    NETSDK_CONFIG_DIGITAL_STATE = 102,   /* 13696 bytes, read, channel -1: NetsdkDigitalStateRecord */
    NETSDK_CONFIG_OPERATING_MODE = 103,  /* 2056 bytes, channel -1: NetsdkOperatingModeRecord */
    NETSDK_CONFIG_OPERATING_MODES = 141, /* 2088 bytes, read, channel -1: NetsdkOperatingModeListRecord */
    NETSDK_CONFIG_TIME_ZONE = 165,       /* 8 bytes, channel -1: NetsdkTimeZoneRecord */
};
#define NETSDK_ABILITY_SIZE 204
#define NETSDK_STORAGE_SIZE 5188
#define NETSDK_MAX_CHANNELS 64
#define NETSDK_MAX_DIGITAL_ENTRIES 32
#define NETSDK_MAX_WIFI_NETWORKS 32
#define NETSDK_MAX_FOUND_DEVICES 256
#define NETSDK_MAX_OPERATING_MODES 32

/* Command 20: the wired interface (144 bytes). Addresses are four bytes, first octet first. */
typedef struct NetsdkNetworkRecord
{
    uint8_t reserved1[64]; /* 0 */
    uint8_t address[4];    /* 64 */
    uint8_t mask[4];       /* 68 */
    uint8_t gateway[4];    /* 72 */
    uint8_t reserved2[33]; /* 76 */
    char mac[32];          /* 109: "aa:bb:cc:dd:ee:ff" */
    uint8_t reserved3[3];  /* 141 */
} NetsdkNetworkRecord;

/* Command 43: DNS servers (8 bytes). */
typedef struct NetsdkDnsRecord
{
    uint8_t first[4];
    uint8_t second[4];
} NetsdkDnsRecord;

/* Command 37: DHCP of the wired and the Wi-Fi interface (165 bytes). */
typedef struct NetsdkDhcpRecord
{
    uint8_t wired;         /* 0 */
    uint8_t reserved1[65]; /* 1 */
    uint8_t wifi;          /* 66 */
    uint8_t reserved2[98]; /* 67 */
} NetsdkDhcpRecord;

/* Command 31: channel names, slot i = channel i (4096 bytes). */
typedef struct NetsdkChannelNameRecord
{
    char names[NETSDK_MAX_CHANNELS][64];
} NetsdkChannelNameRecord;

/* Command 66: Wi-Fi settings (284 bytes). */
typedef struct NetsdkWifiRecord
{
    uint8_t enabled;      /* 0 */
    char ssid[36];        /* 1 */
    uint8_t reserved1[3]; /* 37 */
    int32_t channel;      /* 40: the radio channel */
    char security[32];    /* 44 */
    char texts[64];       /* 76: two texts of 32 bytes, passed through */
    int32_t reserved2;    /* 140 */
    char key[128];        /* 144 */
    uint8_t address[4];   /* 272 */
    uint8_t mask[4];      /* 276 */
    uint8_t gateway[4];   /* 280 */
} NetsdkWifiRecord;

/* One network of a Wi-Fi scan (140 bytes); taken only when state is 1 or more. */
typedef struct NetsdkWifiNetwork
{
    char ssid[32];        /* 0 */
    int32_t channel;      /* 32 */
    int32_t signal;       /* 36: 1 very low .. 5 excellent */
    int32_t state;        /* 40: 1 visible */
    char security[32];    /* 44 */
    uint8_t reserved[64]; /* 76 */
} NetsdkWifiNetwork;

/* Command 67: the networks the device sees (4484 bytes). */
typedef struct NetsdkWifiScanRecord
{
    int32_t count; /* 0 */
    NetsdkWifiNetwork networks[NETSDK_MAX_WIFI_NETWORKS];
} NetsdkWifiScanRecord;

/* One configuration entry of a digital channel (604 bytes). */
typedef struct NetsdkDigitalEntry
{
    uint8_t used;           /* 0 */
    char user[64];          /* 1 */
    char password[64];      /* 65 */
    char address[131];      /* 129: dotted text */
    int32_t protocol;       /* 260: 0 native, other ONVIF */
    int32_t port;           /* 264 */
    int32_t reserved1[2];   /* 268: 0 and 10 */
    char name[64];          /* 276 */
    int32_t reserved2;      /* 340: 1 */
    int32_t stream;         /* 344: 0 main, 1 sub */
    uint8_t reserved3[256]; /* 348 */
} NetsdkDigitalEntry;

/* Command 79: one digital channel (19356 bytes). */
typedef struct NetsdkDigitalChannelRecord
{
    uint8_t enabled;                                        /* 0 */
    uint8_t reserved1[3];                                   /* 1 */
    int32_t reserved2[2];                                   /* 4: 0 and 10 */
    int32_t current;                                        /* 12: the entry in use, from 1; 0 none */
    uint8_t reserved3[4];                                   /* 16: byte 16 = 1 */
    NetsdkDigitalEntry entries[NETSDK_MAX_DIGITAL_ENTRIES]; /* 20 */
    int32_t enabledAgain;                                   /* 19348 */
    uint8_t reserved4[4];                                   /* 19352 */
} NetsdkDigitalChannelRecord;

/* Command 102: the link state of every digital channel (13696 bytes). */
typedef struct NetsdkDigitalState
{
    uint8_t reserved[164]; /* 0 */
    char state[50];        /* 164: "Connected", "Offline" or another text */
} NetsdkDigitalState;
typedef struct NetsdkDigitalStateRecord
{
    NetsdkDigitalState channels[NETSDK_MAX_CHANNELS];
} NetsdkDigitalStateRecord;

/* One camera found by NetSdk_SearchDigitalDevices (560 bytes). */
typedef struct NetsdkFoundDevice
{
    char name[64];          /* 0 */
    uint8_t address[4];     /* 64 */
    uint8_t mask[4];        /* 68 */
    uint8_t gateway[4];     /* 72 */
    uint8_t reserved1[164]; /* 76 */
    int32_t port;           /* 240 */
    uint8_t reserved2[25];  /* 244 */
    char mac[32];           /* 269 */
    uint8_t reserved3[259]; /* 301 */
} NetsdkFoundDevice;
typedef struct NetsdkDeviceSearchResult
{
    int32_t count; /* 0 */
    NetsdkFoundDevice devices[NETSDK_MAX_FOUND_DEVICES];
} NetsdkDeviceSearchResult;

/* Command 41: NTP (216 bytes). */
typedef struct NetsdkNtpRecord
{
    uint8_t enabled;      /* 0 */
    uint8_t reserved1[3]; /* 1 */
    char server[204];     /* 4 */
    int32_t interval;     /* 208: minutes between updates */
    int32_t reserved2;    /* 212 */
} NetsdkNtpRecord;

/* Command 45: the device's wall clock (32 bytes). */
typedef struct NetsdkSystemTimeRecord
{
    int32_t year, month, day, weekday, hour, minute, second, reserved;
} NetsdkSystemTimeRecord;

/* A daylight-saving rule: year, month, week, weekday, hour. */
typedef struct NetsdkDstRule
{
    int32_t year, month, week, weekday, hour;
} NetsdkDstRule;

/* Command 18: daylight saving (192 bytes). */
typedef struct NetsdkDstRecord
{
    uint8_t reserved1[136]; /* 0 */
    int32_t enabled;        /* 136 */
    int32_t reserved2;      /* 140 */
    NetsdkDstRule start;    /* 144 */
    int32_t reserved3;      /* 164 */
    NetsdkDstRule end;      /* 168 */
    int32_t reserved4;      /* 188 */
} NetsdkDstRecord;

/* Command 165: the time zone as UTC minus local time, in minutes (8 bytes). */
typedef struct NetsdkTimeZoneRecord
{
    int32_t minutesWest;
    int32_t reserved;
} NetsdkTimeZoneRecord;

/* A section of a day's worksheet (28 bytes). */
typedef struct NetsdkTimeSection
{
    int32_t enabled;
    int32_t startHour, startMinute, startSecond;
    int32_t endHour, endMinute, endSecond;
} NetsdkTimeSection;

/* Command 23: one channel's recording (1360 bytes). Kind masks: 1 regular, 2 alarm, 4 motion. */
typedef struct NetsdkRecordingRecord
{
    int32_t preRecord;                /* 0: seconds; above 0 = on */
    uint8_t redundancy;               /* 4 */
    uint8_t reserved[3];              /* 5 */
    int32_t lengthMinutes;            /* 8: 15, 30, 45 or 60 */
    int32_t mode;                     /* 12: 0 off, 1 manual, 2 by schedule */
    NetsdkTimeSection sections[7][6]; /* 16: day 0 Sunday */
    uint32_t kinds[7][6];             /* 1192 */
} NetsdkRecordingRecord;

/* Command 141: the operating modes (2088 bytes). Each mode is two rows of 32 bytes: element p of
 * row A (modes[i][0]) is the IP channel count of resolution code p (p = code below 6, code + 2 from
 * code 6), element 6 the most channels played back at once; row B the analog channel counts. */
typedef struct NetsdkOperatingModeListRecord
{
    int32_t count;                                    /* 0 */
    int32_t current;                                  /* 4 */
    uint8_t reserved[32];                             /* 8 */
    uint8_t modes[NETSDK_MAX_OPERATING_MODES][2][32]; /* 40 */
} NetsdkOperatingModeListRecord;

/* Command 103: the current operating mode (2056 bytes). */
typedef struct NetsdkOperatingModeRecord
{
    uint8_t reserved[2052];
    int32_t current; /* 2052 */
} NetsdkOperatingModeRecord;

/* Command 24: one channel's motion detection (2692 bytes). Region words: a 7 x 7 device keeps one
 * word per row (bit c = column c); a grid device keeps cell r * columns + c at bit i % 32 of word
 * i / 32, its size in command 13. */
typedef struct NetsdkMotionRecord
{
    uint8_t enabled;                  /* 0 */
    uint8_t reserved1[3];             /* 1 */
    int32_t level;                    /* 4: 1 lowest .. 6 highest */
    uint32_t region[32];              /* 8 */
    uint8_t recordChannels[64];       /* 136 */
    uint8_t reserved2[588];           /* 200 */
    int32_t ptzLinks[64][2];          /* 788: type, number */
    NetsdkTimeSection sections[7][6]; /* 1300: only section 0 of a day is used */
    uint8_t reserved3[4];             /* 2476 */
    uint8_t ptzAction;                /* 2480 */
    uint8_t reserved4;                /* 2481 */
    uint8_t email;                    /* 2482 */
    uint8_t reserved5[209];           /* 2483 */
} NetsdkMotionRecord;

/* Command 13: the motion grid of a grid device (8 bytes). */
typedef struct NetsdkMotionGridRecord
{
    int32_t rows;
    int32_t columns;
} NetsdkMotionGridRecord;

/* Command 29: formats a partition (32 bytes). */
typedef struct NetsdkFormatRequest
{
    int32_t kind;      /* 0: 3 */
    int32_t logical;   /* 4: the partition's logical number */
    int32_t disk;      /* 8: the physical disk number (from 0) */
    int32_t reserved1; /* 12 */
    uint8_t reserved2[16];
} NetsdkFormatRequest;

/* Command 33: back to the factory settings (11 bytes): ten bytes 1, then 0. */
typedef struct NetsdkResetRequest
{
    uint8_t parts[10];
    uint8_t end;
} NetsdkResetRequest;

/* Command 8: a password change (96 bytes); passwords as H264_DVR_EncryptPassword encodes them. */
typedef struct NetsdkPasswordRecord
{
    char user[32];
    char oldPassword[32];
    char newPassword[32];
} NetsdkPasswordRecord;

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

/* Searches the cameras a recorder sees on its network: kind 0 those of the device's own protocol,
 * kind 1 ONVIF cameras. Fills the result (143364 bytes); 1: filled, 0: failed, last error set. */
NETSDK_API uint8_t NetSdk_SearchDigitalDevices(int32_t login, NetsdkDeviceSearchResult* result, int32_t kind,
                                               int32_t waitMs);

/* Encodes a password as the device expects it in a password change: the NUL-terminated encoded text
 * in out (at least 100 bytes), out returned. A password of other than printable ASCII characters or
 * of more than 31 of them cannot be encoded: out is then empty and null returned. */
NETSDK_API char* H264_DVR_EncryptPassword(char* out, const char* password);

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
/* End callback of playbacks: (playback handle, reason, the playback's user value). Reason 0: the
 * playback reached the end of its range; else the error number of what broke it off
 * (NETSDK_ERR_CONNECT when the device closed or lost its stream, else the device's own error).
 * Called once, on the playback's delivery thread after its last frame; never for a playback ended
 * by NetSdk_StopPlayBack (or a logout). */
typedef void (*NetsdkPlayBackEndCallback)(int32_t playback, int32_t reason, uintptr_t user);
/* Sets the end callback of every playback (null: none). */
NETSDK_API void NetSdk_SetPlayBackEndCallBack(NetsdkPlayBackEndCallback callback);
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
