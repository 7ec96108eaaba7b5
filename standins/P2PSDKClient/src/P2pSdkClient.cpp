// libP2PSDKClient over the stand-ins' library core: a connection handle holds the address it was
// connected to and, once logged in, the core's login (a control connection to the device); each
// open stream is a live play of the core with its own delivery thread.

#include "Library.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kp2p {

Library& library()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static Library& instance = *new Library();
    return instance;
}

std::shared_ptr<Client> clientOf(std::uint32_t handle)
{
    return handle == 0 ? nullptr : library().clients.find(static_cast<std::int32_t>(handle));
}

const char* libraryCodecName(zwire::Codec codec)
{
    switch (codec) {
    case zwire::Codec::H264:
        return "h264";
    case zwire::Codec::HEVC:
        return "h265";
    case zwire::Codec::MJPEG:
        return "jpeg";
    default:
        return "";
    }
}

} // namespace kp2p

namespace {

using namespace kp2p;
using zwire::FrameKind;
using zwire::MediaKind;

// Stops a client's streams and ends its login; the caller holds the client's mutex.
void endLogin(std::uint32_t handle, Client& client)
{
    Library& lib = library();
    stopRecordsOf(handle);
    for (const auto& [key, play] : client.streams)
        lib.plays.stop(play);
    client.streams.clear();
    if (client.login != 0) {
        if (const auto session = lib.core.logins.find(client.login))
            session->connection->setClosedHandler({});
        lib.core.logout(client.login);
        client.login = 0;
    }
}

} // namespace

extern "C" {

int32_t kp2p_init(const Kp2pCallbacks* callbacks)
{
    Library& lib = library();
    {
        std::lock_guard lock(lib.callbacksMutex);
        lib.callbacks = callbacks ? *callbacks : Kp2pCallbacks{};
    }
    lib.core.calls.reopen();
    lib.initialised = true;
    return KP2P_OK;
}

int32_t kp2p_exit(void)
{
    Library& lib = library();
    if (!lib.initialised.exchange(false))
        return KP2P_ERR_FAILED;
    // Connects, logins and stream openings under way end now, not at their limits.
    lib.core.calls.endAll();
    lib.plays.stopAll();
    stopRecordsOf(0);
    for (auto& login : lib.core.logins.removeAll()) {
        login->connection->setClosedHandler({});
        login->connection->close();
    }
    std::lock_guard lock(lib.callbacksMutex);
    lib.callbacks = Kp2pCallbacks{};
    return KP2P_OK;
}

uint32_t kp2p_create(int32_t)
{
    if (!library().initialised)
        return 0;
    const std::int32_t handle = library().clients.add(std::make_shared<Client>());
    return handle > 0 ? static_cast<uint32_t>(handle) : 0;
}

int32_t kp2p_connect(uint32_t handle, const char*, const char* host, uint16_t port)
{
    const auto client = clientOf(handle);
    if (!client)
        return KP2P_ERR_BAD_HANDLE;
    if (!host)
        return KP2P_ERR_FAILED;
    // Only whether anything answers at the address is known before the login names the family.
    if (!zstandin::Connection::open(host, port, kWait, nullptr, &library().core.calls))
        return KP2P_ERR_CONNECT;
    std::lock_guard lock(client->mutex);
    client->host = host;
    client->port = port;
    client->connected = true;
    return KP2P_OK;
}

int32_t kp2p_login(uint32_t handle, const char* user, const char* password)
{
    const auto client = clientOf(handle);
    if (!client)
        return KP2P_ERR_BAD_HANDLE;
    if (!user || !password)
        return KP2P_ERR_FAILED;
    std::lock_guard lock(client->mutex);
    if (!client->connected)
        return KP2P_ERR_CONNECT;
    Library& lib = library();
    const auto login = lib.core.login(client->host, client->port, user, password, kWait, 1);
    if (!login)
        return lib.core.lastError();
    client->login = login->first;
    if (const auto session = lib.core.logins.find(client->login)) {
        session->connection->setClosedHandler([handle] {
            const Kp2pCallbacks callbacks = library().callbackTable();
            if (callbacks.onDisconnect)
                callbacks.onDisconnect(handle, nullptr);
        });
    }
    return KP2P_OK;
}

int32_t kp2p_close(uint32_t handle)
{
    const auto client = handle == 0 ? nullptr : library().clients.remove(static_cast<std::int32_t>(handle));
    if (!client)
        return KP2P_ERR_BAD_HANDLE;
    std::lock_guard lock(client->mutex);
    endLogin(handle, *client);
    client->connected = false;
    return KP2P_OK;
}

int32_t kp2p_open_stream(uint32_t handle, uint32_t channel, int32_t streamFlag)
{
    const auto client = clientOf(handle);
    if (!client)
        return KP2P_ERR_BAD_HANDLE;
    std::lock_guard lock(client->mutex);
    if (client->login == 0)
        return KP2P_ERR_NOT_LOGGED_IN;
    const auto key = std::make_pair(channel, streamFlag);
    if (client->streams.count(key))
        return KP2P_ERR_STREAM_OPEN;
    Library& lib = library();
    const std::int32_t play = lib.plays.start(lib.core, client->login, static_cast<std::int32_t>(channel),
                                              streamFlag == KP2P_STREAM_SUB, kWait);
    if (play < 0)
        return lib.core.lastError();
    lib.plays.setFrameHandler(play, [handle, channel, streamFlag](const zstandin::MediaFrame& frame) {
        const Kp2pCallbacks callbacks = library().callbackTable();
        if (!callbacks.onFrame)
            return;
        const auto& header = frame.header;
        const bool audio = header.mediaKind == MediaKind::Audio;
        const int32_t type = audio ? KP2P_FRAME_AUDIO
                                   : (header.frameKind == FrameKind::Key ? KP2P_FRAME_KEY : KP2P_FRAME_OTHER);
        callbacks.onFrame(handle, nullptr, type, frame.data, static_cast<uint32_t>(frame.size), channel,
                          streamFlag, nullptr, audio ? 0 : header.width, audio ? 0 : header.height, nullptr,
                          nullptr, nullptr, audio ? "" : libraryCodecName(header.codec));
    });
    client->streams.emplace(key, play);
    return KP2P_OK;
}

int32_t kp2p_close_stream(uint32_t handle, uint32_t channel, int32_t streamFlag)
{
    const auto client = clientOf(handle);
    if (!client)
        return KP2P_ERR_BAD_HANDLE;
    std::int32_t play = 0;
    {
        std::lock_guard lock(client->mutex);
        const auto found = client->streams.find(std::make_pair(channel, streamFlag));
        if (found == client->streams.end())
            return KP2P_ERR_FAILED;
        play = found->second;
        client->streams.erase(found);
    }
    // Outside the client's lock: the stop waits for a frame callback in progress.
    library().plays.stop(play);
    return KP2P_OK;
}

} // extern "C"
