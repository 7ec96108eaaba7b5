// A logout of a recorder that has gone silent while it plays live and recorded video and exports: in
// every family, each of the login's connections waits for the device without the layer's lock, so
// another device's calls go on meanwhile, and nothing of the ended login is reported once the logout
// has returned. The families that play the archive run as many archive plays as a login with one
// connection would have to open extra connections for.
#include "DateTime.h"
#include "ExportLog.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "playback/PlayRegistries.h"
#include "zsdk/zsdk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::ExportLog;

struct Family
{
    const char* name;
    int32_t protocol;
    int archivePlays; // 0: the family plays no archive (and exports none)
};

const Family kFamilies[] = {{"NetSDK", 1, 3},   {"P2P", 3, 3},   {"VideoNet", 4, 0},
                            {"zlnetsdk", 6, 3}, {"RSNet", 7, 3}, {"IPCSDK_Net", 9, 3}};

// Counts what one play delivered; once armed, its callback takes 800 ms over the next packet.
struct Reports
{
    static void callback(int32_t, const ZSDK_MediaPacket*, void* user)
    {
        auto* reports = static_cast<Reports*>(user);
        ++reports->count;
        if (reports->slowNext.exchange(false)) {
            reports->insideSlow = true;
            std::this_thread::sleep_for(800ms);
            reports->insideSlow = false;
        }
    }
    std::atomic<int> count{0};
    std::atomic<bool> slowNext{false};
    std::atomic<bool> insideSlow{false};
};

// The longest call of another device, called every 20 ms from a thread of its own while it lives.
class OtherDeviceCalls
{
public:
    explicit OtherDeviceCalls(ZSDK_LoginId other)
        : thread_([this, other] {
              while (calling_) {
                  const Clock::time_point from = Clock::now();
                  ZSDK_getSupported(other, 1);
                  const int64_t took =
                      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
                  longestMs_ = std::max(longestMs_.load(), took);
                  std::this_thread::sleep_for(20ms);
              }
          })
    {}
    ~OtherDeviceCalls() { stop(); }
    int64_t stop()
    {
        calling_ = false;
        if (thread_.joinable())
            thread_.join();
        return longestMs_;
    }

private:
    std::atomic<bool> calling_{true};
    std::atomic<int64_t> longestMs_{0};
    std::thread thread_;
};

nlohmann::json siteDocument(const Family& family)
{
    nlohmann::json devices = nlohmann::json::array();
    int host = 2;
    for (const char* id : {"recorder", "other"}) {
        nlohmann::json device = zsim::testing::smallDevice(id, family.protocol, "recorder", 1, host++);
        device["archive"] = {
            {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "03:00"}}})}};
        devices.push_back(device);
    }
    return {{"devices", devices}};
}

class SilentLogout : public ::testing::TestWithParam<Family>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        site = std::make_unique<zsim::testing::RunningSite>(siteDocument(GetParam()));
        recorderLogin = login("recorder");
        otherLogin = login("other");
        ASSERT_NE(recorderLogin, nullptr);
        ASSERT_NE(otherLogin, nullptr);
        folder = ::testing::TempDir() + "silent-logout-" + GetParam().name + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override
    {
        if (site)
            site->device("recorder").faults().clear();
        ZSDK_cleanup(nullptr);
        ExportLog::current() = nullptr;
        site.reset();
        std::filesystem::remove_all(folder);
    }

    ZSDK_LoginId login(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.connectString = site->host(id) + ":" + std::to_string(site->port(id));
        info.user = "admin";
        info.password = "secret";
        info.protocol = GetParam().protocol;
        ZSDK_Result result;
        return ZSDK_login(&info, &result) ? info.loginId : nullptr;
    }

    ZSDK_DateTime yesterdayAt(int64_t secondOfDay)
    {
        return testsupport::yesterdayAt(secondOfDay, site->device("recorder").deviceTimeUs() / 1000000);
    }

    // Outlive the cleanup in TearDown, which ends what a failed test left running.
    Reports live;
    std::vector<std::unique_ptr<Reports>> archive;
    ExportLog exportLog;
    ZSDK_Result exportResult{};
    std::unique_ptr<zsim::testing::RunningSite> site;
    ZSDK_LoginId recorderLogin = nullptr;
    ZSDK_LoginId otherLogin = nullptr;
    std::string folder;
};

