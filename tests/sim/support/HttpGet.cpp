/*
 * Sends one HTTP request over a fresh connection and collects everything until the server closes.
 * The response's own length is not parsed, so a connection left open ends the reading only after
 * five quiet seconds. A failed connect or send, or a head that never completes, leaves the status
 * at 0.
 */
#include "HttpGet.h"

#include "zwire/Socket.h"

#include <sys/socket.h>

namespace zsim::testing {

HttpAnswer httpRequest(const std::string& host, std::uint16_t port, const std::string& method,
                       const std::string& path, const std::string& body)
{
    HttpAnswer answer;
    zwire::Socket socket = zwire::Socket::connectTo(host, port, zwire::Millis(2000));
    if (!socket.valid())
        return answer;
    const std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + host +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (socket.sendAll(request.data(), request.size(), zwire::Millis(2000)) != zwire::IoResult::Ok)
        return answer;
    std::string text;
    char buffer[4096];
    while (socket.waitReadable(zwire::Millis(5000)) == zwire::IoResult::Ok) {
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const auto space = text.find(' ');
    const auto headEnd = text.find("\r\n\r\n");
    if (space == std::string::npos || headEnd == std::string::npos)
        return answer;
    // In "HTTP/1.1 200 OK" the first space is at index 8, so the three characters from index 9 are
    // the status.
    answer.status = std::stoi(text.substr(space + 1, 3));
    answer.body = text.substr(headEnd + 4);
    return answer;
}

} // namespace zsim::testing
