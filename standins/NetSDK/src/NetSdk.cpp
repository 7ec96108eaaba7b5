// libNetSDK over the stand-ins' client core: each login is a control connection to the device,
// each live play a media stream with its own delivery thread.

#include "NetSDK.h"

#include "ConfigCommands.h"
#include "DeviceReplies.h"
#include "FrameRecord.h"
#include "Library.h"
#include "zstandin/LivePlays.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace {

using nlohmann::json;
using zstandin::Millis;

constexpr std::int32_t kDefaultWaitMs = 10000;
// No wait of the library exceeds this, whatever a caller passes.
constexpr std::int32_t kLongestWaitMs = 600000;

thread_local std::uint64_t tFrameSendTimeNs = 0;

class Library
{
public:
    zstandin::LibraryCore core{
        {NETSDK_ERR_FAILED, NETSDK_ERR_TIMEOUT, NETSDK_ERR_CONNECT, NETSDK_ERR_NOT_LOGGED_IN},
        {
            {"bad_password", NETSDK_ERR_PASSWORD},
            {"unknown_user", NETSDK_ERR_USER},
            {"too_many_sessions", NETSDK_ERR_SESSIONS},
            {"not_logged_in", NETSDK_ERR_NOT_LOGGED_IN},
            {"bad_channel", NETSDK_ERR_CHANNEL},
            {"no_ptz", NETSDK_ERR_CHANNEL},
            {"no_section", NETSDK_ERR_UNSUPPORTED},
            {"unknown_op", NETSDK_ERR_UNSUPPORTED},
        },
        "NetSDK"};
    std::atomic<bool> initialised{false};
    std::atomic<std::int32_t> connectWaitMs{kDefaultWaitMs};
    std::atomic<std::int32_t> connectTries{1};
    zstandin::LivePlays plays;
};

Library& library()
{
    static Library instance;
    return instance;
}

template <typename T> T fail(std::int32_t error, T result)
{
    return library().core.fail(error, result);
}

Millis boundedWait(std::int32_t waitMs)
{
    return Millis(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs));
}

// Sends a request of a login; nullopt (last error set) when it failed.
std::optional<json> ask(std::int32_t loginHandle, const json& request, std::int32_t waitMs)
{
    return library().core.ask(loginHandle, request, boundedWait(waitMs));
}

} // namespace

const zstandin::LibraryCore& netsdk::core()
{
    return library().core;
}

static_assert(sizeof(NetsdkDeviceRecord) == 832);
static_assert(offsetof(NetsdkDeviceRecord, analogChannels) == 288);
static_assert(offsetof(NetsdkDeviceRecord, digitalChannels) == 324);
static_assert(offsetof(NetsdkDeviceRecord, deviceKind) == 332);
static_assert(sizeof(NetsdkClientRecord) == 20);

extern "C" {

int32_t H264_DVR_Init(NetsdkDisconnectCallback, uintptr_t)
{
    library().initialised = true;
    return 1;
}

bool NetSdk_Cleanup(void)
{
    Library& lib = library();
    if (!lib.initialised.exchange(false))
        return fail(NETSDK_ERR_NOT_INITIALISED, false);
    lib.plays.stopAll();
    for (auto& login : lib.core.logins.removeAll())
        login->connection->close();
    return true;
}

int32_t NetSdk_GetLastError(void)
{
    return library().core.lastError();
}

bool H264_DVR_SetConnectTime(int32_t waitMs, int32_t tries)
{
    if (waitMs <= 0 || tries < 1)
        return fail(NETSDK_ERR_BAD_ARGUMENT, false);
    library().connectWaitMs = std::min(waitMs, kLongestWaitMs);
    library().connectTries = std::min(tries, 10);
    return true;
}

int32_t NetSdk_Login(const char* host, uint16_t port, const char* user, const char* password,
                     NetsdkDeviceRecord* device, int32_t* error, int32_t)
{
    auto failed = [error](std::int32_t code) {
        if (error)
            *error = code;
        return fail(code, 0);
    };
    Library& lib = library();
    if (!lib.initialised)
        return failed(NETSDK_ERR_NOT_INITIALISED);
    if (!host || !user || !password || !device)
        return failed(NETSDK_ERR_BAD_ARGUMENT);
    const auto login =
        lib.core.login(host, port, user, password, Millis(lib.connectWaitMs.load()), lib.connectTries.load());
    if (!login)
        return failed(lib.core.lastError());
    netsdk::fillDeviceRecord(login->second, *device);
    if (error)
        *error = NETSDK_OK;
    return login->first;
}

int32_t NetSdk_Logout(int32_t loginHandle)
{
    Library& lib = library();
    if (!lib.core.logins.find(loginHandle))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    // The login's plays end with it.
    lib.plays.stopOf(loginHandle);
    return lib.core.logout(loginHandle) ? 1 : 0;
}

int32_t H264_DVR_GetDevConfig(int32_t login, uint32_t command, int32_t, void* buffer, uint32_t size,
                              uint32_t* returned, int32_t waitMs)
{
    const netsdk::ConfigCommand* entry = netsdk::findConfigCommand(command);
    if (!library().core.logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    if (!entry)
        return fail(NETSDK_ERR_UNSUPPORTED, 0);
    if (!buffer || size < entry->size)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "settings.get"}, {"section", entry->section}}, waitMs);
    if (!reply)
        return 0;
    entry->read(reply->value("value", json()), static_cast<std::uint8_t*>(buffer));
    if (returned)
        *returned = entry->size;
    return 1;
}

