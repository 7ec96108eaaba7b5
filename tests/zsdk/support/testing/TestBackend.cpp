/*
 * Plays a cached test stream, or a scripted failure, through the same entry points a real backend
 * has. Each play, export or upgrade becomes a StreamWorker that startWorker registers under a new
 * vendor handle, and the matching stop finds the worker again by that handle. Live calls go
 * through a shared LiveFlow, which comes back to startLive and stopLive by way of a table of
 * operations; the other kinds start their workers directly. The worker steps use the backend
 * itself, so every worker has to be joined before its members go. Counters in the shared stats
 * record what was asked and what was delivered.
 */
#include "TestBackend.h"

#include "StreamWorker.h"
#include "backend/BackendFactory.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "playback/ArchivePlayInfo.h"
#include "playback/ExportInfo.h"
#include "playback/FirmwareUpgradeInfo.h"
#include "playback/LivePlayInfo.h"
#include "playback/PlayCallbacks.h"

#include <chrono>
#include <ctime>

namespace zsdk::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Pairs the layer's code with the vendor code made from it: code 36 is answered with vendor code
// 1036.
bool failWith(ZSDK_Result* result, int32_t code)
{
    return fail(result, code, 1000 + code);
}

// The packet points into the stream's own bytes, so the stream must outlive it; cached streams are
// never removed. The stream must hold at least one frame, as the modulo would otherwise divide by
// zero. A long play repeats the stream: with 50 frames, index 60 sends frame 10, while vendorTime
// stays 60 and keeps rising.
ZSDK_MediaPacket videoPacket(const EncodedStream& stream, size_t index)
{
    const EncodedFrame& frame = stream.frames[index % stream.frames.size()];
    ZSDK_MediaPacket packet;
    packet.data = frame.bytes.data();
    packet.size = static_cast<uint32_t>(frame.bytes.size());
    packet.codec = static_cast<int32_t>(stream.spec.codec);
    packet.frameKind = frame.keyFrame ? 1 : 3;
    packet.frameRate = stream.spec.framesPerSecond;
    packet.width = stream.spec.width;
    packet.height = stream.spec.height;
    packet.vendorTime = index;
    return packet;
}

int64_t secondsOf(const ZSDK_DateTime& t)
{
    return netTimeToTime(t);
}

ZSDK_DateTime dateTimeAt(int64_t seconds)
{
    return zsdk::timeToNetTime(seconds);
}

// Keeps only the parameter sets of an Annex B stream's first access unit: a download that ends
// before its first picture.
std::vector<uint8_t> parameterSetsOnly(const EncodedFrame& frame, TestCodec codec)
{
    std::vector<uint8_t> out;
    const auto& b = frame.bytes;
    size_t i = 0;
    auto nextStart = [&](size_t from) {
        // Adding to k instead of subtracting from the size keeps a buffer shorter than three bytes
        // from wrapping around.
        for (size_t k = from; k + 3 <= b.size(); ++k)
            if (b[k] == 0 && b[k + 1] == 0 && b[k + 2] == 1)
                return k;
        return b.size();
    };
    i = nextStart(0);
    while (i < b.size()) {
        const size_t payload = i + 3;
        size_t end = nextStart(payload);
        // A four-byte start code is found at its last three bytes, so the zero before it belongs
        // to the next unit and is cut off here. The last unit has no start code after it and keeps
        // all its bytes.
        const size_t unitEnd = (end < b.size() && end > 0 && b[end - 1] == 0) ? end - 1 : end;
        if (payload < b.size()) {
            const uint8_t header = b[payload];
            // H.264 holds the unit type in the low five bits, so 0x67 gives 7, a sequence
            // parameter set. H.265 holds it in the six bits above the lowest one, so 0x40 gives
            // 32, a video parameter set.
            const int type = codec == TestCodec::H264 ? (header & 0x1f) : ((header >> 1) & 0x3f);
            const bool parameterSet =
                codec == TestCodec::H264 ? (type == 7 || type == 8) : (type >= 32 && type <= 34);
            if (parameterSet) {
                // Each kept unit gets a four-byte start code, whichever length it had before.
                out.insert(out.end(), {0, 0, 0, 1});
                out.insert(out.end(), b.begin() + static_cast<long>(payload),
                           b.begin() + static_cast<long>(unitEnd));
            }
        }
        // The next start code lies at least three bytes further on, or the end is reached, so the
        // loop always ends.
        i = end;
    }
    return out;
}

