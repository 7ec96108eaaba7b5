#include "ExportTarget.h"

#include "core/Log.h"
#include "core/Utils.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <regex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zsdk {

namespace {

// Enough for every export of a day of one channel and range; beyond it the folder is not usable.
constexpr int kMostCopies = 9999;

// The process id in the name of an export's part file (".1_202103210905_0935.4242-0x00000007.part.avi":
// the export's file name, the tag, ".part" and the extension); nullopt for any other name.
std::optional<pid_t> partFileOwner(const std::string& name)
{
    static const std::regex pattern(
        R"(\.[0-9]+_[0-9]+_[0-9]+\.([0-9]{1,9})-0x[0-9A-F]{8,16}\.part(\.[a-z0-9]*)?)");
    std::smatch match;
    if (!std::regex_match(name, match, pattern))
        return std::nullopt;
    const long id = std::stol(match[1].str());
    return id > 0 ? std::optional<pid_t>(static_cast<pid_t>(id)) : std::nullopt;
}

// A process that exists, also one of another user's (which may not be signalled).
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

std::string partFileTag(pid_t processId, uint32_t exportHandle)
{
    return std::to_string(processId) + "-" + handleToString(exportHandle);
}

void removeAbandonedPartFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::optional<pid_t> owner = partFileOwner(entry->path().filename().string());
        if (!owner || processRuns(*owner))
            continue;
        // Not through a link: a link named as a part file was not made by an export.
        std::error_code kind;
        if (entry->symlink_status(kind).type() != fs::file_type::regular)
            continue;
        if (::unlink(entry->path().c_str()) == 0)
            logLine("removeAbandonedPartFiles() removed the part file of ended process " +
                    std::to_string(*owner) + ": " + entry->path().string());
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
