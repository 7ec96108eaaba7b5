// End to end: the demo site's two protocol-3 recorders, run in-process, and zsdk-cli against each:
// the recordings are listed and exported (their live video is a row of CliLiveTest.cpp).
#include "Days.h"
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

json demoRecorders()
{
    std::ifstream file(ZSIM_DEMO_SITE);
    const json demo = json::parse(file);
    json recorders = json::array();
    for (const json& device : demo.at("devices")) {
        if (device["id"] == "p2precorder1" || device["id"] == "p2precorder2")
            recorders.push_back(device);
    }
    return recorders;
}

class ZsdkCliP2pRecorders : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        recorders_ = demoRecorders();
        ASSERT_EQ(recorders_.size(), 2u) << "the demo site has two protocol-3 recorders";
        site_ = new zsim::testing::RunningSite(json{{"devices", recorders_}});
    }
    static void TearDownTestSuite()
    {
        delete site_;
        site_ = nullptr;
    }

    // Runs zsdk-cli with the arguments and collects its non-empty lines.
    static int run(const std::vector<std::string>& args, std::vector<std::string>& lines)
    {
        testsupport::Program cli(ZSDK_CLI, args);
        const int status = cli.finish(lines);
        lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
        return status;
    }

    static inline json recorders_;
    static inline zsim::testing::RunningSite* site_ = nullptr;
};

TEST_P(ZsdkCliP2pRecorders, ListsAndExportsTheRecordings)
{
    ASSERT_LT(static_cast<size_t>(GetParam()), recorders_.size());
    const json& recorder = recorders_.at(static_cast<size_t>(GetParam()));
    const std::string id = recorder.at("id");
    const std::string address = site_->host(id) + ":" + std::to_string(site_->port(id));
    const std::string password = recorder.at("credentials").at("password");
    // Two days ago on the device's clock: recorded all day whatever the hour and zone.
    const std::string day = testsupport::utcDate(2);
    std::vector<std::string> lines;
    EXPECT_EQ(run({"archive-day", address, "admin", password, day, "--protocol", "3"}, lines), 0);
    ASSERT_FALSE(lines.empty());
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Regular all day on channel 0, an alarm recording from 12:00 to 13:00.
    EXPECT_TRUE(has("interval 00:00-12:00 type=2")) << lines.front();
    EXPECT_TRUE(has("interval 12:00-13:00 type=4"));
    EXPECT_TRUE(has("intervals=3"));
    EXPECT_EQ(lines.back(), "code=0 vendor=0");

    const std::string folder = ::testing::TempDir() + "kp2p-cli-" + id + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    lines.clear();
    EXPECT_EQ(run({"archive-export", address, "admin", password, day + " 10:00:00", day + " 10:00:03", folder,
                   "--protocol", "3"},
                  lines),
              0);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(has("stage=2 progress=100"));
    EXPECT_EQ(lines.back(), "code=0 vendor=0");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.file_size() > 0 ? 1 : 0;
    EXPECT_EQ(files, 1);
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Demo, ZsdkCliP2pRecorders, ::testing::Values(0, 1));

} // namespace
