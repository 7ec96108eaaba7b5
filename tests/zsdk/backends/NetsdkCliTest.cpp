// End to end: the site simulator program with a recorder, and `zsdk-cli live` and the archive commands
// against it (what every family shares is in CliLiveTest.cpp).
#include "Days.h"
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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

using testsupport::contains;
using testsupport::joined;
using testsupport::Program;
using testsupport::runCommand;

// Each test gets a simulator process of its own, started from a site file that SetUp writes under
// /tmp and TearDown removes. The tests reach the device through host_ alone, without a port.
class ZsdkCliLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder on the family's port, at a loopback address of its own.
        zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson(
            {{"devices", json::array({zsim::testing::smallDevice("recorder", 1, "recorder", 2)})}}));
        // The commands below pass host_ without a port, so the client has to fall back on the
        // family's port; the device must listen on exactly this one to be found.
        config.devices[0].port = 34567;
        host_ = config.devices[0].address;
        // mkstemp writes the generated name over the X's, so this has to be a writable array and
        // not a string literal. The call also creates the file, which keeps the name unique
        // between parallel runs.
        char path[] = "/tmp/zsdk-cli-live-site-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        sitePath_ = path;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the simulator is started on it.
        std::ofstream(sitePath_) << config.toJson().dump(2);
        simulator_ = std::make_unique<Program>(ZSIM_PROGRAM, std::vector<std::string>{"--site", sitePath_});
        // A fatal failure here makes GoogleTest skip the test body, so no command runs against a
        // simulator that did not report itself ready.
        ASSERT_EQ(simulator_->line(), "ready");
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, and the pointer is still null if
        // that happened before the program was started.
        if (simulator_)
            simulator_->stop();
        std::remove(sitePath_.c_str());
    }

    std::string host_;
    std::string sitePath_;
    std::unique_ptr<Program> simulator_;
};

TEST_F(ZsdkCliLive, AChannelWithoutAStreamFailsWithCode26)
{
    std::vector<std::string> lines;
    // Channel 7 lies beyond the recorder's two channels. The credentials are right, so it is the
    // live start that fails and not the login.
    const int status =
        runCommand(ZSDK_CLI, "live", {host_, "admin", "secret", "--channel", "7", "--protocol", "1"}, lines);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(contains(lines, "live=false"));
    EXPECT_EQ(lines.back(), "code=26 vendor=-11500");
}

TEST_F(ZsdkCliLive, TheSubStreamAtItsOwnRate)
{
    std::vector<std::string> lines;
    const int status = runCommand(ZSDK_CLI, "live",
                                  {host_, "admin", "secret", "--sub", "--seconds", "3", "--decode"}, lines);
    EXPECT_EQ(status, 0);
    // The -1 values cannot be mistaken for counts. sscanf gives 4 only when all four numbers were
    // read, so a differently worded last line stops the test here.
    int frames = -1, keyFrames = -1, decoded = -1, errors = -1;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "frames=%d keyframes=%d decoded=%d errors=%d", &frames,
                          &keyFrames, &decoded, &errors),
              4);
    // Every received frame has to come out as a picture, so the decoder may hold none back when
    // the command prints its totals.
    EXPECT_EQ(decoded, frames);
    EXPECT_EQ(errors, 0);
    // Every whole second of the device's frame clock (between the first and the last) holds the sub
    // stream's ten pictures.
    std::vector<int> pictures;
    for (const std::string& line : lines) {
        char stamp[32] = {};
        int video = -1, audio = -1;
        // Lines of another form convert fewer than three fields and are skipped. The width 31
        // leaves room for the terminating null in the 32 bytes of stamp.
        if (std::sscanf(line.c_str(), "clock=%31s video=%d audio=%d", stamp, &video, &audio) == 3)
            pictures.push_back(video);
    }
    ASSERT_GE(pictures.size(), 3u) << joined(lines);
    // The first and last seconds may be cut short by the start and stop of the play, so they are
    // left out: with four clock lines, indexes 1 and 2 are checked. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < pictures.size(); ++i)
        EXPECT_EQ(pictures[i], 10) << "second " << i << "\n" << joined(lines);
}

