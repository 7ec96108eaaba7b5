// End to end: one device of a family in the site simulator program, and `zsdk-cli live` against it,
// the protocol found by detection. One table row per family.
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::contains;
using testsupport::joined;
using testsupport::Program;
using testsupport::runCommand;

json recorderOfProtocolOne()
{
    return zsim::testing::smallDevice("recorder", 1, "recorder", 2);
}

// A device of the demo site as the demo site describes it.
json demoDevice(const std::string& id)
{
    const json demo = json::parse(std::ifstream(ZSIM_DEMO_SITE), nullptr, false);
    if (!demo.is_object())
        return {};
    for (const json& device : demo["devices"]) {
        if (device.value("id", "") == id)
            return device;
    }
    return {};
}

struct LiveCase
{
    const char* name;
    std::function<json()> device;
    int protocol;
    uint16_t port;           // the family's port
    const char* pictureSize; // of the main stream
    int soundPerSecond;      // sound frames in a second of the device's clock (0: no sound)
    bool deviceTime;         // the family's live frames carry the device's time
    // How a wrong password is reported: the protocol option it is tried with ("" detects) and the
    // library's number.
    const char* wrongPasswordProtocol;
    int wrongPasswordVendorCode;
};

const LiveCase kCases[] = {
    {"ProtocolOneRecorder", recorderOfProtocolOne, 1, 34567, "160x96", 25, true, "", -11301},
    {"ProtocolThreeRecorder", [] { return demoDevice("p2precorder1"); }, 3, 10000, "640x360", 0, false, "",
     6},
    {"ProtocolThreeSecondRecorder", [] { return demoDevice("p2precorder2"); }, 3, 10000, "640x360", 0, false,
     "", 6},
    {"ProtocolFourCamera", [] { return demoDevice("facecam1"); }, 4, 36123, "640x360", 25, true, "4", -11301},
    {"ProtocolSixCamera", [] { return demoDevice("camera6"); }, 6, 8000, "1280x720", 25, true, "6", 100},
};

class CliLive : public ::testing::TestWithParam<LiveCase>
{
protected:
    void SetUp() override
    {
        const json device = GetParam().device();
        ASSERT_TRUE(device.is_object()) << "no device of protocol " << GetParam().protocol;
        user_ = device["credentials"]["user"];
        password_ = device["credentials"]["password"];
        zsim::SiteConfig config =
            zsim::testing::isolate(zsim::SiteConfig::fromJson({{"devices", json::array({device})}}));
        config.devices[0].port = GetParam().port;
        host_ = config.devices[0].address;
        char path[] = "/tmp/zsdk-cli-live-site-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        sitePath_ = path;
        std::ofstream(sitePath_) << config.toJson().dump(2);
        simulator_ = std::make_unique<Program>(ZSIM_PROGRAM, std::vector<std::string>{"--site", sitePath_});
        ASSERT_EQ(simulator_->line(), "ready");
    }
    void TearDown() override
    {
        if (simulator_)
            simulator_->stop();
        std::remove(sitePath_.c_str());
    }

    std::string host_, user_, password_, sitePath_;
    std::unique_ptr<Program> simulator_;
};

// The seconds of the device's own frame clock with their picture and sound counts, in time order.
struct ClockSecond
{
    int video = -1;
    int audio = -1;
};

std::vector<ClockSecond> clockSeconds(const std::vector<std::string>& lines)
{
    std::vector<ClockSecond> seconds;
    for (const std::string& line : lines) {
        ClockSecond second;
        char stamp[32] = {};
        if (std::sscanf(line.c_str(), "clock=%31s video=%d audio=%d", stamp, &second.video, &second.audio) ==
            3)
            seconds.push_back(second);
    }
    return seconds;
}

