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

// Set around each data callback on the thread that runs it, so it is 0 on every other thread and
// outside a callback.
thread_local std::uint64_t tFrameSendTimeNs = 0;

// The process-wide state behind the C functions: the core with its logins and last error, the
// connect settings and the live plays. The settings and the flag are atomic because callers may
// use the functions from several threads.
class Library
{
public:
    // The table turns the device's refusal words into library error numbers. Several words share a
    // number, so a caller cannot tell bad_channel from no_ptz.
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
            {"read_only", NETSDK_ERR_UNSUPPORTED},
            {"bad_value", NETSDK_ERR_BAD_VALUE},
            {"bad_address", NETSDK_ERR_BAD_VALUE},
            {"bad_zone", NETSDK_ERR_BAD_VALUE},
            {"bad_time", NETSDK_ERR_BAD_VALUE},
            {"bad_new_password", NETSDK_ERR_BAD_VALUE},
            {"no_disk", NETSDK_ERR_BAD_VALUE},
            {"busy", NETSDK_ERR_BUSY},
            {"no_wifi", NETSDK_ERR_NO_WIFI},
            {"no_network", NETSDK_ERR_NO_WIFI},
            {"bad_key", NETSDK_ERR_WIFI_KEY},
        },
        "NetSDK"};
    std::atomic<bool> initialised{false};
    std::atomic<std::int32_t> connectWaitMs{kDefaultWaitMs};
    std::atomic<std::int32_t> connectTries{1};
    zstandin::LivePlays plays;
};

// Built on first use, which the language makes thread-safe, so any exported function may be the
// first one called.
Library& library()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Library& instance = *new Library();
    return instance;
}

// Records the error and hands back the caller's own failure value, so one return statement does
// both. The type follows the argument: false, 0, -1 or a null-like value of each function.
template <typename T> T fail(std::int32_t error, T result)
{
    return library().core.fail(error, result);
}

// Zero and negative waits mean the default: 0 gives 10000 ms, while 900000 is cut to 600000.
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

// Callers fill and read these structs by their binary layout, so a field that moves must stop the
// build.
static_assert(sizeof(NetsdkDeviceRecord) == 832);
static_assert(offsetof(NetsdkDeviceRecord, analogChannels) == 288);
static_assert(offsetof(NetsdkDeviceRecord, digitalChannels) == 324);
static_assert(offsetof(NetsdkDeviceRecord, deviceKind) == 332);
static_assert(sizeof(NetsdkClientRecord) == 20);

extern "C" {

// Both parameters are ignored, so no disconnect callback is ever made from here. Calls are
// reopened before the flag is set, because an earlier cleanup ended them and a login that sees the
// flag must find them open.
int32_t H264_DVR_Init(NetsdkDisconnectCallback, uintptr_t)
{
    library().core.calls.reopen();
    library().initialised = true;
    return 1;
}

bool NetSdk_Cleanup(void)
{
    Library& lib = library();
    // The exchange lets just one of several simultaneous cleanups do the teardown; the others get
    // the not-initialised error.
    if (!lib.initialised.exchange(false))
        return fail(NETSDK_ERR_NOT_INITIALISED, false);
    // Logins and stream openings under way end now, not at their limits.
    lib.core.calls.endAll();
    // Plays, archive transfers and uploads run on top of logins, so they are stopped before the
    // connections are closed below.
    lib.plays.stopAll();
    netsdk::stopArchiveOf(0);
    netsdk::stopUpgradesOf(0);
    for (auto& login : lib.core.logins.removeAll())
        login->connection->close();
    return true;
}

int32_t NetSdk_GetLastError(void)
{
    return library().core.lastError();
}

// The settings belong to the whole library, not to a login. NetSdk_Login reads both when it is
// called, and NetSdk_RealPlay uses the wait for opening its stream. Tries above 10 are cut to 10.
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
    // Reports a failure through the optional error pointer as well as the last error. The 0 it
    // returns is the failure value of a login handle.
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
    // The core has set the last error by now; it is passed on unchanged.
    if (!login)
        return failed(lib.core.lastError());
    // The caller's record is written only after a successful login and keeps its old bytes
    // otherwise.
    netsdk::fillDeviceRecord(login->second, *device);
    if (error)
        *error = NETSDK_OK;
    return login->first;
}

