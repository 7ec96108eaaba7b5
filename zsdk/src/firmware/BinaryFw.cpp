/*
 * Turns a firmware package into a ZIP archive in two passes. The first reads the fixed fields at
 * the front, keeps the 16-byte key in the object and copies the rest to "xor.data"; the second
 * applies the key to that file and writes "temp.zip" for ArchiveFw. Both passes work block by
 * block, so memory use does not grow with the package.
 */
#include "core/Log.h"
#include "firmware/UnpackFw.h"

#include <fstream>
#include <vector>

namespace zsdk::firmware {

namespace {
constexpr std::streamsize kBlockSize = 1024 * 1024;
// The fields in front of the image are 21 + 3 + 16 = 40 bytes: header, version, key. Changing one
// length shifts the key and everything after it.
constexpr std::streamsize kHeaderSize = 21;
constexpr std::streamsize kVersionSize = 3;
} // namespace

BinaryFw::BinaryFw(InputFile& file)
    : archiveFilePath_(pathInFolder(file.workFolder, "temp.zip")),
      xorFilePath_(pathInFolder(file.workFolder, "xor.data")), file_(file)
{
    traceLine("_archiveFilePath: " + archiveFilePath_ + "\n_xorFilePath: " + xorFilePath_);
}

bool BinaryFw::process()
{
    // The order matters: unscramble() needs both the key and the file that readImage() leaves
    // behind, and is skipped when that fails.
    return readImage() && unscramble();
}

bool BinaryFw::readImage()
{
    traceLine("Reading:" + file_.packagePath);
    std::ifstream package(file_.packagePath, std::ios::binary);
    if (!package) {
        traceLine("File is not exist: " + file_.packagePath);
        return false;
    }
    // Header and version are read only to move past them; their content is not checked. A package
    // too short for any of the three fields is refused.
    char header[kHeaderSize];
    if (!package.read(header, kHeaderSize)) {
        traceLine("Error reading header from " + file_.packagePath);
        return false;
    }
    char version[kVersionSize];
    if (!package.read(version, kVersionSize)) {
        traceLine("Error reading version from " + file_.packagePath);
        return false;
    }
    if (!package.read(reinterpret_cast<char*>(key_.data()), static_cast<std::streamsize>(key_.size()))) {
        traceLine("Error reading MD5 hash from " + file_.packagePath);
        return false;
    }
    std::ofstream scrambled(xorFilePath_, std::ios::binary | std::ios::trunc);
    if (!scrambled) {
        traceLine("File is not writable: " + xorFilePath_);
        return false;
    }
    std::vector<char> block(kBlockSize);
    for (;;) {
        package.read(block.data(), kBlockSize);
        // The last read usually comes up short and sets the fail bit, yet its bytes count. An
        // image of 2.5 MiB gives 1, 1 and 0.5 MiB; one of exactly 2 MiB ends with a read of zero
        // bytes, which writes nothing.
        const std::streamsize got = package.gcount();
        if (package.bad()) {
            traceLine("Error reading file: " + file_.packagePath);
            return false;
        }
        if (got > 0 && !scrambled.write(block.data(), got)) {
            traceLine("Error writing file: " + xorFilePath_);
            return false;
        }
        if (package.eof())
            break;
    }
    // Closing flushes the stream's buffer, so a full disk may show only here.
    scrambled.close();
    if (!scrambled) {
        traceLine("Error writing file: " + xorFilePath_);
        return false;
    }
    return true;
}

bool BinaryFw::unscramble()
{
    traceLine("Reading:" + xorFilePath_);
    std::ifstream scrambled(xorFilePath_, std::ios::binary);
    if (!scrambled) {
        traceLine("File is not exist: " + xorFilePath_);
        return false;
    }
    std::ofstream archive(archiveFilePath_, std::ios::binary | std::ios::trunc);
    if (!archive) {
        traceLine("Error creating file: " + archiveFilePath_);
        return false;
    }
    // Large blocks that start on a key boundary give the same bytes as 16-byte blocks.
    std::vector<char> block(kBlockSize);
    for (;;) {
        scrambled.read(block.data(), kBlockSize);
        const std::streamsize got = scrambled.gcount();
        if (scrambled.bad()) {
            traceLine("Error reading file: " + xorFilePath_);
            return false;
        }
        // The index restarts at 0 in each block, which fits because 1048576 is 65536 * 16. Byte 17
        // of a block uses key byte 1. A block size that is no multiple of 16 would garble
        // everything after the first block.
        for (std::streamsize i = 0; i < got; ++i)
            block[i] = static_cast<char>(static_cast<uint8_t>(block[i]) ^ key_[i % key_.size()]);
        if (got > 0 && !archive.write(block.data(), got)) {
            traceLine("Error writing file: " + archiveFilePath_);
            return false;
        }
        if (scrambled.eof())
            break;
    }
    archive.close();
    if (!archive) {
        traceLine("Error writing file: " + archiveFilePath_);
        return false;
    }
    return true;
}

} // namespace zsdk::firmware
