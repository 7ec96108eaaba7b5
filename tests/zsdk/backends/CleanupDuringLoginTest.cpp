// The layer's cleanup while a login waits for a device that never answers: every family's stand-in
// ends the login's connect and read at once, the login answers that the cleanup ended it (not that
// the device failed), and neither waits for the login's time-out.
#include "Poll.h"
#include "SilentDevice.h"
#include "zsdk/zsdk.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Far below every family's login time-out (5 s and more), far above a prompt end.
constexpr long long kPromptMs = 2000;

long long msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}

struct Family
{
    const char* name;
    int32_t protocol;
};

void PrintTo(const Family& family, std::ostream* os)
{
    *os << family.name;
}

class CleanupDuringLogin : public ::testing::TestWithParam<Family>
{};

TEST_P(CleanupDuringLogin, EndsTheLoginAsCancelledAtOnce)
{
    zsim::testing::SilentDevice device;
    ASSERT_TRUE(ZSDK_init(nullptr));
    ZSDK_LoginInfo info;
    info.connectString = device.endpoint();
    info.user = "admin";
    info.password = "secret";
    info.protocol = GetParam().protocol;
    ZSDK_Result login{};
    bool loggedIn = true;
    Clock::time_point loginEnd;
    std::thread caller([&] {
        loggedIn = ZSDK_login(&info, &login);
        loginEnd = Clock::now();
    });
    EXPECT_TRUE(testsupport::waitFor([&] { return device.requestsHeard() > 0; }))
        << "the login request never reached the device";

    const Clock::time_point start = Clock::now();
    ZSDK_Result cleanup{};
    EXPECT_TRUE(ZSDK_cleanup(&cleanup)) << "code " << cleanup.code << " vendor " << cleanup.vendorCode;
    const long long cleanupMs = msSince(start);
    caller.join();

    EXPECT_FALSE(loggedIn);
    EXPECT_EQ(login.code, ZSDK_ERR_CANCELLED) << "vendor " << login.vendorCode;
    EXPECT_LT(cleanupMs, kPromptMs) << "the cleanup waited for the login";
    EXPECT_LT(msSince(start, loginEnd), kPromptMs) << "the login ran on after the cleanup";
}

INSTANTIATE_TEST_SUITE_P(Families, CleanupDuringLogin,
                         ::testing::Values(Family{"NetSDK", 1}, Family{"P2PSDKClient", 3},
                                           Family{"VideoNetAPI", 4}, Family{"zlnetsdk", 6},
                                           Family{"RSNet", 7}, Family{"IPCSDK_Net", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
