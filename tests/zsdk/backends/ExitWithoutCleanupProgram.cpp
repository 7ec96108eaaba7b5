// A program that uses the layer and ends without ZSDK_cleanup: it initialises the layer, logs in to the
// device given on its command line, plays its live video until pictures come, says so on its standard
// output, and returns from main with the login and the play still open.
// Usage: zsdk-exit-without-cleanup <protocol> <host> <port>
#include "zsdk/zsdk.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Static and trivially destroyed: the play's callback may still come while the program ends.
std::atomic<int> pictures{0};

void onPacket(int32_t, const ZSDK_MediaPacket* packet, void*)
{
    if (packet && !packet->audio)
        ++pictures;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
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
    ZSDK_LivePlayInfo play;
    play.packetCallback = &onPacket;
    if (!ZSDK_liveVideoPlay(login.loginId, &play, &result)) {
        std::printf("live play failed: %d %d\n", result.code, result.vendorCode);
        return 5;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pictures < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("playing: %s\n", pictures >= 5 ? "yes" : "no");
    std::fflush(stdout);
    return 0;
}
