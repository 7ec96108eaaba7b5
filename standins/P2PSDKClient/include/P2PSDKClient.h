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

// Packet types of onRecordData.
enum
{
    KP2P_PACKET_AUDIO = 0,
    KP2P_PACKET_KEY = 1,
    KP2P_PACKET_OTHER = 2,
};

// File types of a search entry.
enum
{
    KP2P_FILE_REGULAR = 1, // regular and manual recordings
    KP2P_FILE_EVENT = 2,   // alarm and motion recordings
};

// Kinds a file search asks for (kp2p_rec_find_file_start), as bits.
enum
{
    KP2P_FIND_REGULAR = 1,
    KP2P_FIND_ALARM = 2,
    KP2P_FIND_MOTION = 4,
    KP2P_FIND_MANUAL = 8,
    KP2P_FIND_ALL = 15,
};

// What a playback (kp2p_rec_play_start2) plays.
enum
{
    KP2P_PLAY_ALL = 1,    // every recording
    KP2P_PLAY_EVENTS = 2, // alarm and motion recordings only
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
// One packet of a playback (kp2p_rec_play_start2) or an export (kp2p_rec_play_start), on the
// playback's own thread: the connection, the playback, the packet's type, its bytes (valid during the
// call), its description, and its device time in seconds since 1970 (the device's wall clock read as
// UTC, the scale of the search entries) split into its low and high halves.
typedef struct Kp2pRecordFrame
{
    int32_t width;     // video only
    int32_t height;    // video only
    int32_t frameRate; // frames per second; 0 for audio
    const char* codec; // "h264", "h265", "jpeg"; "" for audio
} Kp2pRecordFrame;
typedef void (*Kp2pRecordDataCallback)(uint32_t handle, uint32_t play, int32_t type, const uint8_t* data,
                                       uint32_t size, const Kp2pRecordFrame* frame, uint32_t timeLow,
                                       uint32_t timeHigh);
// A playback or an export ended by itself: reason 0 at the end of the asked range, else the error
// value of what broke it off. Called once, on the playback's thread, after its last packet; never
// for a playback ended by kp2p_rec_play_stop.
typedef void (*Kp2pRecordStoppedCallback)(uint32_t handle, uint32_t play, int32_t reason);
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
    Kp2pRecordStoppedCallback onStopped;
    Kp2pRecordDataCallback onRecordData;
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

// One entry of a file search page (20 bytes).
typedef struct Kp2pFileEntry
{
    uint32_t reserved;
    uint32_t fileType; // KP2P_FILE_*
    uint32_t begin;    // seconds since 1970, the device's wall clock read as UTC
    uint32_t end;
    uint32_t size; // bytes
} Kp2pFileEntry;

enum
{
    KP2P_PAGE_ENTRIES = 8
};

// One page of a file search: count entries, newest first; a negative count is a page without
// entries (the search goes on).
typedef struct Kp2pFilePage
{
    int32_t count;
    Kp2pFileEntry entries[KP2P_PAGE_ENTRIES];
} Kp2pFilePage;

// The recordings of one channel (channelCount 1, channels[0]) between begin and end (seconds, as in
// the entries) of the kinds of the mask (KP2P_FIND_*): a search handle, 0 on failure.
KP2P_API uint32_t kp2p_rec_find_file_start(uint32_t handle, int32_t channelCount, const uint8_t* channels,
                                           int64_t begin, int64_t end, int32_t kinds);
// The next page of a search, valid until the next call of that search; null when none is left.
KP2P_API const Kp2pFilePage* kp2p_rec_find_file_next(uint32_t search);
KP2P_API int32_t kp2p_rec_find_file_stop(uint32_t search);

// Plays the recordings of a channel from begin to end at their own pace (KP2P_PLAY_*): a playback id,
// 0 on failure. Packets come through onRecordData with the connection's handle.
KP2P_API uint32_t kp2p_rec_play_start2(uint32_t handle, int32_t channelCount, const uint8_t* channels,
                                       int64_t begin, int64_t end, int32_t recordType, int32_t reserved);
// Fetches the recordings of a channel from begin to end as fast as they come (for a file): a
// playback id, 0 on failure; onRecordData as above, onStopped at the end.
KP2P_API uint32_t kp2p_rec_play_start(uint32_t handle, int32_t channelCount, const uint8_t* channels,
                                      int64_t begin, int64_t end, int32_t reserved);
// Pause, continue and the speed level (-4 to 4; n > 0 plays n + 1 times as fast, n < 0 1 - n times
// slower) of a playback. They never wait for the playback's thread; callable from its callbacks.
KP2P_API int32_t kp2p_rec_play_pause(uint32_t play);
KP2P_API int32_t kp2p_rec_play_continue(uint32_t play);
KP2P_API int32_t kp2p_rec_play_speed(uint32_t play, int32_t level);
// Ends a playback: no packet of it is delivered once this returns (from another thread; called from
// inside its own callback it returns at once). A playback that ended by itself stops without error.
KP2P_API int32_t kp2p_rec_play_stop(uint32_t play);

#ifdef __cplusplus
}
#endif
