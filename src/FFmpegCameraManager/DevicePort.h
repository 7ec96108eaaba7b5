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

    // What one answer on a login says of the login.
    enum class LoginAnswer
    {
        Works,      // answered, or refused this request with the device's own error
        Lost,       // the login is not (or no longer) known, or its control connection failed
        NoAnswer,   // the device sent no answer within the wait: busy, or gone
        CannotTell, // not offered, refused before the device was asked, or failed without the
                    // library's own number
    };
    static LoginAnswer loginAnswerOf(bool done, const ZSDK_Result& result);
    // How a play start failed.
    enum class StartFailure
    {
        None,          // not a start, or answered (the device's own number, or the layer's refusal)
        Unanswered,    // no answer within its wait
        WithoutNumber, // asked of the device, failed without the library's own number: a library that
                       // gives none reads a silence, a refusal and a forgotten session alike
    };
    static StartFailure startFailureOf(const ZSDK_Result& failure);

    // Whether the device still takes this login: a cheap question on it (a day search of the
    // channel; the network settings where the search cannot tell; after a question left unanswered,
    // a second one). Any answer of the device but "not logged in" works (a busy device, no disk, a
    // channel it has not, nothing recorded); that answer and a failed control connection are Lost;
    // NoAnswer when both questions went unanswered (what the login delivers meanwhile decides);
    // CannotTell where no question can tell.
    virtual LoginAnswer loginAnswers(ZSDK_LoginId id, int channel) = 0;

    // The port of the linked device-control layer.
    static std::shared_ptr<DevicePort> library();
};
