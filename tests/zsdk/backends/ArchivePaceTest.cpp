// The pace of archive plays in every family that plays archive, through the exported functions and
// each family's real stand-in: after two Faster (3x), two Slower (1/3x) and at the normal pace, the
// recording's seconds per wall second, read from the released pictures' own date-times (a count of
// pictures cannot see recording that was skipped), right after the change and 40 s later. The
// pictures per wall second must match the frame rate the packets claim, and each play's pacing queue
// stays within its bound. Every play of every family runs at once on one site, so the table costs a
// minute, not a minute per row.
#include "DateTime.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "playback/PlayRegistries.h"
#include "zsdk/zsdk.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Family
{
    const char* name;
    int32_t protocol;
};

const Family kFamilies[] = {{"NetSDK", 1}, {"P2P", 3}, {"zlnetsdk", 6}, {"RSNet", 7}, {"IPCSDK_Net", 9}};

enum class Pace
{
    TwoFaster,
    TwoSlower,
    Normal,
};

constexpr Pace kPaces[] = {Pace::TwoFaster, Pace::TwoSlower, Pace::Normal};

double askedPace(Pace pace)
{
    return pace == Pace::TwoFaster ? 3.0 : pace == Pace::TwoSlower ? 1.0 / 3.0 : 1.0;
}

// A window of wall time after the speed change (the play's start for the normal pace): long enough
// that even at 1/3x the date-time's one-second steps measure the pace to a few percent.
constexpr auto kWindow = 12s;
constexpr auto kAtOnce = 1s;
constexpr auto kLater = 40s;

// One row of a family's table: a pace, measured in the window that starts this long after the change.
struct Row
{
    Pace pace;
    Clock::duration after;
};

// Two Faster and two Slower at once and 40 s later, the normal pace 40 s into the play.
const Row kRows[] = {{Pace::TwoFaster, kAtOnce},
                     {Pace::TwoFaster, kLater},
                     {Pace::TwoSlower, kAtOnce},
                     {Pace::TwoSlower, kLater},
                     {Pace::Normal, kLater}};

// Where the released pictures' second changes, with the arrival time and the pictures before it.
struct PlayLog
{
    struct Change
    {
        Clock::time_point at;
        int64_t second;
        int64_t picturesBefore;
        int32_t frameRate;
    };

    static void callback(int32_t, const ZSDK_MediaPacket* packet, void* user)
    {
        if (packet->audio)
            return;
        auto* log = static_cast<PlayLog*>(user);
        const auto now = Clock::now();
        std::tm fields{};
        fields.tm_year = packet->dateTime.year - 1900;
        fields.tm_mon = packet->dateTime.month - 1;
        fields.tm_mday = packet->dateTime.day;
        fields.tm_hour = packet->dateTime.hour;
        fields.tm_min = packet->dateTime.minute;
        fields.tm_sec = packet->dateTime.second;
        const int64_t second = timegm(&fields);
        std::lock_guard lock(log->mutex);
        if (second != log->last) {
            log->changes.push_back({now, second, log->pictures, packet->frameRate});
            log->last = second;
        }
        ++log->pictures;
    }

    Clock::time_point lastChange()
    {
        std::lock_guard lock(mutex);
        return changes.empty() ? Clock::time_point() : changes.back().at;
    }

    std::mutex mutex;
    std::vector<Change> changes;
    int64_t last = -1;
    int64_t pictures = 0;
};

// What one window of one play measured.
struct Measured
{
    double recordingPerWallSecond = 0;
    double picturesPerWallSecond = 0;
    int32_t claimedFrameRate = 0; // the packets' frame rate at the window's end
};

std::optional<Measured> measure(PlayLog& log, Clock::time_point from, Clock::time_point to)
{
    std::lock_guard lock(log.mutex);
    const PlayLog::Change* first = nullptr;
    const PlayLog::Change* last = nullptr;
    for (const PlayLog::Change& change : log.changes) {
        if (change.at < from || change.at > to)
            continue;
        if (!first)
            first = &change;
        last = &change;
    }
    if (!first || last == first)
        return std::nullopt;
    const double wall = std::chrono::duration<double>(last->at - first->at).count();
    return Measured{static_cast<double>(last->second - first->second) / wall,
                    static_cast<double>(last->picturesBefore - first->picturesBefore) / wall,
                    last->frameRate};
}

struct Play
{
    int32_t handle = 0;
    PlayLog log;
    Clock::time_point changedAt; // right after the speed commands
    size_t peakWaiting = 0;
};

// Every family's three plays, run once for the whole table.
struct Runs
{
    std::unique_ptr<zsim::testing::RunningSite> site;
    std::map<std::string, ZSDK_LoginId> logins;
    std::map<std::string, std::map<Pace, std::unique_ptr<Play>>> plays;
    std::string failure; // why the plays could not run
};

Runs& runs()
{
    static Runs instance;
    return instance;
}

