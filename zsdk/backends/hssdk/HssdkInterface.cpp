#include "hssdk/HssdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "hssdk/HssdkRecords.h"
#include "hssdk/HssdkTables.h"
#include "playback/LivePlayInfo.h"

#include <string>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace records = zsdk::backends::hssdk;

namespace {

// Every live request of this library asks for raw data in this mode.
constexpr int32_t kRawDataMode = 2;

const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(9);
    return row;
}

bool succeed(ZSDK_Result* result)
{
    if (result)
        *result = ZSDK_Result{};
    return true;
}

// The library takes the data callback with the start, and its stop is by the stream's identifier.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t key, int32_t* vendorPlay) {
        const HssdkRealDataRequest record{request.channel, request.streamKind == 0 ? 0 : 1, kRawDataMode};
        *vendorPlay = IPCNET_StartRawData(static_cast<int32_t>(session), &record,
                                          &HssdkInterface::liveVideoCallback, key);
        zsdk::traceLine("-------------------------HssdkInterface RealDataID " + std::to_string(*vendorPlay) +
                        "-------------------------");
        return *vendorPlay >= 0;
    },
    nullptr,
    nullptr,
    [](uintptr_t, int32_t vendorPlay) { return IPCNET_StopRawData(vendorPlay); },
    &IPCNET_GetLastError,
};

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) { return IPCNET_Logout(login); },
    &IPCNET_GetLastError,
};

const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// Installs the backend of protocol 9 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(
        9, [](const zsdk::BackendContext& context) { return std::make_unique<HssdkInterface>(context); });
    zsdk::setVendorLibrary(9, zsdk::VendorLibrary{&HssdkInterface::init, &HssdkInterface::cleanup});
    return true;
}();

} // namespace

HssdkInterface::HssdkInterface(zsdk::BackendContext context)
    : context_(std::move(context)), session_(family(), kSessionOperations)
{}

HssdkInterface::~HssdkInterface()
{
    session_.end(*this, nullptr);
}

uintptr_t HssdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

bool HssdkInterface::init(ZSDK_Result* result)
{
    const bool ready = IPCNET_Init();
    if (ready)
        IPCNET_SetNetExceptionCallBack(&HssdkInterface::netExceptionCallback, 0);
    return zsdk::backends::libraryResult(ready, ZSDK_ERR_VENDOR_INIT, ready ? 0 : IPCNET_GetLastError(),
                                         result);
}

bool HssdkInterface::cleanup(ZSDK_Result* result)
{
    IPCNET_SetNetExceptionCallBack(nullptr, 0);
    const bool done = IPCNET_Cleanup();
    return zsdk::backends::libraryResult(done, ZSDK_ERR_VENDOR_CLEANUP, done ? 0 : IPCNET_GetLastError(),
                                         result);
}

void HssdkInterface::netExceptionCallback(int32_t, int32_t, int32_t exception, uintptr_t)
{
    zsdk::logLine("HssdkInterface::doLiveVideoPlay() net exception: " + std::to_string(exception));
}

bool HssdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The library tells nothing of the device: every login is of a one-channel IP camera.
    cachedDeviceInfo_ = records::cameraDeviceInfo();
    const uint16_t port = session_.portFor(info->port);
    const int32_t login =
        IPCNET_Login(info->host.c_str(), port, info->user.c_str(), info->password.c_str(), 0);
    zsdk::traceLine("HssdkInterface LoginID = " + std::to_string(login));
    if (login <= 0) {
        const int32_t error = IPCNET_GetLastError();
        zsdk::traceLine("HssdkInterface LoginID = -1, error");
        return session_.loginFailed(error, result);
    }
    session_.opened(login);
    info->port = port;
    return succeed(result);
}

bool HssdkInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

bool HssdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    return row && row->served && row->rule == zsdk::backends::FeatureRule::Always;
}

bool HssdkInterface::PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    if (!control)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A command without a vendor command is refused before it reaches the device.
    const int32_t command = family().vendorPtz(control->command);
    if (command < 0)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t speed = records::ptzSpeed(control->speed);
    zsdk::traceLine("---------------- HssdkInterface::PTZControl channel " +
                    std::to_string(control->channel) + " speed " + std::to_string(control->speed / 2) +
                    " ---------");
    if (!IPCNET_PTZControl(session_.login(), control->channel, command, speed, speed, control->stop))
        return zsdk::fail(result, ZSDK_ERR_PTZ, IPCNET_GetLastError());
    return succeed(result);
}

bool HssdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().play(*this, sessionKey(), *play, result);
}

bool HssdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

bool HssdkInterface::doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*)
{
    return false;
}

bool HssdkInterface::doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*)
{
    return false;
}

void HssdkInterface::liveVideoCallback(int32_t realDataId, const HssdkStreamHeader* header,
                                       const uint8_t* data, uint32_t size, uintptr_t user)
{
    if (!user)
        return;
    liveFlow().deliver(user, realDataId, records::HssdkFrame{header, data, size},
                       [](const records::HssdkFrame& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
                          ZSDK_MediaPacket& packet) { records::fillMediaPacket(f, row, clock, packet); });
}
