/*
 * Carries one export from its raw download to a named file in the target folder. setTempFileName
 * has to come first, because opening fails while the path is empty; writing and closing follow.
 * publishPartFile then gives the part file its final name, and failures of either stage are turned
 * into result codes by exportFileError.
 */
#include "ExportInfo.h"

#include "core/Utils.h"
#include "export/ExportFileName.h"
#include "export/ExportTarget.h"

#include <unistd.h>

ExportInfo::ExportInfo(const ZSDK_ArchiveExportInfo& request, BaseSdkInterface* owner, int32_t exportHandle)
    : request_(request), owner_(owner)
{
    // The layer's copy takes the issued handle, which partFilePath also puts into the part name.
    request_.exportHandle = exportHandle;
}

void ExportInfo::reportProgress(ZSDK_ArchiveExportStage stage, uint8_t progress) const
{
    if (request_.progressCallback)
        request_.progressCallback(stage, progress, request_.result);
}

void ExportInfo::setTempFileName(int32_t kind)
{
    // Stored once, so the path stays the same even if setExportHandle later sets the handle to 0.
    tempFilePath_ = partFilePath(kind);
}

std::string ExportInfo::exportTempFilePath() const
{
    return tempFilePath_;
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

ZSDK_Error ExportInfo::downloadFailure(ZSDK_Error otherwise) const
{
    return zsdk::exportFileError(tempFile_.error(), otherwise);
}

std::string ExportInfo::targetFilePath(int32_t kind) const
{
    return zsdk::fileInFolder(request_.targetFolder, zsdk::buildExportFileName(request_, kind));
}

std::string ExportInfo::partFilePath(int32_t kind) const
{
    // The folder may be shared by several processes of the layer, on this computer or on others: the
    // origin, the process id and the export's handle keep the names apart.
    return zsdk::partFilePath(targetFilePath(kind),
                              zsdk::partFileTag(::getpid(), static_cast<uint32_t>(request_.exportHandle)));
}

ZSDK_Error ExportInfo::publishPartFile(int32_t kind) const
{
    const std::string part = partFilePath(kind);
    const zsdk::PublishedFile published = zsdk::publishExportFile(part, targetFilePath(kind));
    // An empty path means that no target name was obtained; the part is then deleted, and the
    // cause, already held in published.error, is unaffected by the unlink.
    if (!published.path.empty())
        return ZSDK_OK;
    ::unlink(part.c_str());
    return zsdk::exportFileError(published.error, ZSDK_ERR_EXPORT_CONVERT);
}
