#include "kp2p/Kp2pInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "integrator/LayerServices.h"
#include "kp2p/Kp2pFrames.h"
#include "kp2p/Kp2pRoutes.h"
#include "kp2p/Kp2pTables.h"
#include "playback/LivePlayInfo.h"

#include <string>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
using zsdk::backends::kp2p::Kp2pRoutes;
namespace tables = zsdk::backends::kp2p;

namespace {

const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(3);
    return row;
}

bool succeed(ZSDK_Result* result)
{
    if (result)
        *result = ZSDK_Result{};
    return true;
}

// The library keeps no last error; each call answers its own. The live flow asks right after a
// failure on the same thread, so the backend keeps the last answer of its stream calls here.
thread_local int32_t lastStreamError = 0;

int32_t streamCall(int32_t answer)
{
    lastStreamError = answer;
    return answer;
}

// The library's stream calls in the shape of the common live flow. A vendor stream serves every play
// of its (connection, channel, stream); it opens with the first and closes with the last.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t, int32_t* vendorPlay) {
        const Kp2pRoutes::Stream stream{static_cast<uint32_t>(session), request.channel,
                                        request.streamKind == 0 ? KP2P_STREAM_MAIN : KP2P_STREAM_SUB};
        const auto [play, first] = Kp2pRoutes::instance().reserve(stream);
        if (first &&
            streamCall(kp2p_open_stream(stream.connection, stream.channel, stream.flag)) != KP2P_OK) {
            Kp2pRoutes::instance().release(play);
            return false;
        }
        *vendorPlay = play;
        return true;
    },
    [](uintptr_t, int32_t vendorPlay, uintptr_t key) {
        return Kp2pRoutes::instance().route(vendorPlay, key) || streamCall(KP2P_ERR_FAILED) == KP2P_OK;
    },
    nullptr,
    [](uintptr_t, int32_t vendorPlay) {
        const auto removed = Kp2pRoutes::instance().remove(vendorPlay);
        if (!removed)
            return streamCall(KP2P_ERR_FAILED) == KP2P_OK;
        const auto& [stream, last] = *removed;
        return !last ||
               streamCall(kp2p_close_stream(stream.connection, stream.channel, stream.flag)) == KP2P_OK;
    },
    [] { return lastStreamError; },
};

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t handle) { return kp2p_close(static_cast<uint32_t>(handle)) == KP2P_OK; },
    nullptr,
};

const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

constexpr Kp2pCallbacks callbackTable()
{
    Kp2pCallbacks callbacks{};
    callbacks.onDisconnect = &Kp2pInterface::disconnectCallback;
    callbacks.onFrame = &Kp2pInterface::frameCallback;
    return callbacks;
}

// Installs the backend of protocol 3 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(
        3, [](const zsdk::BackendContext& context) { return std::make_unique<Kp2pInterface>(context); });
    zsdk::setVendorLibrary(3, zsdk::VendorLibrary{&Kp2pInterface::init, &Kp2pInterface::cleanup});
    return true;
}();

} // namespace

Kp2pInterface::Kp2pInterface(zsdk::BackendContext context)
    : context_(std::move(context)), session_(family(), kSessionOperations)
{}

Kp2pInterface::~Kp2pInterface()
{
    session_.end(*this, nullptr);
}

uintptr_t Kp2pInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

bool Kp2pInterface::init(ZSDK_Result* result)
{
    static const Kp2pCallbacks kCallbacks = callbackTable();
    return zsdk::backends::libraryResult(kp2p_init(&kCallbacks) == KP2P_OK, ZSDK_ERR_VENDOR_INIT, 0, result);
}

bool Kp2pInterface::cleanup(ZSDK_Result* result)
{
    return zsdk::backends::libraryResult(kp2p_exit() == KP2P_OK, ZSDK_ERR_VENDOR_CLEANUP, 0, result);
}

void Kp2pInterface::disconnectCallback(uint32_t handle, void*)
{
    zsdk::traceLine("Kp2pSdkInterface disconnected: " + std::to_string(handle));
}

bool Kp2pInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    const uint32_t handle = kp2p_create(0);
    if (handle == 0) {
        zsdk::logLine("Kp2pSdkInterface::login() kp2p_create() error");
        return zsdk::fail(result, ZSDK_ERR_LOGIN_FAILED);
    }
    const int32_t connected = kp2p_connect(handle, "", info->host.c_str(), session_.portFor(info->port));
    if (connected != KP2P_OK) {
        kp2p_close(handle);
        return zsdk::fail(result, ZSDK_ERR_LOGIN_FAILED_2, connected);
    }
    const int32_t loggedIn = kp2p_login(handle, info->user.c_str(), info->password.c_str());
    if (loggedIn != KP2P_OK) {
        kp2p_close(handle);
        return session_.loginFailed(loggedIn, result);
    }
    session_.opened(static_cast<int32_t>(handle));
    cachedDeviceInfo_.deviceType = tables::kDeviceType;
    cachedDeviceInfo_.firmwareStamp = tables::kFirmwareStamp;
    cachedDeviceInfo_.analogChannels = tables::kChannels;
    cachedDeviceInfo_.totalChannels = tables::kChannels;
    return succeed(result);
}

bool Kp2pInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

bool Kp2pInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    return row && row->served && row->rule == zsdk::backends::FeatureRule::Always;
}

bool Kp2pInterface::getChannelsInfo(std::vector<std::string>* names, ZSDK_Result*)
{
    if (!names)
        return false;
    // The library has no channel names: the family answers empty ones.
    names->insert(names->end(), tables::kChannelNames, std::string());
    return true;
}

bool Kp2pInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().play(*this, sessionKey(), *play, result);
}

bool Kp2pInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

bool Kp2pInterface::doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*)
{
    return false;
}

bool Kp2pInterface::doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*)
{
    return false;
}

void Kp2pInterface::frameCallback(uint32_t handle, void*, int32_t type, const uint8_t* data, uint32_t size,
                                  uint32_t channel, int32_t streamFlag, void*, int32_t width, int32_t height,
                                  void*, void*, void*, const char* codec)
{
    const tables::Frame frame{type, data, size, width, height, codec};
    if (!data || !tables::isDelivered(frame))
        return;
    // Only the plays of this connection's channel and stream take the frame.
    const Kp2pRoutes::Stream stream{handle, channel & 0xFFFFu, streamFlag};
    for (const Kp2pRoutes::Route& route : Kp2pRoutes::instance().routesOf(stream)) {
        liveFlow().deliver(route.key, route.vendorPlay, frame,
                           [](const tables::Frame& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
                              ZSDK_MediaPacket& packet) { tables::fillMediaPacket(f, row, clock, packet); });
    }
}
