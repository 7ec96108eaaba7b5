// Live streams from the site simulator through libNetSDK: for 1, 16 and 64 simultaneous streams,
// the simulator's CPU per stream-second, packets per second delivered against expected, and the
// latency from the simulator's send to the data callback (p50/p99).
//
//   bench_sim_streams [seconds per run, default 5]

#include "NetSDK.h"
#include "SiteFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

// Four devices of 16 channels give exactly the 64 streams of the largest run; a larger run needs
// more devices here, or the device index below leaves the list.
constexpr int kDevices = 4;
constexpr int kChannelsPerDevice = 16;
constexpr int kFps = 25;

// Shared by the frame callback and the main thread: the two atomics are used without the lock, the
// latency list only under the mutex.
struct Stats
{
    std::mutex mutex;
    std::vector<double> latencyMs;
    std::atomic<long> packets{0};
    std::atomic<bool> counting{false};
};

// The user value carries the address of the run's Stats. Frames outside the measured window, or
// without a send time, count neither as packets nor as latencies. The subtraction needs both times
// to come from the same clock.
int32_t onFrame(int32_t, const NetsdkFrameRecord*, uintptr_t user)
{
    auto* stats = reinterpret_cast<Stats*>(user);
    const std::uint64_t sent = NetSdk_CurrentFrameSendTimeNs();
    if (!stats->counting || sent == 0)
        return 1;
    const double latency = (zwire::monotonicNs() - sent) / 1e6;
    ++stats->packets;
    std::lock_guard lock(stats->mutex);
    stats->latencyMs.push_back(latency);
    return 1;
}

// User plus system CPU time of another process, from its /proc stat line. The program name in
// parentheses may itself hold spaces, so reading starts after the last closing one, at field 3;
// utime is field 14 and stime field 15, both in clock ticks.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// Here p is a fraction: 200 values with 0.99 give index 198. The clamp keeps p = 1 inside the
// list, and an empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    json devices = json::array();
    for (int d = 0; d < kDevices; ++d) {
        json device = zsim::testing::smallDevice("nvr" + std::to_string(d + 1), 1, "recorder",
                                                 kChannelsPerDevice, d + 2);
        // Audio is off because the callback counts every kind of frame, while the expected rate is
        // only the 25 pictures per second of each stream.
        for (auto& channel : device["channels"]) {
            channel["audio"] = false;
            channel["main"] = {
                {"codec", "h264"}, {"width", 640}, {"height", 360}, {"fps", kFps}, {"gop", kFps}};
        }
        devices.push_back(device);
    }
    // Random 127.x.y.z addresses of their own, so the family's fixed port is free on each.
    zsim::SiteConfig config = zsim::testing::isolate(zsim::SiteConfig::fromJson({{"devices", devices}}));
    for (auto& device : config.devices)
        device.port = 34567;
    char sitePath[] = "/tmp/zsim-bench-XXXXXX";
    // mkstemp creates the file and fills in its name; the descriptor is not needed, as the file is
    // written by name next. That temporary stream closes at the end of its statement, so the text
    // is complete before the simulator starts.
    close(mkstemp(sitePath));
    std::ofstream(sitePath) << config.toJson().dump();

    // The simulator runs as its own process, so its CPU time is its own.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        execl(ZSIM_PROGRAM, ZSIM_PROGRAM, "--site", sitePath, static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, fgets sees the end of the pipe if the simulator dies
    // early, instead of waiting forever.
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    char line[256] = {};
    if (!fgets(line, sizeof line, out) || std::string(line) != "ready\n") {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }

    H264_DVR_Init(nullptr, 0);
    std::printf(
        "streams  sim-cpu-ms/stream-s  packets/s  expected/s  lost  latency-p50-ms  latency-p99-ms\n");
    for (int streams : {1, 16, 64}) {
        Stats stats;
        std::vector<std::int32_t> plays;
        std::vector<std::int32_t> sessionLogins;
        for (int i = 0; i < streams; ++i) {
            // Streams fill one device after another, with one login at each device's first
            // channel: stream 20 is channel 4 of the second device and uses the login made at
            // stream 16.
            const auto& device = config.devices[i / kChannelsPerDevice];
            if (i % kChannelsPerDevice == 0) {
                NetsdkDeviceRecord record{};
                std::int32_t error = 0;
                sessionLogins.push_back(
                    NetSdk_Login(device.address.c_str(), device.port, "admin", "secret", &record, &error, 0));
                if (sessionLogins.back() == 0) {
                    std::fprintf(stderr, "login failed: %d\n", error);
                    return 1;
                }
            }
            NetsdkClientRecord request{i % kChannelsPerDevice, 0, {0, 0, 0}};
            const std::int32_t play = NetSdk_RealPlay(sessionLogins.back(), &request);
            NetSdk_SetRealDataCallback(play, onFrame, reinterpret_cast<uintptr_t>(&stats));
            plays.push_back(play);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // settle
        const double cpuBefore = cpuSeconds(pid);
        const auto started = std::chrono::steady_clock::now();
        // Counting opens only after the settling time, so the frames of the start-up affect
        // neither the rate nor the latencies.
        stats.counting = true;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stats.counting = false;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpu = cpuSeconds(pid) - cpuBefore;
        // The callbacks hold the address of this run's Stats, so they are removed and the plays
        // stopped before it goes out of scope.
        for (auto play : plays) {
            NetSdk_DelRealDataCallback(play, onFrame, 0);
            NetSdk_StopRealPlay(play, 0);
        }
        for (auto login : sessionLogins)
            NetSdk_Logout(login);
        const double rate = stats.packets / elapsed;
        const double expected = static_cast<double>(streams) * kFps;
        std::lock_guard lock(stats.mutex);
        // CPU is divided by streams times seconds: 0.4 s for 16 streams over 5 s is 5 ms. Those
        // streams should bring 2000 packets, so 1990 received means 10 lost; a surplus shows as 0.
        std::printf("%7d  %19.3f  %9.1f  %10.1f  %4.0f  %14.3f  %14.3f\n", streams,
                    cpu * 1000 / (streams * elapsed), rate, expected,
                    std::max(0.0, expected * elapsed - stats.packets), percentile(stats.latencyMs, 0.5),
                    percentile(stats.latencyMs, 0.99));
    }
    NetSdk_Cleanup();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fclose(out);
    unlink(sitePath);
    return 0;
}
