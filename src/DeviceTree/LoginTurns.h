#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace DeviceTree {

// Lets a model's device exchanges (a login with what it reads and its logout) into the device layer
// one at a time. The layer runs one login at a time in any case: the others would wait inside it,
// past any point where they could still be called off. Here they wait outside it, and once the
// turns are closed (nobody waits for their answers any more) the waiting ones never start.
class LoginTurns
{
public:
    // Runs the exchange in its turn and answers true; false when the turns closed before it came.
    bool take(const std::function<void()>& exchange);
    // Wakes the exchanges waiting for a turn, which then run nothing; the running one ends by itself.
    void close();

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_busy = false;
    bool m_closed = false;
};

} // namespace DeviceTree
