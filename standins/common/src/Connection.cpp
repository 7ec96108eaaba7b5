/*
 * Runs request and reply traffic over one socket with two threads. The reader takes messages off
 * the socket and matches replies to pending_ by id; the dispatcher runs event handlers, the closed
 * handler and asynchronous answers from the tasks_ queue, one at a time. mutex_ guards pending_
 * and the connection flags, dispatchMutex_ the queue and the handlers. The dispatcher takes mutex_
 * while it holds dispatchMutex_, so code holding mutex_ must release it before calling post().
 */
#include "zstandin/Connection.h"

#include <cerrno>

namespace zstandin {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace wire = zwire;

namespace {
// The reader looks at closing_ at least this often while the device is silent.
constexpr Millis kPoll{100};
constexpr Millis kSendTimeout{5000};
} // namespace

std::unique_ptr<Connection> Connection::open(const std::string& host, std::uint16_t port, Millis timeout,
                                             int* error, CallsInFlight* calls)
{
    Socket socket = Socket::tcp(error);
    if (!socket.valid())
        return nullptr;
    {
        // The watch keeps the socket's address, so it lives only in this block and is gone before
        // the socket is moved into the Connection.
        const CallsInFlight::Watch watch = calls ? calls->watch(socket) : CallsInFlight::Watch();
        if (!socket.connect(host, port, timeout, error))
            return nullptr;
        // The shutdown may come just after the connect succeeded; without this check the caller
        // would get a connection that is already dead.
        if (watch.ended()) {
            if (error)
                *error = ECONNABORTED;
            return nullptr;
        }
    }
    return std::unique_ptr<Connection>(new Connection(std::move(socket), host, port));
}

Connection::Connection(Socket socket, std::string host, std::uint16_t port)
    : socket_(std::move(socket)), host_(std::move(host)), port_(port)
{
    dispatcher_ = std::thread([this] { dispatchLoop(); });
    reader_ = std::thread([this] { readLoop(); });
}

// Not to be destroyed from inside one of its own handlers.
Connection::~Connection()
{
    close();
}

// The order matters: the reader ends first so that it queues nothing more, then the waiting
// requests are answered, and only then is the dispatcher told to stop. Called from a handler, it
// skips joining the dispatcher, which is the calling thread.
void Connection::close()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // Wakes a reader blocked on the socket instead of leaving it to its next poll.
    socket_.shutdownBoth();
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id())
        reader_.join();
    failPending();
    // Drain what is queued (the Closed answers), then let the dispatch thread end.
    {
        std::lock_guard lock(dispatchMutex_);
        dispatchStop_ = true;
        // Event and closed tasks still in the queue look their handler up when they run, so from
        // here on they do nothing.
        onEvent_ = nullptr;
        onClosed_ = nullptr;
    }
    dispatchWake_.notify_all();
    if (dispatcher_.joinable() && dispatcher_.get_id() != std::this_thread::get_id())
        dispatcher_.join();
}

bool Connection::connected() const
{
    std::lock_guard lock(mutex_);
    return connected_ && !closing_;
}

bool Connection::send(std::uint32_t id, const json& body)
{
    // One message is written at a time; two senders would otherwise mix their bytes on the socket.
    std::lock_guard lock(writeMutex_);
    return socket_.sendAll(wire::encodeJson(wire::Kind::Request, id, body), kSendTimeout) == IoResult::Ok;
}

// Blocks until the reader stores the reply, the connection ends or the timeout passes. A handler
// may call it, since the reader and not the dispatcher wakes it, but other handlers wait
// meanwhile.
RequestResult Connection::request(const json& body, Millis timeout)
{
    auto pending = std::make_shared<Pending>();
    std::uint32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!connected_ || closing_)
            return {RequestStatus::Closed, {}};
        id = nextId_++;
        // Registered before the send, as the reply may arrive before send() returns and the reader
        // drops replies with an unknown id.
        pending_[id] = pending;
    }
    if (!send(id, body)) {
        std::lock_guard lock(mutex_);
        pending_.erase(id);
        return {RequestStatus::Closed, {}};
    }
    std::unique_lock lock(mutex_);
    const bool ended = replied_.wait_for(lock, timeout, [&] { return pending->done || !connected_; });
    pending_.erase(id);
    // Looked at before the connection state, so a reply that came just before the connection was
    // lost still counts.
    if (pending->done)
        return pending->result;
    return {ended ? RequestStatus::Closed : RequestStatus::Timeout, {}};
}

