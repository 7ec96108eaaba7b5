/*
 * Runs the built program as a child process and judges it from outside, by its printed lines, exit
 * status and listening sockets. The child's standard output is a pipe that the tests read line by
 * line. Tests that keep the program running write a site to a temporary file, wait for the "ready"
 * line, and then inspect the process or send it a signal. That order matters, because before
 * "ready" the sockets and signal handlers may not be in place.
 */
#include "HttpGet.h"
#include "Poll.h"
#include "SiteFixture.h"

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using nlohmann::json;

// Runs the program with arguments; its standard output is readable from `out`.
struct Child
{
    // Stays -1 while there is no child to reap. The destructor tests for a positive value, since
    // kill with -1 would signal every process the user may signal.
    pid_t pid = -1;
    // Null if the pipe could not be made; line() then returns an empty string.
    FILE* out = nullptr;

    explicit Child(std::vector<std::string> args)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            // Standard output goes to the pipe, while standard error stays that of the test run.
            dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            std::vector<char*> argv;
            // The insertion comes before the pointers are collected, as it may move the strings
            // that argv points into.
            args.insert(args.begin(), ZSIM_PROGRAM);
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(ZSIM_PROGRAM, argv.data());
            // Reached when execv fails. _exit leaves out the exit handlers and buffered output
            // copied from the test process; 127 is the shell's status for a command that was not
            // found.
            _exit(127);
        }
        // The parent must give up its own write end, or reading would not reach end of file after
        // the child has exited.
        close(pipeFds[1]);
        out = fdopen(pipeFds[0], "r");
    }
    ~Child()
    {
        // With WNOHANG a result of 0 means still running, as after an assertion that left a test
        // early. The second, blocking wait reaps the killed child so that no zombie remains.
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out)
            fclose(out);
    }
    // Blocks until a line or end of file arrives, with no time limit. An empty result can mean end
    // of file, no pipe or a blank line. Text beyond 1023 characters comes back as the next line.
    std::string line()
    {
        char buffer[1024];
        if (!out || !fgets(buffer, sizeof buffer, out))
            return {};
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Exit status, or -1 when it did not end within the time.
    int waitExit(std::chrono::seconds limit)
    {
        int status = 0;
        if (!testsupport::waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit,
                                  std::chrono::milliseconds(20)))
            return -1;
        // The child is reaped, so its number may be reused; clearing it keeps the destructor from
        // killing a stranger.
        pid = -1;
        // Death by a signal is reported the way shells do it: SIGTERM is 15 and gives 143, which
        // cannot be mistaken for a clean exit with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

std::string writeSite(const json& document)
{
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/zsim-site-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed to the
    // file before the path is returned.
    std::ofstream(path) << document.dump(2);
    return path;
}

// Local addresses of the listening TCP sockets the process holds (from /proc).
std::vector<std::string> listeningAddresses(pid_t pid)
{
    std::set<std::string> inodes;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(fdDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // readlink adds no terminator; the zeroed array and the size less one provide it.
            char target[256] = {};
            const std::string link = fdDir + "/" + entry->d_name;
            // A socket link reads like "socket:[12345]", 14 characters long. Skipping the first 8
            // and taking 14 - 9 = 5 leaves the inode "12345".
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                std::string(target).rfind("socket:[", 0) == 0)
                inodes.insert(std::string(target).substr(8, std::string(target).size() - 9));
        }
        closedir(dir);
    }
    std::vector<std::string> addresses;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first row holds the column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                inode;
            // State 0A is LISTEN. The table covers the whole network namespace, so the inode set
            // narrows it to this process.
            if (state != "0A" || !inodes.count(inode))
                continue;
            // IPv6 addresses stay in raw form under a prefix, so an IPv6 listener fails the
            // caller's check for "127.".
            if (std::string(table).find("tcp6") != std::string::npos) {
                addresses.push_back("ipv6:" + local);
                continue;
            }
            // On a little-endian machine the lowest byte is the first part of the address:
            // 0200007F gives 7F, 00, 00, 02, which is 127.0.0.2.
            const unsigned long hex = std::stoul(local.substr(0, 8), nullptr, 16);
            addresses.push_back(std::to_string(hex & 0xFF) + "." + std::to_string((hex >> 8) & 0xFF) + "." +
                                std::to_string((hex >> 16) & 0xFF) + "." +
                                std::to_string((hex >> 24) & 0xFF));
        }
    }
    return addresses;
}

