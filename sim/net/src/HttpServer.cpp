/*
 * Answers one HTTP request per connection and then closes its sending side. The acceptor runs
 * serve() on a thread per connection; readRequest() feeds received bytes to an HttpRequestReader
 * until the request is complete, the handler turns it into an HttpReply, and the reply's delivery
 * decides what goes out on the wire. Requests that are malformed, too slow or cut off get no
 * reply. The reading loop and the deliberate waits watch the acceptor's stopping state, so that a
 * stop does not have to sit out their full time.
 */
#include "zsim/net/HttpServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>

namespace zsim::net {

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Checked against the announced Content-Length, before the body has arrived.
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// Covers the whole request, not a single recv, so a client that sends byte by byte cannot stretch
// it.
constexpr int kReadTimeoutMs = 10000;
// The longest a reading thread waits before it looks at the deadline and at stopping() again.
constexpr zwire::Millis kPollSlice{100};
// Bounds the writing of one reply, large firmware packages included.
constexpr zwire::Millis kSendTimeout{30000};

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // The carriage return counts as blank at the end only, so one left over from a line end is
    // dropped there.
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a valid digit, so callers test for >= 0.
    return -1;
}

// Splits at '&' and '=' before decoding, so an encoded %26 or %3D stays part of its name or value.
// The first field with the name wins; a field without '=' and a missing field both give an empty
// text.
std::string fieldOf(const std::string& encoded, const std::string& name, bool plusIsBlank)
{
    size_t start = 0;
    while (start <= encoded.size()) {
        size_t end = encoded.find('&', start);
        if (end == std::string::npos)
            end = encoded.size();
        const std::string pair = encoded.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (percentDecode(pair.substr(0, equals), plusIsBlank) == name)
            return equals == std::string::npos ? std::string()
                                               : percentDecode(pair.substr(equals + 1), plusIsBlank);
        // For "a=1&b=2" the pairs start at 0 and 4; after the second, start becomes 8, which is
        // past the size of 7 and ends the loop.
        start = end + 1;
    }
    return {};
}

const char* reasonPhrase(int status)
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
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    // Keeps the status line well formed for numbers that have no phrase here.
    default:
        return "Status";
    }
}

} // namespace

std::string percentDecode(const std::string& text, bool plusIsBlank)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two hex digits after the '%'; otherwise the '%' is kept as it stands.
        // "%41" gives "A", while "%4" and "%zz" come out unchanged.
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            decoded.push_back(' ');
        } else {
            decoded.push_back(c);
        }
    }
    return decoded;
}

// Names are compared without regard to case and the first match wins. A missing header looks the
// same as an empty one; hasHeader() tells them apart.
std::string HttpRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return {};
}

bool HttpRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& entry) { return equalsIgnoringCase(entry.first, name); });
}

std::string HttpRequest::queryValue(const std::string& name) const
{
    // A '+' in the query stays a plus sign, whereas formField() reads it as a blank.
    return fieldOf(query, name, false);
}

std::string HttpRequest::formField(const std::string& name) const
{
    return fieldOf(body, name, true);
}

HttpReply HttpReply::json(const std::string& body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.emplace_back("Content-Type", "application/json");
    return reply;
}

// Takes the bytes in pieces of any size and keeps them in data_ until the head and the announced
// body are there. Once the state is Complete or Malformed, further bytes are ignored.
HttpRequestReader::State HttpRequestReader::feed(const char* data, size_t size)
{
    if (state_ != State::NeedMore)
        return state_;
    // The blank line that ends the head may be split between two pieces, so the search steps back
    // three bytes: with 10 bytes stored it starts at 7.
    const size_t searchFrom = data_.size() < 3 ? 0 : data_.size() - 3;
    data_.append(data, size);
    if (headerEnd_ == std::string::npos) {
        headerEnd_ = data_.find("\r\n\r\n", searchFrom);
        if (headerEnd_ == std::string::npos) {
            if (data_.size() > kMaxHeaderBytes)
                state_ = State::Malformed;
            return state_;
        }
        // NeedMore from readHead() means that the head was accepted; the body may already be in
        // the same piece, so the check below still has to run.
        if (readHead() != State::NeedMore)
            return state_;
    }
    // With the head ending at 50 and a Content-Length of 5, the request is complete at 59 bytes.
    // Anything beyond that is left out of both body and raw, since a connection serves a single
    // request.
    if (data_.size() >= headerEnd_ + 4 + contentLength_) {
        request_.body = data_.substr(headerEnd_ + 4, contentLength_);
        request_.raw = data_.substr(0, headerEnd_ + 4 + contentLength_);
        data_.clear();
        state_ = State::Complete;
    }
    return state_;
}

