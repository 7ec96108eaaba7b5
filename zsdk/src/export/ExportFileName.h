#pragma once

#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <cstdint>
#include <string>

namespace zsdk {

// Export file kinds and their extensions.
enum ExportKind : int32_t
{
    kExportRawH264 = 1, // "h264": the raw download
    kExportAvi = 2,     // "avi"
    kExportMp4 = 3,     // "mp4"
};

// (channel + 1) "_" yyyyMMddhhmm of the begin "_" hhmm of the end "." extension of the kind, for
// example "1_202103210905_0935.avi". An unknown kind leaves the extension empty after the dot.
ZSDK_INTERNAL std::string buildExportFileName(const ZSDK_ArchiveExportInfo& request, int32_t kind);

// The file in `folder`: a "/" is put between them unless the folder already ends in one; an empty
// folder gives the bare name. Only "/" separates folders here.
ZSDK_INTERNAL std::string fileInFolder(const std::string& folder, const std::string& name);
// Creates the folder of a file when it is missing, one level deep only, as the export's target
// folder is; true when it exists afterwards (also when another export made it meanwhile).
ZSDK_INTERNAL bool ensureParentFolder(const std::string& file);

} // namespace zsdk
