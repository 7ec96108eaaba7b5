// libzlnetsdk over the stand-ins' client core: each login is a control connection to the device,
// each live play a media stream with its own delivery thread.

#include "FrameParam.h"
#include "Library.h"
#include "zlnetsdk.h"
#include "zstandin/RecordText.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

// Callers hand these records over as raw memory, so sizes and offsets must stay exactly as they
// are. A failing assertion means the interface has changed, not that the number needs updating.
static_assert(sizeof(ZLNET_LoginParam) == 668);
static_assert(offsetof(ZLNET_LoginParam, host) == 16);
static_assert(offsetof(ZLNET_LoginParam, port) == 272);
static_assert(offsetof(ZLNET_LoginParam, user) == 280);
static_assert(offsetof(ZLNET_LoginParam, password) == 344);
static_assert(sizeof(ZLNET_DeviceInfo) == 7924);
static_assert(offsetof(ZLNET_DeviceInfo, deviceType) == 4);
static_assert(offsetof(ZLNET_DeviceInfo, totalChannels) == 132);
static_assert(offsetof(ZLNET_DeviceInfo, analogChannels) == 136);
static_assert(offsetof(ZLNET_DeviceInfo, digitalChannels) == 140);
static_assert(offsetof(ZLNET_DeviceInfo, board) == 432);
static_assert(sizeof(ZLNET_DigitalChannel) == 440);
static_assert(offsetof(ZLNET_DigitalChannel, port) == 260);
static_assert(offsetof(ZLNET_DigitalChannel, user) == 264);
static_assert(offsetof(ZLNET_DigitalChannel, password) == 328);
static_assert(offsetof(ZLNET_DigitalChannel, enabled) == 396);
static_assert(sizeof(ZLNET_DigitalChannelConfig) == 450564);
static_assert(sizeof(ZLNET_DiskEntry) == 12);
static_assert(sizeof(ZLNET_DiskState) == 3076);

namespace {

using nlohmann::json;
using zstandin::Millis;

constexpr std::int32_t kDefaultWaitMs = 10000;
// No wait of the library exceeds this, whatever a caller passes.
constexpr std::int32_t kLongestWaitMs = 600000;

// The core keeps errors as signed numbers while the ZLNET constants are unsigned.
// ZLNET_GetLastError casts back, so the caller sees the original value.
constexpr std::int32_t err(std::uint32_t number)
{
    return static_cast<std::int32_t>(number);
}

// One running live play. The handle table and any call working on it share ownership, so a play
// removed by another thread stays valid until that call returns.
struct Play
{
    std::shared_ptr<zstandin::MediaStream> stream;
    // Lets ZLNET_Logout find the plays that belong to the login it ends.
    std::int32_t login = 0;
};

// All state of the library apart from archives, upgrades and searches, which are ended through the
// functions in Library.h.
class Library
{
public:
    // The first list gives the core its general error numbers, the second translates the device's
    // error words. Several words share a number, so a caller cannot tell "bad_channel" from
    // "no_ptz".
    zstandin::LibraryCore core{
        {err(ZLNET_ERR_FAILED), err(ZLNET_ERR_TIMEOUT), err(ZLNET_ERR_NETWORK), err(ZLNET_ERR_NOT_LOGGED_IN)},
        {
            {"bad_password", err(ZLNET_ERR_PASSWORD)},
            {"unknown_user", err(ZLNET_ERR_USER)},
            {"too_many_sessions", err(ZLNET_ERR_SESSIONS)},
            {"not_logged_in", err(ZLNET_ERR_NOT_LOGGED_IN)},
            {"bad_channel", err(ZLNET_ERR_CHANNEL)},
            {"no_ptz", err(ZLNET_ERR_CHANNEL)},
            {"no_section", err(ZLNET_ERR_UNSUPPORTED)},
            {"unknown_op", err(ZLNET_ERR_UNSUPPORTED)},
            {"no_record", err(ZLNET_ERR_NO_RECORD)},
            {"bad_range", err(ZLNET_ERR_BAD_ARGUMENT)},
            {"bad_kind", err(ZLNET_ERR_BAD_ARGUMENT)},
            {"bad_value", err(ZLNET_ERR_BAD_ARGUMENT)},
            {"bad_size", err(ZLNET_ERR_BAD_ARGUMENT)},
        },
        "zlnetsdk"};
    // Checked by ZLNET_Login alone; the other calls depend on a valid login or play handle
    // instead.
    std::atomic<bool> initialised{false};
    zstandin::HandleTable<Play> plays;
};

Library& library()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Library& instance = *new Library();
    return instance;
}

