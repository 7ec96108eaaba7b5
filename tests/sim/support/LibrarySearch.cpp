/*
 * Sends one search request and gathers the answers, which arrive as events on the same connection.
 * The first message that is not an event closes the list.
 */
#include "LibrarySearch.h"

#include "zwire/Socket.h"
#include "zwire/Wire.h"

namespace zsim::testing {

using nlohmann::json;

std::vector<json> searchAnswers(std::uint16_t discoveryPort, const std::string& family)
{
    std::vector<json> answers;
    const zwire::Socket socket = zwire::Socket::connectTo("127.0.0.1", discoveryPort, zwire::Millis(2000));
    if (!socket.valid() ||
        socket.sendAll(zwire::encodeJson(zwire::Kind::Request, 1, {{"op", "search"}, {"family", family}}),
                       zwire::Millis(2000)) != zwire::IoResult::Ok)
        return answers;
    zwire::Message message;
    // A timeout or a lost connection also ends the loop, and the answers gathered so far are
    // returned without any mark.
    while (zwire::readMessage(socket, message, zwire::Millis(10000)) == zwire::IoResult::Ok &&
           message.header.kind == zwire::Kind::Event) {
        const json event = zwire::decodeJson(message.payload.data(), message.payload.size())
                               .value_or(json())
                               .value("device", json());
        // The description is JSON text inside a JSON string, so it is parsed a second time. With
        // exceptions off, bad text adds a discarded value instead of throwing.
        if (event.is_object() && event.contains("description"))
            answers.push_back(json::parse(event["description"].get<std::string>(), nullptr, false));
        else
            answers.push_back(event);
    }
    return answers;
}

} // namespace zsim::testing
