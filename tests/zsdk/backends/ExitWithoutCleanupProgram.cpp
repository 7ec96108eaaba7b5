// A program that uses the layer and ends without ZSDK_cleanup: it initialises the layer, logs in to the
// device given on its command line, plays its live video until pictures come, says so on its standard
// output, and returns from main with the login and the play still open. With "stop" or "logout" it
// first has another thread stop the play (or log out) while the play's packet callback takes 800 ms,
// and returns from main while that call waits for the callback.
// Usage: zsdk-exit-without-cleanup <protocol> <host> <port> [none|stop|logout]
#include "DateTime.h"
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Static and trivially destroyed: the play's callback, and the call waiting for it, may still run
// while the program ends.
std::atomic<int> pictures{0};
std::atomic<bool> slowNext{false};
std::atomic<bool> insideSlow{false};
std::atomic<bool> callStarted{false};

void onPacket(int32_t, const ZSDK_MediaPacket* packet, void*)
{
    if (packet && !packet->audio)
        ++pictures;
    if (slowNext.exchange(false)) {
        insideSlow = true;
        std::this_thread::sleep_for(800ms);
        insideSlow = false;
    }
}

std::atomic<bool> slowReport{false};
std::atomic<bool> insideReport{false};
std::atomic<bool> reporting{false};

void onExportReport(ZSDK_ArchiveExportStage stage, uint8_t, ZSDK_Result*)
{
    if (stage == ZSDK_EXPORT_DOWNLOADING)
        reporting = true;
    if (slowReport.exchange(false)) {
        insideReport = true;
        std::this_thread::sleep_for(800ms);
        insideReport = false;
    }
}

template <typename Done> bool waitUntil(Done done, std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    // An export's stop waiting for its 800 ms progress report at the return:
    // <protocol> <host> <port> exportstop <device seconds> <folder>
    const bool exportStop = argc == 7 && std::string(argv[4]) == "exportstop";
    if (argc != 4 && argc != 5 && !exportStop)
        return 2;
    const std::string waiting = argc == 5 ? argv[4] : "none";
    if (waiting != "none" && waiting != "stop" && waiting != "logout" && !exportStop)
        return 2;
    // An end that hangs is a failure too, not a test that waits for ever.
    alarm(30);
    ZSDK_Result result;
    if (!ZSDK_init(&result)) {
        std::printf("init failed: %d\n", result.code);
        return 3;
    }
    ZSDK_LoginInfo login;
    login.connectString = std::string(argv[2]) + ":" + argv[3];
    login.user = "admin";
    login.password = "secret";
    login.protocol = std::atoi(argv[1]);
    if (!ZSDK_login(&login, &result)) {
        std::printf("login failed: %d %d\n", result.code, result.vendorCode);
        return 4;
    }
    if (exportStop) {
        ZSDK_ArchiveExportInfo request;
        const int64_t now = std::atoll(argv[5]);
        request.begin = testsupport::yesterdayAt(3600, now);
        request.end = testsupport::yesterdayAt(7200, now);
        request.progressCallback = &onExportReport;
        request.targetFolder = argv[6];
        if (!ZSDK_archiveVideoStartExport(login.loginId, &request, &result)) {
            std::printf("export failed: %d %d\n", result.code, result.vendorCode);
            return 6;
        }
        waitUntil([] { return reporting.load(); }, 10s);
        slowReport = true;
        const bool slow = waitUntil([] { return insideReport.load(); }, 5s);
        std::thread([id = login.loginId, handle = request.exportHandle] {
            callStarted = true;
            ZSDK_archiveVideoStopExport(id, handle, nullptr);
        }).detach();
        waitUntil([] { return callStarted.load(); }, 1s);
        std::this_thread::sleep_for(100ms);
        std::printf("exportstop waits for the callback: %s\n", slow && insideReport ? "yes" : "no");
        std::fflush(stdout);
        return 0;
    }
    ZSDK_LivePlayInfo play;
    play.packetCallback = &onPacket;
    if (!ZSDK_liveVideoPlay(login.loginId, &play, &result)) {
        std::printf("live play failed: %d %d\n", result.code, result.vendorCode);
        return 5;
    }
    const bool playing = waitUntil([] { return pictures >= 5; }, 10s);
    std::printf("playing: %s\n", playing ? "yes" : "no");
    if (playing && waiting != "none") {
        slowNext = true;
        const bool slow = waitUntil([] { return insideSlow.load(); }, 5s);
        // Detached: the program returns from main while it waits for the callback.
        std::thread([id = login.loginId, handle = play.playHandle, logout = waiting == "logout"] {
            callStarted = true;
            if (logout)
                ZSDK_logout(id, nullptr);
            else
                ZSDK_liveVideoStop(id, handle, nullptr);
        }).detach();
        waitUntil([] { return callStarted.load(); }, 1s);
        // Well inside the callback's 800 ms: the call has reached its wait.
        std::this_thread::sleep_for(100ms);
        std::printf("%s waits for the callback: %s\n", waiting.c_str(), slow && insideSlow ? "yes" : "no");
    }
    std::fflush(stdout);
    return 0;
}