TEST(ZsdkCliLiveUsage, BadArgumentsAreAUsageError)
{
    // In turn: a missing password, a duration of zero, a channel that is no number, and an unknown
    // option. Each must exit with 2, which sets a usage error apart from the 1 of a failed
    // operation.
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

namespace {

// zsdk-cli archive-day and archive-export against the simulator program with a recording plan.
class ZsdkCliArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto recorder = zsim::testing::smallDevice("recorder", 1, "recorder", 2);
        // Two recordings of channel 0 that touch at 01:30 but differ in kind; the listing test
        // expects them to stay two intervals and not merge into one of forty minutes.
        recorder["archive"] = {
            {"plan",
             json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "01:30"}},
                          {{"channels", {0}}, {"begin", "01:30"}, {"end", "01:40"}, {"kind", "alarm"}}})}};
        zsim::SiteConfig config =
            zsim::testing::isolate(zsim::SiteConfig::fromJson({{"devices", json::array({recorder})}}));
        config.devices[0].port = 34567;
        host_ = config.devices[0].address;
        char path[] = "/tmp/zsdk-cli-archive-site-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        sitePath_ = path;
        std::ofstream(sitePath_) << config.toJson().dump(2);
        char folder[] = "/tmp/zsdk-cli-archive-out-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        simulator_ = std::make_unique<Program>(ZSIM_PROGRAM, std::vector<std::string>{"--site", sitePath_});
        ASSERT_EQ(simulator_->line(), "ready");
        // The plan's times carry no date. Yesterday's 01:00 to 01:40 is past at whatever hour the
        // test runs, which would not hold for today.
        day_ = testsupport::utcDate(1); // yesterday on the device's clock (UTC, zone 0)
    }
    void TearDown() override
    {
        if (simulator_)
            simulator_->stop();
        std::remove(sitePath_.c_str());
        // Takes the exported files along with the folder, so a test need not delete what it wrote.
        std::filesystem::remove_all(folder_);
    }
    // Starts the command and collects its output into lines; the result is the exit status. The
    // arguments are taken by value so that they can be moved into the program.
    static int run(std::vector<std::string> args, std::vector<std::string>& lines)
    {
        Program cli(ZSDK_CLI, std::move(args));
        return cli.finish(lines);
    }

    std::string host_, sitePath_, folder_, day_;
    std::unique_ptr<Program> simulator_;
};

TEST_F(ZsdkCliArchive, ListsTheDaysIntervals)
{
    std::vector<std::string> lines;
    EXPECT_EQ(run({"archive-day", host_, "admin", "secret", day_, "--protocol", "1"}, lines), 0);
    ASSERT_FALSE(lines.empty());
    // The printed end is the last minute covered: the planned end 01:30 appears as 01:29, and
    // 01:40 as 01:39. The entry without a kind is listed as type 2, the alarm entry as type 3.
    EXPECT_TRUE(contains(lines, "interval 01:00-01:29 type=2"));
    EXPECT_TRUE(contains(lines, "interval 01:30-01:39 type=3"));
    EXPECT_TRUE(contains(lines, "intervals=2"));
    EXPECT_EQ(lines.back(), "code=0 vendor=0");
}

TEST_F(ZsdkCliArchive, ExportsARangeIntoTheFolder)
{
    std::vector<std::string> lines;
    // The three seconds asked for lie at the very start of the first planned recording, well
    // inside one interval.
    EXPECT_EQ(
        run({"archive-export", host_, "admin", "secret", day_ + " 01:00:00", day_ + " 01:00:03", folder_},
            lines),
        0);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(contains(lines, "stage=1 progress=0"));
    EXPECT_TRUE(contains(lines, "stage=2 progress=100"));
    EXPECT_EQ(lines.back(), "code=0 vendor=0");
    int files = 0;
    // Only files with content count, so an export that merely created its file would leave the sum
    // at 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        files += entry.file_size() > 0 ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(ZsdkCliArchive, ARangeWithoutRecordingsFailsWithItsCode)
{
    std::vector<std::string> lines;
    // 05:00 is far outside the planned 01:00 to 01:40, so the device has nothing to export
    // although the login and the range itself are valid.
    EXPECT_EQ(
        run({"archive-export", host_, "admin", "secret", day_ + " 05:00:00", day_ + " 05:00:03", folder_},
            lines),
        1);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start of the string, which makes this a prefix
    // test. The vendor's number is left open and is shown when the check fails.
    EXPECT_EQ(lines.back().rfind("code=38 vendor=", 0), 0u) << lines.back();
}

} // namespace