// The failure code of the last live call of the test backend on this thread (vendor 1000 + code).
thread_local int32_t tLastLiveError = 0;

// A family of its own: the test backend stands in for whichever protocol a test installs it as.
constexpr zwire::Family kTestIdentity{0, "TestBackend", 0};
constexpr backends::FamilyDescriptor kTestFamily{
    &kTestIdentity, {}, {}, ZSDK_ERR_LOGIN_FAILED, {}, {}, {}, {}, {}, 0};

// The session value is the address of a TestBackend, made from this in doLiveVideoPlay and
// doLiveVideoStop. It has to be made from exactly that type, because the cast back does no
// adjustment.
TestBackend& backendOf(uintptr_t session)
{
    return *reinterpret_cast<TestBackend*>(session);
}

// The lambdas capture nothing and reach their backend through the session value alone, so one
// constant table serves all test backends. The error is read per thread, which means it must be
// asked for on the thread whose start or stop failed.
constexpr backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo&, uintptr_t key, int32_t* vendorPlay) {
        return backendOf(session).startLive(key, vendorPlay);
    },
    nullptr, // the start hands the callback over
    nullptr,
    [](uintptr_t session, int32_t vendorPlay) { return backendOf(session).stopLive(vendorPlay); },
    [] { return tLastLiveError; },
};

// One flow is shared by all test backends and built on first use; liveCallback is static and could
// not reach a flow kept in a backend.
const backends::LiveFlow& liveFlow()
{
    static const backends::LiveFlow flow(kTestFamily, kLiveOperations);
    return flow;
}

} // namespace

// The stream is looked up through config_, not the parameter, which has been moved from by then.
// This relies on config_ being declared before stream_.
TestBackend::TestBackend(TestBackendConfig config, std::shared_ptr<TestBackendStats> stats,
                         const BackendContext& context)
    : BaseSdkInterface(context), config_(std::move(config)), stats_(std::move(stats)),
      stream_(cachedTestStream(config_.stream))
{
    ++stats_->backendsCreated;
}

TestBackend::~TestBackend()
{
    // Done here and not left to the base's destructor, since by then the overrides and the workers
    // of this class would be gone.
    stopEverything();
    // Joined outside the lock: a worker that is ending its own download takes it on the way out.
    std::map<int32_t, std::unique_ptr<StreamWorker>> workers;
    std::vector<std::unique_ptr<StreamWorker>> retired;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        workers.swap(workers_);
        retired.swap(retired_);
    }
    // Destroying a worker stops and joins it. This also catches workers that no stop call took out
    // of the map.
    workers.clear();
    retired.clear();
    ++stats_->backendsDestroyed;
}

void TestBackend::stopEverything()
{
    stopAllLivePlays();
    stopAllArchivePlays();
    stopAllExports();
    stopAllFirmwareUpgrades();
}

// A scripted failure leaves the cached device info untouched. On success all channels are reported
// as analog, and result may be null.
bool TestBackend::login(std::shared_ptr<ZSDK_LoginInfoInternal>, ZSDK_Result* result)
{
    if (config_.loginFailureCode != 0)
        return failWith(result, config_.loginFailureCode);
    cachedDeviceInfo_.deviceType = 1;
    cachedDeviceInfo_.typeName = deviceTypeName(1);
    cachedDeviceInfo_.totalChannels = config_.channels;
    cachedDeviceInfo_.analogChannels = config_.channels;
    if (result)
        *result = ZSDK_Result{};
    return true;
}

bool TestBackend::logout(ZSDK_Result* result)
{
    stopEverything();
    if (result)
        *result = ZSDK_Result{};
    return true;
}

bool TestBackend::getSupported(int32_t feature)
{
    return feature == ZSDK_FEATURE_LIVE_VIDEO || feature == ZSDK_FEATURE_FIRMWARE_UPGRADE;
}

// Registers and starts a worker, and answers its vendor handle. The lock is held from choosing the
// handle until the thread has started, so a first callback that stops its own play waits here and
// then finds the worker in the map. publishHandle runs under that lock, before this returns, and
// so must not call back into the worker functions.
int32_t TestBackend::startWorker(std::function<bool(StreamWorker&)> step,
                                 const std::function<void(int32_t)>& publishHandle)
{
    std::lock_guard<std::mutex> lock(workersMutex_);
    const int32_t handle = nextVendorHandle_++;
    // The record knows its vendor handle, and the worker is findable, before the first callback.
    publishHandle(handle);
    auto& worker = workers_[handle];
    worker = std::make_unique<StreamWorker>(std::move(step));
    worker->start();
    return handle;
}

