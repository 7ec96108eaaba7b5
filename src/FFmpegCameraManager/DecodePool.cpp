/*
 * Shares a fixed set of threads among many jobs, one turn at a time. schedule queues an idle job;
 * work takes the first one, runs its turn unlocked, then queues it again at the end or leaves it
 * idle. One mutex guards the queue and the state fields of the jobs.
 */
#include "DecodePool.h"

#include <algorithm>
#include <pthread.h>

// With 8 cores the pool gets 7 threads; an unknown core count, reported as 0, gives -1 and is
// raised to 2.
DecodePool& DecodePool::instance()
{
    // Never destroyed: cameras owned by other static objects may stop their decoding after this
    // function's statics are gone. Its threads wait idle until the process ends.
    static DecodePool* const pool =
        new DecodePool(std::clamp(int(std::thread::hardware_concurrency()) - 1, 2, 16));
    return *pool;
}

DecodePool::DecodePool(int threads)
{
    for (int i = 0; i < std::max(1, threads); ++i) {
        m_threads.emplace_back([this] {
            pthread_setname_np(pthread_self(), "zvideo-decode");
            work();
        });
    }
}

DecodePool::~DecodePool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a worker about to sleep cannot miss the wake-up. Jobs still
        // queued get no turn.
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void DecodePool::attach(Job* job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (job->m_state == Job::State::Detached)
        job->m_state = Job::State::Idle;
}

void DecodePool::schedule(Job* job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (job->m_state) {
        case Job::State::Idle:
            job->m_state = Job::State::Queued;
            m_queue.push_back(job);
            break;
        case Job::State::Running:
            // The running turn may already have found nothing more to do; the mark makes work
            // queue the job again, so the new packet is not left waiting.
            job->m_again = true;
            return;
        case Job::State::Queued:
        case Job::State::Detached:
            return;
        }
    }
    m_ready.notify_one();
}

void DecodePool::detach(Job* job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Keeps work from queuing the job again after its current turn, even with packets left.
    job->m_detaching = true;
    m_finished.wait(lock, [job] { return job->m_state != Job::State::Running; });
    // The queue holds plain pointers, so an entry left here could outlive its job.
    if (job->m_state == Job::State::Queued)
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
    job->m_state = Job::State::Detached;
    job->m_again = false;
    job->m_detaching = false;
}

void DecodePool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        Job* job = m_queue.front();
        m_queue.pop_front();
        job->m_state = Job::State::Running;
        job->m_again = false;
        lock.unlock();
        const bool more = job->runOne();
        lock.lock();
        if ((more || job->m_again) && !job->m_detaching) {
            // Needs no notify, as this thread looks at the queue again before it sleeps.
            job->m_state = Job::State::Queued;
            m_queue.push_back(job);
        } else {
            job->m_state = Job::State::Idle;
        }
        // Wakes all waiters because detach calls for different jobs share this condition.
        m_finished.notify_all();
    }
}