TEST(Program, ListPrintsTheDemoSite)
{
    Child child({"--list"});
    std::vector<std::string> lines;
    // Reads to end of file before waiting for the exit, so the child cannot get stuck on a full
    // pipe.
    for (std::string line = child.line(); !line.empty(); line = child.line())
        lines.push_back(line);
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 0);
    // The line of a device, found by its MAC address.
    auto lineOf = [&lines](const std::string& mac) {
        for (const auto& line : lines)
            if (line.find(" mac=" + mac + " ") != std::string::npos)
                return line;
        return std::string();
    };
    EXPECT_EQ(lineOf("00:12:41:5a:00:01"), "device protocol=1 addr=127.0.0.2:34567 mac=00:12:41:5a:00:01 "
                                           "user=admin password=demo1234 model=ZR-N4104 channels=4");
    const std::string camera = lineOf("00:12:41:5a:00:02");
    EXPECT_EQ(camera.rfind("device protocol=1 addr=127.0.0.3:34567 ", 0), 0u) << camera;
    EXPECT_NE(camera.find(" channels=1"), std::string::npos) << camera;
}

TEST(Program, ListsTheGivenSiteFile)
{
    json document{{"devices", json::array({zsim::testing::smallDevice("only", 1, "camera", 1)})},
                  {"cloud", {{"accounts", json::array({{{"login", "a@b.test"}, {"password", "p"}}})}}}};
    const std::string path = writeSite(document);
    Child child({"--list", "--site", path});
    EXPECT_EQ(child.line(), "device protocol=1 addr=127.0.0.2:34567 mac=00:12:41:00:00:01 user=admin "
                            "password=secret model=TEST-camera channels=1");
    EXPECT_EQ(child.line(), "cloud login=a@b.test password=p");
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 0);
    unlink(path.c_str());
}

TEST(Program, RunsUntilSigtermAndListensOnlyOnLoopback)
{
    const zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson(
        {{"devices", json::array({zsim::testing::smallDevice("nvr", 1, "recorder", 2),
                                  zsim::testing::smallDevice("cam", 1, "camera", 1, 3)})}}));
    // Written from the isolated configuration, so the child runs with that and not with the
    // literal above.
    const std::string path = writeSite(config.toJson());
    Child child({"--site", path});
    EXPECT_EQ(child.line(), "ready");
    const auto addresses = listeningAddresses(child.pid);
    EXPECT_EQ(addresses.size(), 3u); // two devices and the control interface
    for (const auto& address : addresses)
        EXPECT_EQ(address.rfind("127.", 0), 0u) << address;
    kill(child.pid, SIGTERM);
    // A status of 0 shows that the program handled the signal; the default action would give 143.
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 0);
    unlink(path.c_str());
}

TEST(Program, StopsOnSigintToo)
{
    const zsim::SiteConfig config = zsim::testing::isolate(
        zsim::SiteConfig::fromJson({{"devices", json::array({zsim::testing::smallDevice("nvr")})}}));
    const std::string path = writeSite(config.toJson());
    Child child({"--site", path});
    ASSERT_EQ(child.line(), "ready");
    kill(child.pid, SIGINT);
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 0);
    unlink(path.c_str());
}

TEST(Program, FailsOnABrokenSite)
{
    const std::string path = writeSite({{"devices", json::array({{{"address", "10.0.0.1"}}})}});
    Child child({"--site", path});
    // Nothing is printed, not even "ready", so the read ends at end of file.
    EXPECT_EQ(child.line(), "");
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 1);
    unlink(path.c_str());
}

} // namespace
