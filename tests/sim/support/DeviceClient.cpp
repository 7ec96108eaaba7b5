/*
 * Speaks the devices' framed protocol from the client side in two ways. A session numbers its
 * requests and waits for the reply with the same number, setting aside events that arrive in
 * between. A stream client passes on each message as it comes, sorted into media, event or reply.
 * A failed connection leaves the token empty or the reply null, so tests check those after
 * construction.
 */
#include "DeviceClient.h"

namespace zsim::testing {

using nlohmann::json;
using zwire::IoResult;
using zwire::Millis;
namespace wire = zwire;

DeviceSession::DeviceSession(const std::string& host, std::uint16_t port, const std::string& user,
                             const std::string& password)
    : socket_(zwire::Socket::connectTo(host, port, Millis(2000)))
{
    if (!socket_.valid())
        return;
    loginReply_ = ask({{"op", "login"}, {"user", user}, {"password", password}});
    // value() throws on anything but an object, and ask() returns null on failure, so the check
    // must come first. A reply without "session" leaves the token empty, which means not logged
    // in.
    if (loginReply_.is_object())
        session_ = loginReply_.value("session", "");
}

json DeviceSession::ask(const json& request, int timeoutMs)
{
    const std::uint32_t id = nextId_++;
    if (socket_.sendAll(wire::encodeJson(wire::Kind::Request, id, request), Millis(2000)) != IoResult::Ok)
        return nullptr;
    for (;;) {
        zwire::Message message;
        // The timeout starts anew for each message, so events that arrive in between can stretch
        // the total wait beyond timeoutMs.
        if (zwire::readMessage(socket_, message, Millis(timeoutMs)) != IoResult::Ok)
            return nullptr;
        auto body = wire::decodeJson(message.payload.data(), message.payload.size());
        if (!body)
            return nullptr;
        if (message.header.kind == wire::Kind::Event) {
            events_.push_back(*body);
            continue;
        }
        if (message.header.kind == wire::Kind::Reply && message.header.id == id)
            return *body;
        // Any other message ends the wait, for example a late reply to an earlier request that
        // timed out: it is consumed, and this call returns null.
        return nullptr;
    }
}

StreamClient::StreamClient(const std::string& host, std::uint16_t port, const json& request)
    : socket_(zwire::Socket::connectTo(host, port, Millis(2000)))
{
    if (!send(request))
        return;
    // The answer must be the first message. If something else comes first, it is dropped and
    // reply_ stays null.
    const Item answer = next(10000);
    if (answer.kind == Item::Reply)
        reply_ = answer.body;
}

bool StreamClient::send(const json& request)
{
    // Every request uses id 1, as next() does not compare ids.
    return socket_.valid() &&
           socket_.sendAll(wire::encodeJson(wire::Kind::Request, 1, request), Millis(2000)) == IoResult::Ok;
}

StreamClient::Item StreamClient::next(int timeoutMs)
{
    Item item;
    zwire::Message message;
    const IoResult result = zwire::readMessage(socket_, message, Millis(timeoutMs));
    if (result == IoResult::Timeout) {
        item.kind = Item::Timeout;
        return item;
    }
    // A fresh item is already Closed, so a failed read and an undecodable payload both report
    // that.
    if (result != IoResult::Ok)
        return item;
    if (message.header.kind == wire::Kind::Media && message.payload.size() >= wire::kMediaHeaderSize) {
        item.kind = Item::Media;
        item.media = wire::decodeMediaHeader(message.payload.data());
        item.bytes.assign(message.payload.begin() + wire::kMediaHeaderSize, message.payload.end());
        return item;
    }
    auto body = wire::decodeJson(message.payload.data(), message.payload.size());
    if (!body)
        return item;
    item.body = *body;
    // Whatever is not an event counts as a reply here, without a check of its kind.
    item.kind = message.header.kind == wire::Kind::Event ? Item::Event : Item::Reply;
    return item;
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Packs up to three bytes into 24 bits, with zeros for missing ones. The single byte 0x4D
        // gives 0x4D0000, whose first two six-bit groups are 19 and 16, so the text is "TQ==".
        const std::uint32_t word =
            (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
        text.push_back(alphabet[(word >> 18) & 63]);
        text.push_back(alphabet[(word >> 12) & 63]);
        text.push_back(left > 1 ? alphabet[(word >> 6) & 63] : '=');
        text.push_back(left > 2 ? alphabet[word & 63] : '=');
    }
    return text;
}

} // namespace zsim::testing
