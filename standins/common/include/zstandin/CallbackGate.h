#pragma once
// Guards the calls of one callback so that closing it has the stand-ins' threading contract:
// close() waits for a call running on another thread, returns at once when called from inside
// that call, and no call starts after it returned. No lock is held while the callback runs.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zstandin {

class CallbackGate
{
public:
    explicit CallbackGate(bool open = true) : open_(open) {}

    // Runs fn when the gate is open; false when it is closed.
    template <typename Fn> bool run(Fn&& fn)
    {
        if (!enter())
            return false;
        struct Leave
        {
            CallbackGate& gate;
            ~Leave() { gate.leave(); }
        } leave{*this};
        fn();
        return true;
    }

    void open();
    void close();
    bool isOpen() const;
    // True on the thread that runs a call of this gate right now.
    bool insideCall() const;

private:
    bool enter();
    void leave();

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool open_;
    int running_ = 0;
    std::thread::id runner_;
};

} // namespace zstandin
