// libNetSDK's firmware upload: the file in chunks over a connection of its own, then the device's
// upgrade states, all reported on the upload's own thread.

#include "Library.h"
#include "NetSDK.h"
#include "zstandin/CallbackGate.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using zstandin::Millis;
namespace wire = zstandin::wire;

constexpr std::int64_t kLargestFile = 256ll * 1024 * 1024;
constexpr Millis kWait{10000};
constexpr Millis kPoll{200};
// Installing and restarting take the device a while; no report for this long ends the upload.
constexpr auto kQuietLimit = std::chrono::seconds(120);

std::string base64(const std::uint8_t* data, std::size_t size)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const std::uint32_t word = (b0 << 16) | (b1 << 8) | b2;
        text += alphabet[(word >> 18) & 63];
        text += alphabet[(word >> 12) & 63];
        text += i + 1 < size ? alphabet[(word >> 6) & 63] : '=';
        text += i + 2 < size ? alphabet[word & 63] : '=';
    }
    return text;
}

struct Upload
{
    std::int32_t login = 0;
    std::int32_t handle = 0;
    zstandin::Socket socket;
    std::vector<std::uint8_t> package;
    std::size_t chunkBytes = 0;
    NetsdkUpgradeCallback callback = nullptr;
    uintptr_t user = 0;
    zstandin::CallbackGate gate;
    std::atomic<bool> stopping{false};
    bool ended = false; // a final report was made (upload thread only)
    std::thread thread;

    void report(std::int32_t total, std::int32_t sent)
    {
        if (ended)
            return;
        ended = (total == 0 && sent < 0);
        gate.run([&] { callback(login, handle, total, sent, user); });
    }

    // Handles one device event; false once the upgrade reached its end.
    bool onEvent(const json& event)
    {
        const std::string state = event.value("state", "");
        if (state == "uploading") {
            const auto total =
                static_cast<std::int32_t>(std::min<std::int64_t>(event.value("total", 0ll), INT32_MAX));
            const auto sent =
                static_cast<std::int32_t>(std::min<std::int64_t>(event.value("sent", 0ll), INT32_MAX));
            if (total > 0 && sent > 0)
                report(total, sent);
        } else if (state == "upgrading") {
            report(-1, std::clamp(event.value("percent", 0), 1, 100));
        } else if (state == "rebooting") {
            report(0, -1);
        } else if (state == "error") {
            report(0, -2);
        }
        return !ended;
    }

    // Reads messages until the reply `id` (0: until the upgrade ends); false when the connection
    // ended, the wait ran out or the upgrade ended.
    bool pump(std::uint32_t id, json* reply)
    {
        auto last = std::chrono::steady_clock::now();
        while (!stopping) {
            zstandin::Message message;
            const auto result = zstandin::readMessage(socket, message, kPoll);
            if (result == zstandin::IoResult::Timeout) {
                if (std::chrono::steady_clock::now() - last > (id ? std::chrono::seconds(10) : kQuietLimit))
                    return false;
                continue;
            }
            if (result != zstandin::IoResult::Ok)
                return false;
            last = std::chrono::steady_clock::now();
            const auto body = wire::decodeJson(message.payload.data(), message.payload.size());
            if (!body)
                return false;
            if (message.header.kind == wire::Kind::Event) {
                if (!onEvent(*body))
                    return false;
            } else if (message.header.kind == wire::Kind::Reply && id != 0 && message.header.id == id) {
                *reply = *body;
                return true;
            }
        }
        return false;
    }

    void run()
    {
        std::uint32_t id = 2;
        for (std::size_t at = 0; at < package.size() && !stopping; at += chunkBytes, ++id) {
            const std::size_t size = std::min(chunkBytes, package.size() - at);
            const json chunk{{"op", "firmware.chunk"}, {"data", base64(package.data() + at, size)}};
            json reply;
            if (socket.sendAll(wire::encodeJson(wire::Kind::Request, id, chunk), kWait) !=
                    zstandin::IoResult::Ok ||
                !pump(id, &reply) || !reply.value("ok", false)) {
                if (!stopping)
                    report(0, -2);
                return;
            }
        }
        package.clear();
        if (!pump(0, nullptr) && !stopping)
            report(0, -2); // the device went away before it said it restarts
    }

    void stop()
    {
        stopping = true;
        socket.shutdownBoth();
        gate.close();
        if (gate.insideCall())
            return;
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    }

    ~Upload()
    {
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
};

zstandin::HandleTable<Upload>& uploads()
{
    static zstandin::HandleTable<Upload> table;
    return table;
}

template <typename T> T fail(std::int32_t error, T answer)
{
    return netsdk::core().fail(error, answer);
}

} // namespace

void netsdk::stopUpgradesOf(std::int32_t login)
{
    for (auto& upload :
         uploads().removeIf([login](const Upload& u) { return login == 0 || u.login == login; }))
        upload->stop();
}

extern "C" {

int32_t NetSdk_Upgrade(int32_t login, const char* path, int32_t, NetsdkUpgradeCallback callback,
                       uintptr_t user)
{
    const auto session = netsdk::core().logins.find(login);
    if (!session)
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    if (!path || !callback)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    auto upload = std::make_shared<Upload>();
    upload->package.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (upload->package.empty() || static_cast<std::int64_t>(upload->package.size()) > kLargestFile)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);

    int socketError = 0;
    upload->socket = zstandin::Socket::connectTo(session->host, session->port, kWait, &socketError);
    if (!upload->socket.valid())
        return fail(NETSDK_ERR_CONNECT, 0);
    const json start{{"op", "firmware.upload"},
                     {"session", session->session},
                     {"size", static_cast<std::int64_t>(upload->package.size())}};
    json reply;
    if (upload->socket.sendAll(wire::encodeJson(wire::Kind::Request, 1, start), kWait) !=
        zstandin::IoResult::Ok)
        return fail(NETSDK_ERR_CONNECT, 0);
    zstandin::Message message;
    if (zstandin::readMessage(upload->socket, message, kWait, kWait) != zstandin::IoResult::Ok ||
        message.header.kind != wire::Kind::Reply)
        return fail(NETSDK_ERR_TIMEOUT, 0);
    const auto answer = wire::decodeJson(message.payload.data(), message.payload.size());
    if (!answer || !answer->value("ok", false))
        return fail(answer ? netsdk::core().errorOf(*answer) : NETSDK_ERR_FAILED, 0);
    upload->chunkBytes = std::clamp<std::size_t>(answer->value("chunkBytes", 65536u), 1024, 1024 * 1024);
    upload->login = login;
    upload->callback = callback;
    upload->user = user;
    const std::int32_t handle = uploads().add(upload);
    if (handle == 0)
        return fail(NETSDK_ERR_FAILED, 0);
    upload->handle = handle;
    upload->thread = std::thread([self = upload] { self->run(); });
    return handle;
}

int32_t NetSdk_CloseUpgradeHandle(int32_t upgrade)
{
    const auto upload = uploads().remove(upgrade);
    if (!upload)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    upload->stop();
    return 1;
}

} // extern "C"
