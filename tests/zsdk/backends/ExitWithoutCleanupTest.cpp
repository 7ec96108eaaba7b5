// A program that returns from main with a login and a live play open and without ZSDK_cleanup ends
// cleanly in every family: the layer's state goes at exit without calling into a library whose state is
// gone. Each row runs the program against a device of its family in an in-process site.
#include "ProgramRunner.h"
#include "SiteFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::joined;
using testsupport::Program;

struct Family
{
    const char* name;
    int protocol;
};

const Family kFamilies[] = {{"NetSDK", 1},   {"P2P", 3},   {"VideoNet", 4},
                            {"zlnetsdk", 6}, {"RSNet", 7}, {"IPCSDK_Net", 9}};

class ExitWithoutCleanup : public ::testing::TestWithParam<Family>
{};

TEST_P(ExitWithoutCleanup, EndsWithStatusZero)
{
    zsim::testing::RunningSite site(nlohmann::json{
        {"devices", nlohmann::json::array(
                        {zsim::testing::smallDevice("camera", GetParam().protocol, "recorder", 1, 2)})}});
    Program program(EXIT_PROGRAM, {std::to_string(GetParam().protocol), site.host("camera"),
                                   std::to_string(site.port("camera"))});
    std::vector<std::string> lines;
    const int status = program.finish(lines);
    EXPECT_TRUE(testsupport::contains(lines, "playing: yes")) << joined(lines);
    EXPECT_EQ(status, 0) << "the program's end (128 + n: signal n)\n" << joined(lines);
}

INSTANTIATE_TEST_SUITE_P(Families, ExitWithoutCleanup, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
