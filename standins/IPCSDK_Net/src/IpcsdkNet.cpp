// libIPCSDK_Net over the stand-ins' library core: each login is a control connection to the device,
// each live stream a media stream with its own delivery thread and its own identifier.

#include "Library.h"

#include <cstddef>

namespace ipcsdk {

// Implements the C entry points for start-up, login, live streams and PTZ on top of one
// process-wide Library. IPCNET_Login refuses until IPCNET_Init has run; the login number it
// returns is then passed to the stream and PTZ calls, and a stream's own id to IPCNET_StopRawData.
// Frames reach the user through a per-stream handler that first turns each frame's header into an
// HssdkStreamHeader. The exception callback is shared by the logins and guarded by exceptionMutex.
Library& library()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Library& instance = *new Library();
    return instance;
}

namespace {

std::uint8_t codingOf(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return IPCNET_CODING_H264;
    case Codec::MJPEG:
        return IPCNET_CODING_MJPEG;
    case Codec::HEVC:
        return IPCNET_CODING_HEVC;
    default:
        return 0;
    }
}

} // namespace

HssdkStreamHeader headerOf(const zstandin::MediaFrame& frame, std::uint32_t timeStamp)
{
    // Zeroing matters because each branch fills only its own fields: audio leaves coding and
    // picture size at 0, video leaves the audio parameters at 0.
    HssdkStreamHeader header{};
    const auto& media = frame.header;
    header.timeStamp = timeStamp;
    if (media.mediaKind == MediaKind::Audio) {
        header.frameClass = IPCNET_CLASS_AUDIO;
        header.audioParam1 = kAudioRate;
        header.audioParam2 = kAudioBits;
        header.audioParam3 = kAudioChannels;
        return header;
    }
    header.frameClass = IPCNET_CLASS_VIDEO;
    header.coding = codingOf(media.codec);
    header.frameKind = media.frameKind == FrameKind::Key ? IPCNET_KIND_KEY : IPCNET_KIND_OTHER;
    // The field is one byte, so the rate is capped first: 300 becomes 255, where a bare cast would
    // give 44.
    header.frameRate = static_cast<std::uint8_t>(media.frameRate > 255 ? 255 : media.frameRate);
    header.width = media.width;
    header.height = media.height;
    return header;
}

} // namespace ipcsdk

namespace {

using namespace ipcsdk;

// Tells the library's user (on the connection's own thread) that a login's device went away.
void watchDisconnect(std::int32_t login)
{
    const auto session = library().core.logins.find(login);
    if (!session)
        return;
    // Captures just the login number and looks the callback up when the connection closes, so a
    // callback set after the login still applies.
    session->connection->setClosedHandler([login] {
        Library& lib = library();
        IpcnetNetExceptionCallback callback = nullptr;
        uintptr_t user = 0;
        {
            // Copies callback and user value as a pair, then calls outside the lock, so the
            // callback may itself call IPCNET_SetNetExceptionCallBack without deadlocking.
            std::lock_guard lock(lib.exceptionMutex);
            callback = lib.exception;
            user = lib.exceptionUser;
        }
        if (callback)
            callback(login, -1, IPCNET_EXCEPTION_DISCONNECTED, user);
    });
}

} // namespace

// Pins the record layout callers read, so a moved field stops the build. The audio parameters are
// not in numeric order: audioParam3 sits at 11, before audioParam1 at 12.
static_assert(sizeof(HssdkStreamHeader) == 20);
static_assert(offsetof(HssdkStreamHeader, width) == 4);
static_assert(offsetof(HssdkStreamHeader, height) == 6);
static_assert(offsetof(HssdkStreamHeader, audioParam3) == 11);
static_assert(offsetof(HssdkStreamHeader, audioParam1) == 12);
static_assert(offsetof(HssdkStreamHeader, audioParam2) == 14);
static_assert(offsetof(HssdkStreamHeader, timeStamp) == 16);
static_assert(sizeof(HssdkRealDataRequest) == 12);

