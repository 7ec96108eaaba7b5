#pragma once

#include "zsim/net/LoopbackAcceptor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zsim::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived: the raw target is kept so that tests can check the client's encoding.
struct HttpRequest
{
    std::string method;
    std::string target;
    std::string path;
    std::string query;
    HeaderList headers;
    std::string body;
    std::string raw; // the request's bytes as received: header, empty line and body

    // Header value by name, any letter case; empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // Percent-decoded value of a query parameter; empty when absent.
    std::string queryValue(const std::string& name) const;
    // Percent-decoded value of a field of an x-www-form-urlencoded body; empty when absent.
    std::string formField(const std::string& name) const;
};

struct HttpReply
{
    enum class Delivery
    {
        Normal,
        // Closes the connection without writing anything.
        CloseWithoutReply,
        // Keeps the connection open without answering for stallMs (or until the server stops), then closes.
        Stall,
        // Writes body as the whole response, status line and header included (for replies a correct
        // server would not give), then waits stallMs (or until the server stops) and closes.
        Raw,
    };

    int status = 200;
    HeaderList headers;
    std::string body;
    Delivery delivery = Delivery::Normal;
    int stallMs = 0;

    static HttpReply json(const std::string& body, int status = 200);
};

// Decodes %hh escapes (and "+" as a blank in form fields).
std::string percentDecode(const std::string& text, bool plusIsBlank);

// Reads one request from a connection's bytes as they arrive: the request line, the headers
// (at most 64 KB) and a body of "Content-Length" bytes (at most 64 MB).
class HttpRequestReader
{
public:
    enum class State
    {
        NeedMore,  // the request is not complete yet
        Complete,  // request() holds it; later bytes are ignored
        Malformed, // no request line, a bad length, or a size over the limits
    };

    State feed(const char* data, size_t size);
    State state() const { return state_; }
    const HttpRequest& request() const { return request_; }

private:
    State readHead();

    std::string data_;
    size_t headerEnd_ = std::string::npos;
    size_t contentLength_ = 0;
    State state_ = State::NeedMore;
    HttpRequest request_;
};

// A small HTTP/1.1 server on a loopback address: one request per connection, each on its own thread.
class HttpServer
{
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port (port 0 picks a free one); refuses addresses outside 127.0.0.0/8.
    // A stopped server can be started again.
    bool start(const std::string& host, uint16_t port);
    void stop() { acceptor_.stop(); }
    const std::string& host() const { return host_; }
    uint16_t port() const { return acceptor_.port(); }

private:
    void serve(const zwire::Socket& connection);
    bool readRequest(const zwire::Socket& connection, HttpRequest& request);

    Handler handler_;
    std::string host_;
    LoopbackAcceptor acceptor_;
};

} // namespace zsim::net
