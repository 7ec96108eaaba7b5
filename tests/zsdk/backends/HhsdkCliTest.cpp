// End to end: the demo site's face-recognising protocol-4 camera, run in-process, and zsdk-cli
// against it: its persons listed (its live video is a row of CliLiveTest.cpp).
#include "ProgramRunner.h"
#include "SiteFixture.h"
#include "zsim/persons/PersonDatabaseService.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::contains;

// Picks the camera out of the demo site file by its id. Without such a device it returns a JSON
// null, which SetUpTestSuite detects with is_object().
json demoFaceCamera()
{
    std::ifstream file(ZSIM_DEMO_SITE);
    const json demo = json::parse(file);
    for (const json& device : demo.at("devices")) {
        if (device["id"] == "facecam1")
            return device;
    }
    return nullptr;
}

// The camera's description serves both sides: the site is run from it, and the expected counts,
// the password and the address are taken from it. The persons in the demo file can therefore
// change without a change to these tests.
class ZsdkCliFaceCamera : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        camera_ = demoFaceCamera();
        // A failure leaves here before the site is made; site_ is then still null, and deleting it
        // in TearDownTestSuite does nothing.
        ASSERT_TRUE(camera_.is_object()) << "the demo site has a face-recognising protocol-4 camera";
        site_ = new zsim::testing::RunningSite({{"devices", json::array({camera_})}},
                                               {zsim::persons::makePersonDatabaseService});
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
        // The tests take lines.back() for the closing "code=... vendor=..." line; an empty line at
        // the end would take its place.
        lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
        return status;
    }

    // Asks the running site for host and port, so it can only be used after SetUpTestSuite.
    static std::string address()
    {
        const std::string id = camera_.at("id");
        return site_->host(id) + ":" + std::to_string(site_->port(id));
    }
    static std::string password() { return camera_.at("credentials").at("password"); }

    static inline json camera_;
    static inline zsim::testing::RunningSite* site_ = nullptr;
};

TEST_F(ZsdkCliFaceCamera, ListsThePersonsOfEachListWithTheirPhotos)
{
    std::vector<std::string> lines;
    int status = run({"persons", address(), "admin", password(), "--protocol", "4"}, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(status, 0) << lines.back();
    const size_t white = camera_.at("persons").at("white").size();
    EXPECT_TRUE(contains(lines, "count=" + std::to_string(white)));
    EXPECT_TRUE(contains(lines, "listed=" + std::to_string(white) + " reply=1 result=0"));
    int withPhoto = 0;
    for (const std::string& line : lines) {
        const size_t at = line.find(" photo=");
        // " photo=" is 7 characters long, so the number starts at at + 7. A line such as "person
        // id=w1 photo=2048" counts, while one with photo=0 does not: a person listed without a
        // real picture must not pass.
        if (line.rfind("person id=", 0) == 0 && at != std::string::npos &&
            std::stoul(line.substr(at + 7)) > 100)
            ++withPhoto;
    }
    EXPECT_EQ(withPhoto, static_cast<int>(white));
    EXPECT_EQ(lines.back(), "code=0 vendor=0");

    lines.clear();
    // Another list, with a page size of 5 and without naming the protocol. The count is that of
    // the whole list, not of the page.
    status = run({"persons", address(), "admin", password(), "--type", "3", "--size", "5"}, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(status, 0) << lines.front() << " / " << lines.back();
    // The persons the site file writes out, and those it has made up.
    const json& persons = camera_.at("persons");
    // Both parts are added because a list may be written out, made up or mixed: 3 written persons
    // and 40 generated ones give 43. A missing "generated" entry counts as 0.
    const std::size_t vip =
        persons.at("vip").size() + persons.value("generated", json::object()).value("vip", std::size_t{0});
    EXPECT_TRUE(contains(lines, "count=" + std::to_string(vip)));
}

TEST_F(ZsdkCliFaceCamera, AWrongPasswordListsNothing)
{
    std::vector<std::string> lines;
    // The failure shows in the exit status as well as in the last line, which carries the layer's
    // code and the library's error.
    EXPECT_EQ(run({"persons", address(), "admin", "wrong", "--protocol", "4"}, lines), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "code=17 vendor=-11301");
}

} // namespace
