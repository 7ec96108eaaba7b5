#include "kp2p/Kp2pInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/ArchiveFlow.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "integrator/LayerServices.h"
#include "kp2p/Kp2pArchive.h"
#include "kp2p/Kp2pFrames.h"
#include "kp2p/Kp2pRoutes.h"
#include "kp2p/Kp2pTables.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayCallbacks.h"

#include <string>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
using zsdk::backends::kp2p::Job;
using zsdk::backends::kp2p::Kp2pJobs;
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
// of its (connection, channel, stream); it opens with the first and closes with the last, and a stop
// that finds it ended by the device closes it for the next play to open again (Kp2pRoutes).
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t, int32_t* vendorPlay) {
        const Kp2pRoutes::Stream stream{static_cast<uint32_t>(session), request.channel,
                                        request.streamKind == 0 ? KP2P_STREAM_MAIN : KP2P_STREAM_SUB};
        Kp2pRoutes& routes = Kp2pRoutes::instance();
        const auto [play, open] = routes.reserve(stream);
        if (open) {
            const bool ok =
                streamCall(kp2p_open_stream(stream.connection, stream.channel, stream.flag)) == KP2P_OK;
            routes.opened(stream, ok);
            if (!ok) {
                routes.release(play);
                return false;
            }
        }
        *vendorPlay = play;
        return true;
    },
    [](uintptr_t, int32_t vendorPlay, uintptr_t key) {
        return Kp2pRoutes::instance().route(vendorPlay, key) || streamCall(KP2P_ERR_FAILED) == KP2P_OK;
    },
    nullptr,
    [](uintptr_t, int32_t vendorPlay) {
        Kp2pRoutes& routes = Kp2pRoutes::instance();
        const auto removed = routes.remove(vendorPlay);
        if (!removed)
            return streamCall(KP2P_ERR_FAILED) == KP2P_OK;
        const auto& [stream, close] = *removed;
        if (!close)
            return true;
        const bool ok =
            streamCall(kp2p_close_stream(stream.connection, stream.channel, stream.flag)) == KP2P_OK;
        routes.closed(stream);
        return ok;
    },
    [] { return lastStreamError; },
};

// The library's reports of a login's own connection ended.
zsdk::backends::ConnectionDrops& connectionDrops()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static zsdk::backends::ConnectionDrops& drops = *new zsdk::backends::ConnectionDrops();
    return drops;
}

constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t handle) { return kp2p_close(static_cast<uint32_t>(handle)) == KP2P_OK; },
    nullptr,
    &connectionDrops,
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
    callbacks.onStopped = &Kp2pInterface::recordStoppedCallback;
    callbacks.onRecordData = &Kp2pInterface::recordDataCallback;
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
    : BaseSdkInterface(std::move(context)), session_(family(), kSessionOperations)
{}

Kp2pInterface::~Kp2pInterface()
{
    endSession(nullptr);
    // A vendor job of an ended archive play still runs in this backend's code until it returns.
    awaitEndedArchivePlays();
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
    // A playback's extra connection is no login's own: only the login's connection marks it lost.
    const bool login = connectionDrops().report(static_cast<int32_t>(handle));
    zsdk::traceLine("Kp2pSdkInterface disconnected: " + std::to_string(handle) +
                    (login ? " (login lost)" : ""));
}

uint32_t Kp2pInterface::openConnection(const ZSDK_LoginInfoInternal& info, ZSDK_Result* result) const
{
    const uint32_t handle = kp2p_create(0);
    if (handle == 0) {
        zsdk::logLine("Kp2pSdkInterface::login() kp2p_create() error");
        zsdk::fail(result, ZSDK_ERR_LOGIN_FAILED);
        return 0;
    }
    const int32_t connected = kp2p_connect(handle, "", info.host.c_str(), session_.portFor(info.port));
    if (connected != KP2P_OK) {
        kp2p_close(handle);
        zsdk::fail(result, ZSDK_ERR_LOGIN_FAILED_2, connected);
        return 0;
    }
    const int32_t loggedIn = kp2p_login(handle, info.user.c_str(), info.password.c_str());
    if (loggedIn != KP2P_OK) {
        kp2p_close(handle);
        session_.loginFailed(loggedIn, result);
        return 0;
    }
    return handle;
}

bool Kp2pInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    const uint32_t handle = openConnection(*info, result);
    if (handle == 0)
        return false;
    session_.opened(static_cast<int32_t>(handle));
    loginInfo_ = std::move(info);
    pool_.reset(handle);
    cachedDeviceInfo_.deviceType = tables::kDeviceType;
    cachedDeviceInfo_.firmwareStamp = tables::kFirmwareStamp;
    cachedDeviceInfo_.analogChannels = tables::kChannels;
    cachedDeviceInfo_.totalChannels = tables::kChannels;
    return succeed(result);
}

