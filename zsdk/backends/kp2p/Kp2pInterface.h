#pragma once

#include "P2PSDKClient.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"
#include "kp2p/Kp2pPool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The backend of protocol 3: one object per login of libP2PSDKClient (create, connect, log in). Live
// frames arrive through the library's frame callback and are routed by connection, channel and stream
// (Kp2pRoutes). Each archive playback and export runs on a connection of its own from the login's
// pool (Kp2pPool), whose packets the library's record callback hands over by connection
// (Kp2pJobs). The layer calls it under the integrator's lock; the library calls its callbacks on
// threads of its own.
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
    bool losesLogin(int32_t vendorCode) const override { return session_.losesLogin(vendorCode); }
    bool answeredNothing(int32_t vendorCode) const override { return session_.answeredNothing(vendorCode); }
    bool loginDropped() const override { return session_.dropped(); }
    bool getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result) override;
    bool getArchiveAvailable(bool* available, ZSDK_Result* result) override;
    bool archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoSlowDown(ArchivePlayInfo* play) override;
    bool archiveVideoSpeedUp(ArchivePlayInfo* play) override;
    bool offersArchiveExport() const override { return true; }
    bool doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;

    // The library's callbacks: a connection's device went away (the login's own connection marks it
    // lost), live frames, and the packets and end of playbacks and exports.
    static void disconnectCallback(uint32_t handle, void*);
    static void frameCallback(uint32_t handle, void*, int32_t type, const uint8_t* data, uint32_t size,
                              uint32_t channel, int32_t streamFlag, void*, int32_t width, int32_t height,
                              void*, void*, void*, const char* codec);
    static void recordDataCallback(uint32_t handle, uint32_t vendorPlay, int32_t type, const uint8_t* data,
                                   uint32_t size, const Kp2pRecordFrame* frame, uint32_t timeLow,
                                   uint32_t timeHigh);
    static void recordStoppedCallback(uint32_t handle, uint32_t vendorPlay, int32_t reason);

private:
    uintptr_t sessionKey() const;
    // Create, connect and log in one library connection with the login's record; its handle, or 0 with
    // the code of the failed step in the result.
    uint32_t openConnection(const ZSDK_LoginInfoInternal& info, ZSDK_Result* result) const;
    // A connection for a playback or an export; 0 with the code in the result when none can be had.
    uint32_t acquireConnection(ZSDK_Result* result);
    // Ends the login: its plays and exports, then its extra connections, then its own.
    bool endSession(ZSDK_Result* result);
    // A speed level sent to a playback (the layer's pacing runs at it already).
    bool sendSpeed(ArchivePlayInfo* play, const char* name);

    zsdk::backends::VendorSession session_;
    std::shared_ptr<ZSDK_LoginInfoInternal> loginInfo_;
    zsdk::backends::kp2p::Kp2pPool pool_;
};
