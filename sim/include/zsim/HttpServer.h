#pragma once
// A small HTTP/1.1 server on a loopback address: one request per connection, JSON bodies.

#include "zvendor/Socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace zsim {

struct HttpRequest
{
    std::string method;
    std::string path; // without the query
    std::string query;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct HttpResponse
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::map<std::string, std::string> headers;
};

class HttpServer
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    HttpServer(std::string address, std::uint16_t port, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Throws std::runtime_error when the address is not loopback or cannot be bound.
    void start();
    void stop();

    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }

private:
    void serve(const zvendor::Socket& connection);

    std::string address_;
    std::uint16_t port_;
    Handler handler_;
    zvendor::Socket listener_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

const char* httpReason(int status);

} // namespace zsim
