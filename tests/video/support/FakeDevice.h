#pragma once

#include "DevicePort.h"
#include "FixtureEncoder.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A scripted device layer for camera and manager tests: answers from tables, logs every call, and
// delivers fixture packets on threads of its own as a vendor library would.
class FakeDevice : public DevicePort
{
public:
    FakeDevice();
    ~FakeDevice() override;

    // --- script ---
    std::vector<FixtureEncoder::Packet> packets; // delivered in a loop by every live play
    // Archive plays deliver `packets` too, in a loop from the range's first second, while they are open
    // and not paused (a pause returns once no packet is being delivered); without it they deliver nothing.
    bool archivePictures = false;
    int packetIntervalMs = 5;
    std::atomic<bool> silent{false};             // live plays go on but deliver nothing (a device gone away)
    std::vector<ZSDK_ArchiveInterval> intervals; // every search answers these
    bool failSearch = false;
    std::atomic<bool> failLive{false};
    bool failArchivePlay = false;
    // A pause is refused with this code (and the device's number 99); 0: taken.
    std::atomic<int> pauseFailCode{0};
    bool failExportStart = false;
    int exportStartFailCode = 38; // the layer's code of that refused start
    int loginDelayMs = 0;
    // A device that went away: its logins fail. dropLogin: the device no longer knows that login, and
    // refuses every play on it.
    std::atomic<bool> away{false};
    std::atomic<int> awayCode{12}; // the code of a login while away
    void dropLogin(ZSDK_LoginId login);
    // The export reports 0% and then waits for its stop, after which it reports nothing (as the layer).
    bool exportRunsUntilStopped = false;
    // The export downloads at once and its conversion then waits for releaseConversion; a stop refuses
    // it meanwhile (the layer's own thread holds it), and the end writes the result and reports stage 2.
    bool exportHeldInConversion = false;
    std::atomic<bool> exportConverting{false};
    std::atomic<bool> releaseConversion{false};
    // Export course: stage 2 ends with success, or with progress 0 and this vendor code.
    int exportFailVendorCode = 0;
    int exportFailCode = 0; // the layer's code of a failed export without a vendor error
    uint8_t minuteOfPackets = 10;
    int packetsPerSecond = 25; // of the packets' own clock

    // Logins, logouts and live stops wait while held: a device as slow as the test wants, with no
    // clock in it. A held call is logged before it waits.
    void holdLogins();
    void releaseLogins();
    void holdLogouts();
    void releaseLogouts();
    void holdLiveStops();
    void releaseLiveStops();
    void releaseAll();

    // --- what happened ---
    QStringList calls() const;
    int count(const QString& prefix) const;
    ZSDK_ArchivePlayInfo lastArchivePlay() const; // with its handle once started
    ZSDK_ArchiveExportInfo lastExport() const;
    // One archive play as the device saw it: its camera's channel, the range asked ("h:m:s-h:m:s" as in
    // the call log) and its state now. Speed steps are refused while it is paused, as by the layer.
    struct ArchivePlay
    {
        int channel = 0;
        QString range;
        int speed = 0; // speed level, -4 to 4
        bool paused = false;
        bool open = true;
    };
    std::vector<ArchivePlay> archivePlays() const; // in the order opened
    std::vector<int64_t> loginTimes() const;       // steady clock, milliseconds, of every login asked
    std::atomic<int> callbacksAfterStop{0};
    std::atomic<int> packetsDelivered{0}; // live packet callbacks that have returned
    std::atomic<int> silentSteps{0};      // steps of a live play that delivered nothing, being silent

    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override;
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override;
    bool liveVideoPlay(ZSDK_LoginId id, ZSDK_LivePlayInfo* info, ZSDK_Result* result) override;
    bool liveVideoStop(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) override;
    bool archiveSearch(ZSDK_LoginId id, ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override;
    bool archiveVideoPlay(ZSDK_LoginId id, ZSDK_ArchivePlayInfo* info, ZSDK_Result* result) override;
    bool archiveVideoStop(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) override;
    bool archiveVideoPlayControl(ZSDK_LoginId id, int32_t handle, const ZSDK_ArchivePlayControl* control,
                                 ZSDK_Result* result) override;
    bool archiveVideoStartExport(ZSDK_LoginId id, ZSDK_ArchiveExportInfo* info, ZSDK_Result* result) override;
    bool archiveVideoStopExport(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) override;
    // The device answers on a login it has not dropped, unless it is away.
    LoginAnswer loginAnswers(ZSDK_LoginId id, int channel) override;

private:
    struct Play
    {
        std::atomic<bool> stop{false};
        std::mutex delivering; // an archive play's, held while it delivers a packet
        std::thread thread;
    };

    void log(const QString& call);
    static bool fail(ZSDK_Result* result, int code);
    std::unique_ptr<Play> takePlay(int32_t handle);
    void deliverArchive(Play& play, ZSDK_ArchivePlayInfo request, size_t index);

    mutable std::mutex m_mutex;
    QStringList m_calls;
    void setHeld(bool FakeDevice::*held, bool on);
    void passGate(bool FakeDevice::*held);

    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_loginsHeld = false;
    bool m_logoutsHeld = false;
    bool m_liveStopsHeld = false;
    std::map<int32_t, std::unique_ptr<Play>> m_plays;
    std::vector<std::thread> m_exports;
    std::atomic<bool> m_exportStopped{false};
    std::atomic<bool> m_exportRunning{false};
    ZSDK_ArchivePlayInfo m_lastArchivePlay;
    std::vector<ArchivePlay> m_archivePlays;
    std::map<int32_t, size_t> m_archivePlayIndex; // handle -> its entry in m_archivePlays
    ZSDK_ArchiveExportInfo m_lastExport;
    std::atomic<int32_t> m_nextHandle{1};
    std::atomic<intptr_t> m_nextLogin{0x100};
    std::vector<ZSDK_LoginId> m_dropped; // under m_mutex
    std::vector<int64_t> m_loginTimes;   // under m_mutex
    bool dropped(ZSDK_LoginId login) const;
};

// Releases a device's held calls after a limit unless the test has got past them first, so that a
// call that wrongly waits for them fails the test instead of hanging it.
class ReleaseAfter
{
public:
    ReleaseAfter(FakeDevice& device, std::chrono::milliseconds limit);
    ~ReleaseAfter(); // releases the device's calls now
    // Whether the limit passed (the test body was still waiting for the held calls).
    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};
