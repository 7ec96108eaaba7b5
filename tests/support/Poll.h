#pragma once
// The bounded poll every test without an event loop waits with: a test waits on a state it can ask
// for, never on a guess of how long the state takes to come.

#include <chrono>
#include <thread>

namespace testsupport {

// Asks `condition` until it holds; false once `limit` is over without it. `pause` is the time between
// two questions (longer for a question that costs the device something, such as a login).
template <typename Condition>
bool waitFor(Condition&& condition, std::chrono::steady_clock::duration limit = std::chrono::seconds(10),
             std::chrono::steady_clock::duration pause = std::chrono::milliseconds(2))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace testsupport
