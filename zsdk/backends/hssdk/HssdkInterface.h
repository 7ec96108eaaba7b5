#pragma once

#include "IPCSDK_Net.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"

#include <cstdint>
#include <memory>

// The backend of protocol 9: one object per login of a camera served by libIPCSDK_Net (live video
// and PTZ). The layer calls it under the integrator's lock; the library calls its callbacks on
// threads of its own.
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

    bool PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    // Stops the stream of this play only, by its own stream identifier.
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    // This backend starts no archive play or export, so there is never one to stop.
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;

    // The library's callbacks: a login's connection failed (logged only), and live frames (the user
    // value is the play's live-stream key).
    static void netExceptionCallback(int32_t login, int32_t realDataId, int32_t exception, uintptr_t user);
    static void liveVideoCallback(int32_t realDataId, const HssdkStreamHeader* header, const uint8_t* data,
                                  uint32_t size, uintptr_t user);

private:
    uintptr_t sessionKey() const;

    const zsdk::BackendContext context_;
    zsdk::backends::VendorSession session_;
};
