#pragma once
// The connects and reads a library has under way. Its cleanup ends them at once (their sockets are
// shut down) instead of waiting for their limits, and a call that begins after the cleanup ends at
// once too, until the library is initialised again.

#include "zstandin/Wire.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace zstandin {

class CallsInFlight
{
public:
    // One socket watched while the watch lives. It goes before its socket.
    class Watch
    {
    public:
        Watch() = default;
        ~Watch();
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // True when the cleanup ended the watched call (a connect that it ended may still look
        // connected: the caller asks this after the connect).
        bool ended() const;

    private:
        friend class CallsInFlight;
        Watch(CallsInFlight* calls, std::uint64_t id) : calls_(calls), id_(id) {}
        void release();

        CallsInFlight* calls_ = nullptr;
        std::uint64_t id_ = 0;
    };

    CallsInFlight() = default;
    CallsInFlight(const CallsInFlight&) = delete;
    CallsInFlight& operator=(const CallsInFlight&) = delete;

    // Watches the socket of a call; one that begins after the cleanup is shut down at once.
    Watch watch(const Socket& socket);
    // The cleanup: shuts down every watched socket, and every one watched later until reopen().
    void endAll();
    // The library is initialised again.
    void reopen();
    bool ended() const;

    // Runs keep unless the cleanup came, as one step with endAll(): what a call made (a login) joins
    // the library's tables only where the cleanup will find it. False when the cleanup came.
    template <typename Keep> bool unlessEnded(Keep&& keep)
    {
        std::lock_guard lock(mutex_);
        if (ended_)
            return false;
        keep();
        return true;
    }

private:
    struct Entry
    {
        const Socket* socket = nullptr;
        bool ended = false;
    };

    mutable std::mutex mutex_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t next_ = 1;
    bool ended_ = false;
};

} // namespace zstandin
