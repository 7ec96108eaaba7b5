#include "zstandin/CallbackGate.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zstandin::CallbackGate;

TEST(CallbackGate, CloseWaitsForACallOnAnotherThread)
{
    CallbackGate gate;
    std::atomic<bool> entered{false}, finished{false};
    std::thread runner([&] {
        gate.run([&] {
            entered = true;
            // Keeps the call running while the gate closes; nothing is decided by it.
            std::this_thread::sleep_for(100ms);
            finished = true;
        });
    });
    while (!entered)
        std::this_thread::yield();
    gate.close();
    EXPECT_TRUE(finished); // close returned only after the call ended
    runner.join();
}

TEST(CallbackGate, CloseFromInsideTheCallReturnsAtOnce)
{
    CallbackGate gate;
    std::atomic<bool> closedInside{false};
    auto done = std::async(std::launch::async, [&] {
        gate.run([&] {
            EXPECT_TRUE(gate.insideCall());
            gate.close(); // would wait for itself forever without the rule
            closedInside = true;
        });
    });
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(closedInside);
    EXPECT_FALSE(gate.isOpen());
}

TEST(CallbackGate, NoCallStartsAfterClose)
{
    CallbackGate gate;
    gate.close();
    bool called = false;
    EXPECT_FALSE(gate.run([&] { called = true; }));
    EXPECT_FALSE(called);
    gate.open();
    EXPECT_TRUE(gate.run([&] { called = true; }));
    EXPECT_TRUE(called);
    EXPECT_FALSE(gate.insideCall());
}

} // namespace
