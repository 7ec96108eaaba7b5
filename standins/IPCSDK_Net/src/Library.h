#pragma once
// The inside of libIPCSDK_Net: its core (last error, logins), its live plays and the callbacks set for
// every login, shared by the live (IpcsdkNet.cpp) and archive (Archive.cpp) parts.

#include "IPCSDK_Net.h"
#include "zstandin/LibraryCore.h"
#include "zstandin/LivePlays.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ipcsdk {

using zstandin::Millis;
using zwire::Codec;
using zwire::FrameKind;
using zwire::MediaKind;

constexpr std::uint16_t kDefaultPort = 91;
constexpr Millis kWait{10000};
// What the library tells about its G.711 A-law audio.
constexpr std::uint16_t kAudioRate = 8000;
constexpr std::uint16_t kAudioBits = 8;
constexpr std::uint8_t kAudioChannels = 1;

class Library
{
public:
    zstandin::LibraryCore core{
        {IPCNET_ERR_FAILED, IPCNET_ERR_TIMEOUT, IPCNET_ERR_CONNECT, IPCNET_ERR_NOT_LOGGED_IN},
        {
            {"bad_password", IPCNET_ERR_PASSWORD},
            {"unknown_user", IPCNET_ERR_USER},
            {"too_many_sessions", IPCNET_ERR_SESSIONS},
            {"locked", IPCNET_ERR_LOCKED},
            {"not_logged_in", IPCNET_ERR_NOT_LOGGED_IN},
            {"bad_channel", IPCNET_ERR_CHANNEL},
            {"no_ptz", IPCNET_ERR_CHANNEL},
            {"unknown_op", IPCNET_ERR_UNSUPPORTED},
            {"no_record", IPCNET_ERR_NO_FILE},
        },
        "IPCSDK_Net"};
    std::atomic<bool> initialised{false};
    std::mutex exceptionMutex;
    IpcnetNetExceptionCallback exception = nullptr;
    uintptr_t exceptionUser = 0;
    zstandin::LivePlays plays;
};

Library& library();

// The description of a frame, with the time stamp the stream kind gives it.
HssdkStreamHeader headerOf(const zstandin::MediaFrame& frame, std::uint32_t timeStamp);

// Ends the searches, playbacks and downloads of a login (0: of every login); none of their callbacks
// follows.
void stopArchiveWork(std::int32_t login);

} // namespace ipcsdk
