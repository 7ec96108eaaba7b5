/*
 * Keeps one file from open through its writes to its deletion. The first error stays in error_ and
 * refuses further writes until the next open.
 */
#include "ExportTempFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zsdk {

ExportTempFile::~ExportTempFile()
{
    remove();
}

bool ExportTempFile::open(const std::string& path)
{
    remove();
    error_ = 0;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    path_ = path;
    return true;
}

bool ExportTempFile::write(const void* data, std::size_t length)
{
    if (fd_ < 0 || error_ != 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // A write may take only part: if 600 of 1000 bytes go, the next pass offers the remaining
        // 400.
        const ssize_t n = ::write(fd_, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without an error is a full disk too.
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ExportTempFile::close()
{
    if (fd_ < 0)
        return true;
    const int rc = ::close(fd_);
    fd_ = -1; // the descriptor is gone even when close reports an error
    if (rc != 0 && error_ == 0)
        error_ = errno;
    // An earlier failed write makes this false too, even when the descriptor closes without error.
    return rc == 0 && error_ == 0;
}

void ExportTempFile::remove()
{
    // close() leaves path_ set, so a file closed long before is still deleted here.
    close();
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

} // namespace zsdk
