// Firmware upload to a simulated device: the package in chunks, then the upgrade states, then a reboot.

#include "DeviceInternal.h"

#include <array>
#include <cstdio>
#include <sys/socket.h>

namespace zsim {

using nlohmann::json;
using zwire::IoResult;
using zwire::Millis;
namespace wire = zwire;
using namespace detail;

namespace {

// Upper limit for the announced size; a larger announcement is refused before the upgrade slot is
// claimed.
constexpr std::int64_t kLargestPackage = 256ll * 1024 * 1024;
constexpr std::size_t kLargestChunk = 1024 * 1024; // decoded bytes per chunk
constexpr Millis kChunkWait{10000};

// RFC 4648 base64 (with padding); nullopt for anything else.
std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text)
{
    // Built once, on the first call. Every character outside the alphabet maps to -1, '='
    // included, so padding gets through only by the explicit test in the loop below.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    // Empty text passes this check and decodes to an empty vector, which the chunk loop then
    // rejects as bad_chunk.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool last = i + 4 == text.size();
            // Padding counts only in the final group, as the fourth character or as the third and
            // fourth together. Anywhere else '=' falls through to the table and fails.
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                values[k] = 0;
                ++padding;
                continue;
            }
            values[k] = table[static_cast<unsigned char>(c)];
            if (values[k] < 0 || padding > 0)
                return std::nullopt;
        }
        // Four 6-bit values make 24 bits, and padding decides how many bytes are kept. "TQ=="
        // gives 19, 16, 0, 0, so the word is 0x4D0000 and only the byte 0x4D ('M') is stored.
        const std::uint32_t word = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        bytes.push_back(static_cast<std::uint8_t>(word >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return bytes;
}

} // namespace