void Connection::requestAsync(const json& body, Millis timeout, ReplyHandler done)
{
    auto pending = std::make_shared<Pending>();
    pending->async = std::move(done);
    pending->deadline = Clock::now() + timeout;
    std::uint32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (connected_ && !closing_) {
            id = nextId_++;
            pending_[id] = pending;
        }
    }
    // id is still 0 when the connection was already closed and nothing was registered.
    if (id == 0 || !send(id, body)) {
        {
            std::lock_guard lock(mutex_);
            pending_.erase(id);
        }
        // Queued rather than called here, so the handler runs on the dispatch thread and not
        // inside the caller's requestAsync().
        post([pending] { pending->async({RequestStatus::Closed, {}}); });
        return;
    }
    dispatchWake_.notify_all(); // the dispatch thread watches the new deadline
}

void Connection::setEventHandler(EventHandler handler)
{
    std::lock_guard lock(dispatchMutex_);
    onEvent_ = std::move(handler);
}

void Connection::setClosedHandler(ClosedHandler handler)
{
    std::lock_guard lock(dispatchMutex_);
    onClosed_ = std::move(handler);
}

void Connection::post(std::function<void()> task)
{
    {
        std::lock_guard lock(dispatchMutex_);
        tasks_.push_back(std::move(task));
    }
    dispatchWake_.notify_all();
}

void Connection::readLoop()
{
    Message message;
    for (;;) {
        const IoResult result = readMessage(socket_, message, kPoll);
        if (result == IoResult::Timeout) {
            std::lock_guard lock(mutex_);
            if (closing_)
                break;
            continue;
        }
        if (result != IoResult::Ok)
            break;
        auto body = wire::decodeJson(message.payload.data(), message.payload.size());
        if (!body)
            break; // a device that sends garbage is dropped
        if (message.header.kind == wire::Kind::Reply) {
            std::shared_ptr<Pending> pending;
            {
                std::lock_guard lock(mutex_);
                auto found = pending_.find(message.header.id);
                if (found == pending_.end())
                    continue; // its asker gave up
                pending = found->second;
                pending->done = true;
                pending->result = {RequestStatus::Ok, std::move(*body)};
                // An asynchronous entry leaves the map here, so the deadline scan cannot answer it
                // a second time. A blocking one is erased by its own request().
                if (pending->async)
                    pending_.erase(found);
            }
            if (pending->async)
                post([pending] { pending->async(pending->result); });
            else
                replied_.notify_all();
        } else if (message.header.kind == wire::Kind::Event) {
            post([this, event = std::move(*body)] {
                EventHandler handler;
                {
                    std::lock_guard lock(dispatchMutex_);
                    // Copied under the lock and called outside it, so the handler may itself call
                    // setEventHandler() or post().
                    handler = onEvent_;
                }
                if (handler)
                    handler(event);
            });
        }
    }
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
    }
    failPending();
    // Queued after failPending(), so asynchronous requests get their Closed answer before the
    // closed handler runs.
    post([this] {
        ClosedHandler handler;
        {
            std::lock_guard lock(dispatchMutex_);
            handler = onClosed_;
        }
        if (handler)
            handler();
    });
}

// Both the reader and close() call this. Each asynchronous entry is taken out under the lock, so
// only one of them answers it; blocking entries stay for their own request() to erase.
void Connection::failPending()
{
    std::map<std::uint32_t, std::shared_ptr<Pending>> ended;
    {
        std::lock_guard lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second->async) {
                ended.insert(*it);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        // Set under the same lock as the sweep, so no request can register after it and be left
        // without an answer.
        connected_ = false;
    }
    replied_.notify_all(); // waiting requests end with Closed
    // A structured binding cannot be captured by name before C++20.
    for (auto& entry : ended)
        post([pending = entry.second] { pending->async({RequestStatus::Closed, {}}); });
}

void Connection::dispatchLoop()
{
    std::unique_lock lock(dispatchMutex_);
    for (;;) {
        // Answer asynchronous requests whose time ran out.
        auto nextDeadline = Clock::now() + Millis(1000);
        {
            std::lock_guard pendingLock(mutex_);
            const auto now = Clock::now();
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->second->async && it->second->deadline <= now) {
                    auto expired = it->second;
                    // Pushed directly, because post() would lock dispatchMutex_, which this thread
                    // already holds.
                    tasks_.push_back([expired] { expired->async({RequestStatus::Timeout, {}}); });
                    it = pending_.erase(it);
                    continue;
                }
                if (it->second->async)
                    nextDeadline = std::min(nextDeadline, it->second->deadline);
                ++it;
            }
        }
        if (tasks_.empty()) {
            // Checked only when the queue is empty, so answers queued before the stop are still
            // delivered.
            if (dispatchStop_)
                return;
            dispatchWake_.wait_until(lock, nextDeadline);
            continue;
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Unlocked while the task runs, so it can post or change handlers. Deadlines are not
        // looked at meanwhile: a slow handler delays the timeouts of other requests.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace zstandin
