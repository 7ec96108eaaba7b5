// A program that returns from main with a login and a live play open and without ZSDK_cleanup ends
// cleanly in every family: the layer's state goes at exit without calling into a library whose state is
// gone, also while another thread's stop of the play, or its logout, waits for a slow packet callback
// (the call's backend is not freed under it). Each row runs the program against a device of its family
// in an in-process site, five times.
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::joined;
using testsupport::Program;

struct Family
{
    const char* name;
    int protocol;
};

void PrintTo(const Family& family, std::ostream* out)
{
    *out << family.name;
}

const Family kFamilies[] = {{"NetSDK", 1},   {"P2P", 3},   {"VideoNet", 4},
                            {"zlnetsdk", 6}, {"RSNet", 7}, {"IPCSDK_Net", 9}};

// What another thread waits in when main returns: nothing, a stop of the play, or a logout, each
// waiting for an 800 ms packet callback.
const char* const kWaiting[] = {"none", "stop", "logout"};

constexpr int kRuns = 5;

class ExitWithoutCleanup : public ::testing::TestWithParam<std::tuple<Family, const char*>>
{};

TEST_P(ExitWithoutCleanup, EndsWithStatusZero)
{
    const auto& [family, waiting] = GetParam();
    zsim::testing::RunningSite site(nlohmann::json{
        {"devices",
         nlohmann::json::array({zsim::testing::smallDevice("camera", family.protocol, "recorder", 1, 2)})}});
    for (int run = 1; run <= kRuns; ++run) {
        Program program(EXIT_PROGRAM, {std::to_string(family.protocol), site.host("camera"),
                                       std::to_string(site.port("camera")), waiting});
        std::vector<std::string> lines;
        const int status = program.finish(lines);
        EXPECT_TRUE(testsupport::contains(lines, "playing: yes")) << "run " << run << "\n" << joined(lines);
        if (std::string(waiting) != "none") {
            EXPECT_TRUE(testsupport::contains(lines, std::string(waiting) + " waits for the callback: yes"))
                << "run " << run << "\n"
                << joined(lines);
        }
        EXPECT_EQ(status, 0) << "run " << run << ": the program's end (128 + n: signal n)\n" << joined(lines);
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ExitWithoutCleanup,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::ValuesIn(kWaiting)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// An export's stop that waits for an 800 ms progress report when main returns, in every family that
// exports: the program ends with status 0 and leaves no file of the export.
class ExitDuringAnExportStop : public ::testing::TestWithParam<Family>
{};

TEST_P(ExitDuringAnExportStop, EndsWithStatusZeroAndLeavesNoFile)
{
    const Family& family = GetParam();
    nlohmann::json device = zsim::testing::smallDevice("camera", family.protocol, "recorder", 1, 2);
    device["archive"] = {
        {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "03:00"}}})}};
    zsim::testing::RunningSite site(nlohmann::json{{"devices", nlohmann::json::array({device})}});
    for (int run = 1; run <= kRuns; ++run) {
        const std::string folder = ::testing::TempDir() + "exit-export-" + family.name + "-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(run);
        const int64_t now = site.device("camera").deviceTimeUs() / 1000000;
        Program program(EXIT_PROGRAM,
                        {std::to_string(family.protocol), site.host("camera"),
                         std::to_string(site.port("camera")), "exportstop", std::to_string(now), folder});
        std::vector<std::string> lines;
        const int status = program.finish(lines);
        int files = 0;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    ++files;
        std::filesystem::remove_all(folder);
        EXPECT_TRUE(testsupport::contains(lines, "exportstop waits for the callback: yes"))
            << "run " << run << "\n"
            << joined(lines);
        EXPECT_EQ(status, 0) << "run " << run << ": the program's end (128 + n: signal n)\n" << joined(lines);
        EXPECT_EQ(files, 0) << "run " << run << ": the stopped export left a file";
        if (HasFailure())
            break;
    }
}

const Family kExportFamilies[] = {
    {"NetSDK", 1}, {"P2P", 3}, {"zlnetsdk", 6}, {"RSNet", 7}, {"IPCSDK_Net", 9}};

INSTANTIATE_TEST_SUITE_P(Exports, ExitDuringAnExportStop, ::testing::ValuesIn(kExportFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
