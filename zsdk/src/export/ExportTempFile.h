#pragma once

#include "core/InternalApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zsdk {

// The raw download of one export, written under a hidden name beside the export's target. Opened
// without following a link; removed when the object goes.
class ZSDK_INTERNAL ExportTempFile
{
public:
    ExportTempFile() = default;
    ~ExportTempFile();

    ExportTempFile(const ExportTempFile&) = delete;
    ExportTempFile& operator=(const ExportTempFile&) = delete;

    // Creates or truncates the file at `path` for writing. False when it cannot be opened.
    bool open(const std::string& path);
    // True only when every byte was written.
    bool write(const void* data, std::size_t length);
    // False when closing reported an error (written data may be lost).
    bool close();
    // The errno of the open, write or close that failed, 0 while none did.
    int error() const { return error_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes the file and deletes it.
    void remove();

    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

} // namespace zsdk
