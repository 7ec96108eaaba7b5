#pragma once
// File systems a test makes for itself: small tmpfs mounts on folders of its own, seen by this
// process alone and gone with it. The process first takes a mount namespace of its own
// (enterPrivateMounts, from main before any thread starts); a user without the privilege for one
// gets it through a user namespace in which it stays who it is.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace detail {

inline bool writeProcessFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

} // namespace detail

// Empty on success, else why there is no mount namespace of this process's own.
inline std::string enterPrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        if (!detail::writeProcessFile("/proc/self/setgroups", "deny") ||
            !detail::writeProcessFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !detail::writeProcessFile("/proc/self/gid_map", gid + " " + gid + " 1"))
            return "the user namespace's identity could not be set";
    }
    // Nothing mounted from here on reaches the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts could not be made private: ") + std::strerror(errno);
    return {};
}

// A tmpfs of `bytes` on `folder` (made when missing), read-only when asked; unmounted when it goes.
class SmallFileSystem
{
public:
    SmallFileSystem(std::string folder, std::size_t bytes, bool readOnly = false) : folder_(std::move(folder))
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("zentravo-test", folder_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
                           options.c_str()) == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove(folder_, ignored);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }

    // Takes every free byte with a file of its own (true once a write met a full disk); freeRoom
    // gives it back.
    bool fill() const
    {
        const int fd = ::open(fillerPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(64 * 1024, 'x');
        ssize_t written = 0;
        do
            written = ::write(fd, block.data(), block.size());
        while (written > 0);
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }
    void freeRoom() const { ::unlink(fillerPath().c_str()); }

private:
    std::string fillerPath() const { return folder_ + "/.filler"; }

    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace testsupport
