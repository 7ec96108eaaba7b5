// The firmware pieces shared by the wizard and the settings: what the service's answer allows,
// which stage an upload state is, and the registry that routes the layer's state callback.
#include "FirmwareUpload.h"

#include "Poll.h"
#include "ThreadState.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A query that answered: the address decides, then the status. A failed query offers no package,
// whatever address it left.
TEST(FirmwareCatalogueAnswer, AddressDecidesThenStatusUnlessTheQueryFailed)
{
    const char* const url = "http://127.0.0.1/files/a.bin";
    const struct
    {
        bool answered;
        int status;
        const char* url;
        FirmwareCatalogueAnswer answer;
    } cases[] = {
        {true, 8, url, FirmwareCatalogueAnswer::Available},
        {true, 2, url, FirmwareCatalogueAnswer::Available}, // refused, yet named a package
        {true, 2, "", FirmwareCatalogueAnswer::NotFound},
        {true, 8, "", FirmwareCatalogueAnswer::NotReachable},
        {true, 0, "", FirmwareCatalogueAnswer::NotReachable},
        {false, 8, "", FirmwareCatalogueAnswer::NotReachable},
        {false, 2, "", FirmwareCatalogueAnswer::NotFound},
        {false, 8, url, FirmwareCatalogueAnswer::NotReachable},
        {false, 2, url, FirmwareCatalogueAnswer::NotFound},
    };
    for (const auto& c : cases) {
        ZSDK_FirmwareVersionInfo info;
        info.status = c.status;
        info.url = c.url;
        EXPECT_EQ(firmwareCatalogueAnswer(info, c.answered), c.answer)
            << c.answered << " " << c.status << " " << c.url;
    }
}

TEST(FirmwareUploadStage, OnlyTheFourNamedStatesAreStages)
{
    const std::pair<int, FirmwareUploadStage> cases[] = {
        {2, FirmwareUploadStage::Uploading}, {3, FirmwareUploadStage::Upgrading},
        {5, FirmwareUploadStage::Rebooting}, {99, FirmwareUploadStage::Finished},
        {4, FirmwareUploadStage::Failed},    {6, FirmwareUploadStage::Failed},
        {7, FirmwareUploadStage::Failed},    {0, FirmwareUploadStage::Failed},
        {100, FirmwareUploadStage::Failed},  {-1, FirmwareUploadStage::Failed},
    };
    for (const auto& [state, stage] : cases)
        EXPECT_EQ(firmwareUploadStage(ZSDK_FirmwareStates(state)), stage) << state;
}

TEST(FirmwareUploadRegistry, EachUploadReachesItsOwnHandlerUntilRemoved)
{
    std::vector<std::pair<int, int>> first, second;
    void* a = FirmwareUploadRegistry::add(
        [&](ZSDK_FirmwareStates s, uint8_t p, const ZSDK_Result*) { first.emplace_back(s, p); });
    void* b = FirmwareUploadRegistry::add(
        [&](ZSDK_FirmwareStates s, uint8_t p, const ZSDK_Result*) { second.emplace_back(s, p); });
    ASSERT_NE(a, b);
    EXPECT_NE(a, nullptr); // a null user data is nobody's upload
    FirmwareUploadRegistry::callback(UPLOADING, 10, nullptr, a);
    FirmwareUploadRegistry::callback(UPGRADING, 20, nullptr, b);
    FirmwareUploadRegistry::remove(a);
    FirmwareUploadRegistry::callback(UPLOADING, 30, nullptr, a); // given up: dropped
    FirmwareUploadRegistry::callback(UPLOADING, 40, nullptr, nullptr);
    FirmwareUploadRegistry::callback(UPLOADING, 50, nullptr, reinterpret_cast<void*>(uintptr_t(1) << 40));
    FirmwareUploadRegistry::remove(a); // twice: nothing
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, nullptr, b);
    FirmwareUploadRegistry::remove(b);
    EXPECT_EQ(first, (std::vector<std::pair<int, int>>{{2, 10}}));
    EXPECT_EQ(second, (std::vector<std::pair<int, int>>{{3, 20}, {99, 100}}));
    // A new upload never gets a token that was given out before.
    void* c = FirmwareUploadRegistry::add([](ZSDK_FirmwareStates, uint8_t, const ZSDK_Result*) {});
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    FirmwareUploadRegistry::remove(c);
}

