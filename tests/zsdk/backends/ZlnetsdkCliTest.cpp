// End to end: the demo site's protocol-6 camera in the simulator program, and the archive commands of
// `zsdk-cli` against it (live play is in CliLiveTest.cpp).
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using backendtest::Program;
using nlohmann::json;

class ZlnetsdkCliLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The demo camera as the demo site describes it, at a loopback address of its own on its port.
        const json demo = json::parse(std::ifstream(ZSIM_DEMO_SITE), nullptr, false);
        ASSERT_TRUE(demo.is_object());
        json camera;
        for (const json& device : demo["devices"]) {
            if (device["id"] == "camera6")
                camera = device;
        }
        ASSERT_TRUE(camera.is_object()) << "the demo site has a protocol-6 device";
        user_ = camera["credentials"]["user"];
        password_ = camera["credentials"]["password"];
        zsim::SiteConfig config =
            zsim::testing::isolate(zsim::SiteConfig::fromJson({{"devices", json::array({camera})}}));
        config.devices[0].port = 8000;
        host_ = config.devices[0].address;
        char path[] = "/tmp/zsdk-cli-zlnet-site-XXXXXX";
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

    static int runCli(std::vector<std::string> args, std::vector<std::string>& lines,
                      const std::string& command = "live")
    {
        args.insert(args.begin(), command);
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

    std::string host_, user_, password_, sitePath_;
    std::unique_ptr<Program> simulator_;
};

// Yesterday's date on the device's clock (the demo camera records every day, all day).
std::string yesterday()
{
    const std::time_t t = std::time(nullptr) - 86400;
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

TEST_F(ZlnetsdkCliLive, TheDaysRecordingsAreListedAndARangeIsExportedIntoAnAviFile)
{
    std::vector<std::string> lines;
    ASSERT_EQ(runCli({host_, user_, password_, yesterday()}, lines, "archive-day"), 0) << joined(lines);
    EXPECT_TRUE(contains(lines, "interval 00:00-12:00 type=2")) << joined(lines);
    EXPECT_TRUE(contains(lines, "interval 12:00-12:02 type=4")) << "the motion recordings" << joined(lines);

    const std::string folder = ::testing::TempDir() + "zsdk-cli-zlnet-export-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    lines.clear();
    const int status =
        runCli({host_, user_, password_, yesterday() + " 01:00:00", yesterday() + " 01:00:20", folder}, lines,
               "archive-export");
    EXPECT_EQ(status, 0) << joined(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "code=0 vendor=0");
    EXPECT_TRUE(contains(lines, "stage=2 progress=100")) << joined(lines);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".avi");
    EXPECT_GT(std::filesystem::file_size(files[0]), 100000u) << "20 s of 720p pictures";
    std::filesystem::remove_all(folder);
}

} // namespace
