#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zsdk::testing {

// One delivery thread of the test backend, behaving as the stand-in libraries promise: a stop from
// another thread returns after the running callback has ended and no callback follows it; a stop from
// the thread's own callback returns at once; pause and resume never wait for the thread.
class StreamWorker
{
public:
    // `step` runs repeatedly until it answers false or the worker stops; it checks `waitWhilePaused`
    // between frames.
    using Step = std::function<bool(StreamWorker&)>;

    explicit StreamWorker(Step step);
    // Starts the thread; separate from construction so that the worker can be found by its owner
    // before its first callback.
    void start();
    ~StreamWorker();

    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void stop();
    void pause();
    void resume();
    bool stopping() const { return stopping_.load(); }
    bool onOwnThread() const { return thread_.get_id() == std::this_thread::get_id(); }

    // Sleeps until `deadline`, or returns false early when the worker stops.
    bool sleepUntil(std::chrono::steady_clock::time_point deadline);
    // Blocks while paused; false when the worker stops.
    bool waitWhilePaused();

private:
    void run();

    Step step_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    bool paused_ = false;
    std::thread thread_;
};

} // namespace zsdk::testing
