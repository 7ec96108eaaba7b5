/*
 * Runs the unpacking steps in their fixed order, each feeding the next through files in the work
 * folder: package to archive, archive to entries, manifest to package description. The shared
 * InputFile carries the paths in and the description out. The helpers for names and paths serve
 * the other steps too.
 */
#include "firmware/UnpackFw.h"

#include "core/Log.h"

namespace zsdk::firmware {

bool isSafeFileName(const std::string& name)
{
    constexpr size_t kMaxNameLength = 255;
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..")
        return false;
    // The explicit length 4 makes the zero byte part of the refused set; without it the string
    // would end at the colon.
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

UnpackFw::UnpackFw(const std::string& workFolder, const std::string& packagePath)
    : file_(std::make_unique<InputFile>())
{
    file_->workFolder = workFolder;
    file_->packagePath = packagePath;
}

bool UnpackFw::unpack()
{
    // Empty after takeFile() or a failed run, so an object unpacks successfully at most once.
    if (!file_)
        return false;
    traceLine("unpack started");
    bool done = false;
    {
        BinaryFw binary(*file_);
        done = binary.process();
    }
    if (done) {
        ArchiveFw archive(*file_);
        done = archive.extract();
    }
    if (done) {
        UpgradeConfigFw config(*file_, pathInFolder(file_->workFolder, "Upgrade.json"));
        done = config.read();
    }
    if (!done) {
        // Drops a description that may be only partly filled.
        file_.reset();
        return false;
    }
    traceLine(file_->descriptor + "\n");
    return true;
}

} // namespace zsdk::firmware
