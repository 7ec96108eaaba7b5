/*
 * Runs a small HTTP/1 server on one background thread, which accepts a connection, reads one
 * request, calls the handler and sends its answer. Connections are served one after another, so a
 * slow client or handler delays the next one. start() binds the listener before the thread exists,
 * and stop(), which the destructor also calls, ends the thread before the listener is replaced.
 */
#include "zsim/HttpServer.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <sys/socket.h>

namespace zsim {
namespace {

using zvendor::IoResult;
using zvendor::Millis;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 4 * 1024 * 1024;
constexpr Millis kRequestTimeout{5000};

std::string lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can give for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(const std::string& text)
{
    // The carriage return is in the set because getline() cuts at the line feed only and leaves it
    // on each header line.
    const auto begin = text.find_first_not_of(" \t\r");
    const auto end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Fills the request from the text before the blank line. A bad request line fails the parse, but a
// header line without a colon is just skipped.
bool parseHead(const std::string& head, HttpRequest& request)
{
    std::istringstream lines(head);
    std::string line;
    if (!std::getline(lines, line))
        return false;
    std::istringstream first(line);
    std::string target, version;
    if (!(first >> request.method >> target >> version) || version.rfind("HTTP/1.", 0) != 0)
        return false;
    // For "/a?b=1" the path is "/a" and the query "b=1"; without a question mark substr() takes
    // the whole target.
    const auto question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos)
        request.query = target.substr(question + 1);
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Names are stored in lower case, so lookups must use lower case too. When a header is
        // repeated, the last value wins.
        request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    }
    return true;
}

} // namespace

const char* httpReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

HttpServer::HttpServer(std::string address, std::uint16_t port, Handler handler)
    : address_(std::move(address)), port_(port), handler_(std::move(handler))
{}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::start()
{
    listener_ = zvendor::Socket::listenLoopback(address_, port_);
    port_ = listener_.localPort();
    // Set before the thread starts, or its loop could end at once.
    running_ = true;
    thread_ = std::thread([this] {
        while (running_) {
            // The short wait lets the loop look at running_ again even when no client connects.
            zvendor::Socket connection = listener_.accept(Millis(200));
            if (connection.valid())
                serve(connection);
        }
    });
}

void HttpServer::stop()
{
    // The order matters: the flag ends the loop, the shutdown is there to wake a waiting accept,
    // and the join waits for a request in progress. Only then may listener_ be replaced, since the
    // thread uses it. The joinable() test makes a second call harmless.
    running_ = false;
    listener_.shutdownBoth();
    if (thread_.joinable())
        thread_.join();
    listener_ = zvendor::Socket();
}

void HttpServer::serve(const zvendor::Socket& connection)
{
    std::string data;
    std::size_t headEnd = std::string::npos;
    char buffer[4096];
    HttpResponse response;
    HttpRequest request;
    auto reply = [&connection](const HttpResponse& r) {
        std::ostringstream out;
        out << "HTTP/1.1 " << r.status << ' ' << httpReason(r.status) << "\r\n"
            << "Content-Type: " << r.contentType << "\r\n"
            << "Content-Length: " << r.body.size() << "\r\n"
            << "Connection: close\r\n";
        for (const auto& [name, value] : r.headers)
            out << name << ": " << value << "\r\n";
        out << "\r\n" << r.body;
        const std::string text = out.str();
        connection.sendAll(text.data(), text.size(), kRequestTimeout);
    };
    // Read the head, then exactly Content-Length bytes of body.
    while (headEnd == std::string::npos) {
        if (connection.waitReadable(kRequestTimeout) != IoResult::Ok)
            return;
        const ssize_t n = ::recv(connection.fd(), buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        data.append(buffer, static_cast<std::size_t>(n));
        // Searches all the data so far, because the blank line may be split between two reads.
        headEnd = data.find("\r\n\r\n");
        if (headEnd == std::string::npos && data.size() > kMaxHead)
            return reply({413, "application/json", R"({"error":"head too large"})", {}});
    }
    if (!parseHead(data.substr(0, headEnd), request))
        return reply({400, "application/json", R"({"error":"bad request"})", {}});
    std::size_t length = 0;
    if (auto found = request.headers.find("content-length"); found != request.headers.end()) {
        try {
            length = std::stoul(found->second);
        } catch (...) {
            return reply({400, "application/json", R"({"error":"bad length"})", {}});
        }
    }
    if (length > kMaxBody)
        return reply({413, "application/json", R"({"error":"body too large"})", {}});
    // Bytes that arrived together with the head are the start of the body.
    request.body = data.substr(headEnd + 4);
    if (request.body.size() < length) {
        const std::size_t have = request.body.size();
        // With a length of 100 and 30 bytes already here, the body grows to 100 and the other 70
        // are read in at offset 30.
        request.body.resize(length);
        if (connection.readExact(request.body.data() + have, length - have, kRequestTimeout) != IoResult::Ok)
            return;
    }
    // Drops bytes beyond the stated length; without a Content-Length the body ends up empty.
    request.body.resize(length);
    try {
        response = handler_(request);
    } catch (const std::exception& error) {
        // The exception's text is not sent; the client sees only a fixed message.
        response = {500, "application/json", std::string(R"({"error":")") + "internal" + R"("})", {}};
    }
    reply(response);
}

} // namespace zsim
