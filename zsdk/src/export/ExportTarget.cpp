#include "ExportTarget.h"

#include "core/Log.h"
#include "core/Utils.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zsdk {

namespace {

// Enough for every export of a day of one channel and range; beyond it the folder is not usable.
constexpr int kMostCopies = 9999;

// Hex digits of the origin in a part file's tag: short, as the libraries that write the file
// themselves take its path in a record of fixed size.
constexpr std::size_t kOriginDigits = 10;

// A part file nobody wrote for this long is abandoned, whoever made it: an export writes its
// download and its conversion without pausing for anything near as long.
constexpr std::time_t kQuietSeconds = 24 * 60 * 60;

// What the name of an export's part file tells of its maker
// (".1_202103210905_0935.3f09a1c2d4-4242-0x00000007.part.avi": the export's file name, the tag,
// ".part" and the extension). Names made before the origin was written have none.
struct PartFileMaker
{
    std::string origin; // empty in a name without one
    pid_t process = 0;
};

std::optional<PartFileMaker> partFileMaker(const std::string& name)
{
    static const std::regex pattern(
        R"(\.[0-9]+_[0-9]+_[0-9]+\.(?:([0-9a-f]{10})-)?([0-9]{1,9})-0x[0-9A-F]{8,16})"
        R"(\.part(\.[a-z0-9]*)?)");
    std::smatch match;
    if (!std::regex_match(name, match, pattern))
        return std::nullopt;
    const long id = std::stol(match[2].str());
    if (id <= 0)
        return std::nullopt;
    return PartFileMaker{match[1].str(), static_cast<pid_t>(id)};
}

std::string firstLineOf(const char* path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// FNV-1a: a stable short digest, not a secret.
uint64_t digestOf(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string computeLocalOrigin()
{
    std::string machine = firstLineOf("/etc/machine-id");
    if (machine.empty())
        machine = firstLineOf("/var/lib/dbus/machine-id");
    const std::string boot = firstLineOf("/proc/sys/kernel/random/boot_id");
    struct stat pidNamespace
    {};
    const bool namespaceKnown = ::stat("/proc/self/ns/pid", &pidNamespace) == 0;
    uint64_t digest = 0;
    if (!machine.empty() && !boot.empty() && namespaceKnown) {
        digest = digestOf(machine + "\n" + boot + "\n" + std::to_string(pidNamespace.st_dev) + ":" +
                          std::to_string(pidNamespace.st_ino));
    } else {
        // Where this machine, boot or namespace cannot be told, no other process is one's own: an
        // origin of this process alone leaves every other's files to the quiet time.
        std::random_device random;
        digest = (static_cast<uint64_t>(random()) << 32) ^ random() ^ static_cast<uint64_t>(::getpid());
        logLine("localPartFileOrigin() no machine, boot or process namespace id: the part files of other "
                "processes are left to the quiet time");
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return std::string(text, kOriginDigits);
}

// A process that exists, also one of another user's (which may not be signalled). Asked of process
// ids of this machine, boot and process namespace only: elsewhere the id names another process.
bool processRuns(pid_t id)
{
    return ::kill(id, 0) == 0 || errno == EPERM;
}

} // namespace

ZSDK_Error exportFileError(int error, ZSDK_Error otherwise)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ZSDK_ERR_EXPORT_NO_ROOM;
    case EROFS:
    case EACCES:
    case EPERM:
        return ZSDK_ERR_EXPORT_FOLDER;
    default:
        return otherwise;
    }
}

ZSDK_Error checkExportFolder(const std::string& folder)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return exportFileError(errno, ZSDK_ERR_EXPORT_FOLDER);
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ZSDK_ERR_EXPORT_FOLDER;
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return exportFileError(errno, ZSDK_ERR_EXPORT_FOLDER);
    struct statvfs room
    {};
    if (::statvfs(path.c_str(), &room) == 0 && room.f_bavail == 0)
        return ZSDK_ERR_EXPORT_NO_ROOM;
    return ZSDK_OK;
}

std::string partFilePath(const std::string& target, const std::string& tag)
{
    const std::filesystem::path path(target);
    const std::string name = "." + path.stem().string() + "." + tag + ".part" + path.extension().string();
    return (path.parent_path() / name).string();
}

const std::string& localPartFileOrigin()
{
    static const std::string origin = computeLocalOrigin();
    return origin;
}

std::string partFileTag(pid_t processId, uint32_t exportHandle)
{
    return localPartFileOrigin() + "-" + std::to_string(processId) + "-" + handleToString(exportHandle);
}

void removeAbandonedPartFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    const std::time_t now = std::time(nullptr);
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::optional<PartFileMaker> maker = partFileMaker(entry->path().filename().string());
        if (!maker)
            continue;
        // Not through a link: a link named as a part file was not made by an export.
        struct stat info
        {};
        if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A file being written is never another's to remove. Only a process of this machine, boot and
        // process namespace is known to have ended (another computer may share the folder, or a
        // client run in a sandbox); any other file is abandoned once nobody wrote it for the quiet time.
        const bool quiet = now - info.st_mtime >= kQuietSeconds;
        const bool endedHere = maker->origin == localPartFileOrigin() && !processRuns(maker->process);
        if (!quiet && !endedHere)
            continue;
        if (::unlink(entry->path().c_str()) == 0)
            logLine("removeAbandonedPartFiles() removed " +
                    (endedHere ? "the part file of ended process " + std::to_string(maker->process)
                               : std::string("a part file not written for a day")) +
                    ": " + entry->path().string());
    }
}

PublishedFile publishExportFile(const std::string& part, const std::string& target)
{
    const std::filesystem::path wanted(target);
    const std::string stem = (wanted.parent_path() / wanted.stem()).string();
    const std::string extension = wanted.extension().string();
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const std::string name = copy == 1 ? target : stem + " (" + std::to_string(copy) + ")" + extension;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {{}, errno};
        }
        ::close(fd);
        // Replaces only the empty file just made for it.
        if (::rename(part.c_str(), name.c_str()) == 0)
            return {name, 0};
        const int error = errno;
        ::unlink(name.c_str());
        return {{}, error};
    }
    return {{}, EEXIST};
}

} // namespace zsdk
