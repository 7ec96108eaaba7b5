// libP2PSDKClient's recordings against an in-process recorder: a search hands its files out newest
// first in pages, and the calls refuse what they cannot serve without touching the device.
#include "P2PSDKClient.h"

#include "Days.h"
#include "SiteFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using nlohmann::json;

// Recording times here are in seconds, so day + kDay - 1 is the last second of a day and a search
// up to it stays off the next midnight.
constexpr int64_t kDay = 86400;

// The simulated recorder is built once for the suite, as the tests only search and play its
// archive. The library is initialised and logged in anew for each test, so no search or playback
// handle carries over.
class P2pRecordings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        json device = zsim::testing::smallDevice("rec", 3, "recorder", 2, 31);
        // Channel 0: a five-minute recording every half hour from 10:00 to 16:00 (twelve files).
        device["archive"] = {{"plan", json::array({{{"channels", {0}},
                                                    {"begin", "10:00"},
                                                    {"end", "16:00"},
                                                    {"kind", "motion"},
                                                    {"everyMinutes", 30},
                                                    {"lengthMinutes", 5}}})},
                             {"retentionDays", 3}};
        site_ = new zsim::testing::RunningSite(json{{"devices", json::array({device})}});
    }
    static void TearDownTestSuite()
    {
        delete site_;
        site_ = nullptr;
    }
    void SetUp() override
    {
        // The order matters: the library is initialised before a handle is created, and the handle
        // is connected before it logs in. Each ASSERT ends SetUp at the first failure, and the
        // test body is then skipped, though TearDown still runs.
        ASSERT_EQ(kp2p_init(&callbacks_), KP2P_OK);
        handle_ = kp2p_create(0);
        ASSERT_NE(handle_, 0u);
        ASSERT_EQ(kp2p_connect(handle_, "", site_->host("rec").c_str(), site_->port("rec")), KP2P_OK);
        ASSERT_EQ(kp2p_login(handle_, "admin", "secret"), KP2P_OK);
    }
    void TearDown() override
    {
        // The handle goes back before the library that issued it is shut down.
        kp2p_close(handle_);
        kp2p_exit();
    }
    // Yesterday's midnight on the device's clock.
    static int64_t yesterday()
    {
        // The device reports microseconds and the helper takes seconds. Yesterday is wholly past
        // and within the three days of retention, so all twelve files exist whatever the hour of
        // the run.
        return testsupport::yesterdayMidnight(site_->device("rec").deviceTimeUs() / 1000000);
    }

    static inline zsim::testing::RunningSite* site_ = nullptr;
    static inline Kp2pCallbacks callbacks_{};
    uint32_t handle_ = 0;
};

TEST_F(P2pRecordings, ASearchHandsOutItsFilesNewestFirstInPages)
{
    const uint8_t channel = 0;
    const int64_t day = yesterday();
    const uint32_t search =
        kp2p_rec_find_file_start(handle_, 1, &channel, day, day + kDay - 1, KP2P_FIND_ALL);
    ASSERT_NE(search, 0u);
    std::vector<int32_t> counts;
    std::vector<Kp2pFileEntry> entries;
    // A null page ends the search. Entries are copied out at once, so the checks below don't
    // depend on how long the library keeps a page.
    while (const Kp2pFilePage* page = kp2p_rec_find_file_next(search)) {
        counts.push_back(page->count);
        entries.insert(entries.end(), page->entries, page->entries + page->count);
    }
    // A full page, then the remainder: this expectation needs a page size below twelve but of at
    // least six.
    EXPECT_EQ(counts, (std::vector<int32_t>{KP2P_PAGE_ENTRIES, 12 - KP2P_PAGE_ENTRIES}));
    ASSERT_EQ(entries.size(), 12u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // Counted back from 16:00 in half hours: i = 0 gives 15:30, the last file to begin before
        // the plan ends, and i = 11 gives 10:00.
        const int64_t begin = day + 16 * 3600 - static_cast<int64_t>(i + 1) * 1800;
        EXPECT_EQ(entries[i].begin, static_cast<uint32_t>(begin));
        EXPECT_EQ(entries[i].end, static_cast<uint32_t>(begin + 300));
        EXPECT_EQ(entries[i].fileType, static_cast<uint32_t>(KP2P_FILE_EVENT));
    }
    EXPECT_EQ(kp2p_rec_find_file_next(search), nullptr) << "none left";
    EXPECT_EQ(kp2p_rec_find_file_stop(search), KP2P_OK);
    EXPECT_EQ(kp2p_rec_find_file_next(search), nullptr) << "a stopped search hands out nothing";

    // Only the regular kinds: none of the motion files.
    const uint32_t regular = kp2p_rec_find_file_start(handle_, 1, &channel, day, day + kDay - 1,
                                                      KP2P_FIND_REGULAR | KP2P_FIND_MANUAL);
    // A search that matches nothing still gets a valid handle; the empty result shows only as a
    // null first page.
    ASSERT_NE(regular, 0u);
    EXPECT_EQ(kp2p_rec_find_file_next(regular), nullptr);
    kp2p_rec_find_file_stop(regular);
}

