/*
 * Puts together export file names and paths and makes the folder a file is to go into.
 */
#include "ExportFileName.h"

#include "core/Utils.h"

#include <filesystem>
#include <system_error>

namespace zsdk {

std::string buildExportFileName(const ZSDK_ArchiveExportInfo& request, int32_t kind)
{
    const ZSDK_DateTime& b = request.begin;
    const ZSDK_DateTime& e = request.end;
    return std::to_string(static_cast<int>(request.channel) + 1) + "_" + std::to_string(b.year) +
           twoDigits(b.month) + twoDigits(b.day) + twoDigits(b.hour) + twoDigits(b.minute) + "_" +
           twoDigits(e.hour) + twoDigits(e.minute) + "." + exportFormatName(kind);
}

std::string fileInFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ensureParentFolder(const std::string& file)
{
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // A bare name such as "a.avi" has no parent and lies in the working folder, so there is
    // nothing to create.
    if (parent.empty())
        return true;
    std::error_code ec;
    if (std::filesystem::is_directory(parent, ec))
        return true;
    // A missing folder may be reported as an error here, and that one case goes on to the
    // creation.
    if (ec && ec != std::errc::no_such_file_or_directory)
        return false;
    // Another export into the same new folder may create it first: that is success too.
    std::filesystem::create_directory(parent, ec);
    // Asks the file system again, so a missing grandparent, which makes the creation fail, ends as
    // false.
    return std::filesystem::is_directory(parent, ec);
}

} // namespace zsdk