nlohmann::json siteDocument()
{
    nlohmann::json devices = nlohmann::json::array();
    for (const Family& f : kFamilies) {
        nlohmann::json device = zsim::testing::smallDevice(f.name, f.protocol, "recorder", 1);
        // Recorded every day from 01:00 to 03:00, with sound.
        device["archive"] = {
            {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "03:00"}}})}};
        devices.push_back(device);
    }
    return {{"devices", devices}};
}

std::string startAll(Runs& r)
{
    r.site = std::make_unique<zsim::testing::RunningSite>(siteDocument());
    for (const Family& f : kFamilies) {
        zsim::Device& device = r.site->device(f.name);
        ZSDK_LoginInfo info;
        info.connectString = r.site->host(f.name) + ":" + std::to_string(r.site->port(f.name));
        info.user = "admin";
        info.password = "secret";
        info.protocol = f.protocol;
        ZSDK_Result result;
        if (!ZSDK_login(&info, &result))
            return std::string(f.name) + " login: code " + std::to_string(result.code);
        r.logins[f.name] = info.loginId;
        const int64_t now = device.deviceTimeUs() / 1000000;
        for (Pace pace : kPaces) {
            auto play = std::make_unique<Play>();
            ZSDK_ArchivePlayInfo request;
            request.packetCallback = &PlayLog::callback;
            request.userData = &play->log;
            request.begin = testsupport::yesterdayAt(3600, now);
            request.end = testsupport::yesterdayAt(7200, now);
            if (!ZSDK_archiveVideoPlay(info.loginId, &request, &result))
                return std::string(f.name) + " play: code " + std::to_string(result.code) + " vendor " +
                       std::to_string(result.vendorCode);
            play->handle = request.playHandle;
            const int32_t command = pace == Pace::TwoFaster ? ZSDK_PLAY_FASTER : ZSDK_PLAY_SLOWER;
            for (int i = 0; pace != Pace::Normal && i < 2; ++i) {
                const ZSDK_ArchivePlayControl control{command, 0};
                if (!ZSDK_archiveVideoPlayControl(info.loginId, play->handle, &control, &result))
                    return std::string(f.name) + " speed: code " + std::to_string(result.code);
            }
            play->changedAt = Clock::now();
            r.plays[f.name][pace] = std::move(play);
        }
    }
    return {};
}

class ArchivePace : public ::testing::TestWithParam<std::tuple<Family, Row>>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        Runs& r = runs();
        r.failure = startAll(r);
        if (!r.failure.empty())
            return;
        // Until every play has released pictures past its last window (bounded: a play that stalls
        // is measured with what it gave).
        for (auto& [family, plays] : r.plays) {
            for (auto& [pace, play] : plays) {
                const auto end = play->changedAt + kLater + kWindow;
                testsupport::waitFor([&] { return play->log.lastChange() >= end; }, kLater + kWindow + 60s,
                                     100ms);
                zsdk::archivePlays().withRecord(play->handle, [&](ArchivePlayInfo& p) {
                    play->peakWaiting = p.pacingQueue().peakSize();
                });
            }
        }
        for (auto& [family, plays] : r.plays)
            for (auto& [pace, play] : plays)
                ZSDK_archiveVideoStop(r.logins[family], play->handle, nullptr);
    }
    static void TearDownTestSuite()
    {
        for (auto& [family, id] : runs().logins)
            ZSDK_logout(id, nullptr);
        runs().plays.clear();
        ZSDK_cleanup(nullptr);
        runs().site.reset();
    }
};

TEST_P(ArchivePace, TheRecordingMovesAtTheAskedPaceAndThePicturesAtTheClaimedRate)
{
    const auto& [family, row] = GetParam();
    const Pace pace = row.pace;
    Runs& r = runs();
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    Play& play = *r.plays.at(family.name).at(pace);
    const auto from = play.changedAt + row.after;
    const std::optional<Measured> m = measure(play.log, from, from + kWindow);
    ASSERT_TRUE(m) << "no pictures of two seconds in the window";
    const double asked = askedPace(pace);
    EXPECT_NEAR(m->recordingPerWallSecond, asked, asked * 0.15)
        << "recording seconds per wall second, asked " << asked << "x";
    EXPECT_NEAR(m->picturesPerWallSecond, m->claimedFrameRate, m->claimedFrameRate * 0.15)
        << "pictures per wall second against the packets' frame rate";
    EXPECT_LE(play.peakWaiting, ArchivePacingQueue::kMostWaiting) << "packets waiting at most";
}

std::string rowName(const ::testing::TestParamInfo<ArchivePace::ParamType>& info)
{
    const auto& [family, row] = info.param;
    const char* pace = row.pace == Pace::TwoFaster   ? "TwoFaster"
                       : row.pace == Pace::TwoSlower ? "TwoSlower"
                                                     : "Normal";
    return std::string(family.name) + "_" + pace + (row.after == kAtOnce ? "_AtOnce" : "_40sLater");
}

INSTANTIATE_TEST_SUITE_P(Families, ArchivePace,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::ValuesIn(kRows)),
                         rowName);

} // namespace
