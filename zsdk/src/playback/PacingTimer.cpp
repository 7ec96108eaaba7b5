#include "PacingTimer.h"

#include <algorithm>

namespace {
// After a stall longer than this (a suspended machine, a debugger) the timer does not fire the missed
// ticks in a burst; it starts counting afresh.
constexpr auto kMaxCatchUp = std::chrono::seconds(1);
} // namespace

PacingTimer::PacingTimer(std::chrono::milliseconds interval) : interval_(interval) {}

PacingTimer::~PacingTimer()
{
    stop();
    if (thread_.joinable())
        thread_.detach(); // only when destroyed from its own tick; the thread ends after that tick
}

void PacingTimer::start(zsdk::TickFunction onTick)
{
    stop();
    std::lock_guard<std::mutex> control(control_);
    if (thread_.joinable())
        return; // a stop from the timer's own thread left it winding down
    {
        std::lock_guard<std::mutex> lock(tickMutex_);
        onTick_ = std::move(onTick);
        running_ = true;
    }
    thread_ = std::thread(&PacingTimer::run, this);
}

void PacingTimer::stop()
{
    std::lock_guard<std::mutex> control(control_);
    const bool ownThread = thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
    if (ownThread) {
        // Waiting for our own end would never return: let the loop see the flag after this tick.
        running_ = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(tickMutex_);
        running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool PacingTimer::isRunning() const
{
    std::lock_guard<std::mutex> lock(tickMutex_);
    return running_;
}

void PacingTimer::run()
{
    std::unique_lock<std::mutex> lock(tickMutex_);
    std::chrono::milliseconds step{0};
    auto deadline = std::chrono::steady_clock::now();
    for (;;) {
        if (wake_.wait_until(lock, deadline, [this] { return !running_; }))
            break;
        const uint64_t wanted = onTick_(static_cast<uint64_t>(step.count()));
        if (!running_)
            break;
        step = std::clamp(std::chrono::milliseconds(static_cast<int64_t>(wanted)),
                          std::chrono::milliseconds(1), interval_);
        deadline += step;
        const auto now = std::chrono::steady_clock::now();
        if (now - deadline > kMaxCatchUp)
            deadline = now + step;
    }
}
