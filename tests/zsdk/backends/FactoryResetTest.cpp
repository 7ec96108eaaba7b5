// Factory resets of protocols 6 and 7 run one at a time in the process (they share one lock) and
// wait for their devices to settle without the layer's lock: a reset waiting for another device's
// reset holds up neither the devices of other windows nor the reset it waits for.
#include "LivePacketLog.h"
#include "SiteFixture.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using backendtest::PacketLog;
using backendtest::waitFor;
using namespace std::chrono_literals;

// What each of the two families waits after its device took the reset.
constexpr auto kSettling = 5s;

class FactoryResets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using zsim::testing::smallDevice;
        site_ = std::make_unique<zsim::testing::RunningSite>(nlohmann::json{
            {"devices", nlohmann::json::array({smallDevice("first", 6, "camera", 1, 2),
                                               smallDevice("second", 6, "camera", 1, 3),
                                               smallDevice("other-family", 7, "camera", 1, 4),
                                               smallDevice("elsewhere", 1, "camera", 1, 5)})}});
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    ZSDK_LoginId loginTo(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.connectString = site_->host(id) + ":" + std::to_string(site_->port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = site_->device(id).config().protocol;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result))
            << id << ": code " << result.code << " vendor " << result.vendorCode;
        return info.loginId;
    }

    std::unique_ptr<zsim::testing::RunningSite> site_;
};

TEST_F(FactoryResets, RunOneAtATimeWithoutHoldingUpOtherDevices)
{
    const ZSDK_LoginId first = loginTo("first");
    const ZSDK_LoginId second = loginTo("second");
    const ZSDK_LoginId otherFamily = loginTo("other-family");
    const ZSDK_LoginId elsewhere = loginTo("elsewhere");
    ASSERT_TRUE(first && second && otherFamily && elsewhere);

    // Taken when the first reset reaches its device: its settling wait begins.
    site_->device("first").faults().setOperation("control", {0, std::nullopt, 1});
    const auto began = std::chrono::steady_clock::now();
    std::atomic<int> ended{0};
    std::atomic<bool> firstEnded{false};
    std::vector<std::thread> resets;
    std::atomic<int> succeeded{0};
    const auto reset = [&](ZSDK_LoginId id, std::atomic<bool>* done) {
        ZSDK_Result result;
        if (ZSDK_resetDevice(id, &result))
            ++succeeded;
        if (done)
            *done = true;
        ++ended;
    };
    resets.emplace_back(reset, first, &firstEnded);
    ASSERT_TRUE(waitFor([&] {
        return !site_->device("first").faults().toJson()["operations"].contains("control");
    })) << "the first reset reached its device";
    // Both wait for the first one: the same family, and the family that shares its lock.
    resets.emplace_back(reset, second, nullptr);
    resets.emplace_back(reset, otherFamily, nullptr);

    // A device of another window starts its live video meanwhile, at once.
    PacketLog log;
    ZSDK_LivePlayInfo play;
    play.channel = 0;
    play.packetCallback = &PacketLog::callback;
    play.userData = &log;
    ZSDK_Result result;
    const bool started = ZSDK_liveVideoPlay(elsewhere, &play, &result);
    EXPECT_TRUE(started) << result.code;
    EXPECT_FALSE(firstEnded.load()) << "the live start waited for a factory reset of another device";

    // Three resets, one after the other, each with its settling wait.
    if (!waitFor([&] { return ended.load() == 3; }, 12 * kSettling)) {
        // The layer's lock and the reset lock are held in opposite orders: nothing can be cleaned up.
        std::fprintf(stderr, "FactoryResets: the resets did not end (a deadlock between the layer's lock "
                             "and the reset lock)\n");
        std::_Exit(1);
    }
    for (std::thread& thread : resets)
        thread.join();
    EXPECT_EQ(succeeded.load(), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 3 * kSettling) << "two resets ran at the same time";

    if (started) {
        EXPECT_TRUE(ZSDK_liveVideoStop(elsewhere, play.playHandle, &result));
    }
    for (const ZSDK_LoginId id : {first, second, otherFamily, elsewhere})
        ZSDK_logout(id, nullptr);
}

} // namespace