TEST_F(P2pRecordings, CallsRefuseWhatTheyCannotServe)
{
    const uint8_t channels[2] = {0, 1};
    const int64_t day = yesterday();
    // A recording runs from 10:00 to 10:05, so the minute played from here lies inside it.
    const int64_t ten = day + 10 * 3600;
    EXPECT_EQ(kp2p_rec_find_file_start(handle_, 2, channels, day, day + 3600, KP2P_FIND_ALL), 0u)
        << "one channel a search";
    // The refusals from here on vary one thing each: a reversed range, a span of 40 days, no file
    // kind, and a handle that was not given out.
    EXPECT_EQ(kp2p_rec_find_file_start(handle_, 1, channels, day + 3600, day, KP2P_FIND_ALL), 0u);
    EXPECT_EQ(kp2p_rec_find_file_start(handle_, 1, channels, day, day + 40 * kDay, KP2P_FIND_ALL), 0u);
    EXPECT_EQ(kp2p_rec_find_file_start(handle_, 1, channels, day, day + 3600, 0), 0u);
    EXPECT_EQ(kp2p_rec_find_file_start(999999, 1, channels, day, day + 3600, KP2P_FIND_ALL), 0u);
    EXPECT_EQ(kp2p_rec_play_start2(handle_, 0, channels, ten, ten + 60, KP2P_PLAY_ALL, 0), 0u);
    EXPECT_EQ(kp2p_rec_play_start(handle_, 1, channels, ten + 60, ten, 0), 0u);

    const uint32_t play = kp2p_rec_play_start2(handle_, 1, channels, ten, ten + 60, KP2P_PLAY_ALL, 0);
    ASSERT_NE(play, 0u);
    // A refused speed leaves the playback usable: the calls after it still succeed on the same
    // handle.
    EXPECT_EQ(kp2p_rec_play_speed(play, 5), KP2P_ERR_FAILED);
    EXPECT_EQ(kp2p_rec_play_speed(play, -4), KP2P_OK);
    EXPECT_EQ(kp2p_rec_play_pause(play), KP2P_OK);
    EXPECT_EQ(kp2p_rec_play_continue(play), KP2P_OK);
    EXPECT_EQ(kp2p_rec_play_stop(play), KP2P_OK);
    // Once stopped, the handle is dead, and a second stop gets the same error as the other calls.
    EXPECT_EQ(kp2p_rec_play_stop(play), KP2P_ERR_BAD_HANDLE);
    EXPECT_EQ(kp2p_rec_play_pause(play), KP2P_ERR_BAD_HANDLE);
    EXPECT_EQ(kp2p_rec_play_speed(play, 1), KP2P_ERR_BAD_HANDLE);
}

} // namespace
