// A second client for the export tests, run as a process of its own: exports one channel of the test
// backend into a folder and exits with the export's code (0 when its file is whole and named), 100
// plus the code when the start was refused, 3 when the export did not end within its bound.
//
//   zsdk_export_client FOLDER CHANNEL [MS_PER_PICTURE]
#include "testing/TestBackend.h"
#include "zsdk/zsdk.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

struct Ending
{
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
};

Ending& ending()
{
    static Ending instance;
    return instance;
}

void onProgress(ZSDK_ArchiveExportStage stage, uint8_t, ZSDK_Result*)
{
    if (stage != ZSDK_EXPORT_FINISHED)
        return;
    {
        std::lock_guard lock(ending().mutex);
        ending().finished = true;
    }
    ending().changed.notify_all();
}

ZSDK_DateTime at(uint8_t hour, uint8_t minute)
{
    ZSDK_DateTime t;
    t.year = 2021;
    t.month = 3;
    t.day = 21;
    t.hour = hour;
    t.minute = minute;
    t.second = 0;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER CHANNEL [MS_PER_PICTURE]\n", argv[0]);
        return 2;
    }
    if (!ZSDK_init(nullptr))
        return 2;
    zsdk::testing::TestBackendConfig config;
    config.exportChunkDelayMs = argc == 4 ? std::atoi(argv[3]) : 0;
    zsdk::testing::installTestBackend(1, config);
    ZSDK_LoginInfo login;
    login.protocol = 1;
    login.connectString = "127.0.0.1:34567";
    login.user = "admin";
    if (!ZSDK_login(&login, nullptr))
        return 2;
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info;
    info.channel = static_cast<uint8_t>(std::atoi(argv[2]));
    info.begin = at(9, 5);
    info.end = at(9, 35);
    info.result = &exportResult;
    info.progressCallback = &onProgress;
    info.targetFolder = argv[1];
    ZSDK_Result result{};
    if (!ZSDK_archiveVideoStartExport(login.loginId, &info, &result))
        return 100 + result.code;
    bool finished = false;
    {
        std::unique_lock lock(ending().mutex);
        finished = ending().changed.wait_for(lock, std::chrono::minutes(2), [] { return ending().finished; });
    }
    ZSDK_cleanup(nullptr);
    if (!finished)
        return 3;
    std::printf("export of channel %d ended with code %d\n", info.channel + 1, exportResult.code);
    return exportResult.code;
}
