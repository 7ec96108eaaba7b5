#pragma once
// A small client of the simulated devices' framed JSON protocol, for tests.

#include "zwire/Socket.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zsim::testing {

// A logged-in control connection.
class DeviceSession
{
public:
    DeviceSession(const std::string& host, std::uint16_t port, const std::string& user = "admin",
                  const std::string& password = "secret");
    bool loggedIn() const { return !session_.empty(); }
    const std::string& token() const { return session_; }
    const nlohmann::json& loginReply() const { return loginReply_; }
    // Sends a request and waits for its reply; events that come first are kept in events().
    // Null when the connection ended or timed out.
    nlohmann::json ask(const nlohmann::json& request, int timeoutMs = 10000);
    const std::vector<nlohmann::json>& events() const { return events_; }

private:
    zwire::Socket socket_;
    std::string session_;
    nlohmann::json loginReply_;
    std::uint32_t nextId_ = 1;
    std::vector<nlohmann::json> events_;
};

// A media connection (live stream, archive playback, download or firmware upload).
class StreamClient
{
public:
    struct Item
    {
        enum Kind
        {
            Media,
            Event,
            Reply,
            Closed,
            Timeout,
        } kind = Closed;
        zwire::MediaHeader media;
        std::vector<std::uint8_t> bytes; // media payload after its header
        nlohmann::json body;             // event or reply
    };

    // Connects and sends the opening request; reply() is the device's answer.
    StreamClient(const std::string& host, std::uint16_t port, const nlohmann::json& request);
    const nlohmann::json& reply() const { return reply_; }
    Item next(int timeoutMs = 5000);
    bool send(const nlohmann::json& request);
    void close() { socket_.shutdownBoth(); }

private:
    zwire::Socket socket_;
    nlohmann::json reply_;
};

// RFC 4648 base64 with padding (firmware chunks travel so).
std::string base64(const std::vector<std::uint8_t>& bytes);

} // namespace zsim::testing
