// libVideoNetAPI over the stand-ins' library core: each login is a control connection to the
// device, each live play a media stream with its own delivery thread.

#include "VideoNetAPI.h"

#include "ConfigRecords.h"
#include "FrameRecord.h"
#include "zstandin/LibraryCore.h"
#include "zstandin/LivePlays.h"
#include "zstandin/RecordText.h"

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

// Also the fixed wait for logging in and for opening a live stream, whose entry points take none
// from the caller.
constexpr std::int32_t kDefaultWaitMs = 10000;
// No wait of the library exceeds this, whatever a caller passes.
constexpr std::int32_t kLongestWaitMs = 600000;

// The state shared by all entry points: the core with its logins and pending calls, the live
// plays, and the user's disconnect callback.
class Library
{
public:
    // The pairs turn the device's error words into this library's numbers; a missing section and
    // an unknown operation both count as unsupported.
    zstandin::LibraryCore core{
        {VIDEONET_ERR_FAILED, VIDEONET_ERR_TIMEOUT, VIDEONET_ERR_CONNECT, VIDEONET_ERR_NOT_LOGGED_IN},
        {
            {"bad_password", VIDEONET_ERR_PASSWORD},
            {"unknown_user", VIDEONET_ERR_USER},
            {"too_many_sessions", VIDEONET_ERR_SESSIONS},
            {"not_logged_in", VIDEONET_ERR_NOT_LOGGED_IN},
            {"bad_channel", VIDEONET_ERR_CHANNEL},
            {"no_section", VIDEONET_ERR_UNSUPPORTED},
            {"unknown_op", VIDEONET_ERR_UNSUPPORTED},
        },
        "VideoNetAPI"};
    // Tested by the login and the cleanup only; the other calls depend on finding their login or
    // play handle.
    std::atomic<bool> initialised{false};
    // Guards the callback and its user value together, so that one is never used with the other's
    // predecessor.
    std::mutex disconnectMutex;
    VideoNetDisconnectCallback disconnected = nullptr;
    uintptr_t disconnectUser = 0;
    zstandin::LivePlays plays;
};

Library& library()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Library& instance = *new Library();
    return instance;
}

// Zero and negative waits become the default: 0 gives 10000, 5000 stays as it is, 900000 is cut to
// 600000.
Millis boundedWait(std::int32_t waitMs)
{
    return Millis(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs));
}

// The answer of a failed configuration call: the library's number of the failure, never success.
std::int32_t failedAnswer()
{
    const std::int32_t error = library().core.lastError();
    // Zero or a positive number could be taken for an answer other than failure (1 means done), so
    // it is replaced by the general failure number.
    return error < 0 ? error : VIDEONET_ERR_FAILED;
}

// A device's acceptance: stored now, or stored for after a restart.
std::int32_t acceptedAnswer(const json& reply)
{
    return reply.value("restartNeeded", false) ? VIDEONET_ERR_NEEDS_REBOOT : 1;
}

// Missing channel counts become 0, and every kind other than "camera", a missing one included, is
// reported as a recorder. The reserved bytes are left as the caller passed them.
void fillDeviceRecord(const json& device, HhsdkDeviceRecord& record)
{
    zstandin::copyText(record.firmware, device, "firmware");
    record.analogChannels = device.value("analogChannels", 0);
    record.digitalChannels = device.value("digitalChannels", 0);
    record.deviceKind =
        device.value("kind", "") == "camera" ? VIDEONET_KIND_IP_CAMERA : VIDEONET_KIND_RECORDER;
}

// Tells the library's user (on the connection's own thread) that a login's device went away.
void watchDisconnect(std::int32_t login)
{
    // The login may already have ended again by now; then there is nothing to watch.
    const auto session = library().core.logins.find(login);
    if (!session)
        return;
    // Captures just the login number, so the handler does not keep its own session alive. The
    // callback is looked up when the connection closes, so a later VideoNet_Init also applies to
    // logins made before it.
    session->connection->setClosedHandler([login] {
        Library& lib = library();
        VideoNetDisconnectCallback callback = nullptr;
        uintptr_t user = 0;
        {
            // Copies the pair and releases the lock before calling out: a callback that calls
            // VideoNet_Init would otherwise wait for a mutex its own thread holds.
            std::lock_guard lock(lib.disconnectMutex);
            callback = lib.disconnected;
            user = lib.disconnectUser;
        }
        if (callback)
            callback(login, 0, 0, user);
    });
}

} // namespace

