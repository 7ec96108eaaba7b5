#include "zstandin/FirmwareUpload.h"

#include "zstandin/CallbackGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace zstandin {

namespace {

using nlohmann::json;

constexpr std::int64_t kLargestFile = 256ll * 1024 * 1024;
constexpr Millis kWait{10000};
constexpr Millis kPoll{200};
// Installing and restarting take the device a while; no report for this long ends the upload.
constexpr auto kQuietLimit = std::chrono::seconds(120);
// How long a stop waits for the device to close its end of an upload it was still taking.
constexpr auto kGoodbyeWait = std::chrono::seconds(2);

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

std::int32_t clampedInt(const json& event, const char* key)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(event.value(key, 0ll), 0, INT32_MAX));
}

} // namespace

struct FirmwareUpload::State
{
    Socket socket;
    std::vector<std::uint8_t> package;
    std::size_t chunkBytes = 0;
    Report report;
    CallbackGate gate;
    std::atomic<bool> stopping{false};
    // Until when a stop waits for the device to let the upload go (steady clock ticks; 0: not
    // stopped). Set by the first stop: stops begun together wait out one bound, not one each.
    std::atomic<std::chrono::steady_clock::rep> goodbyeBy{0};
    // The device has all of the package: it installs whether or not the client stays.
    std::atomic<bool> installing{false};
    bool ended = false; // a last report was made (upload thread only)
    std::mutex threadMutex;
    std::thread thread;
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool runEnded = false; // the upload's thread is done with the connection (under endMutex)
    bool started = false;  // under threadMutex

    void say(std::int32_t total, std::int32_t sent)
    {
        if (ended)
            return;
        ended = total == 0 && sent < 0;
        gate.run([&] { report(total, sent); });
    }

    // Handles one device event; false once the upgrade reached its end.
    bool onEvent(const json& event)
    {
        const std::string state = event.value("state", "");
        if (state == "uploading") {
            const std::int32_t total = clampedInt(event, "total");
            const std::int32_t sent = clampedInt(event, "sent");
            if (total > 0 && sent > 0)
                say(total, sent);
        } else if (state == "upgrading") {
            installing = true;
            say(-1, std::clamp(event.value("percent", 0), 1, 100));
        } else if (state == "rebooting") {
            installing = true;
            say(0, -1);
        } else if (state == "error") {
            say(0, -2);
        }
        return !ended;
    }

    // A stopped upload the device was still taking: the device holds its one upload until it
    // reads the end of this connection, so the stop waits (bounded) for it to close its end.
    // Without this, an upload started right after the stop may find the device still busy.
    // A device that says it is past the upload (it installs, or it failed it) closes only when it
    // is done with that: nothing is left to wait for.
    void letDeviceGo()
    {
        const auto deadline = goodbyeDeadline();
        while (!installing) {
            const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            Message message;
            // A message the device cuts off is not waited for past the bound either.
            const auto result = readMessage(socket, message, std::min(kPoll, left), left);
            if (result == IoResult::Ok && pastUpload(message))
                installing = true;
            else if (result != IoResult::Ok && result != IoResult::Timeout)
                break;
        }
        socket.shutdownBoth();
    }

    std::chrono::steady_clock::time_point goodbyeDeadline() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(goodbyeBy));
    }

    // Waits for the upload's thread within the stop's bound. Past it, what the thread still waits
    // for on the connection (the rest of a message a device that went away cut off) ends now.
    void awaitRunEnd()
    {
        std::unique_lock lock(endMutex);
        if (!endSignal.wait_until(lock, goodbyeDeadline(), [this] { return runEnded; }))
            socket.shutdownBoth();
    }

    static bool pastUpload(const Message& message)
    {
        if (message.header.kind != wire::Kind::Event)
            return false;
        const auto body = wire::decodeJson(message.payload.data(), message.payload.size());
        if (!body || !body->is_object())
            return false;
        const auto state = body->find("state");
        return state != body->end() && state->is_string() && *state != "uploading";
    }

    // Reads messages until the reply `id` (0: until the upgrade ends); false when the connection
    // ended, the wait ran out or the upgrade ended.
    bool pump(std::uint32_t id, json* reply)
    {
        auto last = std::chrono::steady_clock::now();
        while (!stopping) {
            Message message;
            const auto result = readMessage(socket, message, kPoll);
            if (result == IoResult::Timeout) {
                if (std::chrono::steady_clock::now() - last > (id ? std::chrono::seconds(10) : kQuietLimit))
                    return false;
                continue;
            }
            if (result != IoResult::Ok)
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
        send();
        if (stopping)
            letDeviceGo();
        std::lock_guard lock(endMutex);
        runEnded = true;
        endSignal.notify_all();
    }

    void send()
    {
        std::uint32_t id = 2;
        for (std::size_t at = 0; at < package.size() && !stopping; at += chunkBytes, ++id) {
            const std::size_t size = std::min(chunkBytes, package.size() - at);
            const json chunk{{"op", "firmware.chunk"}, {"data", base64(package.data() + at, size)}};
            json reply;
            if (socket.sendAll(wire::encodeJson(wire::Kind::Request, id, chunk), kWait) != IoResult::Ok ||
                !pump(id, &reply) || !reply.value("ok", false)) {
                if (!stopping)
                    say(0, -2);
                return;
            }
        }
        package.clear();
        if (!pump(0, nullptr) && !stopping)
            say(0, -2); // the device went away before it said it restarts
    }
};