int32_t NetSdk_Logout(int32_t loginHandle)
{
    Library& lib = library();
    // This check has to come first: the two stop calls below take 0 as every login, so passing on
    // the 0 of a failed login would end the transfers of all the others.
    if (!lib.core.logins.find(loginHandle))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    // The login's plays, playbacks, downloads and uploads end with it.
    lib.plays.stopOf(loginHandle);
    netsdk::stopArchiveOf(loginHandle);
    netsdk::stopUpgradesOf(loginHandle);
    return lib.core.logout(loginHandle) ? 1 : 0;
}

int32_t H264_DVR_GetDevConfig(int32_t login, uint32_t command, int32_t channel, void* buffer, uint32_t size,
                              uint32_t* returned, int32_t waitMs)
{
    const netsdk::ConfigCommand* entry = netsdk::findConfigCommand(command);
    if (!library().core.logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    if (!entry || !entry->read)
        return fail(NETSDK_ERR_UNSUPPORTED, 0);
    // For a command without this flag, -1 is handed to its read function like any other channel
    // number.
    const bool everyChannel = entry->everyChannel && channel == -1;
    // Room for all 64 records is required even if the device has fewer channels: a 100-byte record
    // needs 6400 bytes. The same figure is reported in returned, and records past the device's
    // last channel keep the caller's bytes.
    const std::uint32_t needed = everyChannel ? entry->size * NETSDK_MAX_CHANNELS : entry->size;
    if (!buffer || size < needed)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    const netsdk::DeviceLink device(login, boundedWait(waitMs));
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (!everyChannel) {
        // The failure's number is dropped here; the caller gets 0 and finds the number in the last
        // error.
        if (netsdk::guarded([&] { return entry->read(device, channel, bytes); }) != 1)
            return 0;
    } else {
        // One record per channel of the device, the first 64 of them.
        const auto info = device.ask({{"op", "device.info"}});
        if (!info)
            return 0;
        const json described = info->value("device", json());
        const json channels = described.is_object() ? described.value("channels", json()) : json();
        const std::size_t count =
            channels.is_array() ? std::min<std::size_t>(channels.size(), NETSDK_MAX_CHANNELS) : 0;
        for (std::size_t c = 0; c < count; ++c) {
            const auto record = bytes + c * entry->size;
            // The first channel that fails ends the read, with the records before it already
            // filled in.
            if (netsdk::guarded([&] { return entry->read(device, static_cast<std::int32_t>(c), record); }) !=
                1)
                return 0;
        }
    }
    if (returned)
        *returned = needed;
    return 1;
}

int32_t H264_DVR_SetDevConfig(int32_t login, uint32_t command, int32_t channel, const void* buffer,
                              uint32_t size, int32_t waitMs)
{
    const netsdk::ConfigCommand* entry = netsdk::findConfigCommand(command);
    // Unlike the read function, a write returns the error number itself besides setting the last
    // error, so callers must compare with 1 and not test for nonzero.
    if (!library().core.logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, NETSDK_ERR_NOT_LOGGED_IN);
    if (!entry || !entry->write)
        return fail(NETSDK_ERR_UNSUPPORTED, NETSDK_ERR_UNSUPPORTED);
    if (!buffer || size < entry->size)
        return fail(NETSDK_ERR_BAD_ARGUMENT, NETSDK_ERR_BAD_ARGUMENT);
    // A record of every channel is written one channel at a time.
    if (entry->everyChannel && channel < 0)
        return fail(NETSDK_ERR_BAD_ARGUMENT, NETSDK_ERR_BAD_ARGUMENT);
    const netsdk::DeviceLink device(login, boundedWait(waitMs));
    return netsdk::guarded(
        [&] { return entry->write(device, channel, static_cast<const std::uint8_t*>(buffer)); });
}

int32_t NetSdk_RealPlay(int32_t loginHandle, const NetsdkClientRecord* request)
{
    Library& lib = library();
    if (!request)
        return fail(NETSDK_ERR_BAD_ARGUMENT, -1);
    // Any nonzero stream value selects the same second choice; the result of start is returned as
    // it is.
    return lib.plays.start(lib.core, loginHandle, request->channel, request->stream != 0,
                           Millis(lib.connectWaitMs.load()));
}

bool NetSdk_StopRealPlay(int32_t playHandle, int32_t)
{
    return library().plays.stop(playHandle) || fail(NETSDK_ERR_BAD_ARGUMENT, false);
}

bool NetSdk_SetRealDataCallback(int32_t playHandle, NetsdkDataCallback callback, uintptr_t user)
{
    // A null callback never reaches the plays and fails as a bad argument. The handler captures by
    // value because it runs long after this function has returned.
    const bool set =
        callback && library().plays.setFrameHandler(
                        playHandle, [playHandle, callback, user](const zstandin::MediaFrame& frame) {
                            // The record lives on this stack frame and points at the frame's
                            // bytes, so a callback that wants to keep either must copy it before
                            // returning.
                            const NetsdkFrameRecord record = netsdk::toFrameRecord(frame);
                            tFrameSendTimeNs = frame.header.sendTimeNs;
                            callback(playHandle, &record, user);
                            tFrameSendTimeNs = 0;
                        });
    return set || fail(NETSDK_ERR_BAD_ARGUMENT, false);
}

bool NetSdk_DelRealDataCallback(int32_t playHandle, NetsdkDataCallback, uintptr_t)
{
    // The play handle alone decides; the callback and user arguments are not compared with those
    // that were set.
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
    // Type 0, a reboot, is the one control served. True means the device answered the request, not
    // that it has restarted.
    return ask(login, {{"op", "control"}, {"action", "reboot"}}, waitMs).has_value();
}

uint8_t NetSdk_SearchDigitalDevices(int32_t login, NetsdkDeviceSearchResult* result, int32_t kind,
                                    int32_t waitMs)
{
    if (!result || (kind != 0 && kind != 1))
        return fail(NETSDK_ERR_BAD_ARGUMENT, std::uint8_t{0});
    const auto reply =
        ask(login, {{"op", "cameras.search"}, {"protocol", kind == 0 ? "native" : "onvif"}}, waitMs);
    if (!reply)
        return 0;
    // A reply without a camera list counts as an empty search: count becomes 0 and the function
    // still returns 1.
    const json cameras = reply->value("cameras", json::array());
    const std::size_t count =
        cameras.is_array() ? std::min<std::size_t>(cameras.size(), NETSDK_MAX_FOUND_DEVICES) : 0;
    result->count = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const json& camera = cameras[i];
        NetsdkFoundDevice& out = result->devices[i];
        // Each entry in use is cleared first, so nothing from an earlier search remains in it.
        // Entries from count onwards are left alone.
        out = NetsdkFoundDevice{};
        netsdk::putText(out.name, netsdk::textMember(camera, "model"));
        netsdk::putAddress(netsdk::textMember(camera, "address"), out.address);
        // Mask and gateway are fixed values, not taken from the device's reply.
        netsdk::putAddress("255.0.0.0", out.mask);
        netsdk::putAddress("127.0.0.1", out.gateway);
        out.port = netsdk::int32Member(camera, "port", 0);
        netsdk::putText(out.mac, netsdk::textMember(camera, "mac"));
    }
    return 1;
}

char* H264_DVR_EncryptPassword(char* out, const char* password)
{
    if (!out)
        return nullptr;
    // Emptied first, so a failure leaves a valid empty string. The function gets no buffer size:
    // out must have room for the encoded text and its NUL.
    out[0] = '\0';
    const auto encoded = password ? netsdk::encodePassword(password) : std::nullopt;
    if (!encoded)
        return nullptr;
    std::memcpy(out, encoded->c_str(), encoded->size() + 1);
    return out;
}

uint64_t NetSdk_CurrentFrameSendTimeNs(void)
{
    return tFrameSendTimeNs;
}

} // extern "C"
