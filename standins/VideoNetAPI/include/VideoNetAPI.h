/* VideoNetAPI: the device library of protocol-4 cameras and recorders.
 *
 * Handles are positive 32-bit numbers, never reused while the process runs; waits are milliseconds.
 * The library keeps no last error: a call answers failure by its result alone (the login also
 * through its error out). Callbacks run on the library's own threads, never inside the call that set
 * them up. Records are little-endian; pointer-free records have the exact sizes given below.
 */
#ifndef VIDEONETAPI_H
#define VIDEONETAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VIDEONET_API __attribute__((visibility("default")))

/* Ordinal numbers of the entry points, by which the device library's callers know them. */
enum VideoNetOrdinal
{
    VIDEONET_ORD_INIT = 1,                    /* VideoNet_Init */
    VIDEONET_ORD_CLEANUP = 2,                 /* VideoNet_Cleanup */
    VIDEONET_ORD_LOGIN = 5,                   /* VideoNet_Login */
    VIDEONET_ORD_LOGOUT = 7,                  /* VideoNet_Logout */
    VIDEONET_ORD_GET_DEV_CONFIG = 11,         /* VideoNet_GetDevConfig */
    VIDEONET_ORD_SET_DEV_CONFIG = 12,         /* VideoNet_SetDevConfig */
    VIDEONET_ORD_REAL_PLAY = 15,              /* VideoNet_RealPlay */
    VIDEONET_ORD_STOP_REAL_PLAY = 16,         /* VideoNet_StopRealPlay */
    VIDEONET_ORD_SET_REAL_DATA_CALLBACK = 19, /* VideoNet_SetRealDataCallback */
    VIDEONET_ORD_DEL_REAL_DATA_CALLBACK = 21, /* VideoNet_DelRealDataCallback */
    VIDEONET_ORD_CONTROL_DEVICE = 39,         /* VideoNet_ControlDevice */
};

/* Error numbers (negative): the login's error out, and the answers of the configuration calls. */
enum VideoNetError
{
    VIDEONET_OK = 0,
    VIDEONET_ERR_FAILED = -10000,          /* a failure without a number of its own */
    VIDEONET_ERR_NOT_INITIALISED = -10001, /* VideoNet_Init has not run */
    VIDEONET_ERR_BAD_ARGUMENT = -10002,    /* a null or too small record, an unknown handle */
    VIDEONET_ERR_TIMEOUT = -10003,         /* the device did not answer within the wait */
    VIDEONET_ERR_CONNECT = -10005,         /* no device answers at the address, or it went away */
    VIDEONET_ERR_NOT_LOGGED_IN = -11200,   /* the login handle is not (or no longer) valid */
    VIDEONET_ERR_LOCKED = -11203,          /* the account is locked for a while */
    VIDEONET_ERR_PASSWORD = -11301,        /* wrong password */
    VIDEONET_ERR_USER = -11302,            /* unknown user name */
    VIDEONET_ERR_USER_IN_USE = -11306,     /* the user is logged in elsewhere */
    VIDEONET_ERR_SESSIONS = -11307,        /* the device takes no further session */
    VIDEONET_ERR_NEEDS_REBOOT = -11401,    /* stored; takes effect after a restart */
    VIDEONET_ERR_UNSUPPORTED = -11000,     /* a command or operation the device does not offer */
    VIDEONET_ERR_CHANNEL = -11500,         /* no such channel */
};

/* Device record filled by the login (604 bytes). */
typedef struct HhsdkDeviceRecord
{
    char firmware[288];      /* 0: NUL-terminated firmware text */
    int32_t analogChannels;  /* 288 */
    uint8_t reserved1[32];   /* 292 */
    int32_t digitalChannels; /* 324 */
    int32_t reserved2;       /* 328 */
    int32_t deviceKind;      /* 332: 0, 1, 3, 4, 5 recorders; 2 and other values IP cameras */
    uint8_t reserved3[268];  /* 336 */
} HhsdkDeviceRecord;

/* Device kinds this library reports. */
enum VideoNetDeviceKind
{
    VIDEONET_KIND_RECORDER = 1,
    VIDEONET_KIND_IP_CAMERA = 2,
};

/* Live request (16 bytes). */
typedef struct HhsdkClientRecord
{
    int32_t channel; /* from 0 */
    int32_t stream;  /* 0 main stream, 1 sub stream */
    int32_t reserved[2];
} HhsdkClientRecord;

/* Frame types and video codings of HhsdkFrameRecord. */
enum VideoNetFrameType
{
    VIDEONET_FRAME_KEY = 1,
    VIDEONET_FRAME_OTHER = 3,
    VIDEONET_FRAME_AUDIO = 10,
};
enum VideoNetCoding
{
    VIDEONET_CODING_H264 = 2,
    VIDEONET_CODING_MJPEG = 3,
};

/* One frame given to a data callback. `data` points into the library's buffer and is valid only
 * during the callback. Video: H.264 access units in Annex B with the parameter sets before every key
 * frame, or whole JPEG pictures. Audio: an 8-byte prefix, then G.711 A-law, 8000 Hz mono. */
typedef struct HhsdkFrameRecord
{
    int32_t frameType;                              /* VideoNetFrameType */
    const uint8_t* data;                            /* the frame's bytes */
    uint32_t size;                                  /* their number */
    int32_t year, month, day, hour, minute, second; /* the device's wall-clock time of the frame */
    int32_t reserved[2];
    uint32_t frameTime; /* the device clock in milliseconds, low 32 bits */
    uint32_t frameRate; /* frames per second of the stream; 0 = not given */
    uint16_t width;
    uint16_t height;
    int32_t coding; /* VideoNetCoding of video frames; 0 for audio and other codings */
} HhsdkFrameRecord;

