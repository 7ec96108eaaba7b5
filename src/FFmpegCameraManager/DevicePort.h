#pragma once

#include <memory>
#include <zsdk/zsdk.h>

// The device-layer calls that the cameras and the camera manager make, one virtual per exported
// function. The default port forwards to the exported ZSDK_ functions; tests put a scripted device in
// its place.
class DevicePort
{
public:
    virtual ~DevicePort() = default;

    virtual bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) = 0;
    virtual bool logout(ZSDK_LoginId id, ZSDK_Result* result) = 0;
    virtual bool liveVideoPlay(ZSDK_LoginId id, ZSDK_LivePlayInfo* info, ZSDK_Result* result) = 0;
    virtual bool liveVideoStop(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) = 0;
    virtual bool archiveSearch(ZSDK_LoginId id, ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) = 0;
    virtual bool archiveVideoPlay(ZSDK_LoginId id, ZSDK_ArchivePlayInfo* info, ZSDK_Result* result) = 0;
    virtual bool archiveVideoStop(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) = 0;
    virtual bool archiveVideoPlayControl(ZSDK_LoginId id, int32_t handle,
                                         const ZSDK_ArchivePlayControl* control, ZSDK_Result* result) = 0;
    virtual bool archiveVideoStartExport(ZSDK_LoginId id, ZSDK_ArchiveExportInfo* info,
                                         ZSDK_Result* result) = 0;
    virtual bool archiveVideoStopExport(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) = 0;
    // Whether the device still takes this login: a cheap question on it (a day search of the
    // channel, or the network settings where the family has no search). False when it fails.
    virtual bool loginAnswers(ZSDK_LoginId id, int channel) = 0;

    // The port of the linked device-control layer.
    static std::shared_ptr<DevicePort> library();
};