// Sets the last error and passes the result through, so that a failing call can do both in its
// return statement.
template <typename T> T fail(std::uint32_t error, T result)
{
    return library().core.fail(err(error), result);
}

// Zero or a negative wait means the default: 0 gives 10000 ms, 5000 stays, and 700000 is cut to
// 600000.
Millis boundedWait(std::int32_t waitMs)
{
    return Millis(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs));
}

// Sends one request over the login's connection. An empty result means failure; callers then
// return 0 without setting an error themselves, which leaves the one from the core in place.
std::optional<json> ask(std::int32_t login, const json& request, std::int32_t waitMs = kDefaultWaitMs)
{
    return library().core.ask(login, request, boundedWait(waitMs));
}

// A text field of the caller's record, never read past its end.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    // A field filled to its last byte has no terminator; it then yields all N characters.
    const void* end = std::memchr(field, '\0', N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N);
}

// Fills the caller's record from the device's description, with defaults for values that the
// device does not give.
void fillDeviceInfo(const json& device, ZLNET_DeviceInfo& info)
{
    info = ZLNET_DeviceInfo{};
    const std::string type = device.value("kind", "") == "camera" ? ZLNET_IPC_TYPE : "ZL_NVR";
    // Copies no terminator; the record zeroed above supplies it.
    std::memcpy(info.deviceType, type.data(), type.size());
    zstandin::copyText(info.board, device, "firmware");
    info.analogChannels = device.value("analogChannels", 0);
    info.digitalChannels = device.value("digitalChannels", 0);
    info.totalChannels = info.analogChannels + info.digitalChannels;
}

} // namespace

const zstandin::LibraryCore& zlnet::core()
{
    return library().core;
}

extern "C" {

// Calls are reopened before the flag is set, so a login that sees the flag finds them open. This
// also makes the library usable again after ZLNET_Cleanup.
int32_t ZLNET_Init(uintptr_t, uintptr_t)
{
    library().core.calls.reopen();
    library().initialised = true;
    return 1;
}

// Ends everything that runs on a login before closing the connections themselves. Clearing the
// flag first turns away new logins while this goes on.
void ZLNET_Cleanup(void)
{
    Library& lib = library();
    lib.initialised = false;
    // Logins and stream openings under way end now, not at their limits.
    lib.core.calls.endAll();
    for (auto& play : lib.plays.removeAll())
        play->stream->stop();
    zlnet::stopArchiveOf(0);
    zlnet::stopUpgradesOf(0);
    zlnet::endSearches();
    for (auto& login : lib.core.logins.removeAll())
        login->connection->close();
}

uint32_t ZLNET_GetLastError(void)
{
    return static_cast<uint32_t>(library().core.lastError());
}

// Returns the login handle, or 0 on failure. The device record is written only after a successful
// login, whereas out is already cleared before the attempt.
int32_t ZLNET_Login(const ZLNET_LoginParam* param, void* out, ZLNET_DeviceInfo* device, int32_t waitMs)
{
    Library& lib = library();
    if (!lib.initialised)
        return fail(ZLNET_ERR_NOT_INITIALISED, 0);
    // The range check has to precede the cast to 16 bits below, where 65536 would turn into port
    // 0.
    if (!param || !device || param->port <= 0 || param->port > 65535)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    if (out)
        std::memset(out, 0, ZLNET_LOGIN_OUT_SIZE);
    const auto login =
        lib.core.login(fieldText(param->host), static_cast<std::uint16_t>(param->port),
                       fieldText(param->user), fieldText(param->password), boundedWait(waitMs), 1);
    if (!login)
        return 0;
    fillDeviceInfo(login->second, *device);
    return login->first;
}

// Stops the login's plays, archive transfers and upgrades while its connection is still there, and
// logs out last.
int32_t ZLNET_Logout(int32_t login)
{
    Library& lib = library();
    if (!lib.core.logins.find(login))
        return fail(ZLNET_ERR_NOT_LOGGED_IN, 0);
    // The login's plays end with it.
    for (auto& play : lib.plays.removeIf([login](const Play& p) { return p.login == login; }))
        play->stream->stop();
    zlnet::stopArchiveOf(login);
    zlnet::stopUpgradesOf(login);
    return lib.core.logout(login) ? 1 : 0;
}

// Writes the device's digital channels to the caller's record. If the request fails, the record is
// left as it was.
int32_t ZLNET_GetDigitalChannelConfig(int32_t login, ZLNET_DigitalChannelConfig* config)
{
    if (!config)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "digital.get"}});
    if (!reply)
        return 0;
    config->count = 0;
    const json channels = reply->value("channels", json::array());
    // Channels beyond the record's array are left out. Entries after the last one filled keep
    // their old contents, so only count tells which are valid.
    const std::size_t count = std::min<std::size_t>(channels.size(), std::size(config->channels));
    for (std::size_t i = 0; i < count; ++i) {
        const json& channel = channels[i];
        ZLNET_DigitalChannel& entry = config->channels[i];
        entry = ZLNET_DigitalChannel{};
        entry.linkKind = channel.value("protocol", "") == "onvif" ? 3 : 0;
        zstandin::copyText(entry.ip, channel, "address");
        entry.port = channel.value("port", 0);
        zstandin::copyText(entry.user, channel, "user");
        zstandin::copyText(entry.password, channel, "password");
        entry.enabled = channel.value("enabled", false) ? 1 : 0;
        entry.reserved2 = 1;
    }
    // Set once the entries are complete; until then the record shows 0 channels.
    config->count = static_cast<int32_t>(count);
    return 1;
}

