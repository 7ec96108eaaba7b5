// zsdk-cli scan and set-net against a simulated site: one line per event, "event 2 mac=MAC ip=IP
// protocol=N" per device, exit 0 once FINISHED came.
#include "SiteFixture.h"
#include "zsim/discovery/DiscoveryService.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using nlohmann::json;

// The status stays -1 if the program could not be started or did not exit normally, which no
// expected exit code equals.
struct CliRun
{
    int status = -1;
    std::vector<std::string> lines;
};

// Runs the program through the shell and waits for it to end. The arguments are not quoted here,
// so callers do it themselves, as with '' for an empty DNS server. Error output is dropped and
// only standard output is collected.
CliRun runCli(const std::string& arguments)
{
    CliRun run;
    FILE* pipe = popen((std::string(ZSDK_CLI) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        run.lines.push_back(line);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code, so a process ended by a signal has to be told
    // apart first.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> eventLines(const CliRun& run)
{
    std::vector<std::string> events;
    for (const std::string& line : run.lines) {
        if (line.rfind("event ", 0) == 0) {
            events.push_back(line);
        }
    }
    return events;
}

class ScanCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(site_.site().service("discovery"));
        ASSERT_NE(discovery, nullptr);
        // The program started by popen inherits the environment, which is how it learns where the
        // simulated discovery listens.
        setenv("ZENTRAVO_DISCOVERY", discovery->address().c_str(), 1);
    }

    // Port 0 lets the system choose a free port, so the real address must be asked from the
    // service afterwards. The MAC addresses are fixed because the expected event lines contain
    // them.
    static json document()
    {
        json nvr = zsim::testing::smallDevice("nvr", 1, "recorder", 1, 2);
        nvr["mac"] = "00:12:41:00:02:01";
        json cam = zsim::testing::smallDevice("cam", 6, "camera", 1, 3);
        cam["mac"] = "00:12:41:00:02:02";
        return {{"devices", json::array({nvr, cam})}, {"discovery", {{"port", 0}}}};
    }

    zsim::testing::RunningSite site_{document(), {zsim::discovery::makeDiscoveryService}};
};

TEST_F(ScanCli, PrintsEveryEventInOrderAndEndsWithFinished)
{
    const CliRun run = runCli("scan --time 2000 --no-login");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        eventLines(run),
        (std::vector<std::string>{
            "event 0", "event 2 mac=00:12:41:00:02:01 ip=" + site_.host("nvr") + " protocol=1",
            "event 2 mac=00:12:41:00:02:02 ip=" + site_.host("cam") + " protocol=6", "event 1", "event 3"}));
}

TEST_F(ScanCli, SetNetMovesADeviceThatTheNextScanFindsThere)
{
    const std::string moved = site_.host("cam").substr(0, site_.host("cam").rfind('.') + 1) + "88";
    const CliRun refused =
        runCli("set-net 00:12:41:00:02:02 admin wrong " + moved + " 255.0.0.0 127.0.0.1 '' ''");
    EXPECT_EQ(refused.status, 1);
    ASSERT_FALSE(refused.lines.empty());
    // The wrong password is refused with vendor number 1, which the search error mapping turns
    // into 44.
    EXPECT_EQ(refused.lines.back(), "code=44 vendor=1");

    const CliRun done =
        runCli("set-net 00:12:41:00:02:02 admin secret " + moved + " 255.0.0.0 127.0.0.1 '' ''");
    EXPECT_EQ(done.status, 0);
    const CliRun scan = runCli("scan --time 1000 --no-login");
    const auto events = eventLines(scan);
    ASSERT_EQ(events.size(), 5u);
    // Index 2 is the second device, after the opening event and the recorder.
    EXPECT_EQ(events[2], "event 2 mac=00:12:41:00:02:02 ip=" + moved + " protocol=6");
    // An option without its value is a usage error with status 2, distinct from the 1 of a refused
    // command.
    EXPECT_EQ(runCli("scan --time").status, 2);
}

} // namespace
