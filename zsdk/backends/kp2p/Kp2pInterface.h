#pragma once

#include "P2PSDKClient.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The backend of protocol 3: one object per connection of libP2PSDKClient (create, connect, log in).
// Live frames arrive through the library's one frame callback and are routed by connection, channel
// and stream (Kp2pRoutes). The layer calls it under the integrator's lock; the library calls its
// callbacks on threads of its own.
class ZSDK_INTERNAL Kp2pInterface final : public BaseSdkInterface
{
public:
    explicit Kp2pInterface(zsdk::BackendContext context);
    ~Kp2pInterface() override;

    // The library's start-up and shutdown, once each per process (codes 8 and 10).
    static bool init(ZSDK_Result* result);
    static bool cleanup(ZSDK_Result* result);

    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override;
    bool logout(ZSDK_Result* result) override;
    bool getSupported(int32_t feature) override;
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    // This backend starts no archive play or export yet, so there is never one to stop.
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;

    // The library's callbacks: a connection's device went away (logged only), and live frames.
    static void disconnectCallback(uint32_t handle, void*);
    static void frameCallback(uint32_t handle, void*, int32_t type, const uint8_t* data, uint32_t size,
                              uint32_t channel, int32_t streamFlag, void*, int32_t width, int32_t height,
                              void*, void*, void*, const char* codec);

private:
    uintptr_t sessionKey() const;

    const zsdk::BackendContext context_;
    zsdk::backends::VendorSession session_;
};