/* Data callback: (play handle, frame, user value); the library ignores its result. */
typedef int32_t (*VideoNetDataCallback)(int32_t playHandle, const HhsdkFrameRecord* frame, uintptr_t user);
/* Disconnect callback: a login's connection to its device ended (login handle, two values that are
 * always 0, the user value given to VideoNet_Init). */
typedef void (*VideoNetDisconnectCallback)(int32_t login, uintptr_t reserved1, uintptr_t reserved2,
                                           uintptr_t user);

/* Configuration commands (VideoNet_GetDevConfig / VideoNet_SetDevConfig). */
enum VideoNetConfigCommand
{
    VIDEONET_CONFIG_PASSWORD = 8,  /* HhsdkPasswordRecord, write */
    VIDEONET_CONFIG_NETWORK = 20,  /* HhsdkNetworkRecord, read and write */
    VIDEONET_CONFIG_DEFAULTS = 33, /* HhsdkDefaultsRecord, write: back to the factory settings */
    VIDEONET_CONFIG_DHCP = 37,     /* HhsdkDhcpRecord, read and write */
    VIDEONET_CONFIG_DNS = 43,      /* HhsdkDnsRecord, read and write */
};

/* Command 20: the wired network (272 bytes). Addresses: 4 bytes, first octet first. */
typedef struct HhsdkNetworkRecord
{
    uint8_t reserved1[64]; /* 0 */
    uint8_t address[4];    /* 64 */
    uint8_t mask[4];       /* 68 */
    uint8_t gateway[4];    /* 72 */
    uint8_t reserved2[33]; /* 76 */
    char mac[32];          /* 109: "aa:bb:cc:dd:ee:ff", NUL-terminated; read only */
    uint8_t reserved3[131];
} HhsdkNetworkRecord;

/* Command 43: DNS servers (8 bytes). */
typedef struct HhsdkDnsRecord
{
    uint8_t first[4];
    uint8_t second[4];
} HhsdkDnsRecord;

/* Command 37: DHCP (132 bytes). */
typedef struct HhsdkDhcpRecord
{
    uint8_t enabled; /* 0: non-zero when the wired address comes from DHCP */
    uint8_t reserved[131];
} HhsdkDhcpRecord;

/* Command 8: password change (96 bytes), NUL-terminated texts. */
typedef struct HhsdkPasswordRecord
{
    char user[32];            /* 0 */
    char currentPassword[32]; /* 32 */
    char newPassword[32];     /* 64 */
} HhsdkPasswordRecord;

/* Command 33: factory settings (10 bytes); every flag 1 restores everything. */
typedef struct HhsdkDefaultsRecord
{
    uint8_t flags[10];
} HhsdkDefaultsRecord;

/* --- Life cycle --------------------------------------------------------------------------------- */

/* Readies the library; the disconnect callback (may be null) is called with the user value. The last
 * argument is unused (0). Greater than 0: ready. */
VIDEONET_API int32_t VideoNet_Init(VideoNetDisconnectCallback disconnected, uintptr_t user, uintptr_t unused);
/* Ends every play and login; false when the library was not initialised. */
VIDEONET_API bool VideoNet_Cleanup(void);

/* --- Login -------------------------------------------------------------------------------------- */

/* Logs in and fills the device record (may not be null). Returns the login handle, or 0 with *error
 * (when error is not null) set to the reason; 0 in *error after a login without fault. */
VIDEONET_API int32_t VideoNet_Login(const char* host, uint16_t port, const char* user, const char* password,
                                    HhsdkDeviceRecord* device, int32_t* error, int32_t unused);
/* Ends the login and its plays. Non-zero: done. */
VIDEONET_API int32_t VideoNet_Logout(int32_t login);

/* --- Configuration ------------------------------------------------------------------------------ */

/* Reads a configuration record into buffer (size at least the record's). 1: filled, *returned (may
 * be null) = the record's size; 0 or a negative error number: failed. waitMs 0: 10000. */
VIDEONET_API int32_t VideoNet_GetDevConfig(int32_t login, uint32_t command, int32_t channel, void* buffer,
                                           uint32_t size, uint32_t* returned, int32_t waitMs);
/* Writes a configuration record. 1: stored; VIDEONET_ERR_NEEDS_REBOOT: stored, takes effect after a
 * restart; 0 or another negative error number: failed. */
VIDEONET_API int32_t VideoNet_SetDevConfig(int32_t login, uint32_t command, int32_t channel,
                                           const void* buffer, uint32_t size, int32_t waitMs);

/* --- Live video --------------------------------------------------------------------------------- */

/* Starts a live stream; the play handle (>= 0), negative on failure. Frames are delivered only
 * once a data callback is set. */
VIDEONET_API int32_t VideoNet_RealPlay(int32_t login, const HhsdkClientRecord* request);
/* Stops a live stream. Called on another thread, it returns after a running callback of the stream
 * has returned, and no callback of the stream follows; called from inside that callback it returns
 * at once. */
VIDEONET_API bool VideoNet_StopRealPlay(int32_t play);
/* Sets the data callback of a stream; the user value is passed back with every frame. */
VIDEONET_API bool VideoNet_SetRealDataCallback(int32_t play, VideoNetDataCallback callback, uintptr_t user);
/* Removes the data callback, with the same waiting rule as VideoNet_StopRealPlay. */
VIDEONET_API bool VideoNet_DelRealDataCallback(int32_t play, VideoNetDataCallback callback, uintptr_t unused);

/* --- Device control ----------------------------------------------------------------------------- */

/* Device control: type 0 restarts the device. */
VIDEONET_API bool VideoNet_ControlDevice(int32_t login, int32_t type, int32_t waitMs);

#ifdef __cplusplus
}
#endif

#endif /* VIDEONETAPI_H */
