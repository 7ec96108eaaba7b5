// End to end: the site simulator program with a recorder, and `zsdk-cli live` against it.
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

using backendtest::Program;

class ZsdkCliLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder on the family's port, at a loopback address of its own.
        zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson(
            {{"devices", json::array({zsim::testing::smallDevice("recorder", 1, "recorder", 2)})}}));
        config.devices[0].port = 34567;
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

    int runCli(std::vector<std::string> args, std::vector<std::string>& lines)
    {
        args.insert(args.begin(), "live");
        Program cli(ZSDK_CLI, args);
        return cli.finish(lines);
    }

    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    static bool contains(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    std::string host_;
    std::string sitePath_;
    std::unique_ptr<Program> simulator_;
};

TEST_F(ZsdkCliLive, DetectsProtocolOneAndDecodesThreeSecondsWithoutErrors)
{
    std::vector<std::string> lines;
    const int status = runCli({host_, "admin", "secret", "--seconds", "3", "--decode"}, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(status, 0) << lines.back();
    EXPECT_TRUE(contains(lines, "login=true protocol=1"));
    int frames = -1, keyFrames = -1, decoded = -1, errors = -1;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "frames=%d keyframes=%d decoded=%d errors=%d", &frames,
                          &keyFrames, &decoded, &errors),
              4)
        << lines.back();
    EXPECT_NEAR(frames, 75, 5) << joined(lines);
    EXPECT_EQ(decoded, frames);
    EXPECT_EQ(errors, 0);
    EXPECT_GE(keyFrames, 3);
    // A whole second in the middle: a frame every 40 ms, and sound beside it.
    const auto second = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("second=2 ", 0) == 0; });
    ASSERT_NE(second, lines.end());
    int packets = -1, video = -1, audio = -1;
    char codecs[32] = {}, sizes[32] = {};
    ASSERT_EQ(std::sscanf(second->c_str(), "second=2 packets=%d video=%d audio=%d codecs=%31s sizes=%31s",
                          &packets, &video, &audio, codecs, sizes),
              5)
        << *second;
    EXPECT_NEAR(video, 25, 1);
    EXPECT_NEAR(audio, 25, 2);
    EXPECT_EQ(packets, video + audio);
    EXPECT_STREQ(codecs, "h264");
    EXPECT_STREQ(sizes, "160x96");
}

TEST_F(ZsdkCliLive, AWrongPasswordEndsWithCode17)
{
    std::vector<std::string> lines;
    const int status = runCli({host_ + ":34567", "admin", "wrong", "--seconds", "1", "--decode"}, lines);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(contains(lines, "login=false protocol=1"));
    EXPECT_EQ(lines.back(), "code=17 vendor=-11301");
}

TEST_F(ZsdkCliLive, AChannelWithoutAStreamFailsWithCode26)
{
    std::vector<std::string> lines;
    const int status = runCli({host_, "admin", "secret", "--channel", "7", "--protocol", "1"}, lines);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(contains(lines, "live=false"));
    EXPECT_EQ(lines.back(), "code=26 vendor=-11500");
}

TEST_F(ZsdkCliLive, TheSubStreamAtItsOwnRate)
{
    std::vector<std::string> lines;
    const int status = runCli({host_, "admin", "secret", "--sub", "--seconds", "2", "--decode"}, lines);
    EXPECT_EQ(status, 0);
    int frames = -1, keyFrames = -1, decoded = -1, errors = -1;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "frames=%d keyframes=%d decoded=%d errors=%d", &frames,
                          &keyFrames, &decoded, &errors),
              4);
    EXPECT_NEAR(frames, 20, 3) << joined(lines);
    EXPECT_EQ(errors, 0);
}

TEST(ZsdkCliLiveUsage, BadArgumentsAreAUsageError)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"live", "127.0.0.1", "admin"},
          std::vector<std::string>{"live", "127.0.0.1", "admin", "pw", "--seconds", "0"},
          std::vector<std::string>{"live", "127.0.0.1", "admin", "pw", "--channel", "x"},
          std::vector<std::string>{"live", "127.0.0.1", "admin", "pw", "--fast"}}) {
        Program cli(ZSDK_CLI, args);
        std::vector<std::string> lines;
        EXPECT_EQ(cli.finish(lines), 2);
    }
}

} // namespace