HttpRequestReader::State HttpRequestReader::readHead()
{
    // feed() checks the size only while the end of the head is not found; this catches a long head
    // whose end came with the last piece.
    if (headerEnd_ > kMaxHeaderBytes)
        return state_ = State::Malformed;
    size_t lineStart = data_.find("\r\n") + 2;
    const std::string requestLine = data_.substr(0, lineStart - 2);
    const size_t firstBlank = requestLine.find(' ');
    const size_t secondBlank =
        firstBlank == std::string::npos ? firstBlank : requestLine.find(' ', firstBlank + 1);
    // Both blanks of "GET /a?x=1 HTTP/1.1" must be there. They are at 3 and 10, which gives the
    // target "/a?x=1", split into path "/a" and query "x=1".
    if (secondBlank == std::string::npos)
        return state_ = State::Malformed;
    request_.method = requestLine.substr(0, firstBlank);
    request_.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const size_t question = request_.target.find('?');
    request_.path = request_.target.substr(0, question);
    request_.query = question == std::string::npos ? std::string() : request_.target.substr(question + 1);
    // headerEnd_ is the CR LF that ends the last header line, so the search for a line end finds
    // one in each round. Lines without a colon are skipped.
    while (lineStart < headerEnd_) {
        const size_t lineEnd = data_.find("\r\n", lineStart);
        const std::string line = data_.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request_.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        lineStart = lineEnd + 2;
    }
    // Without a Content-Length the body counts as empty and the request is complete with its head.
    const std::string length = request_.header("Content-Length");
    if (!length.empty()) {
        // Digits only: std::stoul would take a sign and wrap "-1" round to a huge length.
        if (length.size() > 9 || length.find_first_not_of("0123456789") != std::string::npos)
            return state_ = State::Malformed;
        contentLength_ = std::stoul(length);
        if (contentLength_ > kMaxBodyBytes)
            return state_ = State::Malformed;
    }
    return state_;
}

// The acceptor's threads call back through this pointer, so the server must stay in place while it
// runs.
HttpServer::HttpServer(Handler handler)
    : handler_(std::move(handler)), acceptor_([this](const zwire::Socket& connection) { serve(connection); })
{}

HttpServer::~HttpServer()
{
    stop();
}

bool HttpServer::start(const std::string& host, uint16_t port)
{
    if (!acceptor_.start(host, port))
        return false;
    host_ = host;
    return true;
}

// Returns false on timeout, stop, connection error, early close or a malformed request; request is
// then left untouched.
bool HttpServer::readRequest(const zwire::Socket& connection, HttpRequest& request)
{
    HttpRequestReader reader;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    char buffer[16384];
    while (reader.state() == HttpRequestReader::State::NeedMore) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (acceptor_.stopping())
            return false;
        const zwire::IoResult ready = connection.waitReadable(kPollSlice);
        if (ready == zwire::IoResult::Timeout)
            continue;
        if (ready != zwire::IoResult::Ok)
            return false;
        const ssize_t received = ::recv(connection.fd(), buffer, sizeof buffer, 0);
        // These errors only mean that there is nothing to read at the moment, so the loop polls
        // again under the same deadline.
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // Zero means that the client closed before the request was complete.
        if (received <= 0)
            return false;
        reader.feed(buffer, static_cast<size_t>(received));
    }
    if (reader.state() != HttpRequestReader::State::Complete)
        return false;
    request = reader.request();
    return true;
}

void HttpServer::serve(const zwire::Socket& connection)
{
    HttpRequest request;
    if (!readRequest(connection, request))
        return;
    HttpReply reply;
    // An exception that left the thread function would end the whole process, so it becomes a 500
    // reply instead.
    try {
        reply = handler_(request);
    } catch (...) {
        reply = HttpReply::json("{\"error_code\":1}", 500);
    }
    switch (reply.delivery) {
    case HttpReply::Delivery::CloseWithoutReply:
        return;
    case HttpReply::Delivery::Stall:
        // Holds the connection open without an answer, but returns early when the acceptor stops.
        acceptor_.waitStopped(zwire::Millis(reply.stallMs));
        return;
    case HttpReply::Delivery::Raw:
        // The body goes out exactly as given, without status line or headers. A positive stallMs
        // then keeps the connection open for that time, so a client can be left waiting after a
        // partial reply.
        if (connection.sendAll(reply.body.data(), reply.body.size(), kSendTimeout) == zwire::IoResult::Ok &&
            reply.stallMs > 0)
            acceptor_.waitStopped(zwire::Millis(reply.stallMs));
        ::shutdown(connection.fd(), SHUT_WR);
        return;
    case HttpReply::Delivery::Normal:
        break;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // The length is taken from the body itself, so handlers should not add a Content-Length header
    // of their own.
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (connection.sendAll(head.data(), head.size(), kSendTimeout) == zwire::IoResult::Ok)
        connection.sendAll(reply.body.data(), reply.body.size(), kSendTimeout);
    ::shutdown(connection.fd(), SHUT_WR);
}

} // namespace zsim::net