FirmwareUpload::FirmwareUpload(std::shared_ptr<State> state) : state_(std::move(state)) {}

FirmwareUpload::~FirmwareUpload()
{
    stop();
    std::lock_guard lock(state_->threadMutex);
    // The last owner may be the upload's own thread (a report that dropped it).
    if (state_->thread.joinable()) {
        if (state_->thread.get_id() == std::this_thread::get_id())
            state_->thread.detach();
        else
            state_->thread.join();
    }
}

FirmwareUpload::Opened FirmwareUpload::open(const LibraryCore& core, const Session& session,
                                            const std::string& path, std::int32_t badArgument)
{
    auto state = std::make_shared<State>();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {nullptr, badArgument};
    state->package.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (state->package.empty() || static_cast<std::int64_t>(state->package.size()) > kLargestFile)
        return {nullptr, badArgument};

    int socketError = 0;
    state->socket = Socket::connectTo(session.host, session.port, kWait, &socketError);
    if (!state->socket.valid())
        return {nullptr, core.errors().connect};
    const json request{{"op", "firmware.upload"},
                       {"session", session.session},
                       {"size", static_cast<std::int64_t>(state->package.size())}};
    if (state->socket.sendAll(wire::encodeJson(wire::Kind::Request, 1, request), kWait) != IoResult::Ok)
        return {nullptr, core.errors().connect};
    Message message;
    if (readMessage(state->socket, message, kWait, kWait) != IoResult::Ok ||
        message.header.kind != wire::Kind::Reply)
        return {nullptr, core.errors().timeout};
    const auto answer = wire::decodeJson(message.payload.data(), message.payload.size());
    if (!answer || !answer->value("ok", false))
        return {nullptr, answer ? core.errorOf(*answer) : core.errors().failed};
    state->chunkBytes = std::clamp<std::size_t>(answer->value("chunkBytes", 65536u), 1024, 1024 * 1024);
    return {std::shared_ptr<FirmwareUpload>(new FirmwareUpload(std::move(state))), 0};
}

bool FirmwareUpload::start(Report report)
{
    std::lock_guard lock(state_->threadMutex);
    if (state_->thread.joinable() || state_->stopping || !report)
        return false;
    state_->report = std::move(report);
    state_->started = true;
    state_->thread = std::thread([state = state_] { state->run(); });
    return true;
}

void FirmwareUpload::leave()
{
    auto notYet = std::chrono::steady_clock::rep{0};
    state_->goodbyeBy.compare_exchange_strong(
        notYet, (std::chrono::steady_clock::now() + kGoodbyeWait).time_since_epoch().count());
    state_->stopping = true;
    // While the device still takes the package, only the sending side ends: the upload's thread
    // reads on until the device has let the upload go.
    if (state_->installing)
        state_->socket.shutdownBoth();
    else
        state_->socket.shutdownWrite();
}

void FirmwareUpload::stop()
{
    leave();
    state_->gate.close();
    if (state_->gate.insideCall())
        return;
    std::lock_guard lock(state_->threadMutex);
    if (!state_->started) {
        state_->started = true; // a later start is refused
        state_->letDeviceGo();
    } else if (state_->thread.joinable() && state_->thread.get_id() != std::this_thread::get_id()) {
        state_->awaitRunEnd();
        state_->thread.join();
    }
}

} // namespace zstandin
