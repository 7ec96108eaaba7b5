/*
 * Turns message headers, JSON bodies and media frames into little-endian bytes and back, one byte
 * at a time, so the layout depends on neither the host's byte order nor struct padding. A message
 * is a header holding the payload length, then the payload: JSON text, or a media header followed
 * by frame data. A reader decodes the header first, since it tells the kind and length of what
 * follows. The header functions take bare pointers without a size: the caller must provide 16
 * bytes for a message header and 32 for a media header.
 */
#include "zwire/Wire.h"

#include <cstring>
#include <ctime>

namespace zwire {
namespace {

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* p)
{
    // Low byte first: 0x34 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one: 01 02 00 00
    // gives 0x0201, or 513.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Whether the arrays and objects of a JSON text nest deeper than the limit; brackets inside
// strings do not count. One pass, before the parser builds anything.
bool nestsDeeperThan(const std::uint8_t* data, std::size_t size, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (inString) {
            // Skips the escaped character, so that the quote in \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Nesting exactly as deep as the limit passes: with a limit of 2, "[[" is accepted and
            // "[[[" stops at the third bracket.
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth is unsigned, so a stray closing bracket at depth 0 must not lower it; such
            // text is left for the parser to refuse.
            --depth;
        }
    }
    return false;
}

} // namespace

void encodeHeader(const Header& header, std::uint8_t* out)
{
    put32(out, kMagic);
    put32(out + 4, header.length);
    put16(out + 8, static_cast<std::uint16_t>(header.kind));
    put16(out + 10, header.flags);
    put32(out + 12, header.id);
}

std::optional<Header> decodeHeader(const std::uint8_t* in)
{
    if (get32(in) != kMagic)
        return std::nullopt;
    Header header;
    header.length = get32(in + 4);
    const std::uint16_t kind = get16(in + 8);
    // The range is checked on the raw number, before it becomes a Kind.
    if (kind < static_cast<std::uint16_t>(Kind::Request) || kind > static_cast<std::uint16_t>(Kind::Media))
        return std::nullopt;
    if (header.length > kMaxPayload)
        return std::nullopt;
    header.kind = static_cast<Kind>(kind);
    header.flags = get16(in + 10);
    header.id = get32(in + 12);
    return header;
}

std::vector<std::uint8_t> encodeJson(Kind kind, std::uint32_t id, const nlohmann::json& body)
{
    // Invalid UTF-8 from a site file or a caller is replaced rather than thrown on.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::vector<std::uint8_t> message(kHeaderSize + text.size());
    encodeHeader(Header{static_cast<std::uint32_t>(text.size()), kind, 0, id}, message.data());
    std::memcpy(message.data() + kHeaderSize, text.data(), text.size());
    return message;
}

std::optional<nlohmann::json> decodeJson(const std::uint8_t* data, std::size_t size)
{
    if (nestsDeeperThan(data, size, kMaxJsonDepth))
        return std::nullopt;
    // The last argument turns exceptions off: malformed text yields a discarded value, tested
    // below. Valid JSON that is no object, such as [1], is refused too.
    auto value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

void encodeMediaHeader(const MediaHeader& header, std::uint8_t* out)
{
    put32(out, header.sequence);
    out[4] = static_cast<std::uint8_t>(header.mediaKind);
    out[5] = static_cast<std::uint8_t>(header.codec);
    out[6] = static_cast<std::uint8_t>(header.frameKind);
    // Bytes 7, 14 and 15 carry nothing and the decoder skips them; they are written so that no old
    // buffer content goes out.
    out[7] = 0;
    put16(out + 8, header.width);
    put16(out + 10, header.height);
    put16(out + 12, header.frameRate);
    put16(out + 14, 0);
    // A negative time survives the unsigned trip: -1 travels as eight 0xff bytes and decodes to
    // -1.
    put64(out + 16, static_cast<std::uint64_t>(header.deviceTimeUs));
    put64(out + 24, header.sendTimeNs);
}

MediaHeader decodeMediaHeader(const std::uint8_t* in)
{
    MediaHeader header;
    header.sequence = get32(in);
    header.mediaKind = static_cast<MediaKind>(in[4]);
    header.codec = static_cast<Codec>(in[5]);
    header.frameKind = static_cast<FrameKind>(in[6]);
    header.width = get16(in + 8);
    header.height = get16(in + 10);
    header.frameRate = get16(in + 12);
    header.deviceTimeUs = static_cast<std::int64_t>(get64(in + 16));
    header.sendTimeNs = get64(in + 24);
    return header;
}

std::vector<std::uint8_t> encodeMedia(std::uint32_t streamId, const MediaHeader& header,
                                      const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> message(kHeaderSize + kMediaHeaderSize + size);
    // The length counts the media header and the data, but not the message header in front.
    encodeHeader(Header{static_cast<std::uint32_t>(kMediaHeaderSize + size), Kind::Media, 0, streamId},
                 message.data());
    encodeMediaHeader(header, message.data() + kHeaderSize);
    // An empty frame may come with a null pointer, which memcpy must not get even for zero bytes.
    if (size > 0)
        std::memcpy(message.data() + kHeaderSize + kMediaHeaderSize, data, size);
    return message;
}

const char* codecName(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return "h264";
    case Codec::HEVC:
        return "hevc";
    case Codec::MJPEG:
        return "mjpeg";
    case Codec::G711A:
        return "alaw";
    case Codec::None:
        break;
    }
    return "none";
}

std::optional<Codec> codecFromName(const std::string& name)
{
    for (Codec codec : {Codec::H264, Codec::HEVC, Codec::MJPEG, Codec::G711A}) {
        if (name == codecName(codec))
            return codec;
    }
    // A second spelling accepted on input only; codecName gives "hevc" for it.
    if (name == "h265")
        return Codec::HEVC;
    return std::nullopt;
}

std::uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

} // namespace zwire
