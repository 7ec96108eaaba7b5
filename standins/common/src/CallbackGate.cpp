/*
 * Counts the callback calls under way, so that close() refuses new calls and waits for the running
 * ones.
 */
#include "zstandin/CallbackGate.h"

namespace zstandin {

bool CallbackGate::enter()
{
    std::lock_guard lock(mutex_);
    if (!open_)
        return false;
    ++running_;
    runner_ = std::this_thread::get_id();
    return true;
}

void CallbackGate::leave()
{
    {
        std::lock_guard lock(mutex_);
        if (--running_ == 0)
            runner_ = std::thread::id();
    }
    // Woken after the lock is dropped, so a waiting close() can take the mutex at once.
    idle_.notify_all();
}

void CallbackGate::open()
{
    std::lock_guard lock(mutex_);
    open_ = true;
}

void CallbackGate::close()
{
    std::unique_lock lock(mutex_);
    open_ = false;
    // Waiting here would deadlock: this thread's own call keeps running_ above zero.
    if (runner_ == std::this_thread::get_id())
        return; // closed from inside the call: it ends when the callback returns
    idle_.wait(lock, [this] { return running_ == 0; });
}

bool CallbackGate::isOpen() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool CallbackGate::insideCall() const
{
    std::lock_guard lock(mutex_);
    return running_ > 0 && runner_ == std::this_thread::get_id();
}

} // namespace zstandin
