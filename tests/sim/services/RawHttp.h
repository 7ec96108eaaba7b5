/*
 * Sends one HTTP request over a new loopback connection and splits the answer into status, head
 * and body. rawPost and rawGet build the request text and pass it to rawExchange, which reads
 * until the server closes the connection and parses only then. Content-Length is not consulted, so
 * the body is whatever followed the blank line. An exchange that fails or times out leaves ok
 * false and the other fields at their defaults.
 */
#pragma once

#include "zsim/services/Socket.h"

#include <poll.h>
#include <string>
#include <sys/socket.h>

// A bare HTTP/1.1 exchange over a loopback socket, so that the tests see exactly what the services send.
struct RawReply
{
    bool ok = false;
    int status = 0;
    std::string head;
    std::string body;

    // The name must match in case and be followed by a colon and one space. The status line comes
    // first in head, so even the first header has the line break that the key begins with. An
    // absent header gives an empty string.
    std::string header(const std::string& name) const
    {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos)
            return {};
        const size_t begin = at + key.size();
        return head.substr(begin, head.find("\r\n", begin) - begin);
    }
};

inline RawReply rawExchange(uint16_t port, const std::string& request, int timeoutMs = 5000)
{
    RawReply reply;
    auto fd = zsim::services::connectToLoopback("127.0.0.1", port, timeoutMs);
    if (!fd.valid() || !zsim::services::sendAll(fd.get(), request.data(), request.size()))
        return reply;
    std::string data;
    char buffer[65536];
    for (;;) {
        pollfd waiter{fd.get(), POLLIN, 0};
        // The timeout limits each wait for data, not the whole exchange. When it runs out, what
        // has arrived so far is dropped.
        if (::poll(&waiter, 1, timeoutMs) != 1)
            return reply;
        const ssize_t received = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (received < 0)
            return reply;
        if (received == 0)
            break;
        data.append(buffer, static_cast<size_t>(received));
    }
    const size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return reply;
    // Keeps the line break of the last header, which header() needs to find where that value ends;
    // the body starts after all four bytes of the separator.
    reply.head = data.substr(0, headEnd + 2);
    reply.body = data.substr(headEnd + 4);
    // "HTTP/1.1 " is nine characters long, so the three status digits start at index 9.
    reply.status = std::stoi(data.substr(9, 3));
    reply.ok = true;
    return reply;
}

inline std::string formEncode(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // Hex digits are lower case, so '{' (0x7b) becomes "%7b"; the journal test compares
            // this exact form. A space becomes "%20", not '+'.
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

// Each line in extraHeaders must bring its own line break, since the next header follows directly.
inline RawReply rawPost(uint16_t port, const std::string& path, const std::string& field,
                        const std::string& json, const std::string& extraHeaders = {})
{
    const std::string body = field + "=" + formEncode(json);
    return rawExchange(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);
}

inline RawReply rawGet(uint16_t port, const std::string& target, int timeoutMs = 5000)
{
    return rawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", timeoutMs);
}