// Answers false for a handle that is unknown or already stopped. A worker whose step has ended by
// itself stays in the map, so stopping it still answers true.
bool TestBackend::stopWorker(int32_t vendorHandle)
{
    std::unique_ptr<StreamWorker> worker;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        auto it = workers_.find(vendorHandle);
        if (it == workers_.end())
            return false;
        // Taking the worker out under the lock gives it to one caller only. The join then happens
        // without the lock, because the callback being waited for may need it.
        worker = std::move(it->second);
        workers_.erase(it);
    }
    worker->stop();
    // After a join the thread id is empty and matches no running thread, so this holds only for a
    // stop from the worker's own callback. Any other worker is destroyed on return.
    if (worker->onOwnThread()) {
        // Stopped from its own callback, the thread is still running: keep it until the backend goes.
        std::lock_guard<std::mutex> lock(workersMutex_);
        retired_.push_back(std::move(worker));
    }
    return true;
}

StreamWorker* TestBackend::worker(int32_t vendorHandle)
{
    std::lock_guard<std::mutex> lock(workersMutex_);
    auto it = workers_.find(vendorHandle);
    return it == workers_.end() ? nullptr : it->second.get();
}

// Live video: the frames at their real pace.

bool TestBackend::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    ++stats_->liveStarts;
    return liveFlow().play(*this, reinterpret_cast<uintptr_t>(this), *play, result);
}

bool TestBackend::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    ++stats_->liveStops;
    return liveFlow().stop(reinterpret_cast<uintptr_t>(this), *play, result);
}

// Called by the live flow. A failure is left in tLastLiveError for the flow to fetch, as there is
// no result to fill here.
bool TestBackend::startLive(uintptr_t key, int32_t* vendorPlay)
{
    if (config_.liveStartFailureCode != 0 || stream_.empty()) {
        const int32_t code =
            config_.liveStartFailureCode ? config_.liveStartFailureCode : ZSDK_ERR_LIVE_START;
        tLastLiveError = 1000 + code;
        return false;
    }
    // At 25 frames per second this is 40000 microseconds. Each deadline is the previous one plus
    // the interval, not the current time plus the interval, so the time spent in callbacks does
    // not add up to a drift.
    const auto interval = std::chrono::microseconds(1000000 / stream_.spec.framesPerSecond);
    auto next = std::make_shared<Clock::time_point>(Clock::now());
    // The step is a std::function and its by-value captures are const inside it, so the state that
    // changes between calls lives behind shared pointers.
    auto index = std::make_shared<size_t>(0);
    // Known to the worker before its first frame: startWorker publishes it first.
    auto handle = std::make_shared<int32_t>(0);
    startWorker(
        [=](StreamWorker& w) {
            if (!w.sleepUntil(*next))
                return false;
            *next += interval;
            const size_t at = (*index)++;
            // Only frames the flow accepted are counted, so the count can be lower than the number
            // of frames offered.
            if (liveCallback(*handle, LiveFrame{&stream_, at, at}, key))
                ++stats_->liveFramesSent;
            return true;
        },
        [vendorPlay, handle](int32_t h) {
            *vendorPlay = h;
            *handle = h;
        });
    if (config_.deliverFrameDuringLiveStart) {
        // A library that delivers before its start returned: the play is not registered yet.
        liveCallback(*vendorPlay, LiveFrame{&stream_, 0, kEarlyFrameTime}, key);
    }
    return true;
}

bool TestBackend::stopLive(int32_t vendorPlay)
{
    // The worker is stopped even when a failure is scripted, so a failed stop still ends the
    // delivery.
    stopWorker(vendorPlay);
    if (config_.liveStopFailureCode != 0) {
        tLastLiveError = 1000 + config_.liveStopFailureCode;
        return false;
    }
    return true;
}

int32_t TestBackend::liveCallback(int32_t vendorPlay, const LiveFrame& frame, uintptr_t key)
{
    return liveFlow().deliver(key, vendorPlay, frame,
                              [](const LiveFrame& f, const backends::FamilyDescriptor&, PacketClock& clock,
                                 ZSDK_MediaPacket& packet) {
                                  packet = videoPacket(*f.stream, f.index);
                                  // Replaces the index that videoPacket put there, so that a frame
                                  // sent during the start carries kEarlyFrameTime and can be told
                                  // apart.
                                  packet.vendorTime = f.vendorTime;
                                  clock.stampVideo(static_cast<uint32_t>(f.stream->spec.framesPerSecond), 0,
                                                   packet);
                              });
}

