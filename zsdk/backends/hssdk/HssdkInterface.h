#pragma once

#include "IPCSDK_Net.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"

#include <cstdint>
#include <memory>
#include <optional>

// The backend of protocol 9: one object per login of a camera served by libIPCSDK_Net (live video,
// PTZ, archive search, playback and export). The layer calls it under the integrator's lock; the library
// calls its callbacks on threads of its own.
class ZSDK_INTERNAL HssdkInterface final : public BaseSdkInterface
{
public:
    explicit HssdkInterface(zsdk::BackendContext context);
    ~HssdkInterface() override;

    // The library's start-up and shutdown, once each per process (codes 8 and 10).
    static bool init(ZSDK_Result* result);
    static bool cleanup(ZSDK_Result* result);

    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override;
    bool logout(ZSDK_Result* result) override;
    bool getSupported(int32_t feature) override;
    bool losesLogin(int32_t vendorCode) const override { return session_.losesLogin(vendorCode); }
    bool answeredNothing(int32_t vendorCode) const override { return session_.answeredNothing(vendorCode); }

    bool PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result) override;

    bool getArchiveAvailable(bool* available, ZSDK_Result* result) override;
    bool archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    // Stops the stream of this play only, by its own stream identifier.
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    // Plays the span the device finds from the play's resume time to its end; stops by the play's own
    // playback identifier. The library cannot pause: the layer's pacing queue keeps its bound.
    bool doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    // Downloads the export's span into its temporary file (the library writes it); the download's
    // reports give the progress and the end, and the layer converts the file.
    bool offersArchiveExport() const override { return true; }
    bool doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;

    // The library's callbacks: a login's connection failed (logged only), and live frames (the user
    // value is the play's live-stream key).
    static void netExceptionCallback(int32_t login, int32_t realDataId, int32_t exception, uintptr_t user);
    static void liveVideoCallback(int32_t realDataId, const HssdkStreamHeader* header, const uint8_t* data,
                                  uint32_t size, uintptr_t user);
    // Archive frames (the user value is the play's handle), each behind its own description.
    static void archiveVideoCallback(int32_t playbackId, const uint8_t* data, uint32_t size, uintptr_t user);
    // Reports of every download of the library.
    static void downloadCallback(int32_t downloadId, int32_t state, int32_t value, uintptr_t user);

private:
    uintptr_t sessionKey() const;
    // The first file of a search of this login; nullopt, with the vendor error in the result, when the
    // device refused the search (`searchFailed`) or it found nothing (`code`).
    std::optional<HssdkFileRecord> firstFile(const ZSDK_DateTime& begin, const ZSDK_DateTime& end,
                                             ZSDK_Error searchFailed, ZSDK_Error code, ZSDK_Result* result);

    zsdk::backends::VendorSession session_;
};
