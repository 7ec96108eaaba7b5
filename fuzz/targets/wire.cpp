// The wire protocol between the vendor stand-ins and the simulated devices, both directions: a
// byte stream cut into messages by the stand-ins' reader, each decoded as the stand-in does
// (replies and events as JSON, media with their media header) and as the device does (requests).
#include "zwire/Wire.h"

#include "FuzzSupport.h"
#include "zwire/Socket.h"

#include <sys/socket.h>

namespace {

using namespace zwire;

void decodeAsBothSides(const Message& message)
{
    const std::uint8_t* payload = message.payload.data();
    const std::size_t size = message.payload.size();
    fuzz::require(size == message.header.length, "the payload has the header's length");
    switch (message.header.kind) {
    case Kind::Request:
    case Kind::Reply:
    case Kind::Event:
        if (const auto body = decodeJson(payload, size))
            fuzz::require(body->is_object(), "a decoded body is an object");
        break;
    case Kind::Media:
        // The stand-in's media stream ends on a message too short for its media header.
        if (size >= kMediaHeaderSize) {
            const MediaHeader header = decodeMediaHeader(payload);
            std::uint8_t again[kMediaHeaderSize];
            encodeMediaHeader(header, again);
            for (std::size_t i = 0; i < kMediaHeaderSize; ++i)
                fuzz::require(i == 7 || i == 14 || i == 15 || again[i] == payload[i],
                              "a media header encodes back to its bytes");
            (void)codecName(header.codec);
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes go through a socket pair so that the stand-ins' own reader cuts them; larger
    // inputs would not fit its buffer without a second thread.
    if (size > 65536)
        return 0;
    int fds[2];
    fuzz::require(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "a socket pair");
    const Socket reader(fds[0]);
    {
        const Socket writer(fds[1]);
        int buffer = 4 * 65536;
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        fuzz::require(writer.sendAll(data, size, Millis(1000)) == IoResult::Ok, "the input is sent");
    } // closed: the reader sees the end of the stream
    for (;;) {
        Message message;
        if (readMessage(reader, message, Millis(0), Millis(0)) != IoResult::Ok)
            break;
        decodeAsBothSides(message);
    }
    return 0;
}
