#pragma once
// A loopback TCP port that this process holds and nobody listens on: a connection to it is refused
// at once. A test points every remote service its client has no site for at such a port, never at a
// default address where some other program (the demo site, another test) may answer.

#include <cstdint>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class ClosedPort
{
public:
    ClosedPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Bound without listen: the port is ours, and refuses every connection.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            if (m_socket >= 0)
                ::close(m_socket);
            throw std::runtime_error("no loopback port to hold closed");
        }
        m_port = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(m_socket); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:PORT", and the same as an HTTP address with an optional path.
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string url(const std::string& path = {}) const { return "http://" + endpoint() + path; }

private:
    int m_socket;
    std::uint16_t m_port = 0;
};

} // namespace testsupport