bool Kp2pInterface::endSession(ZSDK_Result* result)
{
    // The session's end stops the plays and exports first: they give their connections back.
    const bool ended = session_.end(*this, result);
    // Each close is a library logout that may wait for a device that does not answer: other devices'
    // calls go on meanwhile, as for the session's own.
    const std::vector<uint32_t> extras = pool_.takeExtras();
    outsideLayerLock([&extras] {
        for (const uint32_t extra : extras)
            kp2p_close(extra);
    });
    pool_.reset(0);
    loginInfo_.reset();
    return ended;
}

bool Kp2pInterface::logout(ZSDK_Result* result)
{
    return endSession(result);
}

uint32_t Kp2pInterface::acquireConnection(ZSDK_Result* result)
{
    if (!session_.isOpen() || !loginInfo_) {
        zsdk::fail(result, ZSDK_ERR_NOT_LOGGED_IN);
        return 0;
    }
    const std::shared_ptr<ZSDK_LoginInfoInternal> info = loginInfo_;
    return pool_.acquire([this, info](ZSDK_Result* r) { return openConnection(*info, r); }, result);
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

bool Kp2pInterface::getArchiveAvailable(bool* available, ZSDK_Result* result)
{
    // The library cannot tell; the archive is there to search.
    if (available)
        *available = true;
    return succeed(result);
}

bool Kp2pInterface::archiveSearch(ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    info->intervals.clear();
    const uint8_t channel = static_cast<uint8_t>(info->channel & 0xFF);
    const uint32_t search = kp2p_rec_find_file_start(static_cast<uint32_t>(session_.login()), 1, &channel,
                                                     zsdk::netTimeToTime(info->begin),
                                                     zsdk::netTimeToTime(info->end), KP2P_FIND_ALL);
    if (search == 0)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_SEARCH);
    while (const Kp2pFilePage* page = kp2p_rec_find_file_next(search)) {
        if (page->count == 0)
            break;
        tables::addSearchPage(*page, info->begin.day, info->intervals);
    }
    kp2p_rec_find_file_stop(search);
    return succeed(result);
}

bool Kp2pInterface::doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const uint32_t connection = acquireConnection(result);
    if (connection == 0)
        return false;
    const ZSDK_ArchivePlayInfo& request = play->request();
    const uint8_t channel = static_cast<uint8_t>(request.channel & 0xFF);
    Job job;
    job.kind = Job::Kind::Play;
    job.layerHandle = play->playHandle();
    Kp2pJobs::instance().set(connection, job);
    const uint32_t vendorPlay =
        kp2p_rec_play_start2(connection, 1, &channel, zsdk::netTimeToTime(play->resumeTime()),
                             zsdk::netTimeToTime(request.end), tables::playTypeOf(request.recordType), 0);
    if (vendorPlay == 0) {
        Kp2pJobs::instance().take(Job::Kind::Play, play->playHandle());
        pool_.release(connection);
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_PLAY);
    }
    Kp2pJobs::instance().started(connection, vendorPlay);
    play->setVendorHandle(static_cast<int32_t>(vendorPlay));
    return succeed(result);
}

bool Kp2pInterface::doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t answer = kp2p_rec_play_stop(static_cast<uint32_t>(play->vendorHandle()));
    // An unknown playback runs no more: its connection is free all the same.
    if (answer != KP2P_OK && answer != KP2P_ERR_BAD_HANDLE)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, answer);
    if (const auto connection = Kp2pJobs::instance().take(Job::Kind::Play, play->playHandle()))
        pool_.release(*connection);
    if (answer != KP2P_OK)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, answer);
    return succeed(result);
}

namespace {

bool playControl(int32_t answer, const char* what, ZSDK_Result* result)
{
    if (answer == KP2P_OK)
        return succeed(result);
    zsdk::logLine(std::string("Kp2pSdkInterface::") + what + " error");
    return zsdk::fail(result, ZSDK_ERR_ARCHIVE_CONTROL, answer);
}

} // namespace

bool Kp2pInterface::archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return playControl(kp2p_rec_play_pause(static_cast<uint32_t>(play->vendorHandle())),
                       "archiveVideoPause() kp2p_rec_play_pause()", result);
}

bool Kp2pInterface::archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return playControl(kp2p_rec_play_continue(static_cast<uint32_t>(play->vendorHandle())),
                       "archiveVideoResume() kp2p_rec_play_continue()", result);
}

bool Kp2pInterface::sendSpeed(ArchivePlayInfo* play, const char* name)
{
    if (!play)
        return false;
    std::lock_guard lock(play->mutex());
    return playControl(kp2p_rec_play_speed(static_cast<uint32_t>(play->vendorHandle()), play->speed()), name,
                       nullptr);
}

bool Kp2pInterface::archiveVideoSlowDown(ArchivePlayInfo* play)
{
    return sendSpeed(play, "archiveVideoSlowDown() kp2p_rec_play_speed()");
}

bool Kp2pInterface::archiveVideoSpeedUp(ArchivePlayInfo* play)
{
    return sendSpeed(play, "archiveVideoSpeedUp() kp2p_rec_play_speed()");
}

