#pragma once

// A backend without a vendor library, for tests of the layer: it plays a test stream encoded at
// start-up, on threads of its own as a vendor library would. It is not part of the exported interface;
// tests install it through the backend factory hook with installTestBackend.

#include "TestStreamEncoder.h"
#include "backend/BaseSdkInterface.h"
#include "common/LiveFlow.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zsdk::testing {

class StreamWorker;

// What a test wants the backend to do. Codes are answered with the vendor code 1000 + code.
// Vendor time of the frame sent during a live start.
constexpr uint64_t kEarlyFrameTime = 0xE4A1;

struct TestBackendConfig
{
    TestStreamSpec stream;        // the pictures every play and export delivers
    int32_t loginFailureCode = 0; // non-zero: login fails with this code
    int32_t liveStartFailureCode = 0;
    int32_t liveStopFailureCode = 0;
    bool deliverFrameDuringLiveStart = false; // one frame (vendor time kEarlyFrameTime) before registration
    int32_t archiveStartFailureCode = 0;
    // Archive frames per second of real time; 0 delivers as fast as possible.
    int archiveDeliveryRate = 0;
    bool archiveSendsFrameRate = true; // false: frames carry rate 0 ("not given")
    bool supportsPause = true;         // false: pause and resume answer code 3
    bool resumeFails = false;          // resume answers false with code 36
    bool supportsSpeed = true;         // false: slower and faster answer code 3
    int32_t exportStartFailureCode = 0;
    bool exportHeaderOnly = false;      // the download holds parameter sets and no picture
    int exportChunkDelayMs = 0;         // pause before each downloaded picture
    bool exportEndsInsideStart = false; // the start ends the export itself and sets its handle to 0
    int32_t firmwareStartFailureCode = 0;
    bool firmwareRunsUntilStopped = false; // the upload never reaches a final state on its own
    int32_t channels = 4;                  // a recorder with this many analog channels
};

// Counts of what the layer asked of the backends made from one config; shared with the test.
struct TestBackendStats
{
    std::atomic<int> backendsCreated{0};
    std::atomic<int> backendsDestroyed{0};
    std::atomic<int> liveStarts{0};
    std::atomic<int> liveStops{0};
    std::atomic<int> liveFramesSent{0};
    std::atomic<int> archiveStarts{0};
    std::atomic<int> archiveStops{0};
    std::atomic<int> archiveFramesSent{0};
    std::atomic<int> pauses{0};
    std::atomic<int> resumes{0};
    std::atomic<int> slowDowns{0};
    std::atomic<int> speedUps{0};
    std::atomic<int> exportStarts{0};
    std::atomic<int> exportStops{0};
    std::atomic<int> firmwareStarts{0};
    std::atomic<int> firmwareCloses{0};
    // The vendor handle of the last upload started, and the one the last close was given.
    std::atomic<int> startedFirmwareVendorHandle{0};
    std::atomic<int> closedFirmwareVendorHandle{-1};
    // Date-time (as seconds of the day) at which the last archive playback started.
    std::atomic<int> lastArchiveStartSecond{-1};
};

class TestBackend final : public BaseSdkInterface
{
public:
    // `context`: the layer's, whose wait without the layer's lock the base's long waits take.
    TestBackend(TestBackendConfig config, std::shared_ptr<TestBackendStats> stats,
                const BackendContext& context = {});
    ~TestBackend() override;

    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override;
    bool logout(ZSDK_Result* result) override;
    bool getSupported(int32_t feature) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoPlay(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoPause(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoResume(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool archiveVideoSlowDown(ArchivePlayInfo* play) override;
    bool archiveVideoSpeedUp(ArchivePlayInfo* play) override;
    bool doArchiveVideoStartExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;
    bool doFirmwareUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result) override;
    bool doFirmwareCloseUpgrade(FirmwareUpgradeInfo* upgrade, ZSDK_Result* result) override;
    bool offersArchiveExport() const override { return true; }
    bool offersFirmwareUpload() const override { return true; }

    // One live frame of the test stream, as a vendor library hands it to its data callback.
    struct LiveFrame
    {
        const EncodedStream* stream;
        size_t index;
        uint64_t vendorTime;
    };
    // The data callback of live streams; the user value is the play's live-stream key.
    static int32_t liveCallback(int32_t vendorPlay, const LiveFrame& frame, uintptr_t key);
    // The live flow's operations, with this backend as the session value.
    bool startLive(uintptr_t key, int32_t* vendorPlay);
    bool stopLive(int32_t vendorPlay);

private:
    int32_t startWorker(std::function<bool(StreamWorker&)> step,
                        const std::function<void(int32_t)>& publishHandle);
    bool stopWorker(int32_t vendorHandle);
    StreamWorker* worker(int32_t vendorHandle);
    void stopEverything();

    const TestBackendConfig config_;
    const std::shared_ptr<TestBackendStats> stats_;
    const EncodedStream& stream_;
    std::mutex workersMutex_;
    std::map<int32_t, std::unique_ptr<StreamWorker>> workers_;
    // Workers stopped from their own thread; joined when the backend goes.
    std::vector<std::unique_ptr<StreamWorker>> retired_;
    int32_t nextVendorHandle_ = 1;
};

// Installs the test backend as the backend of `protocol`; returns the counts of the backends it makes.
std::shared_ptr<TestBackendStats> installTestBackend(int32_t protocol, TestBackendConfig config = {});

} // namespace zsdk::testing
