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
// Ten hex digits that tell this machine, this boot and this process namespace from others (a digest
// of the machine id, the boot id and the namespace): a process id means something only where they
// are the same. Where one of them cannot be read, an origin of this process alone.
ZSDK_INTERNAL const std::string& localPartFileOrigin();
// The tag of an export's part files: the origin, the id of the process that writes them and the
// export's handle, "<origin>-<pid>-0x<handle>". Several processes, of this computer or of others
// sharing the folder, may export into one folder; the tag tells whose a file is.
ZSDK_INTERNAL std::string partFileTag(pid_t processId, uint32_t exportHandle);

// Removes the part files of exports in `folder` that are surely abandoned: those of a process of this
// origin that no longer runs (what a client killed or crashed during an export left behind), and
// those, of any maker (another computer's, or a name without an origin), that nobody wrote for a day.
// Every other part file, and every file not named as an export's part file, stays. An empty folder
// is the working folder.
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