TEST_P(CliLive, DetectsTheProtocolAndDecodesEveryPictureAtTheStreamsRate)
{
    std::vector<std::string> lines;
    const int status =
        runCommand(ZSDK_CLI, "live", {host_, user_, password_, "--seconds", "3", "--decode"}, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(status, 0) << joined(lines);
    EXPECT_TRUE(contains(lines, "login=true protocol=" + std::to_string(GetParam().protocol)))
        << joined(lines);
    int frames = -1, keyFrames = -1, decoded = -1, errors = -1;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "frames=%d keyframes=%d decoded=%d errors=%d", &frames,
                          &keyFrames, &decoded, &errors),
              4)
        << joined(lines);
    EXPECT_EQ(decoded, frames) << "every picture decodes";
    EXPECT_EQ(errors, 0);
    EXPECT_GE(keyFrames, 3);

    // The receiver's own seconds show what arrived, of one codec and size.
    const auto second = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("second=2 ", 0) == 0; });
    ASSERT_NE(second, lines.end());
    int packets = -1, videoPackets = -1, audioPackets = -1;
    char codecs[32] = {}, sizes[32] = {};
    ASSERT_EQ(std::sscanf(second->c_str(), "second=2 packets=%d video=%d audio=%d codecs=%31s sizes=%31s",
                          &packets, &videoPackets, &audioPackets, codecs, sizes),
              5)
        << *second;
    EXPECT_EQ(packets, videoPackets + audioPackets);
    EXPECT_STREQ(codecs, "h264");
    EXPECT_STREQ(sizes, GetParam().pictureSize);

    const std::vector<ClockSecond> seconds = clockSeconds(lines);
    if (!GetParam().deviceTime) {
        // The family's live frames carry no time: the layer invents none (one second of no date holds
        // every picture), and the receiver's clock is the only measure of the pace. Three seconds of
        // receiving, counted from the first picture, hold the stream's 25 a second give or take a
        // second's worth (a busy receiver that falls behind, or the backlog of its start): half or
        // twice the pace fails.
        ASSERT_EQ(seconds.size(), 1u) << joined(lines);
        EXPECT_EQ(seconds[0].video, frames);
        EXPECT_TRUE(contains(lines, "clock=0000-00-00T00:00:00 video=" + std::to_string(frames) + " audio=0"))
            << joined(lines);
        EXPECT_GE(frames, 25 * (3 - 1)) << joined(lines);
        EXPECT_LE(frames, 25 * (3 + 1)) << joined(lines);
    } else {
        // Counted by the device's own frame clock, which a busy receiver cannot shift: every whole second
        // between the first and the last holds exactly 25 pictures and the stream's sound frames of 40 ms.
        // Three seconds of receiving hold at least one whole second.
        ASSERT_GE(seconds.size(), 3u) << joined(lines);
        int counted = 0, audio = 0;
        for (size_t i = 0; i < seconds.size(); ++i) {
            counted += seconds[i].video;
            audio += seconds[i].audio;
            if (i == 0 || i + 1 == seconds.size())
                continue;
            EXPECT_EQ(seconds[i].video, 25) << "second " << i << "\n" << joined(lines);
            EXPECT_EQ(seconds[i].audio, GetParam().soundPerSecond) << "second " << i << "\n" << joined(lines);
        }
        EXPECT_EQ(counted, frames) << "every picture carries the device's time";
        const auto total = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind("audio=", 0) == 0; });
        ASSERT_NE(total, lines.end());
        EXPECT_EQ(std::atoi(total->c_str() + 6), audio) << "every sound frame carries the device's time";
    }
}

TEST_P(CliLive, AWrongPasswordEndsWithCode17AndTheLibrarysNumber)
{
    std::vector<std::string> args{host_ + ":" + std::to_string(GetParam().port), user_, "wrong", "--seconds",
                                  "1"};
    if (*GetParam().wrongPasswordProtocol) {
        args.push_back("--protocol");
        args.push_back(GetParam().wrongPasswordProtocol);
    }
    std::vector<std::string> lines;
    EXPECT_EQ(runCommand(ZSDK_CLI, "live", args, lines), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(contains(lines, "login=false protocol=" + std::to_string(GetParam().protocol)))
        << joined(lines);
    EXPECT_EQ(lines.back(), "code=17 vendor=" + std::to_string(GetParam().wrongPasswordVendorCode));
}

INSTANTIATE_TEST_SUITE_P(Families, CliLive, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
