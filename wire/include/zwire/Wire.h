#pragma once
// The framed protocol between the simulated devices and the vendor stand-ins.
//
// Every message is a 16-byte header followed by its payload:
//   u32 magic 'ZSIM', u32 payload length, u16 kind, u16 flags, u32 id   (little-endian)
// Requests, replies and events carry a JSON object; media messages carry a MediaHeader and the
// frame bytes. A reply has the id of its request; media messages have the id of their stream.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zwire {

constexpr std::uint32_t kMagic = 0x4D49535A; // "ZSIM" in memory order
constexpr std::size_t kHeaderSize = 16;
// A larger length is taken as a corrupt or hostile stream and ends the connection.
constexpr std::uint32_t kMaxPayload = 16u * 1024u * 1024u;

enum class Kind : std::uint16_t
{
    Request = 1,
    Reply = 2,
    Event = 3,
    Media = 4,
};

struct Header
{
    std::uint32_t length = 0;
    Kind kind = Kind::Request;
    std::uint16_t flags = 0;
    std::uint32_t id = 0;
};

// Writes a header into 16 bytes.
void encodeHeader(const Header& header, std::uint8_t* out);
// Reads a header; nullopt when the magic is wrong, the kind unknown or the length too large.
std::optional<Header> decodeHeader(const std::uint8_t* in);

// A whole JSON message (header + compact JSON text).
std::vector<std::uint8_t> encodeJson(Kind kind, std::uint32_t id, const nlohmann::json& body);
// Deeper payloads are refused: copies and dumps of a JSON value recurse once per level.
constexpr std::size_t kMaxJsonDepth = 128;
// Parses a JSON payload; nullopt when it is not a JSON object or nests deeper than kMaxJsonDepth.
std::optional<nlohmann::json> decodeJson(const std::uint8_t* data, std::size_t size);

enum class MediaKind : std::uint8_t
{
    Video = 1,
    Audio = 2,
};

enum class Codec : std::uint8_t
{
    None = 0,
    H264 = 1,
    HEVC = 2,
    MJPEG = 3,
    G711A = 16,
};

enum class FrameKind : std::uint8_t
{
    Audio = 0,
    Key = 1,
    Delta = 2,
};

// Precedes the bytes of every media message (32 bytes on the wire).
struct MediaHeader
{
    std::uint32_t sequence = 0;
    MediaKind mediaKind = MediaKind::Video;
    Codec codec = Codec::None;
    FrameKind frameKind = FrameKind::Key;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t frameRate = 0;
    // Device wall-clock time of the frame (the device's local time, microseconds since 1970).
    std::int64_t deviceTimeUs = 0;
    // CLOCK_MONOTONIC when the device sent the frame; lets the benchmark measure latency.
    std::uint64_t sendTimeNs = 0;
};
constexpr std::size_t kMediaHeaderSize = 32;

void encodeMediaHeader(const MediaHeader& header, std::uint8_t* out);
MediaHeader decodeMediaHeader(const std::uint8_t* in);

// A whole media message (header + media header + bytes).
std::vector<std::uint8_t> encodeMedia(std::uint32_t streamId, const MediaHeader& header,
                                      const std::uint8_t* data, std::size_t size);

const char* codecName(Codec codec);
std::optional<Codec> codecFromName(const std::string& name);

// CLOCK_MONOTONIC in nanoseconds (shared by every process of the machine).
std::uint64_t monotonicNs();

} // namespace zwire
