// How an archive play ends, in every family that plays archive, on its stand-in against the simulator:
// a play the device breaks off before its range ends (its stream closed, or its error event a few
// pictures in) tells its packet callback once, after its last picture, that it cannot go on; a play
// that reaches the end of its range tells nothing.
#include "DateTime.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "core/Utils.h"
#include "zsdk/zsdk.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;

struct Family
{
    const char* name;
    int32_t protocol;
};

const Family kFamilies[] = {{"NetSDK", 1}, {"P2P", 3}, {"zlnetsdk", 6}, {"RSNet", 7}, {"IPCSDK_Net", 9}};

enum class Ending
{
    RangeEnd,   // the recording asked for plays to its end
    StreamCut,  // the device closes the stream
    ErrorEvent, // the device sends its error a few pictures in
};

const char* nameOf(Ending ending)
{
    switch (ending) {
    case Ending::RangeEnd:
        return "RangeEnd";
    case Ending::StreamCut:
        return "StreamCut";
    case Ending::ErrorEvent:
        return "ErrorEvent";
    }
    return "";
}

void PrintTo(const Family& family, std::ostream* out)
{
    *out << family.name;
}

void PrintTo(Ending ending, std::ostream* out)
{
    *out << nameOf(ending);
}

// The pictures a play's callback received (the seconds of the first and last), its failure reports and
// what came after the first.
struct PlayLog
{
    static void callback(int32_t, const ZSDK_MediaPacket* packet, void* user)
    {
        auto* log = static_cast<PlayLog*>(user);
        std::lock_guard lock(log->mutex);
        if (packet->failure != 0) {
            ++log->failures;
            log->failure = packet->failure;
            return;
        }
        if (log->failures != 0)
            ++log->afterFailure;
        if (packet->audio)
            return;
        const int64_t second = zsdk::netTimeToTime(packet->dateTime);
        if (log->pictures++ == 0)
            log->firstSecond = second;
        log->lastSecond = second;
    }

    template <typename T> T read(T PlayLog::*member)
    {
        std::lock_guard lock(mutex);
        return this->*member;
    }

    std::mutex mutex;
    int pictures = 0;
    int64_t firstSecond = -1;
    int64_t lastSecond = -1;
    int failures = 0;
    int32_t failure = 0;
    int afterFailure = 0;
};

class ArchiveEnd : public ::testing::TestWithParam<std::tuple<Family, Ending>>
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override
    {
        site.device("recorder").faults().clear();
        ZSDK_cleanup(nullptr);
    }

    static nlohmann::json siteDocument(int32_t protocol)
    {
        nlohmann::json device = zsim::testing::smallDevice("recorder", protocol, "recorder", 1);
        device["archive"] = {
            {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "03:00"}}})}};
        return {{"devices", nlohmann::json::array({device})}};
    }

    ZSDK_LoginId login()
    {
        ZSDK_LoginInfo info;
        info.connectString = site.host("recorder") + ":" + std::to_string(site.port("recorder"));
        info.user = "admin";
        info.password = "secret";
        info.protocol = std::get<0>(GetParam()).protocol;
        ZSDK_Result result;
        return ZSDK_login(&info, &result) ? info.loginId : nullptr;
    }

    // Outlives the cleanup in TearDown, which ends the play the test left running.
    PlayLog log;
    zsim::testing::RunningSite site{siteDocument(std::get<0>(GetParam()).protocol)};
};

TEST_P(ArchiveEnd, ABrokenOffPlaySaysSoOnceAfterItsLastPictureAndAPlayToItsEndSaysNothing)
{
    const Ending ending = std::get<1>(GetParam());
    zsim::Device& recorder = site.device("recorder");
    const ZSDK_LoginId id = login();
    ASSERT_NE(id, nullptr);
    constexpr int kPicturesBeforeFault = 30; // about a second of the main stream
    if (ending == Ending::StreamCut) {
        zsim::StreamFault cut;
        cut.cutAfterFrames = kPicturesBeforeFault;
        recorder.faults().setStream(cut);
    } else if (ending == Ending::ErrorEvent) {
        zsim::OperationFault error;
        error.vendorError = 11;
        zsim::FaultStage stage;
        stage.afterFrames = kPicturesBeforeFault;
        recorder.faults().setOperation("stream.open", error, stage);
    }

    constexpr int kRange = 6; // seconds of recording
    const int64_t now = recorder.deviceTimeUs() / 1000000;
    ZSDK_ArchivePlayInfo request;
    request.packetCallback = &PlayLog::callback;
    request.userData = &log;
    request.begin = testsupport::yesterdayAt(3600, now);
    request.end = testsupport::yesterdayAt(3600 + kRange, now);
    const int64_t rangeBegin = zsdk::netTimeToTime(request.begin);
    ZSDK_Result result;
    ASSERT_TRUE(ZSDK_archiveVideoPlay(id, &request, &result))
        << "code " << result.code << " vendor " << result.vendorCode;

    if (ending == Ending::RangeEnd) {
        // Played to its last second, and a while beyond: nothing but pictures.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return log.read(&PlayLog::lastSecond) == rangeBegin + kRange - 1; }, 30s, 20ms))
            << "stands at " << log.read(&PlayLog::lastSecond) - rangeBegin << " s of " << kRange << " s";
        testsupport::waitFor([&] { return log.read(&PlayLog::failures) != 0; }, 2s, 20ms);
        EXPECT_EQ(log.read(&PlayLog::failures), 0) << "a play that reached its end reported a failure";
    } else {
        ASSERT_TRUE(testsupport::waitFor([&] { return log.read(&PlayLog::failures) != 0; }, 30s, 20ms))
            << "the play broke off after " << log.read(&PlayLog::pictures)
            << " pictures and its callback was not told";
        // Nothing follows the report, neither a picture nor a second report.
        testsupport::waitFor([&] { return log.read(&PlayLog::failures) > 1; }, 1s, 20ms);
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.failures, 1);
        EXPECT_EQ(log.failure, ZSDK_ERR_ARCHIVE_PLAY);
        EXPECT_EQ(log.afterFailure, 0) << "reports after the failure";
        EXPECT_GT(log.pictures, 0) << "the pictures before the fault were not played";
        EXPECT_LE(log.pictures, kPicturesBeforeFault + 1) << "pictures the device never sent";
        EXPECT_LT(log.lastSecond, rangeBegin + kRange - 1) << "the play reached its end";
    }
    EXPECT_TRUE(ZSDK_archiveVideoStop(id, request.playHandle, &result)) << "code " << result.code;
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveEnd,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(Ending::RangeEnd, Ending::StreamCut,
                                                              Ending::ErrorEvent)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

} // namespace
