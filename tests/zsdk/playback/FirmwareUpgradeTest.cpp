// Firmware uploads through the base, on a test backend made directly (the layer's unpacking of
// packages is not part of this).
#include "LayerFixture.h"
#include "playback/PlayRegistries.h"

using namespace zsdk::test;
using zsdk::testing::TestBackend;
using zsdk::testing::TestBackendConfig;
using zsdk::testing::TestBackendStats;

namespace {

// The mutex lets a test poll the log while reports are still being appended.
struct StateLog
{
    // A static member, so that it fits the plain callback pointer; the log to write to comes back
    // through userData, which request() sets.
    static void onState(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result*, void* userData)
    {
        auto* log = static_cast<StateLog*>(userData);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->states.emplace_back(state, progress);
    }
    // Gives out a copy made under the lock, so a test can index and compare it while further
    // reports arrive.
    std::vector<std::pair<int, int>> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> states;
};

class FirmwareUpgrade : public ::testing::Test
{
protected:
    std::unique_ptr<TestBackend> makeBackend(TestBackendConfig config = {})
    {
        return std::make_unique<TestBackend>(config, stats);
    }
    ZSDK_FirmwareUpgradeInfo request()
    {
        ZSDK_FirmwareUpgradeInfo info;
        info.firmwareFile = "/tmp/firmware.bin";
        info.stateCallback = &StateLog::onState;
        info.userData = &log;
        return info;
    }
    // The registry is not tied to one backend, so the count filters by owner. The pointer is only
    // compared and not followed, so the address of a destroyed backend may be passed as well.
    size_t upgradesOf(const BaseSdkInterface* backend)
    {
        return zsdk::firmwareUpgrades()
            .handlesWhere([&](const FirmwareUpgradeInfo& u) { return u.owner() == backend; })
            .size();
    }

    // Held by the fixture too, so the counts can still be read once the backend is gone.
    std::shared_ptr<TestBackendStats> stats = std::make_shared<TestBackendStats>();
    // Uploads write here through a raw pointer. The backends are locals of the test bodies and so
    // end before this member does.
    StateLog log;
};

TEST_F(FirmwareUpgrade, ReportsItsStagesAndFreesTheRecordAtTheEnd)
{
    auto backend = makeBackend();
    ZSDK_FirmwareUpgradeInfo info = request();
    ZSDK_Result result{};
    ASSERT_TRUE(backend->firmwareStartUpgrade(&info, &result));
    EXPECT_NE(info.handle, 0);
    ASSERT_TRUE(waitFor([&] {
        const auto s = log.snapshot();
        return !s.empty() && s.back().first == UPGRADE_FINISHED;
    }));
    const auto states = log.snapshot();
    EXPECT_EQ(states.front(), std::make_pair(int(UPLOADING), 0));
    // With progress 0 at index 0, a full upload has to show up ten reports later.
    EXPECT_EQ(states[10], std::make_pair(int(UPLOADING), 100));
    EXPECT_EQ(states.back(), std::make_pair(int(UPGRADE_FINISHED), 100));
    // Polled, since the final state can be logged before the record is removed.
    EXPECT_TRUE(waitFor([&] { return upgradesOf(backend.get()) == 0; })) << "freed after its final state";
}

TEST_F(FirmwareUpgrade, AFailedStartRegistersNothing)
{
    TestBackendConfig config;
    config.firmwareStartFailureCode = 51;
    auto backend = makeBackend(config);
    ZSDK_FirmwareUpgradeInfo info = request();
    // A recognisable value: the failed start must leave the caller's handle as it was.
    info.handle = 777;
    ZSDK_Result result{};
    EXPECT_FALSE(backend->firmwareStartUpgrade(&info, &result));
    EXPECT_EQ(result.code, 51);
    EXPECT_EQ(info.handle, 777);
    EXPECT_EQ(upgradesOf(backend.get()), 0u);
}

TEST_F(FirmwareUpgrade, StoppingClosesTheUploadAndFreesItsRecord)
{
    TestBackendConfig config;
    config.firmwareRunsUntilStopped = true;
    auto backend = makeBackend(config);
    ZSDK_FirmwareUpgradeInfo info = request();
    ASSERT_TRUE(backend->firmwareStartUpgrade(&info, nullptr));
    ASSERT_TRUE(waitFor([&] { return log.snapshot().size() > 12; }));
    ZSDK_Result result{};
    EXPECT_TRUE(backend->firmwareStopUpgrade(&info, &result));
    EXPECT_EQ(stats->firmwareCloses, 1);
    // Keeps the next comparison from passing on two zeros.
    EXPECT_NE(stats->startedFirmwareVendorHandle, 0);
    EXPECT_EQ(stats->closedFirmwareVendorHandle, stats->startedFirmwareVendorHandle)
        << "the close gets the vendor handle the start kept in the record";
    EXPECT_EQ(upgradesOf(backend.get()), 0u);
    // Counted only after the stop has returned, so reports made during the stop are allowed.
    const size_t reported = log.snapshot().size();
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(log.snapshot().size(), reported) << "no state after the stop";
}

TEST_F(FirmwareUpgrade, ARunningUploadIsClosedAndFreedWithItsBackend)
{
    TestBackendConfig config;
    config.firmwareRunsUntilStopped = true;
    auto backend = makeBackend(config);
    // Kept because get() gives null after the reset, and the registry must still be searched for
    // this owner.
    const BaseSdkInterface* address = backend.get();
    ZSDK_FirmwareUpgradeInfo info = request();
    ASSERT_TRUE(backend->firmwareStartUpgrade(&info, nullptr));
    ASSERT_TRUE(waitFor([&] { return log.snapshot().size() > 3; }));
    // No stop call comes before this: destroying the backend alone has to close the upload and
    // remove its record.
    backend.reset();
    EXPECT_EQ(stats->firmwareCloses, 1);
    EXPECT_EQ(stats->closedFirmwareVendorHandle, stats->startedFirmwareVendorHandle);
    EXPECT_EQ(upgradesOf(address), 0u);
    const size_t reported = log.snapshot().size();
    // An interval in which nothing may arrive: the sleep is the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(log.snapshot().size(), reported);
}

} // namespace
