// Archive commands:
//   zsdk-cli archive-day HOST[:PORT] USER PASSWORD YYYY-MM-DD [--channel N] [--type T] [--protocol N]
//     lists the day's recorded intervals, one line each: "interval HH:MM-HH:MM type=T".
//   zsdk-cli archive-export HOST[:PORT] USER PASSWORD "YYYY-MM-DD HH:MM:SS" "YYYY-MM-DD HH:MM:SS" FOLDER
//                           [--channel N] [--protocol N]
//     exports the range into FOLDER (an "avi" file), printing the progress stages.
// The last line of each is "code=N vendor=M".
#include "CliSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Reads a date, or a date and time when withTime is set, and gives none when a field is missing or
// out of range. Without the time, hour, minute and second stay 0, so the result is the start of
// that day.
std::optional<ZSDK_DateTime> parseDateTime(const std::string& text, bool withTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const int fields = withTime ? std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour,
                                              &minute, &second)
                                : std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day);
    // sscanf returns how many numbers it converted, so 2024-05-07 gives 3 and passes only without
    // the time. The range checks come before the casts below, which would otherwise wrap large or
    // negative values into the narrow fields.
    if (fields != (withTime ? 6 : 3) || year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1 ||
        day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    ZSDK_DateTime out;
    out.year = static_cast<uint16_t>(year);
    out.month = static_cast<uint8_t>(month);
    out.day = static_cast<uint8_t>(day);
    out.hour = static_cast<uint8_t>(hour);
    out.minute = static_cast<uint8_t>(minute);
    out.second = static_cast<uint8_t>(second);
    return out;
}

struct Target
{
    cli::Arguments positional;
    int32_t channel = 0;
    int32_t protocol = 0;
    int32_t type = 0;
};

// Splits the arguments into exactly count positional ones and the numeric options. Both commands
// use it, so the order of the positional values is fixed by the indexes they and logIn read:
// address, user, password, then the command's own.
std::optional<Target> parse(const cli::Arguments& args, std::size_t count)
{
    Target target;
    target.positional = cli::positional(args, {"--channel", "--protocol", "--type"});
    if (target.positional.size() != count)
        return std::nullopt;
    // An option not named in the list above stays among the positional values, so a leading --
    // here means an unknown option. A user name or password that starts with -- is refused for the
    // same reason.
    for (const auto& arg : target.positional) {
        if (arg.rfind("--", 0) == 0)
            return std::nullopt;
    }
    // Keeps an absent option apart from a malformed one: absent gives 0, while text such as 4x
    // gives none and fails the whole parse.
    const auto number = [&](const char* name) -> std::optional<int32_t> {
        const auto text = cli::option(args, name);
        return text ? cli::toInt(*text) : std::optional<int32_t>(0);
    };
    const auto channel = number("--channel");
    const auto protocol = number("--protocol");
    const auto type = number("--type");
    // The upper bound of 255 matters to the export, which narrows the channel to uint8_t.
    if (!channel || *channel < 0 || *channel > 255 || !protocol || !type)
        return std::nullopt;
    target.channel = *channel;
    target.protocol = *protocol;
    target.type = *type;
    return target;
}

// Logs in for a command; null (result printed) on failure.
ZSDK_LoginId logIn(const Target& target, ZSDK_Result& result)
{
    ZSDK_LoginInfo info;
    info.connectString = target.positional[0];
    info.user = target.positional[1];
    info.password = target.positional[2];
    info.protocol = target.protocol;
    // The protocol is printed from info after the call, so the line shows what the structure holds
    // once the login has returned.
    const bool ok = ZSDK_login(&info, &result);
    std::printf("login=%s protocol=%d\n", ok ? "true" : "false", info.protocol);
    return ok ? info.loginId : nullptr;
}