TEST_P(SilentLogout, HoldsNoOtherDeviceAndReportsNothingAfter)
{
    const Family& family = GetParam();
    ZSDK_Result result;
    ZSDK_LivePlayInfo livePlay;
    livePlay.packetCallback = &Reports::callback;
    livePlay.userData = &live;
    ASSERT_TRUE(ZSDK_liveVideoPlay(recorderLogin, &livePlay, &result))
        << result.code << " " << result.vendorCode;
    for (int i = 0; i < family.archivePlays; ++i) {
        archive.push_back(std::make_unique<Reports>());
        ZSDK_ArchivePlayInfo request;
        request.packetCallback = &Reports::callback;
        request.userData = archive.back().get();
        request.begin = yesterdayAt(3600 + 600 * i);
        request.end = yesterdayAt(3600 + 600 * (i + 1));
        ASSERT_TRUE(ZSDK_archiveVideoPlay(recorderLogin, &request, &result))
            << "archive play " << i << ": " << result.code << " " << result.vendorCode;
    }
    if (family.archivePlays > 0) {
        ExportLog::current() = &exportLog;
        ZSDK_ArchiveExportInfo request;
        request.begin = yesterdayAt(3600);
        request.end = yesterdayAt(5400);
        request.result = &exportResult;
        request.progressCallback = &ExportLog::callback;
        request.targetFolder = folder;
        ASSERT_TRUE(ZSDK_archiveVideoStartExport(recorderLogin, &request, &result))
            << "export: " << result.code << " " << result.vendorCode;
    }
    ASSERT_TRUE(testsupport::waitFor([&] {
        return live.count > 0 &&
               std::all_of(archive.begin(), archive.end(), [](const auto& a) { return a->count > 0; });
    })) << "every play delivers";

    // The recorder hangs with everything open.
    site->device("recorder").faults().setSilent(true);
    if (family.archivePlays > 0)
        ASSERT_EQ(zsdk::exports().size(), 1u) << "the export runs";

    // Another device is called every 20 ms while the login ends, and a few times after.
    OtherDeviceCalls calls(otherLogin);
    const Clock::time_point from = Clock::now();
    ZSDK_logout(recorderLogin, nullptr);
    const double logoutSeconds = std::chrono::duration<double>(Clock::now() - from).count();
    const int liveReports = live.count;
    std::vector<int> archiveReports;
    for (const auto& a : archive)
        archiveReports.push_back(a->count);
    const std::size_t exportReports = [&] {
        std::lock_guard lock(exportLog.mutex);
        return exportLog.reports.size();
    }();
    // The calls of the other device after the end, and the interval in which nothing of the ended
    // login may arrive: the sleep is the check.
    std::this_thread::sleep_for(200ms);
    const int64_t longestMs = calls.stop();
    std::printf("%s: the logout took %.1f s; another device waited at most %lld ms\n", family.name,
                logoutSeconds, static_cast<long long>(longestMs));
    EXPECT_LE(longestMs, 500) << "another device's call waited for the logout";
    EXPECT_EQ(live.count.load(), liveReports) << "the live play reported after the logout returned";
    for (std::size_t i = 0; i < archive.size(); ++i)
        EXPECT_EQ(archive[i]->count.load(), archiveReports[i]) << "archive play " << i << " reported after";
    std::lock_guard lock(exportLog.mutex);
    EXPECT_EQ(exportLog.reports.size(), exportReports) << "the export reported after the logout returned";
}

// The recorder hangs while the live play's callback takes long over a packet: the logout's stop of
// that play waits for the callback, and another device's calls go on meanwhile.
TEST_P(SilentLogout, SlowCallbackHoldsNoOtherDevice)
{
    ZSDK_Result result;
    ZSDK_LivePlayInfo livePlay;
    livePlay.packetCallback = &Reports::callback;
    livePlay.userData = &live;
    ASSERT_TRUE(ZSDK_liveVideoPlay(recorderLogin, &livePlay, &result))
        << result.code << " " << result.vendorCode;
    ASSERT_TRUE(testsupport::waitFor([&] { return live.count > 0; })) << "the live play delivers";
    live.slowNext = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return live.insideSlow.load(); })) << "the slow packet comes";
    site->device("recorder").faults().setSilent(true);

    OtherDeviceCalls calls(otherLogin);
    ZSDK_logout(recorderLogin, nullptr);
    const bool insideAtReturn = live.insideSlow;
    const int liveReports = live.count;
    std::this_thread::sleep_for(200ms);
    const int64_t longestMs = calls.stop();
    std::printf("%s: with a slow callback, another device waited at most %lld ms\n", GetParam().name,
                static_cast<long long>(longestMs));
    EXPECT_LE(longestMs, 100) << "another device's call waited for the callback";
    EXPECT_FALSE(insideAtReturn) << "the logout returned while the callback still ran";
    EXPECT_EQ(live.count.load(), liveReports) << "the live play reported after the logout returned";
}

INSTANTIATE_TEST_SUITE_P(Families, SilentLogout, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
