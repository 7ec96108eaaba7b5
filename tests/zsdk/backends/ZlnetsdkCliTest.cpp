// End to end: the demo site's protocol-6 camera in the simulator program, and the archive commands of
// `zsdk-cli` against it (live play is in CliLiveTest.cpp).
#include "Days.h"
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

using nlohmann::json;
using testsupport::contains;
using testsupport::joined;
using testsupport::Program;
using testsupport::runCommand;

// Runs the simulator as a separate program and checks the exit status and printed lines of the
// command-line client against it. SetUp cuts one camera out of the demo site, writes it to a
// temporary site file and starts the simulator on that file. The test body then passes the host
// and credentials kept in the fixture to each command, and TearDown stops the simulator before
// deleting the file.
class ZlnetsdkCliLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The demo camera as the demo site describes it, at a loopback address of its own on its port.
        const json demo = json::parse(std::ifstream(ZSIM_DEMO_SITE), nullptr, false);
        // Parsing with exceptions off gives a discarded value for bad input, so a missing or
        // malformed demo file fails here.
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
        // mkstemp replaces the X characters in place, so the path has to be a writable array.
        char path[] = "/tmp/zsdk-cli-zlnet-site-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        sitePath_ = path;
        // The temporary stream is flushed and closed at the end of this statement, before the
        // simulator opens the file.
        std::ofstream(sitePath_) << config.toJson().dump(2);
        simulator_ = std::make_unique<Program>(ZSIM_PROGRAM, std::vector<std::string>{"--site", sitePath_});
        ASSERT_EQ(simulator_->line(), "ready");
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when there may be no simulator yet.
        if (simulator_)
            simulator_->stop();
        std::remove(sitePath_.c_str());
    }

    std::string host_, user_, password_, sitePath_;
    std::unique_ptr<Program> simulator_;
};

TEST_F(ZlnetsdkCliLive, TheDaysRecordingsAreListedAndARangeIsExportedIntoAnAviFile)
{
    // Yesterday's date on the device's clock (the demo camera records every day, all day).
    const std::string yesterday = testsupport::utcDate(1);
    std::vector<std::string> lines;
    ASSERT_EQ(runCommand(ZSDK_CLI, "archive-day", {host_, user_, password_, yesterday}, lines), 0)
        << joined(lines);
    EXPECT_TRUE(contains(lines, "interval 00:00-12:00 type=2")) << joined(lines);
    EXPECT_TRUE(contains(lines, "interval 12:00-12:02 type=4")) << "the motion recordings" << joined(lines);

    const std::string folder = ::testing::TempDir() + "zsdk-cli-zlnet-export-" + std::to_string(::getpid());
    // Leftovers under a reused process id would spoil the count of exactly one file below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    lines.clear();
    const int status = runCommand(
        ZSDK_CLI, "archive-export",
        {host_, user_, password_, yesterday + " 01:00:00", yesterday + " 01:00:20", folder}, lines);
    EXPECT_EQ(status, 0) << joined(lines);
    // Fatal, because back() on an empty vector is undefined.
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
