/*
 * Unpacks "temp.zip" from the work folder in two walks over the archive. The first walk checks the
 * name, link flag and declared size of the entries and writes nothing; the second writes them out
 * in blocks and compares the bytes produced with the declared size. Both walks use currentEntry(),
 * so the second can confirm that it stands on the entry the first one approved. The archive must
 * already be in place, which is the work of BinaryFw. A failure midway leaves the files written so
 * far in the folder.
 */
#include "core/Log.h"
#include "firmware/UnpackFw.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zsdk::firmware {

namespace {

// One buffer of this size serves all entries. The value must fit an int, because
// unzReadCurrentFile() returns its byte count as one.
constexpr unsigned kReadBlock = 1024 * 1024;
// Deflate cannot expand data more than about 1032 times; a larger declared size is a lie.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Host number in the upper byte of the entry's "made by" field; only for this host does isLink()
// read the attributes as a Unix mode.
constexpr unsigned kMadeByUnix = 3;

struct ArchiveCloser
{
    void operator()(unzFile archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<std::remove_pointer_t<unzFile>, ArchiveCloser>;

// Owns one descriptor, so the early returns in extract() cannot leak it. Copying is disabled
// because two owners would close the same descriptor twice.
class OutputFile
{
public:
    explicit OutputFile(const std::string& path)
        // Never through a link, never shared with other users.
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600))
    {}
    ~OutputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool valid() const { return fd_ >= 0; }
    bool write(const char* data, size_t size)
    {
        // write() may accept fewer bytes than asked, so the loop advances by what was taken. An
        // interrupted call is repeated; any other error, or a call that takes nothing, ends in
        // failure.
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }
    bool close()
    {
        const int fd = fd_;
        // Cleared before closing, so the destructor does not close a number that may by then
        // belong to another file. The result is returned because some file systems report a failed
        // write only on close.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Reads the current entry's name and checks that it may be written into the work folder.
bool currentEntry(unzFile archive, std::string& name, unz_file_info& info)
{
    // This first call asks for no name, only for its length, so that the buffer can be sized for
    // the second call.
    if (unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info.size_filename == 0 || info.size_filename > 255)
        return false;
    std::vector<char> buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo(archive, &info, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0,
                              nullptr, 0) != UNZ_OK)
        return false;
    // Assigned by length rather than up to the first zero byte: a name with a zero inside stays
    // whole and is refused by isSafeFileName() instead of being cut short.
    name.assign(buffer.data(), info.size_filename);
    return true;
}

bool isLink(const unz_file_info& info)
{
    // The Unix mode sits in the upper 16 bits of the attributes: 0xA1FF0000 gives 0xA1FF, octal
    // 120777, which is a link.
    return (info.version >> 8) == kMadeByUnix && S_ISLNK(static_cast<mode_t>(info.external_fa >> 16));
}

// Names the unpacking itself uses would be overwritten while they are still read.
bool isReservedName(const std::string& name)
{
    return name == "xor.data" || name == "temp.zip";
}

bool plausibleSize(const unz_file_info& info)
{
    // A stored entry has equal sizes. Otherwise 10 compressed bytes may declare at most 10 * 1032
    // + 64 = 10384 bytes. The product is taken in 64 bits so that it cannot wrap where the size
    // fields have 32.
    if (info.compression_method == 0)
        return info.uncompressed_size == info.compressed_size;
    return static_cast<uint64_t>(info.uncompressed_size) <=
           static_cast<uint64_t>(info.compressed_size) * kMaxDeflateRatio + 64;
}

} // namespace

ArchiveFw::ArchiveFw(InputFile& file)
    : file_(file), archiveFilePath_(pathInFolder(file.workFolder, "temp.zip"))
{}

bool ArchiveFw::extract()
{
    const Archive archive(unzOpen(archiveFilePath_.c_str()));
    if (!archive) {
        traceLine("Error opening archive:" + archiveFilePath_);
        return false;
    }
    unz_global_info global;
    if (unzGetGlobalInfo(archive.get(), &global) != UNZ_OK) {
        traceLine("Archive error: " + archiveFilePath_);
        return false;
    }
    // Every name is checked before anything is written.
    std::vector<std::string> names;
    for (int status = unzGoToFirstFile(archive.get()); status == UNZ_OK && names.size() < global.number_entry;
         status = unzGoToNextFile(archive.get())) {
        std::string name;
        unz_file_info info;
        if (!currentEntry(archive.get(), name, info)) {
            traceLine("Archive error: " + archiveFilePath_);
            return false;
        }
        if (!isSafeFileName(name) || isReservedName(name) || isLink(info)) {
            traceLine("Archive error: unsafe entry name " + name);
            return false;
        }
        if (!plausibleSize(info)) {
            traceLine("Archive error: implausible size of " + name);
            return false;
        }
        names.push_back(name);
    }
    std::vector<char> block(kReadBlock);
    // The second walk goes through the entries in the same order. Locating each by its name would
    // scan the directory once per entry: a package of many small entries would take hours.
    int walk = unzGoToFirstFile(archive.get());
    for (const std::string& name : names) {
        if (walk != UNZ_OK) {
            traceLine("Archive error locating sub-file.");
            return false;
        }
        unz_file_info info;
        std::string located;
        // Reads the details again, since the size limit below needs those of this entry, and stops
        // if the two walks disagree on the order.
        if (!currentEntry(archive.get(), located, info) || located != name) {
            traceLine("Archive failed to read size of file");
            return false;
        }
        if (unzOpenCurrentFile(archive.get()) != UNZ_OK) {
            traceLine("Archive error opening current file");
            return false;
        }
        // An entry that repeats an earlier name truncates the earlier file, so the last one
        // remains.
        OutputFile output(pathInFolder(file_.workFolder, name));
        if (!output.valid()) {
            traceLine("Archive error opening file stream at " + name);
            unzCloseCurrentFile(archive.get());
            return false;
        }
        uint64_t total = 0;
        for (;;) {
            const int got = unzReadCurrentFile(archive.get(), block.data(), kReadBlock);
            if (got < 0) {
                traceLine("Archive error reading " + name);
                unzCloseCurrentFile(archive.get());
                return false;
            }
            if (got == 0)
                break;
            // Counted before writing, so a block that would pass the declared size never reaches
            // the disk.
            total += static_cast<uint64_t>(got);
            // Never more than the entry declared.
            if (total > info.uncompressed_size || !output.write(block.data(), static_cast<size_t>(got))) {
                traceLine("Archive error writing " + name);
                unzCloseCurrentFile(archive.get());
                return false;
            }
        }
        // Closed in its own statement: inside the condition below, a CRC failure would skip the
        // call and its result.
        const bool closed = output.close();
        // Closing the entry checks its CRC.
        if (unzCloseCurrentFile(archive.get()) != UNZ_OK || !closed || total != info.uncompressed_size) {
            traceLine("Archive error checking " + name);
            return false;
        }
        // After the last entry this reports the end of the list, which is no error because the
        // status is looked at only when another name follows.
        walk = unzGoToNextFile(archive.get());
    }
    return true;
}

} // namespace zsdk::firmware
