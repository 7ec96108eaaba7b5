#include "netsdk/NetsdkInterface.h"

#include "backend/BackendFactory.h"
#include "common/LiveStreams.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "integrator/SdkIntegrator.h"
#include "netsdk/NetsdkRecords.h"
#include "netsdk/NetsdkTables.h"
#include "playback/LivePlayInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

using zsdk::backends::LiveStreams;
namespace tables = zsdk::backends::netsdk;

namespace {

// Table entry of the connect wait (set by callers as time-out kind 1).
constexpr std::size_t kConnectWaitEntry = 2;
// Table entry of the general wait (kind 0).
constexpr std::size_t kGeneralWaitEntry = 0;

void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

std::string boolText(bool value)
{
    return value ? "1" : "0";
}

int32_t timeoutEntry(std::size_t entry)
{
    return zsdk::SdkIntegrator::instance().timeouts().at(entry);
}

// Installs the backend of protocol 1 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(1, [] { return std::make_unique<NetsdkInterface>(); });
    zsdk::setVendorLibrary(1, zsdk::VendorLibrary{&NetsdkInterface::init, &NetsdkInterface::cleanup});
    return true;
}();

} // namespace

bool NetsdkInterface::init(ZSDK_Result* result)
{
    ZSDK_Result local{};
    const int32_t answer = H264_DVR_Init(nullptr, 0);
    if (answer < 1) {
        zsdk::traceLine("H264_DVR_Init error");
        local = ZSDK_Result{ZSDK_ERR_VENDOR_INIT, NetSdk_GetLastError(), 0};
    }
    zsdk::traceLine("H264_DVR_Init " + std::to_string(answer));
    zsdk::traceLine("Result " + std::to_string(local.code));
    copyOut(local, result);
    return local.code == ZSDK_OK;
}

bool NetsdkInterface::cleanup(ZSDK_Result* result)
{
    // The layer's temporary folder is left alone: it is the user's, shared by every client process
    // of that user, and each export removes its own temporary file.
    ZSDK_Result local{};
    if (!NetSdk_Cleanup())
        local = ZSDK_Result{ZSDK_ERR_VENDOR_CLEANUP, NetSdk_GetLastError(), 0};
    copyOut(local, result);
    return local.code == ZSDK_OK;
}

NetsdkInterface::~NetsdkInterface()
{
    ZSDK_Result ignored{};
    endSession(ignored);
}

bool NetsdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZSDK_Result local{};
    if (!H264_DVR_SetConnectTime(timeoutEntry(kConnectWaitEntry), 1)) {
        local.vendorCode = NetSdk_GetLastError();
        zsdk::logLine("NetsdkInterface::login() H264_DVR_SetConnectTime() error: " +
                      std::to_string(local.vendorCode));
    }
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    ability_.fill(0);

    NetsdkDeviceRecord device{};
    uint16_t port = static_cast<uint16_t>(info->port & 0xFFFF);
    if (port == 0)
        port = tables::kDefaultPort;
    int32_t error = 0;
    loginHandle_ = NetSdk_Login(info->host.c_str(), port, info->user.c_str(), info->password.c_str(), &device,
                                &error, 0);
    zsdk::traceLine("NetSDK LoginID = " + std::to_string(loginHandle_));
    if (loginHandle_ == 0) {
        zsdk::traceLine("NetSDK LoginID = 0, error");
        local = ZSDK_Result{
            zsdk::backends::mapVendorError(tables::kLoginErrors, error, tables::kOtherLoginError), error, 0};
        copyOut(local, result);
        return false;
    }

    const std::optional<ZSDK_DeviceInfo> deviceInfo = zsdk::backends::netsdk::deviceInfoFromRecord(device);
    if (!deviceInfo) {
        zsdk::logLine("NetsdkInterface::login() the device record holds impossible channel counts");
        NetSdk_Logout(loginHandle_);
        loginHandle_ = 0;
        local = ZSDK_Result{ZSDK_ERR_DEVICE_INFO, 0, 0};
        copyOut(local, result);
        return false;
    }
    cachedDeviceInfo_ = *deviceInfo;
    info->port = port;

    // Each login reads its own device's abilities; a failed read leaves them all off.
    uint32_t returned = 0;
    if (H264_DVR_GetDevConfig(loginHandle_, NETSDK_CONFIG_ABILITY, -1, ability_.data(), NETSDK_ABILITY_SIZE,
                              &returned, tables::kAbilityWaitMs) < 1)
        ability_.fill(0);
    copyOut(local, result);
    return true;
}

bool NetsdkInterface::endSession(ZSDK_Result& result)
{
    if (loginHandle_ == 0)
        return true;
    stopAllLivePlays();
    stopAllArchivePlays();
    stopAllExports();
    stopAllFirmwareUpgrades();
    const int32_t answer = NetSdk_Logout(loginHandle_);
    loginHandle_ = 0;
    if (answer == 0) {
        result = ZSDK_Result{ZSDK_ERR_LOGOUT_FAILED, NetSdk_GetLastError(), 0};
        return false;
    }
    return true;
}

bool NetsdkInterface::logout(ZSDK_Result* result)
{
    ZSDK_Result local{};
    const bool done = endSession(local);
    copyOut(local, result);
    return done;
}