TEST(FirmwareUploadRegistry, TheResultRecordIsHandedOver)
{
    ZSDK_Result result{};
    result.code = 5;
    int seen = -1;
    void* token = FirmwareUploadRegistry::add(
        [&](ZSDK_FirmwareStates, uint8_t, const ZSDK_Result* r) { seen = r ? r->code : -2; });
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, &result, token);
    EXPECT_EQ(seen, 5);
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, nullptr, token);
    EXPECT_EQ(seen, -2);
    FirmwareUploadRegistry::remove(token);
}

TEST(FirmwareUploadRegistry, RemovalWaitsForARunningCallAndAHandlerMayRemoveItself)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> callEnded{false};
    void* token = FirmwareUploadRegistry::add([&](ZSDK_FirmwareStates, uint8_t, const ZSDK_Result*) {
        entered.set_value();
        released.wait();
        callEnded = true;
    });
    std::thread layer([token] { FirmwareUploadRegistry::callback(UPLOADING, 1, nullptr, token); });
    entered.get_future().wait();
    std::atomic<bool> removed{false};
    std::atomic<pid_t> ownerThread{0};
    std::thread owner([&] {
        ownerThread = testsupport::currentThreadId();
        FirmwareUploadRegistry::remove(token);
        removed = true;
    });
    // The owner is held while the call runs: it comes to sleep inside the removal, without returning.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return removed.load() || (ownerThread != 0 && testsupport::threadSleeps(ownerThread)); }));
    EXPECT_FALSE(removed.load()) << "the removal returned while the call ran";
    release.set_value();
    owner.join();
    layer.join();
    EXPECT_TRUE(callEnded.load());
    EXPECT_TRUE(removed.load());

    // The final state of an upload is where its handler lets go of itself.
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    void* self = nullptr;
    int calls = 0;
    self = FirmwareUploadRegistry::add([&, alive](ZSDK_FirmwareStates s, uint8_t, const ZSDK_Result*) {
        ++calls;
        if (s == UPGRADE_FINISHED) {
            FirmwareUploadRegistry::remove(self);
            EXPECT_EQ(*alive, 0); // its captures still live while it runs
        }
    });
    alive.reset();
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, nullptr, self);
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, nullptr, self);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watch.expired()); // and go with it afterwards
}

TEST(FirmwareUploadRegistry, RemovalsAndCallsOnOtherThreadsAgree)
{
    constexpr int kUploads = 200;
    auto captured = std::make_shared<int>(0); // every handler holds a copy
    std::vector<std::atomic<int>> calls(kUploads);
    std::vector<void*> tokens;
    for (int i = 0; i < kUploads; ++i)
        tokens.push_back(FirmwareUploadRegistry::add(
            [&calls, i, captured](ZSDK_FirmwareStates, uint8_t, const ZSDK_Result*) { ++calls[i]; }));
    std::atomic<bool> stop{false};
    std::thread layer([&] {
        while (!stop)
            for (void* token : tokens)
                FirmwareUploadRegistry::callback(UPLOADING, 1, nullptr, token);
    });
    // Two owners give every upload up at once: each handler goes exactly once, none is left behind.
    auto owner = [&] {
        for (void* token : tokens)
            FirmwareUploadRegistry::remove(token);
    };
    std::thread first(owner), second(owner);
    first.join();
    second.join();
    std::vector<int> seen;
    for (const auto& count : calls)
        seen.push_back(count.load());
    stop = true;
    layer.join();
    EXPECT_EQ(captured.use_count(), 1);
    for (int i = 0; i < kUploads; ++i)
        EXPECT_EQ(calls[i].load(), seen[i]) << "a call after removal reached upload " << i;
}

} // namespace
