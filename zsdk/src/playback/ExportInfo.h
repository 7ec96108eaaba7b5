#pragma once

#include "core/InternalApi.h"
#include "export/ExportTempFile.h"
#include "playback/ReportGate.h"
#include "zsdk/play.h"

#include <atomic>
#include <cstdint>
#include <string>

class BaseSdkInterface;

// One running export: the caller's request (its target folder included), the vendor's download handle,
// the backend that started it, and the temporary file its raw download goes into. Every export has
// its own temporary file, so exports of several devices can run at once. Owned by the process-wide
// export registry while it runs (shared with a call that took it out, until that call returns).
class ZSDK_INTERNAL ExportInfo
{
public:
    ExportInfo(const ZSDK_ArchiveExportInfo& request, BaseSdkInterface* owner, int32_t exportHandle);

    int32_t exportHandle() const { return request_.exportHandle; }
    // A backend whose export ended inside its start sets 0: the base then takes the record out of the
    // registry when the start returns. The registry is the record's one owner either way; a backend
    // never frees it and keeps no pointer to it past the calls it is given it in.
    void setExportHandle(int32_t handle) { request_.exportHandle = handle; }
    const ZSDK_ArchiveExportInfo& request() const { return request_; }
    BaseSdkInterface* owner() const { return owner_; }

    int32_t vendorHandle() const { return vendorHandle_.load(); }
    void setVendorHandle(int32_t handle) { vendorHandle_.store(handle); }

    // Calls the request's progress callback with the request's result record, when there is one.
    // Reports run through the gate (or by the one that claimed the end), never under a lock.
    void reportProgress(ZSDK_ArchiveExportStage stage, uint8_t progress) const;
    zsdk::ReportGate& gate() const { return gate_; }

    // The temporary file: the download, under a hidden name beside the target file of `kind` (in
    // the folder the operator chose, whose room is the room that counts), with the process id and
    // the export's handle in it so that two exports never share one.
    void setTempFileName(int32_t kind);
    // The full path; empty before setTempFileName.
    std::string exportTempFilePath() const;
    bool openExportTempFile();
    // True only when every byte was written.
    bool writeExportTempFile(const void* data, std::size_t length);
    bool closeExportTempFile();
    // Closes and deletes the temporary file (also done when the record goes).
    void removeExportTempFile();
    // The code of the temporary file's failed open, write or close (no room, a folder that cannot
    // be written), else `otherwise`.
    ZSDK_Error downloadFailure(ZSDK_Error otherwise) const;

    // The exported file in the request's target folder, with the extension of `kind`.
    std::string targetFilePath(int32_t kind) const;
    // A hidden name beside that file for this export's copy of it while it is written.
    std::string partFilePath(int32_t kind) const;
    // Names the whole file at partFilePath(kind) as the target file, or as "<name> (2)" and so on
    // when that name is taken: an export never replaces a file. 0, or the code of the failure,
    // after which the part is gone as well.
    ZSDK_Error publishPartFile(int32_t kind) const;

private:
    ZSDK_ArchiveExportInfo request_;
    BaseSdkInterface* const owner_;
    mutable zsdk::ReportGate gate_;
    std::atomic<int32_t> vendorHandle_{0};
    std::string tempFilePath_;
    zsdk::ExportTempFile tempFile_;
};
