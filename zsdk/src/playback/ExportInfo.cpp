#include "ExportInfo.h"

#include "core/Utils.h"
#include "export/ExportFileName.h"

#include <unistd.h>

ExportInfo::ExportInfo(const ZSDK_ArchiveExportInfo& request, BaseSdkInterface* owner, int32_t exportHandle)
    : request_(request), owner_(owner)
{
    request_.exportHandle = exportHandle;
}

void ExportInfo::reportProgress(ZSDK_ArchiveExportStage stage, uint8_t progress) const
{
    if (request_.progressCallback)
        request_.progressCallback(stage, progress, request_.result);
}

void ExportInfo::setTempFileName(int32_t kind)
{
    // The folder is the user's, shared by every process of the layer: the process id and the export's
    // handle keep the names apart.
    tempFileName_ = std::to_string(getpid()) + "-" +
                    zsdk::handleToString(static_cast<uint32_t>(request_.exportHandle)) + "_" +
                    zsdk::buildExportFileName(request_, kind);
}

std::string ExportInfo::exportTempFilePath() const
{
    if (tempFileName_.empty())
        return {};
    return zsdk::createSdkTempFolder() + tempFileName_;
}

bool ExportInfo::openExportTempFile()
{
    const std::string path = exportTempFilePath();
    return !path.empty() && tempFile_.open(path);
}

bool ExportInfo::writeExportTempFile(const void* data, std::size_t length)
{
    return tempFile_.write(data, length);
}

bool ExportInfo::closeExportTempFile()
{
    return tempFile_.close();
}

void ExportInfo::removeExportTempFile()
{
    tempFile_.remove();
}

std::string ExportInfo::targetFilePath(int32_t kind) const
{
    return zsdk::fileInFolder(request_.targetFolder, zsdk::buildExportFileName(request_, kind));
}