extern "C" {

bool IPCNET_Init(void)
{
    // Reopens calls before the flag is set, so a login let through by the flag does not meet the
    // ended state left by an earlier IPCNET_Cleanup.
    library().core.calls.reopen();
    library().initialised = true;
    return true;
}

bool IPCNET_Cleanup(void)
{
    Library& lib = library();
    // The atomic exchange lets only one of several concurrent cleanups go on, and turns new logins
    // away from here on.
    if (!lib.initialised.exchange(false))
        return lib.core.fail(IPCNET_ERR_FAILED, false);
    // Logins and stream openings under way end now, not at their limits.
    lib.core.calls.endAll();
    lib.plays.stopAll();
    stopArchiveWork(0);
    for (auto& login : lib.core.logins.removeAll()) {
        // Cleared before close, so that closing is not reported as a disconnect.
        login->connection->setClosedHandler({});
        login->connection->close();
    }
    return true;
}

int32_t IPCNET_GetLastError(void)
{
    return library().core.lastError();
}

int32_t IPCNET_Login(const char* host, uint16_t port, const char* user, const char* password, int32_t)
{
    Library& lib = library();
    if (!lib.initialised)
        return lib.core.fail(IPCNET_ERR_FAILED, -1);
    if (!host || !user || !password)
        return lib.core.fail(IPCNET_ERR_BAD_ARGUMENT, -1);
    // Port 0 selects kDefaultPort (91).
    const auto login = lib.core.login(host, port == 0 ? kDefaultPort : port, user, password, kWait, 1);
    if (!login)
        return -1;
    watchDisconnect(login->first);
    return login->first;
}

bool IPCNET_Logout(int32_t login)
{
    Library& lib = library();
    const auto session = lib.core.logins.find(login);
    // An unknown number ends here, before stopArchiveWork, which would take a 0 as every login.
    if (!session)
        return lib.core.fail(IPCNET_ERR_NOT_LOGGED_IN, false);
    // A logout of our own is no exception to report.
    session->connection->setClosedHandler({});
    lib.plays.stopOf(login);
    stopArchiveWork(login);
    return lib.core.logout(login);
}

int32_t IPCNET_StartRawData(int32_t login, const HssdkRealDataRequest* request,
                            IpcnetRealDataCallback callback, uintptr_t user)
{
    Library& lib = library();
    if (!request || !callback)
        return lib.core.fail(IPCNET_ERR_BAD_ARGUMENT, -1);
    const std::int32_t id =
        lib.plays.start(lib.core, login, request->channel, request->subStream != 0, kWait);
    if (id < 0)
        return -1;
    // Set after the start because the handler needs the id to hand to the callback.
    lib.plays.setFrameHandler(id, [id, callback, user](const zstandin::MediaFrame& frame) {
        const HssdkStreamHeader header =
            headerOf(frame, static_cast<std::uint32_t>(frame.header.deviceTimeUs / 1000));
        // The header is a local of this handler, so its pointer is valid only during the callback.
        callback(id, &header, frame.data, static_cast<std::uint32_t>(frame.size), user);
    });
    return id;
}

bool IPCNET_StopRawData(int32_t realDataId)
{
    return library().plays.stop(realDataId) || library().core.fail(IPCNET_ERR_BAD_ARGUMENT, false);
}

void IPCNET_SetNetExceptionCallBack(IpcnetNetExceptionCallback callback, uintptr_t user)
{
    Library& lib = library();
    // Both values change under one lock, so a disconnect never pairs a new callback with an old
    // user value; a null callback turns the reports off.
    std::lock_guard lock(lib.exceptionMutex);
    lib.exception = callback;
    lib.exceptionUser = user;
}

bool IPCNET_PTZControl(int32_t login, int32_t channel, int32_t command, int32_t panSpeed, int32_t tiltSpeed,
                       uint8_t stop)
{
    Library& lib = library();
    // Two separate ranges, so a number lying between them is refused too.
    const bool known = (command >= IPCNET_PTZ_ZOOM_IN && command <= IPCNET_PTZ_FOCUS_FAR) ||
                       (command >= IPCNET_PTZ_UP && command <= IPCNET_PTZ_RIGHT_DOWN);
    // The speed limits hold for stop calls as well: a stop with speed 0 fails as a bad argument.
    if (!known || panSpeed < 1 || panSpeed > 100 || tiltSpeed < 1 || tiltSpeed > 100)
        return lib.core.fail(IPCNET_ERR_BAD_ARGUMENT, false);
    return lib.core
        .ask(login,
             {{"op", "ptz"},
              {"channel", channel},
              {"command", command},
              {"stop", stop != 0},
              {"speed", panSpeed}},
             kWait)
        .has_value();
}

} // extern "C"
