/*
 * Sends one ICMP echo and reports a reply, silence or failure. IcmpPinger::echo() tries a datagram
 * socket, then a raw socket, then the system's ping program, and moves on only when a way is
 * unavailable; silence is a final answer. All three ways report through SocketResult. The only
 * state shared between calls is the atomic sequence counter.
 */
#include "Pinger.h"

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on every way out of the scope; a negative value, from a failed
// open, is left alone. Copying is forbidden because two owners would close the same number twice.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The Internet checksum: the data is summed as big-endian 16-bit words, an odd last byte counting
// as a high byte. Carries are folded back and the sum inverted: 0x2DDF2 folds to 0xDDF4 and gives
// 0x220B.
uint16_t checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// NoReply ends the search for an answer, while Unavailable makes echo() try its next way.
enum class SocketResult
{
    Reply,
    NoReply,
    Unavailable
};

// An ICMP datagram socket where the system allows one; else a raw socket (which needs the
// capability to open one, and delivers the IP header and every ICMP packet of the host).
SocketResult pingWithSocket(const in_addr& target, int timeoutMs, bool raw)
{
    FileDescriptor socket(::socket(AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.get() < 0)
        return SocketResult::Unavailable;

    // Shared by all threads, so pings running at the same time carry different numbers and a raw
    // socket can tell their replies apart. It wraps after 65535.
    static std::atomic<uint16_t> nextSequence{1};
    const uint16_t sequence = nextSequence++;
    // The kernel sets the identifier of a datagram socket; a raw socket needs its own.
    const uint16_t identifier = static_cast<uint16_t>(::getpid());

    // Header (8 bytes) and the 32-byte payload: the program's name followed by zeros.
    std::array<uint8_t, 40> request{};
    request[0] = ICMP_ECHO;
    request[4] = static_cast<uint8_t>(identifier >> 8);
    request[5] = static_cast<uint8_t>(identifier);
    request[6] = static_cast<uint8_t>(sequence >> 8);
    request[7] = static_cast<uint8_t>(sequence);
    std::memcpy(request.data() + 8, "Zentravo", 8);
    // The checksum bytes must still be zero while the sum is made, so they are filled in last.
    const uint16_t sum = checksum(request.data(), request.size());
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = target;
    if (::sendto(socket.get(), request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                 sizeof peer) < 0)
        return SocketResult::NoReply;

    // A fixed end time, so packets that belong to others cannot prolong the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded down to whole milliseconds, so less than one millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return SocketResult::NoReply;
        pollfd waiting{socket.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        // A signal cut the wait short; go round again with the time that remains.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return SocketResult::NoReply;
        std::array<uint8_t, 1500> reply{};
        const ssize_t size = ::recv(socket.get(), reply.data(), reply.size(), 0);
        // The low four bits of the first IP byte give the header length in 32-bit words: 0x45
        // means 5 * 4 = 20 bytes. A datagram socket delivers no IP header, so the offset is 0.
        const size_t header = raw && size > 0 ? static_cast<size_t>(reply[0] & 0x0F) * 4 : 0;
        // All eight bytes of the ICMP header must have arrived before its fields are read.
        if (size < 0 || static_cast<size_t>(size) < header + 8)
            continue;
        const uint8_t* icmp = reply.data() + header;
        const uint16_t replySequence = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
        const uint16_t replyIdentifier = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
        // The identifier is compared only on a raw socket, because on a datagram socket the kernel
        // replaced the one sent. The type check also drops our own request, which a raw socket
        // sees when the host pings itself.
        if (icmp[0] == ICMP_ECHOREPLY && replySequence == sequence && (!raw || replyIdentifier == identifier))
            return SocketResult::Reply;
    }
}

SocketResult pingWithProgram(const std::string& address, int timeoutMs)
{
    // Whole seconds, rounded up and at least one: 1000 ms gives 1, 1001 ms gives 2 and 0 ms gives
    // 1.
    const std::string seconds = std::to_string(std::max(1, (timeoutMs + 999) / 1000));
    std::array<const char*, 10> argv = {"ping",          "-n", "-q", "-c",   "1", "-W",
                                        seconds.c_str(), "-s", "32", nullptr};
    std::array<const char*, 11> full{};
    // Copies the nine arguments without their closing null, so the address goes to index 9 and the
    // new null to index 10. The pointers refer to seconds and address, which both outlive the
    // spawn.
    std::copy(argv.begin(), argv.end() - 1, full.begin());
    full[9] = address.c_str();
    full[10] = nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output is thrown away, since only the exit status is used.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, "ping", &actions, nullptr, const_cast<char* const*>(full.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return SocketResult::Unavailable;

    // The program has its own bound; this one only guards against a program that hangs.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs + 2000);
    int status = 0;
    for (;;) {
        // Asks without blocking, every 10 ms, so that the deadline below can be enforced.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            // iputils: 0 a reply, 1 no reply, anything else an error of the program.
            if (!WIFEXITED(status))
                return SocketResult::Unavailable;
            if (WEXITSTATUS(status) == 0)
                return SocketResult::Reply;
            return WEXITSTATUS(status) == 1 ? SocketResult::NoReply : SocketResult::Unavailable;
        }
        if (done < 0)
            return SocketResult::Unavailable;
        // The child is killed and then waited for, so it does not remain as a zombie.
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return SocketResult::Unavailable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

Pinger::Echo IcmpPinger::echo(const std::string& address, int timeoutMs) const
{
    in_addr target{};
    // Only dotted IPv4 text gets past here, so the ping program is given neither a host name nor
    // something it could read as an option.
    if (inet_pton(AF_INET, address.c_str(), &target) != 1)
        return Echo::Failed;
    for (const bool raw : {false, true}) {
        switch (pingWithSocket(target, timeoutMs, raw)) {
        case SocketResult::Reply:
            return Echo::Reply;
        case SocketResult::NoReply:
            return Echo::NoReply;
        case SocketResult::Unavailable:
            // This leaves only the switch, so the loop goes on to the raw socket and, after that,
            // to the program.
            break;
        }
    }
    switch (pingWithProgram(address, timeoutMs)) {
    case SocketResult::Reply:
        return Echo::Reply;
    case SocketResult::NoReply:
        return Echo::NoReply;
    case SocketResult::Unavailable:
        break;
    }
    // No way could be used, which says nothing about whether the address is taken.
    return Echo::Failed;
}

bool IcmpPinger::ping(const std::string& address, int timeoutMs) const
{
    // Silence and failure both become false here; a caller that must tell them apart needs echo().
    return echo(address, timeoutMs) == Echo::Reply;
}

const Pinger& systemPinger()
{
    // Created on first use and shared; echo() keeps nothing in the object.
    static const IcmpPinger pinger;
    return pinger;
}

} // namespace platform