// Answers two kinds of state, alarm and disk, and refuses others as unsupported. The buffer is
// checked before the device is asked, so a short one costs no request.
int32_t ZLNET_QueryDevState(int32_t login, int32_t type, void* buffer, int32_t size, int32_t* returned,
                            int32_t waitMs)
{
    if (type == ZLNET_STATE_ALARM) {
        if (!buffer || size < ZLNET_ALARM_STATE_SIZE)
            return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
        // Only whether the device answers matters here; the reply's contents are not used and the
        // state is returned as zeros.
        if (!ask(login, {{"op", "device.info"}}, waitMs))
            return 0;
        std::memset(buffer, 0, ZLNET_ALARM_STATE_SIZE);
        if (returned)
            *returned = ZLNET_ALARM_STATE_SIZE;
        return 1;
    }
    if (type != ZLNET_STATE_DISK)
        return fail(ZLNET_ERR_UNSUPPORTED, 0);
    if (!buffer || size < static_cast<int32_t>(sizeof(ZLNET_DiskState)))
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto reply = ask(login, {{"op", "settings.get"}, {"section", "disks"}}, waitMs);
    if (!reply)
        return 0;
    // Gathered in a local record and copied at the end, so a failure leaves the caller's buffer
    // unchanged.
    ZLNET_DiskState state{};
    const json disks = reply->value("value", json::array());
    // Stops at the first element that is not an object, since value() throws on such an element.
    // Disks after it are not reported.
    for (std::size_t d = 0; d < disks.size() && disks[d].is_object(); ++d) {
        const json partitions = disks[d].value("partitions", json::array());
        // Each partition takes one entry, so two disks with three partitions each fill six. Once
        // the array is full, further partitions are dropped.
        for (std::size_t p = 0; p < partitions.size() && state.count < std::size(state.entries); ++p) {
            ZLNET_DiskEntry& entry = state.entries[state.count++];
            entry.capacityMB = partitions[p].value("totalMB", 0u);
            entry.freeMB = partitions[p].value("freeMB", 0u);
            // The meaning is inverted: the device's 0, also assumed when the field is missing,
            // becomes 1, and other values become 0.
            entry.status = partitions[p].value("status", 0) == 0 ? 1 : 0;
            // The device counts disks from 1, the record from 0. Without a number the position
            // serves: the second disk has d = 1, giving 2 - 1 = 1.
            entry.disk = static_cast<std::uint8_t>(disks[d].value("number", static_cast<int>(d) + 1) - 1);
            entry.partition = static_cast<std::uint8_t>(partitions[p].value("logical", static_cast<int>(p)));
        }
    }
    // Disks without partitions end up here too, as does a reply without disks.
    if (state.count == 0)
        return fail(ZLNET_ERR_NO_DISK, 0);
    std::memcpy(buffer, &state, sizeof state);
    if (returned)
        *returned = static_cast<int32_t>(sizeof state);
    return 1;
}

