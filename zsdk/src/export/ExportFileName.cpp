#include "ExportFileName.h"

#include "core/Utils.h"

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

} // namespace zsdk
