#pragma once
// The control connection of a stand-in to one simulated device: JSON requests with bounded waits.
//
// A reader thread takes every reply and event off the socket. A request() waits for its own reply;
// requestAsync() answers on the connection's dispatch thread, never inside the asking call. Events
// and the end of the connection are reported on the dispatch thread too.

#include "zstandin/CallsInFlight.h"
#include "zstandin/Wire.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace zstandin {

enum class RequestStatus
{
    Ok,
    Timeout,
    Closed,
};

struct RequestResult
{
    RequestStatus status = RequestStatus::Closed;
    nlohmann::json reply; // the device's answer when status is Ok
    // A reply of any other shape is a refusal, never an exception in a library call.
    bool ok() const
    {
        if (status != RequestStatus::Ok || !reply.is_object())
            return false;
        const auto found = reply.find("ok");
        return found != reply.end() && found->is_boolean() && found->get<bool>();
    }
};

class Connection
{
public:
    using ReplyHandler = std::function<void(const RequestResult&)>;
    using EventHandler = std::function<void(const nlohmann::json&)>;
    using ClosedHandler = std::function<void()>;

    // Connects within the time-out; nullptr on failure (errno value in *error). With calls, the
    // library's cleanup ends the connect under way.
    static std::unique_ptr<Connection> open(const std::string& host, std::uint16_t port, Millis timeout,
                                            int* error = nullptr, CallsInFlight* calls = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    RequestResult request(const nlohmann::json& body, Millis timeout);
    void requestAsync(const nlohmann::json& body, Millis timeout, ReplyHandler done);

    void setEventHandler(EventHandler handler);
    void setClosedHandler(ClosedHandler handler);

    bool connected() const;
    // While the watch lives, the library's cleanup ends the connection (its waiting requests end
    // with Closed). The watch goes before the connection.
    CallsInFlight::Watch watchedBy(CallsInFlight& calls) const { return calls.watch(socket_); }
    // Ends the connection: waiting requests end with Closed, pending asynchronous ones are answered
    // Closed, and no handler runs after close() returns (unless it is called from a handler).
    void close();

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

private:
    Connection(Socket socket, std::string host, std::uint16_t port);
    void readLoop();
    void dispatchLoop();
    void post(std::function<void()> task);
    bool send(std::uint32_t id, const nlohmann::json& body);
    void failPending();

    struct Pending
    {
        bool done = false;
        RequestResult result;
        ReplyHandler async; // empty for a waiting request
        std::chrono::steady_clock::time_point deadline;
    };

    Socket socket_;
    std::string host_;
    std::uint16_t port_;
    std::mutex writeMutex_;

    mutable std::mutex mutex_;
    std::condition_variable replied_;
    std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
    std::uint32_t nextId_ = 1;
    bool connected_ = true;
    bool closing_ = false;

    std::mutex dispatchMutex_;
    std::condition_variable dispatchWake_;
    std::deque<std::function<void()>> tasks_;
    bool dispatchStop_ = false;
    EventHandler onEvent_;
    ClosedHandler onClosed_;

    std::thread reader_;
    std::thread dispatcher_;
};

} // namespace zstandin
