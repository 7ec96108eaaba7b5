#pragma once
// A firmware package file of a test's own, filled with `bytes` bytes and removed with the test.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vendortest {

struct PackageFile
{
    explicit PackageFile(std::size_t bytes = 4096)
    {
        char name[] = "/tmp/firmware_package_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
            path = name;
            std::ofstream(path, std::ios::binary) << std::string(bytes, 'f');
        }
    }
    ~PackageFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    std::string path; // empty when the file could not be made
};

} // namespace vendortest
