/*
 * Runs a caller's step in a loop on one thread until the step answers false or a stop is asked
 * for. The stop and pause flags change under one mutex, so a step waiting in sleepUntil or
 * waitWhilePaused cannot miss the wake-up. start is called once per worker: assigning over a
 * running std::thread would end the process.
 */
#include "StreamWorker.h"

namespace zsdk::testing {

StreamWorker::StreamWorker(Step step) : step_(std::move(step)) {}

void StreamWorker::start()
{
    thread_ = std::thread(&StreamWorker::run, this);
}

StreamWorker::~StreamWorker()
{
    stop();
    if (thread_.joinable())
        thread_.detach(); // destroyed from its own callback: the thread ends right after
}

void StreamWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, so a stop from inside the step only sets the flag.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void StreamWorker::pause()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
}

void StreamWorker::resume()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

bool StreamWorker::sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, deadline, [this] { return stopping_.load(); });
    return !stopping_;
}

bool StreamWorker::waitWhilePaused()
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stopping_.load() || !paused_; });
    return !stopping_;
}

void StreamWorker::run()
{
    while (!stopping_ && step_(*this)) {
    }
}

} // namespace zsdk::testing
