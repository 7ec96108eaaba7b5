#pragma once

#include "core/InternalApi.h"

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
    void post(std::function<void()> job);
    // Drops the jobs not begun, waits for the one running and takes no more. Not to be called from a job.
    void close();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;
};
