/*
 * Sends one request over a new IPv4 connection and returns the body of the reply. postRequest
 * checks the host and port, finds the address, connects, sends and receives, and the first step
 * that fails decides the status, with an empty body. The socket is non-blocking, so waiting
 * happens in poll, where each wait is cut to what is left of one deadline. Nothing is kept between
 * exchanges, but a name look-up may outlive its own on a detached thread.
 */
#include "person/PersonExchange.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zsdk::person {
namespace {

using Clock = std::chrono::steady_clock;
using Status = ExchangeResult::Status;

// Owns the socket, so each early return of postRequest closes it. Copying is deleted because a
// second owner would close the same number again, by then perhaps another open file's.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Milliseconds to wait for the next event: the silence bound, cut by what is left of the whole.
int waitMs(int32_t silenceMs, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // With a silence bound of 15000 and 4000 left this gives 4000. The floor of 0 matters: poll
    // takes a negative time-out as wait for ever.
    return static_cast<int>(std::max<long long>(0, std::min<long long>(silenceMs, left)));
}

// Waits for the events; false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // An error or hang-up on the socket also counts as ready; the caller's next call on the
        // socket brings out which it was.
        return ready > 0;
    }
}

// The address of host: an address text at once; a name on a thread of its own, waited for no
// longer than timeoutMs (a late answer is dropped with that thread's own copy of the state).
Status resolveWithin(const std::string& host, int32_t port, const HostResolver& resolver, int timeoutMs,
                     sockaddr_in& address)
{
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1)
        return Status::Ok;
    // Held jointly by the waiting call and the look-up thread, so it lives until the later of the
    // two is finished with it.
    struct Lookup
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool found = false;
        in_addr address{};
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        // Host and resolver are captured by copy, since the thread can still be running after the
        // caller's objects are gone.
        std::thread([lookup, host, resolver] {
            in_addr found{};
            // Runs before the mutex is taken. With the lock held, wait_for could not regain it at
            // its time-out and would be stuck for as long as the resolver takes.
            const bool ok = resolver(host, found);
            {
                std::lock_guard lock(lookup->mutex);
                lookup->finished = true;
                lookup->found = ok;
                lookup->address = found;
            }
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return Status::Connect;
    }
    std::unique_lock lock(lookup->mutex);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups. A late answer is reported as Connect, a name without an address as BadHost.
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; }))
        return Status::Connect;
    if (!lookup->found)
        return Status::BadHost;
    address.sin_addr = lookup->address;
    return Status::Ok;
}

Status connectWithin(int fd, const sockaddr_in& address, int timeoutMs)
{
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return Status::Ok;
    if (errno != EINPROGRESS)
        return Status::Connect;
    if (!waitFor(fd, POLLOUT, timeoutMs))
        return Status::Connect;
    // Writable only means that the attempt has ended; a refused connection gets here too. SO_ERROR
    // holds the outcome.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return Status::Connect;
    return Status::Ok;
}

// The silence bound starts anew at each wait, so a slow peer that keeps taking bytes is limited by
// the deadline alone.
Status sendAll(int fd, std::string_view bytes, const ExchangeTimeouts& timeouts, Clock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, waitMs(timeouts.ioMs, deadline)))
                return Status::Timeout;
            continue;
        }
        return Status::Send;
    }
    return Status::Ok;
}

// Splits everything received so far again after each read, until the split reports the reply
// complete or malformed.
ExchangeResult receiveReply(int fd, const ExchangeTimeouts& timeouts, const ReplyLimits& limits,
                            Clock::time_point deadline)
{
    std::string received;
    char buffer[16384];
    for (;;) {
        const ResponseSplit split = splitResponse(received, limits);
        if (split.status == ResponseSplit::Status::Malformed)
            return {Status::Malformed, {}};
        if (split.status == ResponseSplit::Status::Complete)
            return {Status::Ok, received.substr(split.headerBytes, split.bodyBytes)};
        // Never read past the announced body: what follows is not the reply's.
        std::size_t want = sizeof buffer;
        // With 120 header bytes, a body of 500 and 400 bytes received, the next read asks for 220.
        // While headerBytes is still 0 the full buffer size is used.
        if (split.headerBytes > 0)
            want = std::min(want, split.headerBytes + split.bodyBytes - received.size());
        if (!waitFor(fd, POLLIN, waitMs(timeouts.ioMs, deadline)))
            return {Status::Timeout, {}};
        const ssize_t n = ::recv(fd, buffer, want, 0);
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // Reached when the peer closes or the read fails; the part already received is dropped, so
        // a cut-off reply is not passed on as a whole one.
        return {Status::Closed, {}};
    }
}

} // namespace

const HostResolver& systemResolver()
{
    // getaddrinfo takes no time-out, which is why resolveWithin calls the resolver on a separate
    // thread.
    static const HostResolver resolver = [](const std::string& host, in_addr& address) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return false;
        // Takes the first result. The cast holds because the hints ask for AF_INET only, and the
        // address is copied out before the list is freed.
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
        return true;
    };
    return resolver;
}

const char* statusText(ExchangeResult::Status status)
{
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::BadHost:
        return "no usable host";
    case Status::Connect:
        return "no connection";
    case Status::Send:
        return "request not sent";
    case Status::Timeout:
        return "no reply in time";
    case Status::Closed:
        return "connection closed before the reply was complete";
    case Status::Malformed:
        return "unusable reply";
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new status has no text.
    return "?";
}

ExchangeResult postRequest(const std::string& host, int32_t port, std::string_view body,
                           const ExchangeTimeouts& timeouts, const ReplyLimits& limits,
                           const HostResolver& resolver)
{
    // Set before the look-up, so all steps share it. Look-up and connect may each take up to
    // connectMs: with connectMs 5000 and totalMs 8000, a look-up of 4000 leaves the connect 4000.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeouts.totalMs, 0));
    sockaddr_in address{};
    // The range is checked before the port is narrowed to 16 bits, where 65616 would turn into 80.
    if (!isSafeHostText(host) || port <= 0 || port > 65535)
        return {Status::BadHost, {}};
    if (const Status resolved =
            resolveWithin(host, port, resolver, waitMs(timeouts.connectMs, deadline), address);
        resolved != Status::Ok)
        return {resolved, {}};
    // Without SOCK_NONBLOCK, connect and send could block past the deadline. SOCK_CLOEXEC keeps
    // the descriptor out of programs started by the process.
    const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (socket.get() < 0)
        return {Status::Connect, {}};
    if (const Status connected = connectWithin(socket.get(), address, waitMs(timeouts.connectMs, deadline));
        connected != Status::Ok)
        return {connected, {}};
    const std::string request = formatRequest(host, port, body);
    if (const Status sent = sendAll(socket.get(), request, timeouts, deadline); sent != Status::Ok)
        return {sent, {}};
    return receiveReply(socket.get(), timeouts, limits, deadline);
}

} // namespace zsdk::person