int runArchiveDay(const cli::Arguments& args)
{
    const auto target = parse(args, 4);
    // A failed parse and an unreadable date both leave day empty, so one test covers both, and the
    // layer is not started for a usage error.
    const auto day = target ? parseDateTime(target->positional[3], false) : std::nullopt;
    if (!day) {
        std::fprintf(stderr, "usage: zsdk-cli archive-day HOST[:PORT] USER PASSWORD YYYY-MM-DD [--channel N] "
                             "[--type T] [--protocol N]\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    ZSDK_Result result;
    const ZSDK_LoginId login = logIn(*target, result);
    bool ok = false;
    if (login) {
        ZSDK_ArchiveSearchInfo info;
        info.channel = target->channel;
        info.recordType = target->type;
        info.begin = *day;
        // The search covers one whole day: begin keeps its time of 00:00:00 and end is the same
        // date moved to 23:59:59.
        info.end = *day;
        info.end.hour = 23;
        info.end.minute = 59;
        info.end.second = 59;
        ok = ZSDK_archiveSearch(login, &info, &result);
        // The interval bounds are minutes of the day, so 75 prints as 01:15 and 1439 as 23:59.
        for (const auto& interval : info.intervals) {
            std::printf("interval %02d:%02d-%02d:%02d type=%d\n", interval.beginMinute / 60,
                        interval.beginMinute % 60, interval.endMinute / 60, interval.endMinute % 60,
                        interval.recordType);
        }
        std::printf("intervals=%zu\n", info.intervals.size());
        ZSDK_logout(login, nullptr);
    }
    // The login is closed before this cleanup. When the login failed, result still holds what
    // logIn received, and that is what gets printed.
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

// The export's progress, reported on a vendor thread.
std::atomic<int> gFinalProgress{-1};
// Holds the last printed step of ten percent, not the percentage itself; -1 differs from every
// step, so the first report is printed.
std::atomic<int> gLastPercent{-1};

void onProgress(ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result*)
{
    // With 23, 27 and 31 percent the steps are 2, 2 and 3, so the second report stays silent. The
    // exchange stores the new step and compares with the old one in a single atomic operation.
    if (stage == ZSDK_EXPORT_DOWNLOADING) {
        // One line per ten percent keeps the output short.
        if (progress / 10 != gLastPercent.exchange(progress / 10))
            std::printf("stage=0 progress=%u\n", progress);
    } else {
        std::printf("stage=%d progress=%u\n", static_cast<int>(stage), progress);
    }
    std::fflush(stdout);
    // Set last, after the line has been printed and flushed, because a value of 0 or more releases
    // the waiting loop in runArchiveExport.
    if (stage == ZSDK_EXPORT_FINISHED)
        gFinalProgress = progress;
}

int runArchiveExport(const cli::Arguments& args)
{
    const auto target = parse(args, 6);
    const auto begin = target ? parseDateTime(target->positional[3], true) : std::nullopt;
    const auto end = target ? parseDateTime(target->positional[4], true) : std::nullopt;
    if (!begin || !end) {
        std::fprintf(stderr,
                     "usage: zsdk-cli archive-export HOST[:PORT] USER PASSWORD \"YYYY-MM-DD HH:MM:SS\" "
                     "\"YYYY-MM-DD HH:MM:SS\" FOLDER [--channel N] [--protocol N]\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    ZSDK_Result result;
    // Kept apart from result, which receives the answer to the start call; this one is handed over
    // by address for the running export, so it has to live until the export has ended or been
    // stopped.
    ZSDK_Result exportResult;
    const ZSDK_LoginId login = logIn(*target, result);
    bool ok = false;
    if (login) {
        ZSDK_ArchiveExportInfo info;
        info.channel = static_cast<uint8_t>(target->channel);
        info.begin = *begin;
        info.end = *end;
        info.result = &exportResult;
        info.progressCallback = &onProgress;
        info.targetFolder = target->positional[5];
        if (ZSDK_archiveVideoStartExport(login, &info, &result)) {
            // A download runs at the device's pace; an hour of archive takes a while.
            const auto deadline = std::chrono::steady_clock::now() + 30min;
            // The callback runs on another thread, so this loop polls the atomic every 50 ms until
            // it leaves -1 or the deadline passes.
            while (gFinalProgress < 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
            // Only a finishing progress of 100 counts as success. A lower value means the export
            // ended early, and -1 means it ran out of time.
            ok = gFinalProgress == 100;
            result = exportResult;
            // After a timeout the export is stopped before the logout below, while the login it
            // belongs to is still open.
            if (gFinalProgress < 0) {
                ZSDK_archiveVideoStopExport(login, info.exportHandle, nullptr);
                std::printf("export did not finish\n");
            }
        }
        ZSDK_logout(login, nullptr);
    }
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

// Constructing these objects at namespace scope adds the commands to the table before main looks
// them up.
const cli::CommandRegistration kArchiveDay{
    {"archive-day", "HOST[:PORT] USER PASSWORD YYYY-MM-DD [--channel N] [--type T] [--protocol N]",
     runArchiveDay}};
const cli::CommandRegistration kArchiveExport{{"archive-export",
                                               "HOST[:PORT] USER PASSWORD \"YYYY-MM-DD HH:MM:SS\" "
                                               "\"YYYY-MM-DD HH:MM:SS\" FOLDER [--channel N] [--protocol N]",
                                               runArchiveExport}};

} // namespace
