#pragma once

#include "core/InternalApi.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs the vendor calls of one play that its pacing queue asks for, one after another on a thread of
// their own (started by the first), so that neither the vendor's delivery thread nor the pacing timer
// waits for the network.
class ZSDK_INTERNAL VendorJobs
{
public:
    VendorJobs() = default;
    ~VendorJobs() { close(); }

    VendorJobs(const VendorJobs&) = delete;
    VendorJobs& operator=(const VendorJobs&) = delete;

    // Queues a job; dropped once closed.
    void post(std::function<void()> job) { postAfter(std::chrono::milliseconds(0), std::move(job)); }
    // Queues a job that begins no sooner than `delay` from now (and after the jobs queued before it).
    // A job may queue the next one.
    void postAfter(std::chrono::milliseconds delay, std::function<void()> job);
    // Drops the jobs not begun (also those still waiting for their time) and takes no more; the one
    // running runs on. Never waits.
    void drop();
    // Drops as above and waits for the one running. Not to be called from a job.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    struct Job
    {
        Clock::time_point due;
        std::function<void()> run;
    };

    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool ending_ = false;
    std::thread thread_;
};