bool Kp2pInterface::doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const uint32_t connection = acquireConnection(result);
    if (connection == 0)
        return false;
    const ZSDK_ArchiveExportInfo& request = exportInfo->request();
    exportInfo->setTempFileName(1);
    if (!exportInfo->openExportTempFile()) {
        pool_.release(connection);
        return zsdk::fail(result, exportInfo->downloadFailure(ZSDK_ERR_EXPORT));
    }
    // The device counts its recordings on its own wall clock, the scale of the request's date-times:
    // the range goes to it as it is.
    Job job;
    job.kind = Job::Kind::Export;
    job.layerHandle = exportInfo->exportHandle();
    job.begin = zsdk::netTimeToTime(request.begin);
    job.end = zsdk::netTimeToTime(request.end);
    Kp2pJobs::instance().set(connection, job);
    const uint8_t channel = request.channel;
    const uint32_t vendorPlay = kp2p_rec_play_start(connection, 1, &channel, job.begin, job.end, 1);
    if (vendorPlay == 0) {
        Kp2pJobs::instance().take(Job::Kind::Export, exportInfo->exportHandle());
        pool_.release(connection);
        exportInfo->removeExportTempFile();
        return zsdk::fail(result, ZSDK_ERR_EXPORT);
    }
    Kp2pJobs::instance().started(connection, vendorPlay);
    exportInfo->setVendorHandle(static_cast<int32_t>(vendorPlay));
    return succeed(result);
}

bool Kp2pInterface::doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    if (!exportInfo)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("Kp2pSdkInterface::doArchiveVideoStopExport() exportInfo: " +
                  zsdk::handleToString(static_cast<uint32_t>(exportInfo->exportHandle())));
    // Called from the export's own callback at its end, this returns at once.
    const int32_t answer = kp2p_rec_play_stop(static_cast<uint32_t>(exportInfo->vendorHandle()));
    if (answer != KP2P_OK && answer != KP2P_ERR_BAD_HANDLE)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, answer);
    if (const auto connection = Kp2pJobs::instance().take(Job::Kind::Export, exportInfo->exportHandle()))
        pool_.release(*connection);
    // Closed before it goes.
    exportInfo->removeExportTempFile();
    if (answer != KP2P_OK)
        return zsdk::fail(result, ZSDK_ERR_ARCHIVE_STOP, answer);
    return succeed(result);
}

void Kp2pInterface::recordDataCallback(uint32_t handle, uint32_t vendorPlay, int32_t type,
                                       const uint8_t* data, uint32_t size, const Kp2pRecordFrame* frame,
                                       uint32_t timeLow, uint32_t timeHigh)
{
    const std::optional<Job> job = Kp2pJobs::instance().of(handle, vendorPlay);
    if (!job || !data || !frame)
        return;
    const uint64_t seconds = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    const bool video = type == KP2P_PACKET_KEY || type == KP2P_PACKET_OTHER;
    if (job->kind == Job::Kind::Play) {
        if (!video && type != KP2P_PACKET_AUDIO)
            return;
        ZSDK_MediaPacket packet;
        tables::fillRecordPacket(type, data, size, *frame, seconds, family(), packet);
        zsdk::pushArchivePacket(job->layerHandle, packet);
        return;
    }
    // The temporary file is read back as a raw video stream: audio stays out of it. A frame that
    // could not be written ended the export.
    if (video && !zsdk::writeExportData(job->layerHandle, static_cast<int32_t>(vendorPlay), data, size))
        return;
    if (static_cast<int64_t>(seconds) > job->end) {
        zsdk::finishDownloadedExport(job->layerHandle, static_cast<int32_t>(vendorPlay));
        return;
    }
    if (const auto percent = Kp2pJobs::instance().advance(
            handle, tables::exportPercent(static_cast<int64_t>(seconds), job->begin, job->end)))
        zsdk::reportExportProgress(job->layerHandle, *percent);
}

void Kp2pInterface::recordStoppedCallback(uint32_t handle, uint32_t vendorPlay, int32_t reason)
{
    const std::optional<Job> job = Kp2pJobs::instance().of(handle, vendorPlay);
    if (!job || job->kind != Job::Kind::Export)
        return;
    // The export ends with the recording: at the end of the asked range, or earlier when the
    // device has no more.
    if (reason == KP2P_OK)
        zsdk::finishDownloadedExport(job->layerHandle, static_cast<int32_t>(vendorPlay));
    else
        zsdk::backends::failDownloadedExport(job->layerHandle, static_cast<int32_t>(vendorPlay),
                                             ZSDK_ERR_EXPORT, reason);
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
    for (const Kp2pRoutes::Route& route : Kp2pRoutes::instance().frameArrived(stream)) {
        liveFlow().deliver(route.key, route.vendorPlay, frame,
                           [](const tables::Frame& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
                              ZSDK_MediaPacket& packet) { tables::fillMediaPacket(f, row, clock, packet); });
    }
}
