#include "netsdk/NetsdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "netsdk/NetsdkRecords.h"
#include "netsdk/NetsdkTables.h"
#include "playback/LivePlayInfo.h"

#include <string>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace tables = zsdk::backends::netsdk;

namespace {

const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(1);
    return row;
}

void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

int32_t lastError()
{
    return NetSdk_GetLastError();
}

// The library's live calls in the shape of the common live flow.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t, int32_t* vendorPlay) {
        const NetsdkClientRecord record{request.channel, request.streamKind == 0 ? 0 : 1, {0, 0, 0}};
        *vendorPlay = NetSdk_RealPlay(static_cast<int32_t>(session), &record);
        return *vendorPlay >= 0;
    },
    [](uintptr_t, int32_t vendorPlay, uintptr_t key) {
        return NetSdk_SetRealDataCallback(vendorPlay, &NetsdkInterface::liveVideoCallback, key);
    },
    [](uintptr_t, int32_t vendorPlay) {
        return NetSdk_DelRealDataCallback(vendorPlay, &NetsdkInterface::liveVideoCallback, 0);
    },
    [](uintptr_t, int32_t vendorPlay) { return NetSdk_StopRealPlay(vendorPlay, 0); },
    lastError,
};

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) { return NetSdk_Logout(login) != 0; },
    lastError,
};

const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// Installs the backend of protocol 1 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(
        1, [](const zsdk::BackendContext& context) { return std::make_unique<NetsdkInterface>(context); });
    zsdk::setVendorLibrary(1, zsdk::VendorLibrary{&NetsdkInterface::init, &NetsdkInterface::cleanup});
    return true;
}();

} // namespace

NetsdkInterface::NetsdkInterface(zsdk::BackendContext context)
    : context_(std::move(context)), session_(family(), kSessionOperations)
{}

NetsdkInterface::~NetsdkInterface()
{
    session_.end(*this, nullptr);
}

uintptr_t NetsdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

int32_t NetsdkInterface::waitMs(const char* name) const
{
    const zsdk::backends::TimeoutRow* row = family().timeout(name);
    if (!row)
        return context_.timeoutEntryMs(0);
    return row->layerEntry >= 0 ? context_.timeoutEntryMs(static_cast<std::size_t>(row->layerEntry))
                                : row->fixedMs;
}

bool NetsdkInterface::init(ZSDK_Result* result)
{
    const int32_t answer = H264_DVR_Init(nullptr, 0);
    if (answer < 1)
        zsdk::traceLine("H264_DVR_Init error");
    zsdk::traceLine("H264_DVR_Init " + std::to_string(answer));
    return zsdk::backends::libraryResult(answer >= 1, ZSDK_ERR_VENDOR_INIT, answer >= 1 ? 0 : lastError(),
                                         result);
}

bool NetsdkInterface::cleanup(ZSDK_Result* result)
{
    // The layer's temporary folder is left alone: it is the user's, shared by every client process
    // of that user, and each export removes its own temporary file.
    const bool done = NetSdk_Cleanup();
    return zsdk::backends::libraryResult(done, ZSDK_ERR_VENDOR_CLEANUP, done ? 0 : lastError(), result);
}

bool NetsdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZSDK_Result local{};
    if (!H264_DVR_SetConnectTime(waitMs("connect"), 1)) {
        local.vendorCode = lastError();
        zsdk::logLine("NetsdkInterface::login() H264_DVR_SetConnectTime() error: " +
                      std::to_string(local.vendorCode));
    }
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    ability_ = NetsdkAbilityRecord{};

    NetsdkDeviceRecord device{};
    const uint16_t port = session_.portFor(info->port);
    int32_t error = 0;
    const int32_t login = NetSdk_Login(info->host.c_str(), port, info->user.c_str(), info->password.c_str(),
                                       &device, &error, 0);
    zsdk::traceLine("NetSDK LoginID = " + std::to_string(login));
    if (login == 0) {
        zsdk::traceLine("NetSDK LoginID = 0, error");
        return session_.loginFailed(error, result);
    }

    const std::optional<ZSDK_DeviceInfo> deviceInfo = tables::deviceInfoFromRecord(device);
    if (!deviceInfo) {
        zsdk::logLine("NetsdkInterface::login() the device record holds impossible channel counts");
        NetSdk_Logout(login);
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO);
    }
    session_.opened(login);
    cachedDeviceInfo_ = *deviceInfo;
    info->port = port;

    // Each login reads its own device's abilities; a failed read leaves them all off.
    uint32_t returned = 0;
    if (H264_DVR_GetDevConfig(login, NETSDK_CONFIG_ABILITY, -1, &ability_, sizeof ability_, &returned,
                              waitMs("ability")) < 1)
        ability_ = NetsdkAbilityRecord{};
    copyOut(local, result);
    return true;
}

bool NetsdkInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

bool NetsdkInterface::deviceOffers(int32_t feature)
{
    switch (feature) {
    case ZSDK_FEATURE_WIFI:
        return ability_.wifi != 0;
    case ZSDK_FEATURE_DIGITAL_CHANNELS:
        return cachedDeviceInfo_.digitalChannels >= 1 && cachedDeviceInfo_.deviceType == 1;
    case ZSDK_FEATURE_RECORD_SETTINGS: {
        bool available = false;
        return getArchiveAvailable(&available, nullptr) && available;
    }
    default:
        return false;
    }
}

bool NetsdkInterface::familyOffers(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    if (!row)
        return false;
    return row->rule == zsdk::backends::FeatureRule::Always || deviceOffers(feature);
}

bool NetsdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    return row && row->served && familyOffers(feature);
}

bool NetsdkInterface::getArchiveAvailable(bool* available, ZSDK_Result* result)
{
    if (!available)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    *available = false;
    NetsdkStorageRecord storage{};
    uint32_t returned = 0;
    if (H264_DVR_GetDevConfig(session_.login(), NETSDK_CONFIG_STORAGE, 0, &storage, sizeof storage, &returned,
                              waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_AVAILABLE, lastError());
    *available = storage.diskCount > 0 && storage.disks[0].partitionCount > 0;
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    if (!control)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A command without a vendor command is refused before it reaches the device.
    const int32_t command = family().vendorPtz(control->command);
    if (command < 0)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (!NetSdk_PTZControl(session_.login(), control->channel, command, control->stop, control->speed))
        return zsdk::fail(result, ZSDK_ERR_PTZ, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().play(*this, static_cast<uintptr_t>(static_cast<uint32_t>(session_.login())), *play,
                           result);
}

bool NetsdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

bool NetsdkInterface::doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result* result)
{
    return zsdk::notSupported(result);
}

bool NetsdkInterface::doArchiveVideoStopExport(ExportInfo*, ZSDK_Result* result)
{
    return zsdk::notSupported(result);
}

int32_t NetsdkInterface::liveVideoCallback(int32_t vendorPlay, const NetsdkFrameRecord* frame, uintptr_t user)
{
    if (!frame)
        return 0;
    return liveFlow().deliver(
        user, vendorPlay, *frame,
        [](const NetsdkFrameRecord& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
           ZSDK_MediaPacket& packet) { tables::fillMediaPacket(f, row, 0, clock, packet); });
}