bool NetsdkInterface::wifiAbility() const
{
    return ability_[tables::kWifiAbilityByte] != 0;
}

bool NetsdkInterface::getSupported(int32_t feature)
{
    if (std::find(tables::kAlwaysSupported.begin(), tables::kAlwaysSupported.end(), feature) !=
        tables::kAlwaysSupported.end())
        return true;
    switch (feature) {
    case ZSDK_FEATURE_WIFI:
        return wifiAbility();
    case ZSDK_FEATURE_DIGITAL_CHANNELS:
        return cachedDeviceInfo_.digitalChannels >= 1 && cachedDeviceInfo_.deviceType == 1;
    case ZSDK_FEATURE_RECORD_SETTINGS: {
        bool available = false;
        ZSDK_Result ignored{};
        return getArchiveAvailable(&available, &ignored) && available;
    }
    default:
        return false;
    }
}

bool NetsdkInterface::getArchiveAvailable(bool* available, ZSDK_Result* result)
{
    if (!available)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    *available = false;
    std::array<uint8_t, NETSDK_STORAGE_SIZE> storage{};
    uint32_t returned = 0;
    if (H264_DVR_GetDevConfig(loginHandle_, NETSDK_CONFIG_STORAGE, 0, storage.data(), NETSDK_STORAGE_SIZE,
                              &returned, timeoutEntry(kGeneralWaitEntry)) < 1)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_AVAILABLE, NetSdk_GetLastError());
    int32_t disks = 0;
    int32_t firstDiskPartitions = 0;
    std::memcpy(&disks, storage.data(), sizeof disks);
    std::memcpy(&firstDiskPartitions, storage.data() + 8, sizeof firstDiskPartitions);
    *available = disks > 0 && firstDiskPartitions > 0;
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    if (!control)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A command without a vendor command is refused before it reaches the device.
    const std::optional<int32_t> command =
        zsdk::backends::reverseLookup(tables::kPtzCommands, control->command);
    if (!command)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (!NetSdk_PTZControl(loginHandle_, control->channel, *command, control->stop, control->speed))
        return zsdk::fail(result, ZSDK_ERR_PTZ, NetSdk_GetLastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const NetsdkClientRecord request{
        play->request().channel, play->request().streamKind == 0 ? 0 : 1, {0, 0, 0}};
    const int32_t vendorPlay = NetSdk_RealPlay(loginHandle_, &request);
    zsdk::traceLine("NETSdk sdkPlayHandle " + std::to_string(vendorPlay));
    if (vendorPlay < 0)
        return zsdk::fail(result, ZSDK_ERR_LIVE_START, NetSdk_GetLastError());

    const uintptr_t key = LiveStreams::open(*this, play->playHandle());
    const bool callbackSet = NetSdk_SetRealDataCallback(vendorPlay, &NetsdkInterface::liveVideoCallback, key);
    zsdk::traceLine("NETSdk set bool " + boolText(callbackSet));
    if (!callbackSet) {
        const int32_t error = NetSdk_GetLastError();
        NetSdk_StopRealPlay(vendorPlay, 0);
        LiveStreams::close(key);
        return zsdk::fail(result, ZSDK_ERR_LIVE_DELIVERY, error);
    }
    play->setVendorHandle(vendorPlay);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool NetsdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("NetsdkInterface::doLiveVideoStop() playInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(play->playHandle())));
    ZSDK_Result local{};
    const int32_t vendorPlay = play->vendorHandle();
    const bool removed = NetSdk_DelRealDataCallback(vendorPlay, &NetsdkInterface::liveVideoCallback, 0);
    zsdk::traceLine("NETSdk del bool " + boolText(removed));
    if (!removed)
        local = ZSDK_Result{ZSDK_ERR_LIVE_STOP_2, NetSdk_GetLastError(), 0};
    const bool stopped = NetSdk_StopRealPlay(vendorPlay, 0);
    zsdk::traceLine("NETSdk stop bool " + boolText(stopped));
    if (!stopped)
        local = ZSDK_Result{ZSDK_ERR_LIVE_STOP, NetSdk_GetLastError(), 0};
    // Also after a failed stop no frame of the play reaches the layer any more.
    LiveStreams::close(static_cast<uintptr_t>(static_cast<uint32_t>(play->playHandle())));
    copyOut(local, result);
    return removed && stopped;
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
    const LiveStreams::Outcome outcome = LiveStreams::deliver(
        user, vendorPlay, [frame](zsdk::backends::PacketClock& clock, ZSDK_MediaPacket& packet) {
            zsdk::backends::netsdk::fillMediaPacket(*frame, 0, clock, packet);
        });
    switch (outcome) {
    case LiveStreams::Outcome::Delivered:
        return 1;
    case LiveStreams::Outcome::NoPlay:
        zsdk::logLine("NetsdkInterface::liveVideoCallback() invalid internalPlayInfo: " +
                      zsdk::handleToString(static_cast<uint64_t>(user)));
        return 0;
    case LiveStreams::Outcome::OtherVendorHandle:
        zsdk::logLine("NetsdkInterface::liveVideoCallback() invalid lRealHandle: " +
                      std::to_string(vendorPlay));
        return 0;
    case LiveStreams::Outcome::BeforeKeyFrame:
        return 0;
    }
    return 0;
}
