#pragma once

#include <cstdint>
#include <string>

namespace zsim::services {

// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// True for a dotted IPv4 address inside 127.0.0.0/8; the simulator never listens anywhere else.
bool isLoopbackAddress(const std::string& host);

// A listening TCP socket on a loopback address; port 0 picks a free one. Invalid on failure.
UniqueFd listenOnLoopback(const std::string& host, uint16_t port, int backlog = 64);

// The local port a bound socket ended up on.
uint16_t boundPort(int fd);

// Connects to a loopback host within timeoutMs. Invalid on failure or for a non-loopback host.
UniqueFd connectToLoopback(const std::string& host, uint16_t port, int timeoutMs);

// Sends every byte unless the peer goes away; false on failure.
bool sendAll(int fd, const char* data, size_t size);

// A pipe whose read end becomes readable once wake() was called; lets poll loops stop promptly.
class WakePipe
{
public:
    WakePipe();
    int readFd() const { return read_.get(); }
    void wake();

private:
    UniqueFd read_;
    UniqueFd write_;
};

} // namespace zsim::services
