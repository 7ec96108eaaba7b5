#pragma once

#include "TickSource.h"
#include "core/InternalApi.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A repeating timer with a thread of its own. Each tick is due a fixed step after the previous one's
// due time (the step the previous tick asked for, at most the interval), not after the previous call
// ended: a late tick is followed by the next one sooner, so a queue that adds up the steps keeps pace
// with the wall clock.
class ZSDK_INTERNAL PacingTimer final : public zsdk::TickSource
{
public:
    explicit PacingTimer(std::chrono::milliseconds interval);
    ~PacingTimer() override;

    PacingTimer(const PacingTimer&) = delete;
    PacingTimer& operator=(const PacingTimer&) = delete;

    void start(zsdk::TickFunction onTick) override;
    void stop() override;
    bool isRunning() const override;

private:
    void run();

    const std::chrono::milliseconds interval_;
    std::mutex control_;           // serialises start and stop; never held by the timer thread
    mutable std::mutex tickMutex_; // guards running_ and onTick_; held while a tick runs
    std::condition_variable wake_;
    zsdk::TickFunction onTick_;
    bool running_ = false;
    std::thread thread_;
};
