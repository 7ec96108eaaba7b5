/*
 * Runs queued jobs in order on one thread, started by the first job, which sleeps until the front
 * job is due.
 */
#include "VendorJobs.h"

void VendorJobs::drop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
}

void VendorJobs::close()
{
    drop();
    if (thread_.joinable())
        thread_.join();
}

void VendorJobs::postAfter(std::chrono::milliseconds delay, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ending_)
            return;
        jobs_.push_back(Job{Clock::now() + delay, std::move(job)});
        if (!thread_.joinable())
            thread_ = std::thread(&VendorJobs::run, this);
    }
    wake_.notify_all();
}

void VendorJobs::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        if (ending_)
            return;
        if (Clock::now() < jobs_.front().due) {
            const Clock::time_point due = jobs_.front().due;
            // Only ending cuts this sleep short, since a newly posted job goes behind the front
            // one. The queue is looked at again afterwards, as drop() may have emptied it.
            wake_.wait_until(lock, due, [this] { return ending_; });
            continue;
        }
        std::function<void()> job = std::move(jobs_.front().run);
        jobs_.pop_front();
        // Unlocked so that the job can itself post or drop.
        lock.unlock();
        job();
        lock.lock();
    }
}