// Archive: the recording from the resume time to the request's end, faster than real time.

bool TestBackend::doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result)
{
    ++stats_->archiveStarts;
    if (config_.archiveStartFailureCode != 0 || stream_.empty())
        return failWith(result, config_.archiveStartFailureCode ? config_.archiveStartFailureCode
                                                                : ZSDK_ERR_ARCHIVE_PLAY);
    const ZSDK_DateTime from = play->resumeTime();
    // Seconds of the day: 01:02:03 is stored as 3723.
    stats_->lastArchiveStartSecond = from.hour * 3600 + from.minute * 60 + from.second;
    const int64_t begin = secondsOf(from);
    const int64_t end = secondsOf(play->request().end);
    const int fps = stream_.spec.framesPerSecond;
    // Ten seconds at 25 frames per second give 250 frames. An end before the start counts as zero,
    // and the worker then ends at its first step without a packet.
    const auto total = static_cast<size_t>(std::max<int64_t>(0, end - begin) * fps);
    // The step keeps the handle and not the record, so it never touches a play that is already
    // gone.
    const int32_t playHandle = play->playHandle();
    const int rate = config_.archiveDeliveryRate;
    const bool sendRate = config_.archiveSendsFrameRate;
    auto index = std::make_shared<size_t>(0);
    auto next = std::make_shared<Clock::time_point>(Clock::now());
    startWorker(
        [=](StreamWorker& w) {
            if (*index >= total || !w.waitWhilePaused())
                return false; // end of the recording
            // With rate 0 there is no waiting between frames; rate 100 gives one frame every 10
            // milliseconds, whatever the stream's own rate.
            if (rate > 0) {
                if (!w.sleepUntil(*next))
                    return false;
                *next += std::chrono::microseconds(1000000 / rate);
            }
            ZSDK_MediaPacket packet = videoPacket(stream_, *index);
            packet.frameRate = sendRate ? fps : 0;
            // Time advances in whole seconds of the recording: at 25 frames per second, frames 25
            // to 49 all carry begin plus 1.
            packet.dateTime = dateTimeAt(begin + static_cast<int64_t>(*index / static_cast<size_t>(fps)));
            ++*index;
            if (pushArchivePacket(playHandle, packet))
                ++stats_->archiveFramesSent;
            return true;
        },
        [play](int32_t h) { play->setVendorHandle(h); });
    return true;
}

bool TestBackend::doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result*)
{
    ++stats_->archiveStops;
    stopWorker(play->vendorHandle());
    return true;
}

bool TestBackend::archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!config_.supportsPause)
        return notSupported(result);
    ++stats_->pauses;
    // A handle without a worker is no error: the pause is counted and answered with true.
    if (StreamWorker* w = worker(play->vendorHandle()))
        w->pause();
    return true;
}

bool TestBackend::archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result)
{
    if (!config_.supportsPause)
        return notSupported(result);
    ++stats_->resumes;
    // A scripted failure is counted as a resume but leaves the worker paused, while an unsupported
    // one is not counted at all.
    if (config_.resumeFails)
        return failWith(result, ZSDK_ERR_ARCHIVE_CONTROL);
    if (StreamWorker* w = worker(play->vendorHandle()))
        w->resume();
    return true;
}

// Only counts the request; the pace of delivery stays as configured. The same holds for speeding
// up.
bool TestBackend::archiveVideoSlowDown(ArchivePlayInfo*)
{
    if (!config_.supportsSpeed)
        return false;
    ++stats_->slowDowns;
    return true;
}

bool TestBackend::archiveVideoSpeedUp(ArchivePlayInfo*)
{
    if (!config_.supportsSpeed)
        return false;
    ++stats_->speedUps;
    return true;
}

// Export: downloads the recording into the export's temporary file, then converts it.