void Device::serveUpgrade(Worker& worker, const json& request, std::uint32_t requestId)
{
    auto refuse = [&](const json& reply) { sendJson(worker.socket, wire::Kind::Reply, requestId, reply); };
    // Events carry id 0 because they answer no particular request. Callers below ignore the
    // result; during the upload a dead connection shows up at the next read or reply.
    auto event = [&](json body) {
        body["event"] = "firmware";
        return sendJson(worker.socket, wire::Kind::Event, 0, body);
    };
    // A fault with atState lets the upload start and fails it when the upgrade reaches that state.
    std::optional<int> stateError;
    FaultStage stage;
    Millis letGoDelay{0}; // a silent stage: how long the device takes to see the client has left
    // For a silent fault the delay is not slept here but kept until the client has gone. Any other
    // fault sleeps now, then either refuses at once (no atState) or keeps its error for failsAt.
    if (auto fault = faults_.take("firmware.upload", &stage); fault && stage.silent) {
        letGoDelay = Millis(fault->delayMs);
    } else if (fault) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(Millis(fault->delayMs));
        if (fault->vendorError && stage.atState.empty())
            return refuse(failure("vendor", fault->vendorError));
        stateError = fault->vendorError;
    }
    const std::string session = request.value("session", "");
    if (!sessionAlive(session))
        return refuse(failure("not_logged_in"));
    const json sizeValue = request.value("size", json());
    // A missing size becomes null and fails the first test, which also guards the get calls. A
    // floating-point value such as 5.0 is refused too.
    if (!sizeValue.is_number_integer() || sizeValue.get<std::int64_t>() < 1 ||
        sizeValue.get<std::int64_t>() > kLargestPackage)
        return refuse(failure("bad_size"));
    const std::int64_t size = sizeValue.get<std::int64_t>();
    const json version = request.value("version", json());
    // A missing or null version is accepted; the stamp is then derived from the package hash at
    // the end.
    if (!version.is_null() && (!version.is_string() || version.get<std::string>().empty() ||
                               version.get<std::string>().size() > 64))
        return refuse(failure("bad_version"));
    std::uint32_t uploadId = 0;
    {
        // Test and set share one lock, so two uploads cannot both start. From here on every return
        // must go through end, or later uploads would keep getting "busy".
        std::lock_guard lock(stateMutex_);
        if (upgrading_)
            return refuse(failure("busy"));
        upgrading_ = true;
        uploadId = nextStreamId_++;
    }
    // Takes stateMutex_ itself, so call it only where that lock is not held.
    auto end = [this](const std::string& how) {
        std::lock_guard lock(stateMutex_);
        upgrading_ = false;
        lastUpgrade_ = how;
    };
    // Fails the upgrade when the injected fault names this state; true when it did.
    auto failsAt = [&](const char* state) {
        if (stage.silent && stage.atState == state) {
            // No final state ever comes: the device keeps the connection open, silent, until the
            // client gives up (or the device goes away).
            zwire::Message ignored;
            IoResult result = IoResult::Timeout;
            // Messages that still arrive are read and dropped without an answer. Any result other
            // than Ok or Timeout ends the wait, as does the device stopping.
            while (listening_ && (result == IoResult::Timeout || result == IoResult::Ok))
                result = zwire::readMessage(worker.socket, ignored, kIdlePoll);
            if (letGoDelay.count() > 0)
                sleepWhile(listening_, letGoDelay);
            // The slot is released only after the let-go delay, so a new upload is refused as busy
            // until then.
            end(std::string("silent at ") + state);
            return true;
        }
        if (!stateError || stage.atState != state)
            return false;
        event({{"state", "error"}, {"failedAt", state}, {"vendorError", *stateError}});
        end(std::string("error at ") + state);
        finish(worker.socket, listening_);
        return true;
    };
    if (!sendJson(worker.socket, wire::Kind::Reply, requestId,
                  {{"ok", true}, {"upload", uploadId}, {"size", size}, {"chunkBytes", kLargestChunk}}))
        return end("aborted");

    // Uploading: chunks in order, each answered, each reported.
    std::int64_t received = 0;
    std::uint32_t hash = 2166136261u; // FNV-1a of the package, for the new firmware stamp
    while (received < size) {
        zwire::Message message;
        IoResult result;
        // Each chunk gets a fresh deadline. Waiting in short polls lets the loop notice a stopping
        // device well before the deadline.
        const auto deadline = std::chrono::steady_clock::now() + kChunkWait;
        do {
            result = zwire::readMessage(worker.socket, message, kIdlePoll);
        } while (result == IoResult::Timeout && listening_ && std::chrono::steady_clock::now() < deadline);
        if (result != IoResult::Ok || message.header.kind != wire::Kind::Request)
            return end("aborted");
        const auto chunk = wire::decodeJson(message.payload.data(), message.payload.size());
        const auto bytes = chunk && chunk->value("op", "") == "firmware.chunk" && (*chunk)["data"].is_string()
                               ? decodeBase64((*chunk)["data"].get<std::string>())
                               : std::nullopt;
        const std::uint32_t id = message.header.id;
        if (!bytes || bytes->empty() || bytes->size() > kLargestChunk) {
            sendJson(worker.socket, wire::Kind::Reply, id, failure("bad_chunk"));
            end("aborted");
            return finish(worker.socket, listening_);
        }
        // Checked before the hash or counter changes: with size 10 and 8 received, a 3-byte chunk
        // is refused. The loop therefore ends with received exactly equal to size, and the
        // percentage never passes 100.
        if (received + static_cast<std::int64_t>(bytes->size()) > size) {
            sendJson(worker.socket, wire::Kind::Reply, id, failure("too_much"));
            end("aborted");
            return finish(worker.socket, listening_);
        }
        // Checked again for each chunk because the session can end while the upload is running.
        if (!sessionAlive(session)) {
            sendJson(worker.socket, wire::Kind::Reply, id, failure("not_logged_in"));
            end("aborted");
            return finish(worker.socket, listening_);
        }
        // Unsigned arithmetic wraps modulo 2^32 as the hash requires. The result depends on the
        // byte order alone, not on how the package was split into chunks.
        for (const std::uint8_t byte : *bytes)
            hash = (hash ^ byte) * 16777619u;
        received += static_cast<std::int64_t>(bytes->size());
        if (!sendJson(worker.socket, wire::Kind::Reply, id,
                      {{"ok", true}, {"received", received}, {"total", size}}))
            return end("aborted");
        // Multiplying before the integer division keeps the precision: 1 of 3 bytes reports 33. At
        // the largest package the product still fits easily in 64 bits.
        event({{"state", "uploading"},
               {"sent", received},
               {"total", size},
               {"percent", received * 100 / size}});
        // Being inside the loop, this fault strikes after the first accepted chunk.
        if (failsAt("uploading"))
            return;
    }

    // Upgrading: in fifths over the site's "upgradeSeconds" (2 s unless it says otherwise).
    const auto duration = scaledSeconds("upgradeSeconds", 2.0, 300.0);
    // Six reports, 0 to 100, with five pauses between them; a duration of 2 s gives 0.4 s each.
    for (int percent = 0; percent <= 100; percent += 20) {
        if (!listening_)
            return end("aborted");
        event({{"state", "upgrading"}, {"percent", percent}});
        if (percent == 60 && failsAt("upgrading"))
            return;
        if (percent < 100 && !sleepWhile(listening_, duration / 5))
            return end("aborted");
    }
    // Tested before firmware_ changes, so a failure here leaves the old stamp in place. A failure
    // at "rebooting" comes after the change and keeps the new one.
    if (failsAt("finished"))
        return;
    std::string stamp;
    {
        std::lock_guard lock(stateMutex_);
        if (version.is_string()) {
            stamp = version.get<std::string>();
        } else {
            char suffix[16];
            // The suffix needs 11 of the 16 bytes: ".u", eight zero-padded hex digits and the
            // terminator. A hash of 0x1a2b gives ".u00001a2b".
            std::snprintf(suffix, sizeof suffix, ".u%08x", hash);
            stamp = firmware_ + suffix;
        }
        firmware_ = stamp;
    }
    event({{"state", "finished"}, {"firmware", stamp}});
    if (failsAt("rebooting"))
        return;
    const auto away = rebootTime();
    event({{"state", "rebooting"}, {"seconds", away.count() / 1000.0}});
    // Clears the slot and records the outcome before the reboot is scheduled.
    end("rebooting");
    scheduleReboot(away);
}

} // namespace zsim