// Opens a live stream, main for play type 2 and sub for 3, and returns its handle or 0. Frames
// reach the caller only after ZLNET_SetRealDataCallBackEx.
int32_t ZLNET_RealPlay(int32_t login, int32_t channel, int32_t, int32_t playType)
{
    Library& lib = library();
    if (!lib.core.logins.find(login))
        return fail(ZLNET_ERR_NOT_LOGGED_IN, 0);
    if (playType != 2 && playType != 3)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const json open{{"channel", channel}, {"stream", playType == 2 ? "main" : "sub"}, {"kind", "live"}};
    zstandin::OpenedStream opened = lib.core.openStream(login, open, Millis(kDefaultWaitMs));
    if (!opened.stream)
        return 0;
    auto play = std::make_shared<Play>();
    play->stream = std::move(opened.stream);
    play->login = login;
    const std::int32_t handle = lib.plays.add(play);
    // Without a handle nobody could stop the stream later, so it is stopped here.
    if (handle == 0) {
        play->stream->stop();
        return fail(ZLNET_ERR_FAILED, 0);
    }
    return handle;
}

// Installs the caller's callback for the data kinds chosen in flags; a null callback removes the
// handler and counts as success.
int32_t ZLNET_SetRealDataCallBackEx(int32_t playHandle, ZlnetRealDataCallback callback, uintptr_t user,
                                    uint32_t flags)
{
    const auto play = library().plays.find(playHandle);
    if (!play)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    if (!callback) {
        play->stream->clearFrameHandler();
        return 1;
    }
    // Each data kind's number is a bit position in flags, so one call can ask for both.
    const bool video = (flags & (1u << ZLNET_DATA_VIDEO)) != 0;
    const bool audio = (flags & (1u << ZLNET_DATA_AUDIO)) != 0;
    // Captures by value because the handler runs after this call has returned. It holds the handle
    // and not the play, which would otherwise keep itself alive through its own stream.
    play->stream->setFrameHandler(
        [playHandle, callback, user, video, audio](const zstandin::MediaFrame& frame) {
            const auto size = static_cast<std::uint32_t>(frame.size);
            // Anything that is not audio is treated as video. Frames of a kind not asked for are
            // skipped.
            if (frame.header.mediaKind == zwire::MediaKind::Audio) {
                if (!audio)
                    return;
                // Lives on the stack, so the pointer given to the callback is valid only until the
                // callback returns.
                const ZLNET_AudioFrameParam param = zlnet::audioParamOf(frame);
                callback(playHandle, ZLNET_DATA_AUDIO, frame.data, size, &param, user);
            } else if (video) {
                const ZLNET_VideoFrameParam param = zlnet::videoParamOf(frame);
                callback(playHandle, ZLNET_DATA_VIDEO, frame.data, size, &param, user);
            }
        });
    return 1;
}

// Taking the play out of the table first means that of two calls with the same handle only one
// stops it; the other gets a bad argument error.
int32_t ZLNET_StopRealPlay(int32_t playHandle)
{
    const auto play = library().plays.remove(playHandle);
    if (!play)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    play->stream->stop();
    return 1;
}

// Starts a camera movement, or ends it when stop is not 0. Only the first speed is sent to the
// device.
int32_t ZLNET_PTZControl(int32_t login, int32_t channel, uint32_t command, uint8_t speed1, uint8_t, uint8_t,
                         int32_t stop)
{
    // Accepts 0 to 7 and 32 to 35. The command is unsigned, so a negative number passed in arrives
    // as a huge one and is refused.
    const bool known = command <= 7 || (command >= 32 && command <= 35);
    if (!known)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    return ask(login, {{"op", "ptz"},
                       {"channel", channel},
                       {"command", command},
                       {"stop", stop != 0},
                       {"speed", speed1}})
               ? 1
               : 0;
}

} // extern "C"
