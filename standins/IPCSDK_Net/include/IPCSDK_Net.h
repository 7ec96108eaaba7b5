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

/* Moves a camera (IpcnetPtzCommand); speeds 1..100; stop non-zero ends the movement. */
IPCNET_API bool IPCNET_PTZControl(int32_t login, int32_t channel, int32_t command, int32_t panSpeed,
                                  int32_t tiltSpeed, uint8_t stop);

#ifdef __cplusplus
}
#endif

#endif /* IPCSDK_NET_H */
