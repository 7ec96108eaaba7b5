/*
 * Lists the sockets that calls are blocked on, so that endAll() can shut them all down and wake
 * those calls. Each Watch owns one entry and removes it when released. The ended state lasts until
 * reopen(), so a socket watched in between is shut down at once.
 */
#include "zstandin/CallsInFlight.h"

#include <utility>

namespace zstandin {

CallsInFlight::Watch::~Watch()
{
    release();
}

// The source is left with a null calls_, so its destructor does not erase the entry the new watch
// now owns.
CallsInFlight::Watch::Watch(Watch&& other) noexcept
    : calls_(std::exchange(other.calls_, nullptr)), id_(std::exchange(other.id_, 0))
{}

CallsInFlight::Watch& CallsInFlight::Watch::operator=(Watch&& other) noexcept
{
    if (this != &other) {
        release();
        calls_ = std::exchange(other.calls_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool CallsInFlight::Watch::ended() const
{
    if (!calls_)
        return false;
    std::lock_guard lock(calls_->mutex_);
    // An empty or moved-from watch has returned false above; a live one reads the mark endAll()
    // left on its own entry, which reopen() does not clear.
    const auto found = calls_->entries_.find(id_);
    return found != calls_->entries_.end() && found->second.ended;
}

void CallsInFlight::Watch::release()
{
    if (!calls_)
        return;
    std::lock_guard lock(calls_->mutex_);
    calls_->entries_.erase(id_);
    calls_ = nullptr;
}

CallsInFlight::Watch CallsInFlight::watch(const Socket& socket)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_++;
    entries_[id] = Entry{&socket, ended_};
    // The shutdown runs under the lock: the socket is neither closed nor reused meanwhile, as its
    // watch goes first and takes the lock.
    if (ended_)
        socket.shutdownBoth();
    return Watch(this, id);
}

void CallsInFlight::endAll()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    for (auto& [id, entry] : entries_) {
        entry.ended = true;
        entry.socket->shutdownBoth();
    }
}

void CallsInFlight::reopen()
{
    std::lock_guard lock(mutex_);
    ended_ = false;
}

bool CallsInFlight::ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

} // namespace zstandin
