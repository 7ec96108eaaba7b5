#include "DecodePool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A job whose "packets" are numbers: each turn takes the next one, the way a camera's decoding takes its
// next packet. It records what it took and whether two turns ever overlapped.
class CountingJob : public DecodePool::Job
{
public:
    void push(DecodePool& pool)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_pushed;
        }
        pool.schedule(this);
    }

    bool waitForTaken(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return int(m_taken.size()) >= count; });
    }

    std::vector<int> taken() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }
    bool overlapped() const { return m_overlapped; }

protected:
    bool runOne() override
    {
        if (m_inside.exchange(true))
            m_overlapped = true;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (int(m_taken.size()) < m_pushed)
                m_taken.push_back(int(m_taken.size()));
            more = int(m_taken.size()) < m_pushed;
        }
        m_changed.notify_all();
        m_inside = false;
        return more;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_pushed = 0;
    std::vector<int> m_taken;
    std::atomic<bool> m_inside{false};
    std::atomic<bool> m_overlapped{false};
};

// A job whose first turn waits until the test lets it go.
class GatedJob : public CountingJob
{
public:
    void waitUntilRunning()
    {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        ASSERT_TRUE(m_gateChanged.wait_for(lock, 10s, [&] { return m_running; }));
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_gateMutex);
            m_released = true;
        }
        m_gateChanged.notify_all();
    }
    int turns() const { return m_turns; }

protected:
    bool runOne() override
    {
        ++m_turns;
        const bool more = CountingJob::runOne();
        std::unique_lock<std::mutex> lock(m_gateMutex);
        m_running = true;
        m_gateChanged.notify_all();
        m_gateChanged.wait(lock, [&] { return m_released; });
        return more;
    }

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_running = false;
    bool m_released = false;
    std::atomic<int> m_turns{0};
};

TEST(DecodePool, ManyJobsOnFewThreadsTakeEveryPacketInOrderOneTurnAtATime)
{
    DecodePool pool(2);
    std::vector<CountingJob> jobs(12);
    for (auto& job : jobs)
        pool.attach(&job);
    // Pushed from several threads at once, as the cameras' delivery threads do.
    std::vector<std::thread> senders;
    for (int s = 0; s < 3; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < 240; ++i)
                jobs[size_t((i + s) % 12)].push(pool);
        });
    }
    for (auto& sender : senders)
        sender.join();
    for (auto& job : jobs) {
        ASSERT_TRUE(job.waitForTaken(60));
        const std::vector<int> taken = job.taken();
        ASSERT_EQ(taken.size(), 60u);
        for (size_t i = 0; i < taken.size(); ++i)
            ASSERT_EQ(taken[i], int(i));
        EXPECT_FALSE(job.overlapped());
    }
    for (auto& job : jobs)
        pool.detach(&job);
}

// A packet that arrives while the job's turn runs, after the turn saw its queue empty, still gets a turn.
TEST(DecodePool, APacketArrivingDuringATurnIsNotLeftBehind)
{
    DecodePool pool(1);
    GatedJob job;
    pool.attach(&job);
    job.push(pool);
    job.waitUntilRunning(); // the turn took packet 0 and found nothing more
    job.push(pool);
    job.release();
    EXPECT_TRUE(job.waitForTaken(2));
    pool.detach(&job);
}

TEST(DecodePool, DetachWaitsForTheRunningTurnAndNoTurnFollows)
{
    DecodePool pool(2);
    GatedJob job;
    pool.attach(&job);
    job.push(pool);
    job.waitUntilRunning();
    job.push(pool); // would give a second turn
    auto detached = std::async(std::launch::async, [&] { pool.detach(&job); });
    EXPECT_EQ(detached.wait_for(100ms), std::future_status::timeout) << "detach returned during a turn";
    job.release();
    ASSERT_EQ(detached.wait_for(10s), std::future_status::ready);
    const int turns = job.turns();
    EXPECT_EQ(turns, 1);
    // Scheduling a detached job does nothing.
    job.push(pool);
    std::this_thread::sleep_for(50ms); // an interval in which no turn may start
    EXPECT_EQ(job.turns(), turns);
    EXPECT_EQ(job.taken().size(), 1u);
}

// Before its turn starts, a queued job leaves the queue on detach and the pool goes on with the others.
TEST(DecodePool, DetachingAQueuedJobSkipsIt)
{
    DecodePool pool(1);
    GatedJob blocker;
    CountingJob queued;
    CountingJob other;
    pool.attach(&blocker);
    pool.attach(&queued);
    pool.attach(&other);
    blocker.push(pool);
    blocker.waitUntilRunning(); // the only thread is busy: the next two wait in the queue
    queued.push(pool);
    other.push(pool);
    pool.detach(&queued);
    blocker.release();
    EXPECT_TRUE(other.waitForTaken(1));
    EXPECT_TRUE(queued.taken().empty());
    pool.detach(&blocker);
    pool.detach(&other);
}

} // namespace