static_assert(sizeof(HhsdkDeviceRecord) == 604);
static_assert(offsetof(HhsdkDeviceRecord, analogChannels) == 288);
static_assert(offsetof(HhsdkDeviceRecord, digitalChannels) == 324);
static_assert(offsetof(HhsdkDeviceRecord, deviceKind) == 332);
static_assert(sizeof(HhsdkClientRecord) == 16);

extern "C" {

int32_t VideoNet_Init(VideoNetDisconnectCallback disconnected, uintptr_t user, uintptr_t)
{
    Library& lib = library();
    {
        std::lock_guard lock(lib.disconnectMutex);
        lib.disconnected = disconnected;
        lib.disconnectUser = user;
    }
    // Undoes the endAll of an earlier cleanup. It comes before the flag is set, so a login that
    // sees the library as initialised finds calls open again.
    lib.core.calls.reopen();
    lib.initialised = true;
    return 1;
}

bool VideoNet_Cleanup(void)
{
    Library& lib = library();
    // The exchange lets just one of several simultaneous cleanups go on; the others answer false.
    if (!lib.initialised.exchange(false))
        return lib.core.fail(VIDEONET_ERR_NOT_INITIALISED, false);
    // Logins and stream openings under way end now, not at their limits.
    lib.core.calls.endAll();
    lib.plays.stopAll();
    for (auto& login : lib.core.logins.removeAll()) {
        // Cleared before the close, so that ending the logins here is not reported to the user as
        // a lost device.
        login->connection->setClosedHandler({});
        login->connection->close();
    }
    return true;
}

int32_t VideoNet_Login(const char* host, uint16_t port, const char* user, const char* password,
                       HhsdkDeviceRecord* device, int32_t* error, int32_t)
{
    // Gives the reason both to the caller's error out, if there is one, and to the core, and
    // returns 0, which is no login handle.
    auto failed = [error](std::int32_t code) {
        if (error)
            *error = code;
        return library().core.fail(code, 0);
    };
    Library& lib = library();
    if (!lib.initialised)
        return failed(VIDEONET_ERR_NOT_INITIALISED);
    if (!host || !user || !password || !device)
        return failed(VIDEONET_ERR_BAD_ARGUMENT);
    const auto login = lib.core.login(host, port, user, password, Millis(kDefaultWaitMs), 1);
    if (!login)
        return failed(lib.core.lastError());
    // Reached after a successful login only, so a failed one leaves the caller's record untouched.
    // The login result holds the handle first and the device's description second.
    fillDeviceRecord(login->second, *device);
    watchDisconnect(login->first);
    if (error)
        *error = VIDEONET_OK;
    return login->first;
}

int32_t VideoNet_Logout(int32_t login)
{
    Library& lib = library();
    const auto session = lib.core.logins.find(login);
    if (!session)
        return lib.core.fail(VIDEONET_ERR_NOT_LOGGED_IN, 0);
    // A logout of our own is no disconnection to report.
    session->connection->setClosedHandler({});
    // The plays belong to the login, so they are stopped while it still exists.
    lib.plays.stopOf(login);
    return lib.core.logout(login) ? 1 : 0;
}

int32_t VideoNet_GetDevConfig(int32_t login, uint32_t command, int32_t, void* buffer, uint32_t size,
                              uint32_t* returned, int32_t waitMs)
{
    Library& lib = library();
    const videonet::ConfigCommand* entry = videonet::findConfigCommand(command);
    if (!lib.core.logins.find(login))
        return lib.core.fail(VIDEONET_ERR_NOT_LOGGED_IN, VIDEONET_ERR_NOT_LOGGED_IN);
    // Tested before the size check, which reads the entry. Commands without a read function, such
    // as the password change, can only be written.
    if (!entry || !entry->read)
        return lib.core.fail(VIDEONET_ERR_UNSUPPORTED, VIDEONET_ERR_UNSUPPORTED);
    if (!buffer || size < entry->size)
        return lib.core.fail(VIDEONET_ERR_BAD_ARGUMENT, VIDEONET_ERR_BAD_ARGUMENT);
    const auto reply =
        lib.core.ask(login, {{"op", "settings.get"}, {"section", "network"}}, boundedWait(waitMs));
    if (!reply)
        return failedAnswer();
    entry->read(reply->value("value", json::object()), static_cast<std::uint8_t*>(buffer));
    if (returned)
        *returned = entry->size;
    return 1;
}

int32_t VideoNet_SetDevConfig(int32_t login, uint32_t command, int32_t, const void* buffer, uint32_t size,
                              int32_t waitMs)
{
    Library& lib = library();
    const videonet::ConfigCommand* entry = videonet::findConfigCommand(command);
    if (!lib.core.logins.find(login))
        return lib.core.fail(VIDEONET_ERR_NOT_LOGGED_IN, VIDEONET_ERR_NOT_LOGGED_IN);
    if (!entry)
        return lib.core.fail(VIDEONET_ERR_UNSUPPORTED, VIDEONET_ERR_UNSUPPORTED);
    if (!buffer || size < entry->size)
        return lib.core.fail(VIDEONET_ERR_BAD_ARGUMENT, VIDEONET_ERR_BAD_ARGUMENT);
    const auto* record = static_cast<const std::uint8_t*>(buffer);
    const Millis wait = boundedWait(waitMs);
    // Password and factory settings travel in a single request of their own and need no network
    // section.
    if (entry->request) {
        const auto reply = lib.core.ask(login, entry->request(record), wait);
        return reply ? acceptedAnswer(*reply) : failedAnswer();
    }
    // The section is sent back whole, so it is fetched first and only the record's keys are
    // changed: setting the DNS servers keeps the address. Both requests get the full wait, so a
    // waitMs of 5000 can take about 10000 in all.
    const auto current = lib.core.ask(login, {{"op", "settings.get"}, {"section", "network"}}, wait);
    if (!current)
        return failedAnswer();
    json network = current->value("value", json::object());
    entry->write(record, network);
    const auto reply =
        lib.core.ask(login, {{"op", "settings.set"}, {"section", "network"}, {"value", network}}, wait);
    return reply ? acceptedAnswer(*reply) : failedAnswer();
}

int32_t VideoNet_RealPlay(int32_t login, const HhsdkClientRecord* request)
{
    Library& lib = library();
    // Answers -1, not 0, because 0 is a valid play handle.
    if (!request)
        return lib.core.fail(VIDEONET_ERR_BAD_ARGUMENT, -1);
    // Every stream number other than 0 selects the sub stream.
    return lib.plays.start(lib.core, login, request->channel, request->stream != 0, Millis(kDefaultWaitMs));
}

bool VideoNet_StopRealPlay(int32_t playHandle)
{
    // The failure is noted only when stop finds nothing to stop; fail then supplies the false
    // result.
    return library().plays.stop(playHandle) || library().core.fail(VIDEONET_ERR_BAD_ARGUMENT, false);
}

bool VideoNet_SetRealDataCallback(int32_t playHandle, VideoNetDataCallback callback, uintptr_t user)
{
    // A null callback is refused and leaves the present handler in place; removal goes through
    // VideoNet_DelRealDataCallback.
    const bool set =
        callback && library().plays.setFrameHandler(
                        playHandle, [playHandle, callback, user](const zstandin::MediaFrame& frame) {
                            // The record lives on this stack frame, so the callback must copy
                            // whatever it wants to keep.
                            const HhsdkFrameRecord record = videonet::toFrameRecord(frame);
                            callback(playHandle, &record, user);
                        });
    return set || library().core.fail(VIDEONET_ERR_BAD_ARGUMENT, false);
}

bool VideoNet_DelRealDataCallback(int32_t playHandle, VideoNetDataCallback, uintptr_t)
{
    // The callback argument is not compared: the stream's handler is removed whichever function is
    // passed.
    return library().plays.clearFrameHandler(playHandle) ||
           library().core.fail(VIDEONET_ERR_BAD_ARGUMENT, false);
}

bool VideoNet_ControlDevice(int32_t login, int32_t type, int32_t waitMs)
{
    if (type != 0)
        return library().core.fail(VIDEONET_ERR_UNSUPPORTED, false);
    // True means that the device answered the request; the restart itself is not waited for.
    return library()
        .core.ask(login, {{"op", "control"}, {"action", "reboot"}}, boundedWait(waitMs))
        .has_value();
}

} // extern "C"
