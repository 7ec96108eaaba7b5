#pragma once
// libP2PSDKClient: the protocol-3 device library. A connection is a handle made by kp2p_create,
// connected to a device and logged in; each call answers its own error value (0 is success), the
// library keeps no last error. Frames of open streams come through the callback table given to
// kp2p_init, on threads of the library.

#include <stdint.h>

#if defined(__GNUC__)
#define KP2P_API __attribute__((visibility("default")))
#else
#define KP2P_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Error values of the calls (0 is success).
enum
{
    KP2P_OK = 0,
    KP2P_ERR_FAILED = 1,
    KP2P_ERR_BAD_HANDLE = 2,
    KP2P_ERR_CONNECT = 3, // no device of this library answers at the address
    KP2P_ERR_TIMEOUT = 4,
    KP2P_ERR_NOT_LOGGED_IN = 5,
    KP2P_ERR_PASSWORD = 6, // wrong user name or password
    KP2P_ERR_USER = 7,
    KP2P_ERR_SESSIONS = 8,     // the device serves no more sessions
    KP2P_ERR_CHANNEL = 9,      // the device has no such channel
    KP2P_ERR_STREAM_OPEN = 10, // the stream of this channel and flag is open already
    KP2P_ERR_UNSUPPORTED = 11,
};

// Frame types of onFrame.
enum
{
    KP2P_FRAME_AUDIO = 0,
    KP2P_FRAME_KEY = 1,
    KP2P_FRAME_OTHER = 2,
    KP2P_FRAME_IGNORED = 15,
};

// Stream flags of kp2p_open_stream.
enum
{
    KP2P_STREAM_MAIN = 0,
    KP2P_STREAM_SUB = 1,
};

// One frame of an open stream: the connection's handle, the frame's type, its bytes (valid during
// the call), the channel, the stream flag, and for video its size and codec name ("h264", "h265",
// "jpeg").
typedef void (*Kp2pFrameCallback)(uint32_t handle, void* reserved, int32_t type, const uint8_t* data,
                                  uint32_t size, uint32_t channel, int32_t streamFlag, void* reserved8,
                                  int32_t width, int32_t height, void* reserved11, void* reserved12,
                                  void* reserved13, const char* codec);
// A connection's device went away.
typedef void (*Kp2pDisconnectCallback)(uint32_t handle, void* reserved);
// Any other entry of the table; this library never calls them.
typedef void (*Kp2pUnusedCallback)(void);

// The 18 entries of the callback table, in the library's order.
typedef struct Kp2pCallbacks
{
    Kp2pUnusedCallback unused0;
    Kp2pDisconnectCallback onDisconnect;
    Kp2pUnusedCallback onDeviceSearch;
    Kp2pUnusedCallback unused3;
    Kp2pUnusedCallback onPtzResult;
    Kp2pUnusedCallback onStreamReplyA;
    Kp2pUnusedCallback onStreamReplyB;
    Kp2pUnusedCallback unused7;
    Kp2pFrameCallback onFrame;
    Kp2pUnusedCallback onStarted;
    Kp2pUnusedCallback unused10;
    Kp2pUnusedCallback onStopped;
    Kp2pUnusedCallback onRecordData;
    Kp2pUnusedCallback onCallResult;
    Kp2pUnusedCallback onHangupResult;
    Kp2pUnusedCallback onVconRecv;
    Kp2pUnusedCallback onRemoteSetup;
    Kp2pUnusedCallback onP2PError;
} Kp2pCallbacks;

KP2P_API int32_t kp2p_init(const Kp2pCallbacks* callbacks);
KP2P_API int32_t kp2p_exit(void);
// A new connection handle (never reused), 0 on failure.
KP2P_API uint32_t kp2p_create(int32_t reserved);
// Connects the handle to the device at host:port; the id text is unused for addressed devices.
KP2P_API int32_t kp2p_connect(uint32_t handle, const char* id, const char* host, uint16_t port);
KP2P_API int32_t kp2p_login(uint32_t handle, const char* user, const char* password);
// Ends the connection (its streams first) and frees the handle.
KP2P_API int32_t kp2p_close(uint32_t handle);
// Opens the stream of a channel; frames follow through onFrame. No frame of the stream is delivered
// once kp2p_close_stream returns (from another thread).
KP2P_API int32_t kp2p_open_stream(uint32_t handle, uint32_t channel, int32_t streamFlag);
KP2P_API int32_t kp2p_close_stream(uint32_t handle, uint32_t channel, int32_t streamFlag);

#ifdef __cplusplus
}
#endif
