/*
 * Gives the playback tests an initialised layer and a sink for what it plays. A test logs in
 * through a newly installed test backend, starts a live or archive play with the sink as user
 * data, and polls the sink's counter while packets come in. The sink is handed over as a raw
 * pointer, so a play has to be stopped before its sink goes out of scope.
 */
#pragma once

#include "Poll.h"
#include "backend/BackendFactory.h"
#include "playback/PlayRegistries.h"
#include "testing/TestBackend.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace zsdk::test {

// Collects the packets a play's callback receives.
struct PacketSink
{
    static void onPacket(int32_t handle, const ZSDK_MediaPacket* packet, void* userData)
    {
        auto* sink = static_cast<PacketSink*>(userData);
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->handles.push_back(handle);
        sink->vendorTimes.push_back(packet->vendorTime);
        sink->dateTimes.push_back(packet->dateTime);
        // Counted last, so a test that sees n packets finds at least n entries in each vector once
        // it takes the lock.
        ++sink->count;
    }

    int received() const { return count.load(); }

    std::mutex mutex;
    std::vector<int32_t> handles;
    std::vector<uint64_t> vendorTimes;
    std::vector<ZSDK_DateTime> dateTimes;
    std::atomic<int> count{0};
};

using testsupport::waitFor;

inline ZSDK_DateTime dateTime(uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s = 0)
{
    ZSDK_DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

// An initialised layer whose protocol 1 is served by the test backend.
class LayerWithTestBackend : public ::testing::Test
{
protected:
    static constexpr int32_t kProtocol = 1;

    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override
    {
        // The layer is shut down while the backend factory and tick source are still in place; the
        // empty source set last keeps one test's hand-driven ticks out of the next.
        ZSDK_cleanup(nullptr);
        clearBackendFactories();
        setArchiveTickSourceFactory({});
    }

    // Logs a device in through a freshly installed test backend of `config`.
    ZSDK_LoginId login(testing::TestBackendConfig config, std::shared_ptr<testing::TestBackendStats>& stats)
    {
        stats = testing::installTestBackend(kProtocol, std::move(config));
        ZSDK_LoginInfo info;
        info.protocol = kProtocol;
        info.connectString = "127.0.0.1:34567";
        info.user = "admin";
        ZSDK_Result result{};
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(ZSDK_login(&info, &result)) << result.code;
        return info.loginId;
    }

    int32_t startLive(ZSDK_LoginId id, PacketSink& sink, ZSDK_Result* result = nullptr, uint16_t channel = 0)
    {
        ZSDK_LivePlayInfo info;
        info.channel = channel;
        info.packetCallback = &PacketSink::onPacket;
        info.userData = &sink;
        return ZSDK_liveVideoPlay(id, &info, result) ? info.playHandle : 0;
    }

    // Archive of 2021-03-21 from 09:05:00 for `seconds`.
    int32_t startArchive(ZSDK_LoginId id, PacketSink& sink, int seconds = 60, ZSDK_Result* result = nullptr)
    {
        ZSDK_ArchivePlayInfo info;
        info.packetCallback = &PacketSink::onPacket;
        info.userData = &sink;
        info.begin = dateTime(2021, 3, 21, 9, 5, 0);
        // Whole minutes go to the minute and the rest to the second: 90 gives 09:06:30. Nothing
        // carries into the hour, so 3299 seconds, ending at 09:59:59, is the most that fits.
        info.end = dateTime(2021, 3, 21, 9, 5 + seconds / 60, static_cast<uint8_t>(seconds % 60));
        return ZSDK_archiveVideoPlay(id, &info, result) ? info.playHandle : 0;
    }
};

} // namespace zsdk::test