int32_t H264_DVR_SetDevConfig(int32_t login, uint32_t command, int32_t, const void* buffer, uint32_t size,
                              int32_t waitMs)
{
    const netsdk::ConfigCommand* entry = netsdk::findConfigCommand(command);
    if (!library().core.logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    if (!entry || !entry->write)
        return fail(NETSDK_ERR_UNSUPPORTED, 0);
    if (!buffer || size < entry->size)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    auto current = ask(login, {{"op", "settings.get"}, {"section", entry->section}}, waitMs);
    if (!current)
        return 0;
    json section = current->value("value", json());
    entry->write(static_cast<const std::uint8_t*>(buffer), section);
    if (!ask(login, {{"op", "settings.set"}, {"section", entry->section}, {"value", section}}, waitMs))
        return 0;
    return 1;
}

int32_t NetSdk_RealPlay(int32_t loginHandle, const NetsdkClientRecord* request)
{
    Library& lib = library();
    if (!request)
        return fail(NETSDK_ERR_BAD_ARGUMENT, -1);
    return lib.plays.start(lib.core, loginHandle, request->channel, request->stream != 0,
                           Millis(lib.connectWaitMs.load()));
}

bool NetSdk_StopRealPlay(int32_t playHandle, int32_t)
{
    return library().plays.stop(playHandle) || fail(NETSDK_ERR_BAD_ARGUMENT, false);
}

bool NetSdk_SetRealDataCallback(int32_t playHandle, NetsdkDataCallback callback, uintptr_t user)
{
    const bool set =
        callback && library().plays.setFrameHandler(
                        playHandle, [playHandle, callback, user](const zstandin::MediaFrame& frame) {
                            const NetsdkFrameRecord record = netsdk::toFrameRecord(frame);
                            tFrameSendTimeNs = frame.header.sendTimeNs;
                            callback(playHandle, &record, user);
                            tFrameSendTimeNs = 0;
                        });
    return set || fail(NETSDK_ERR_BAD_ARGUMENT, false);
}

bool NetSdk_DelRealDataCallback(int32_t playHandle, NetsdkDataCallback, uintptr_t)
{
    return library().plays.clearFrameHandler(playHandle) || fail(NETSDK_ERR_BAD_ARGUMENT, false);
}

bool NetSdk_PTZControl(int32_t login, int32_t channel, int32_t command, uint8_t stop, uint8_t speed)
{
    if (command < 0 || command > 11)
        return fail(NETSDK_ERR_BAD_ARGUMENT, false);
    return ask(login,
               {{"op", "ptz"},
                {"channel", channel},
                {"command", command},
                {"stop", stop != 0},
                {"speed", speed}},
               kDefaultWaitMs)
        .has_value();
}

bool NetSdk_ControlDevice(int32_t login, int32_t type, int32_t waitMs)
{
    if (type != 0)
        return fail(NETSDK_ERR_UNSUPPORTED, false);
    return ask(login, {{"op", "control"}, {"action", "reboot"}}, waitMs).has_value();
}

uint64_t NetSdk_CurrentFrameSendTimeNs(void)
{
    return tFrameSendTimeNs;
}

} // extern "C"
