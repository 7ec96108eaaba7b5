#pragma once

#include "core/InternalApi.h"
#include "zsdk/result.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace zsdk {

// Where an export's files go. Every file of an export is written beside its target, in the folder
// the operator chose, so that the disk that counts is that one; a file is seen under the export's
// name only when it is whole, and it never replaces a file that is there.

// The layer's code for a failed file operation's errno: no room (ENOSPC, EDQUOT, EFBIG) gives 82, a
// folder that cannot be written (EROFS, EACCES, EPERM) 83, any other `otherwise`.
ZSDK_INTERNAL ZSDK_Error exportFileError(int error, ZSDK_Error otherwise);

// Makes the target folder when it is missing (one level, as the conversion always did) and checks
// that files can be written into it: 0, 83 for a folder that cannot be made or written, 82 for a
// file system without a free block. An empty folder is the working folder.
ZSDK_INTERNAL ZSDK_Error checkExportFolder(const std::string& folder);

// A hidden name beside `target` for the file while it is written, told apart by `tag`:
// ".<name>.<tag>.part.<extension>"; the extension stays last, so a container follows it.
ZSDK_INTERNAL std::string partFilePath(const std::string& target, const std::string& tag);
// The tag of an export's part files: the id of the process that writes them and the export's handle,
// "<pid>-0x<handle>". Several processes may export into one folder; the id tells whose a file is.
ZSDK_INTERNAL std::string partFileTag(pid_t processId, uint32_t exportHandle);

// Removes the part files of exports in `folder` whose process no longer runs: what a client that was
// killed or crashed during an export left behind. The part files of a process that runs, and every
// file not named as an export's part file, stay. An empty folder is the working folder.
ZSDK_INTERNAL void removeAbandonedPartFiles(const std::string& folder);

struct PublishedFile
{
    std::string path; // empty when not published
    int error = 0;    // the errno of the failure
};

// Gives the whole file `part` the name `target`, or, when that name is taken, "<name> (2).<ext>",
// "<name> (3).<ext>" and so on. A name is taken by creating it, so no file is ever replaced; on
// failure `part` is left to the caller.
ZSDK_INTERNAL PublishedFile publishExportFile(const std::string& part, const std::string& target);

} // namespace zsdk