bool TestBackend::doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result)
{
    ++stats_->exportStarts;
    if (config_.exportStartFailureCode != 0 || stream_.empty())
        return failWith(result,
                        config_.exportStartFailureCode ? config_.exportStartFailureCode : ZSDK_ERR_EXPORT);
    // Answers success with handle 0, having opened no file and started no worker.
    if (config_.exportEndsInsideStart) {
        exportInfo->setExportHandle(0);
        return true;
    }
    exportInfo->setTempFileName(1);
    if (!exportInfo->openExportTempFile())
        return failWith(result, ZSDK_ERR_EXPORT);
    const int32_t exportHandle = exportInfo->exportHandle();
    // The chunks are copied up front and shared with the step, one per picture, or a single one
    // for a header-only download.
    auto chunks = std::make_shared<std::vector<std::vector<uint8_t>>>();
    if (config_.exportHeaderOnly) {
        chunks->push_back(parameterSetsOnly(stream_.frames.front(), stream_.spec.codec));
    } else {
        for (const EncodedFrame& f : stream_.frames)
            chunks->push_back(f.bytes);
    }
    auto index = std::make_shared<size_t>(0);
    const auto delay = std::chrono::milliseconds(config_.exportChunkDelayMs);
    startWorker(
        [=](StreamWorker& w) {
            if (delay.count() > 0 && !w.sleepUntil(Clock::now() + delay))
                return false;
            if (*index < chunks->size()) {
                const auto& chunk = (*chunks)[(*index)++];
                writeExportData(exportHandle, 0, chunk.data(), chunk.size());
                // The index has already moved on, so with 50 chunks the first reports 2 and the
                // last reports 100.
                reportExportProgress(exportHandle, static_cast<uint8_t>(*index * 100 / chunks->size()));
                return true;
            }
            // Finishing takes a step of its own after the last chunk, so 100 percent is reported
            // before the download is finished.
            finishDownloadedExport(exportHandle, 0);
            return false;
        },
        [exportInfo](int32_t h) { exportInfo->setVendorHandle(h); });
    return true;
}

bool TestBackend::doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result*)
{
    ++stats_->exportStops;
    // The worker goes first: for a stop from another thread, its last write has returned before
    // the file is removed.
    stopWorker(exportInfo->vendorHandle());
    exportInfo->removeExportTempFile();
    return true;
}

// Firmware: uploading 0..100, upgrading, rebooting, finished.

bool TestBackend::doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    ++stats_->firmwareStarts;
    if (config_.firmwareStartFailureCode != 0) {
        upgrade->setFailureState(ZSDK_FirmwareStates(6));
        return failWith(result, config_.firmwareStartFailureCode);
    }
    const int32_t handle = upgrade->handle();
    const bool endless = config_.firmwareRunsUntilStopped;
    auto step = std::make_shared<int>(0);
    startWorker(
        [=](StreamWorker& w) {
            if (!w.sleepUntil(Clock::now() + std::chrono::milliseconds(2)))
                return false;
            const int s = (*step)++;
            // Steps 0 to 10 report 0 to 100 percent, so step 3 reports 30. The "|| true" keeps the
            // worker going whatever the report answers.
            if (s <= 10)
                return reportFirmwareState(handle, UPLOADING, static_cast<uint8_t>(s * 10)) || true;
            // From step 11 on an endless upgrade repeats the same state every 2 milliseconds,
            // until it is stopped.
            if (endless)
                return reportFirmwareState(handle, UPGRADING, 50) || true;
            if (s == 11)
                return reportFirmwareState(handle, UPGRADING, 100) || true;
            if (s == 12)
                return reportFirmwareState(handle, REBOOTING, 0) || true;
            reportFirmwareState(handle, UPGRADE_FINISHED, 100);
            return false;
        },
        [this, upgrade](int32_t h) {
            upgrade->setVendorHandle(h);
            stats_->startedFirmwareVendorHandle = h;
        });
    return true;
}

bool TestBackend::doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result)
{
    ++stats_->firmwareCloses;
    // Like a vendor library that closes an upload by its own handle: the one the record carries.
    const int32_t vendorHandle = upgrade ? upgrade->vendorHandle() : 0;
    stats_->closedFirmwareVendorHandle = vendorHandle;
    if (vendorHandle == 0 || !stopWorker(vendorHandle))
        return failWith(result, ZSDK_ERR_FIRMWARE);
    return true;
}

std::shared_ptr<TestBackendStats> installTestBackend(int32_t protocol, TestBackendConfig config)
{
    auto stats = std::make_shared<TestBackendStats>();
    cachedTestStream(config.stream); // encode now, not inside the first login
    // The factory holds copies of the config and of the shared pointer, so every backend it makes
    // adds to the same counts, which stay readable after the backends are gone.
    setBackendFactory(protocol,
                      [config, stats](const BackendContext& context) -> std::unique_ptr<BaseSdkInterface> {
                          return std::make_unique<TestBackend>(config, stats, context);
                      });
    return stats;
}

} // namespace zsdk::testing
