/*
 * Checks what callers may rely on when a request is answered, times out or loses its connection,
 * using the simulated device "nvr". Delays set on the device decide which of these happens first.
 * Callbacks fulfil promises and the test thread waits on them with a limit, so a missing callback
 * fails the test instead of hanging it. The last test needs no device and only reads prepared
 * results.
 */
#include "StreamSite.h"

#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using vendortest::StreamSite;
using zstandin::RequestResult;
using zstandin::RequestStatus;
using zwire::Millis;

using ConnectionContract = StreamSite;

TEST_F(ConnectionContract, AsyncReplyArrivesOnTheLibraryThreadAfterTheCall)
{
    std::promise<std::thread::id> answeredOn;
    std::promise<void> callReturned;
    std::shared_future<void> returned = callReturned.get_future().share();
    std::atomic<bool> sawTheCallReturn{false};
    // If the callback ran inside this call, callReturned could not be set yet: the inner wait
    // would give up after 5 s and record false instead of blocking forever. The outer wait of 10 s
    // is longer, so that outcome is still reported.
    connection->requestAsync({{"op", "device.info"}}, Millis(5000), [&](const RequestResult& result) {
        EXPECT_TRUE(result.ok());
        // A reply may outrun the caller, but the call never waits for it: the reply's thread can
        // wait here until the call has returned.
        sawTheCallReturn = returned.wait_for(5s) == std::future_status::ready;
        // Set last, so that sawTheCallReturn already has its final value when the test thread
        // wakes.
        answeredOn.set_value(std::this_thread::get_id());
    });
    callReturned.set_value();
    auto future = answeredOn.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
    EXPECT_TRUE(sawTheCallReturn);
}

TEST_F(ConnectionContract, SlowDeviceGivesATimeoutWithinTheBound)
{
    // The device answers long after the request's bound; the request ends long before the answer
    // (a busy machine has seconds between the two).
    running.device("nvr").faults().setOperation("device.info", {6000, std::nullopt, 1});
    const auto started = std::chrono::steady_clock::now();
    const RequestResult result = connection->request({{"op", "device.info"}}, Millis(300));
    EXPECT_EQ(result.status, RequestStatus::Timeout);
    // The limit lies between the 300 ms bound and the 6000 ms delay, so passing shows that the
    // request did not wait for the device's answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4000ms);
}

TEST_F(ConnectionContract, AsyncRequestTimesOutToo)
{
    running.device("nvr").faults().setOperation("device.info", {1500, std::nullopt, 1});
    std::promise<RequestStatus> status;
    // The promise can be set only once; a second call of this handler, say for the late answer,
    // would throw.
    connection->requestAsync({{"op", "device.info"}}, Millis(200),
                             [&](const RequestResult& result) { status.set_value(result.status); });
    auto future = status.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), RequestStatus::Timeout);
}

TEST_F(ConnectionContract, DeviceGoingAwayEndsTheConnection)
{
    std::promise<void> closed;
    // Installed before the device goes offline, so that the closing cannot happen before anyone
    // listens.
    connection->setClosedHandler([&] { closed.set_value(); });
    running.device("nvr").setOnline(false);
    ASSERT_EQ(closed.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(connection->connected());
    // A request made after the end must report Closed, not run into its own timeout.
    EXPECT_EQ(connection->request({{"op", "device.info"}}, Millis(1000)).status, RequestStatus::Closed);
}

TEST_F(ConnectionContract, CloseAnswersPendingAsyncRequests)
{
    running.device("nvr").faults().setOperation("device.info", {2000, std::nullopt, 1});
    std::promise<RequestStatus> status;
    // The device needs 2 s and the request allows 10 s, so only close() can complete it as early
    // as the test expects.
    connection->requestAsync({{"op", "device.info"}}, Millis(10000),
                             [&](const RequestResult& result) { status.set_value(result.status); });
    connection->close();
    auto future = status.get_future();
    // A zero wait only polls: the callback must have run already.
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready); // answered before close returned
    EXPECT_EQ(future.get(), RequestStatus::Closed);
}

} // namespace

// Whatever shape a device's answer has, reading it is a yes or a no, never an exception.
TEST(RequestResultShape, OnlyABooleanTrueIsSuccess)
{
    struct Case
    {
        zstandin::RequestStatus status;
        nlohmann::json reply;
        bool ok;
    };
    // "yes" and 1 look like success but are not the boolean true. The array, string and null rows
    // have no member to look up, which must give false without throwing. The last row shows that a
    // good reply does not outweigh a failed status.
    const Case cases[] = {
        {zstandin::RequestStatus::Ok, {{"ok", true}}, true},
        {zstandin::RequestStatus::Ok, {{"ok", false}}, false},
        {zstandin::RequestStatus::Ok, {{"ok", "yes"}}, false},
        {zstandin::RequestStatus::Ok, {{"ok", 1}}, false},
        {zstandin::RequestStatus::Ok, nlohmann::json::array({true}), false},
        {zstandin::RequestStatus::Ok, "ok", false},
        {zstandin::RequestStatus::Ok, nullptr, false},
        {zstandin::RequestStatus::Ok, nlohmann::json::object(), false},
        {zstandin::RequestStatus::Timeout, {{"ok", true}}, false},
    };
    for (const Case& c : cases) {
        RequestResult result;
        result.status = c.status;
        result.reply = c.reply;
        // Starts as the opposite of what is expected, so if ok() throws, the comparison below
        // fails too.
        bool ok = !c.ok;
        EXPECT_NO_THROW(ok = result.ok()) << c.reply.dump();
        EXPECT_EQ(ok, c.ok) << c.reply.dump();
    }
}
