#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A few decoding threads shared by every camera. A camera with a packet waiting is queued; a free thread
// takes the first one, decodes one packet of it and queues it again at the end while it has more. The
// threads stay busy with decoding code and its tables (warm caches and branch predictors) instead of one
// thread per camera sleeping and waking for each picture, and a camera's packets still run one at a
// time and in order.
class DecodePool
{
public:
    class Job
    {
    public:
        virtual ~Job() = default;

    protected:
        // One turn: decodes at most one packet; answers whether more are waiting. Never runs on two
        // threads at once.
        virtual bool runOne() = 0;

    private:
        friend class DecodePool;
        enum class State
        {
            Detached,
            Idle,
            Queued,
            Running,
        };
        State m_state = State::Detached;
        bool m_again = false;     // scheduled while running: another turn follows
        bool m_detaching = false; // no further turn once the running one ends
    };

    // The process's pool: a thread per core but one (left to the
    // GUI and render threads), at least two, at most sixteen; it lives until the process ends.
    static DecodePool& instance();

    explicit DecodePool(int threads);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // The job takes turns from now on, once scheduled.
    void attach(Job* job);
    // After a packet for the job arrived: it gets a turn soon.
    void schedule(Job* job);
    // Waits for the job's running turn to end (never call it from that turn); no turn starts after.
    void detach(Job* job);

    int threadCount() const { return int(m_threads.size()); }

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_ready;    // a job was queued, or the pool stops
    std::condition_variable m_finished; // a turn ended
    std::deque<Job*> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
