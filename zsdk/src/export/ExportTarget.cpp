#include "ExportTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zsdk {

namespace {

// Enough for every export of a day of one channel and range; beyond it the folder is not usable.
constexpr int kMostCopies = 9999;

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
