/*
 * Plays a device in memory: it answers logins, plays, searches and exports, logs the calls, and
 * sends packets and export progress from threads of its own. Switches such as away and failLive
 * choose the answers, and calls, count and the last requests show a test what was asked. m_mutex
 * guards the log, the records and the map of running plays; m_gateMutex guards the flags that hold
 * a login, logout or live stop. A stop takes the play out of the map first, then joins its thread
 * without m_mutex.
 */
#include "FakeDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// A fixture packet as the layer hands it over (the fixture's 352x288 H.264); the caller sets its times.
ZSDK_MediaPacket layerPacket(const FixtureEncoder::Packet& fixture)
{
    ZSDK_MediaPacket packet;
    packet.data = reinterpret_cast<const uint8_t*>(fixture.data.constData());
    packet.size = uint32_t(fixture.data.size());
    packet.codec = 27;
    packet.frameKind = fixture.keyFrame ? 1 : 3;
    packet.width = 352;
    packet.height = 288;
    return packet;
}

} // namespace

FakeDevice::FakeDevice() = default;

// The gates open first so that held calls can return; then the plays and the exports are told to
// end and joined, since destroying a joinable std::thread would end the program.
FakeDevice::~FakeDevice()
{
    releaseAll();
    // The plays move to a local map because deliverArchive locks m_mutex for each picture: joining
    // its thread with the mutex held would deadlock.
    std::map<int32_t, std::unique_ptr<Play>> plays;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        plays.swap(m_plays);
    }
    for (auto& entry : plays) {
        entry.second->stop = true;
        entry.second->thread.join();
    }
    // Exports still waiting end now (a test that failed early left them waiting).
    releaseConversion = true;
    m_exportStopped = true;
    for (auto& t : m_exports)
        t.join();
}

void FakeDevice::log(const QString& call)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_calls.append(call);
}

QStringList FakeDevice::calls() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_calls;
}

int FakeDevice::count(const QString& prefix) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    int n = 0;
    for (const QString& c : m_calls)
        n += c.startsWith(prefix) ? 1 : 0;
    return n;
}

ZSDK_ArchivePlayInfo FakeDevice::lastArchivePlay() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_lastArchivePlay;
}

std::vector<FakeDevice::ArchivePlay> FakeDevice::archivePlays() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_archivePlays;
}

ZSDK_ArchiveExportInfo FakeDevice::lastExport() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_lastExport;
}

// Returns false so that a refusing call can end with it. With a null result the code is dropped;
// otherwise vendorCode gets a fixed 99.
bool FakeDevice::fail(ZSDK_Result* result, int code)
{
    if (result) {
        result->code = code;
        result->vendorCode = 99;
    }
    return false;
}

bool FakeDevice::login(ZSDK_LoginInfo* info, ZSDK_Result* result)
{
    if (loginDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(loginDelayMs));
    log(QString("login %1 %2").arg(QString::fromStdString(info->connectString)).arg(info->protocol));
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_loginTimes.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
    }
    // The login is logged and timed before the gate, so a test can see a held one arrive. The
    // refusals come after it: setting away during the hold still refuses this login.
    passGate(&FakeDevice::m_loginsHeld);
    if (info->connectString.rfind("10.0.0.99", 0) == 0)
        return fail(result, 12);
    if (away)
        return fail(result, awayCode);
    info->loginId = reinterpret_cast<ZSDK_LoginId>(m_nextLogin.fetch_add(0x10));
    return true;
}

// Makes a login lost without a logout: liveVideoPlay then refuses it and loginAnswers reports it
// Lost. The archive calls ignore their login id, so they still work.
void FakeDevice::dropLogin(ZSDK_LoginId login)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_dropped.push_back(login);
}

bool FakeDevice::dropped(ZSDK_LoginId login) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return std::find(m_dropped.begin(), m_dropped.end(), login) != m_dropped.end();
}

std::vector<int64_t> FakeDevice::loginTimes() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_loginTimes;
}

bool FakeDevice::logout(ZSDK_LoginId id, ZSDK_Result* result)
{
    log(QString("logout %1").arg(reinterpret_cast<intptr_t>(id), 0, 16));
    passGate(&FakeDevice::m_logoutsHeld);
    return id ? true : fail(result, 6);
}

// The flag changes under m_gateMutex, or a waiter that has just tested it could miss the wake-up
// and stay blocked.
void FakeDevice::setHeld(bool FakeDevice::*held, bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        this->*held = on;
    }
    m_gate.notify_all();
}

// The gates share one condition, so a waiter tests its own flag again: releasing the logins leaves
// a held logout waiting. Call it without m_mutex, or a test could not read the log during the
// hold.
void FakeDevice::passGate(bool FakeDevice::*held)
{
    std::unique_lock<std::mutex> lock(m_gateMutex);
    m_gate.wait(lock, [this, held] { return !(this->*held); });
}

void FakeDevice::holdLogins()
{
    setHeld(&FakeDevice::m_loginsHeld, true);
}

void FakeDevice::releaseLogins()
{
    setHeld(&FakeDevice::m_loginsHeld, false);
}

void FakeDevice::holdLogouts()
{
    setHeld(&FakeDevice::m_logoutsHeld, true);
}

void FakeDevice::releaseLogouts()
{
    setHeld(&FakeDevice::m_logoutsHeld, false);
}

void FakeDevice::holdLiveStops()
{
    setHeld(&FakeDevice::m_liveStopsHeld, true);
}

void FakeDevice::releaseLiveStops()
{
    setHeld(&FakeDevice::m_liveStopsHeld, false);
}

void FakeDevice::releaseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_loginsHeld = m_logoutsHeld = m_liveStopsHeld = false;
    }
    m_gate.notify_all();
}

// The thread waits for the destructor or the limit, and opens the gates either way; m_fired is set
// when the limit came first. The members it uses have to be constructed before m_thread, and the
// device has to outlive this object.
ReleaseAfter::ReleaseAfter(FakeDevice& device, std::chrono::milliseconds limit)
    : m_thread([this, &device, limit] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_done.wait_for(lock, limit, [this] { return m_finished; }))
              m_fired = true;
          device.releaseAll();
      })
{}

ReleaseAfter::~ReleaseAfter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}

bool FakeDevice::liveVideoPlay(ZSDK_LoginId id, ZSDK_LivePlayInfo* info, ZSDK_Result* result)
{
    log(QString("live play ch=%1 kind=%2").arg(info->channel).arg(info->streamKind));
    if (failLive || dropped(id))
        return fail(result, 26);
    const int32_t handle = m_nextHandle++;
    // Stored before the request is copied and the thread starts, because the first packet may
    // reach the callback before this call returns.
    info->playHandle = handle;
    auto play = std::make_unique<Play>();
    Play* raw = play.get();
    const ZSDK_LivePlayInfo request = *info;
    play->thread = std::thread([this, raw, request, handle] {
        uint64_t n = 0;
        while (!raw->stop) {
            for (const auto& p : packets) {
                if (raw->stop)
                    break;
                // Silence keeps the play open but leaves n alone, so the packet times go on
                // without a gap afterwards; silentSteps shows that the loop still turns.
                if (silent) {
                    ++silentSteps;
                    std::this_thread::sleep_for(std::chrono::milliseconds(packetIntervalMs));
                    continue;
                }
                ZSDK_MediaPacket packet = layerPacket(p);
                // A millisecond clock cut to 32 bits, as vendors send it: never a multiple of ten here.
                packet.vendorTime = n * 40 + 2;
                packet.dateTime.hour = 0;
                packet.dateTime.minute = minuteOfPackets;
                // With 25 packets a second, packet 60 gets second 2; after second 59 the count
                // starts again at 0 and the minute stays.
                packet.dateTime.second = uint8_t((n / packetsPerSecond) % 60);
                ++n;
                request.packetCallback(handle, &packet, request.userData);
                ++packetsDelivered;
                std::this_thread::sleep_for(std::chrono::milliseconds(packetIntervalMs));
            }
            if (packets.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_plays.emplace(handle, std::move(play));
    return true;
}

bool FakeDevice::liveVideoStop(ZSDK_LoginId, int32_t handle, ZSDK_Result* result)
{
    log(QString("live stop"));
    passGate(&FakeDevice::m_liveStopsHeld);
    // A second stop of the same handle finds nothing and gets code 7. The join below waits for a
    // callback in progress, so a packet callback must not stop its own play.
    std::unique_ptr<Play> play = takePlay(handle);
    if (!play)
        return fail(result, 7);
    // No callback of the play runs after the stop returns.
    play->stop = true;
    play->thread.join();
    return true;
}

DevicePort::LoginAnswer FakeDevice::loginAnswers(ZSDK_LoginId id, int channel)
{
    log(QString("check ch=%1").arg(channel));
    return id && !away && !dropped(id) ? LoginAnswer::Works : LoginAnswer::Lost;
}

// Passes ownership to the caller, who has to set stop and join the thread before letting the play
// go; null when the handle is unknown or already taken.
std::unique_ptr<FakeDevice::Play> FakeDevice::takePlay(int32_t handle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_plays.find(handle);
    if (it == m_plays.end())
        return nullptr;
    std::unique_ptr<Play> play = std::move(it->second);
    m_plays.erase(it);
    return play;
}

// Repeats the clip with times that run on from the requested begin, until stop is set; the
// requested end does not end it. The record is reached by index because m_archivePlays may move
// its entries when it grows.
void FakeDevice::deliverArchive(Play& play, ZSDK_ArchivePlayInfo request, size_t index)
{
    const int first = (request.begin.hour * 60 + request.begin.minute) * 60 + request.begin.second;
    uint64_t n = 0;
    while (!play.stop) {
        for (const auto& p : packets) {
            if (play.stop)
                break;
            {
                // Held from the pause test through the callback, so that archiveVideoPlayControl
                // can wait out the picture under way. m_mutex covers just the read of paused and
                // is free again when the callback runs.
                std::lock_guard<std::mutex> delivering(play.delivering);
                bool paused;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    paused = m_archivePlays[index].paused;
                }
                if (!paused) {
                    // With a begin at 10:00:30 and 25 packets a second, n = 50 gives 36030 + 2 =
                    // 36032, split below into 10:00:32. Past midnight the hour wraps to 0 while
                    // the date stays.
                    const int second = first + int(n / uint64_t(packetsPerSecond));
                    ZSDK_MediaPacket packet = layerPacket(p);
                    packet.dateTime = request.begin;
                    packet.dateTime.hour = uint8_t(second / 3600 % 24);
                    packet.dateTime.minute = uint8_t(second / 60 % 60);
                    packet.dateTime.second = uint8_t(second % 60);
                    ++n;
                    request.packetCallback(request.playHandle, &packet, request.userData);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(packetIntervalMs));
        }
        if (packets.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool FakeDevice::archiveSearch(ZSDK_LoginId, ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    log(QString("search %1:%2-%3:%4")
            .arg(info->begin.hour)
            .arg(info->begin.minute)
            .arg(info->end.hour)
            .arg(info->end.minute));
    if (failSearch)
        return fail(result, 33);
    info->intervals.assign(intervals.begin(), intervals.end());
    return true;
}

bool FakeDevice::archiveVideoPlay(ZSDK_LoginId, ZSDK_ArchivePlayInfo* info, ZSDK_Result* result)
{
    const QString range = QString("%1:%2:%3-%4:%5:%6")
                              .arg(info->begin.hour)
                              .arg(info->begin.minute)
                              .arg(info->begin.second)
                              .arg(info->end.hour)
                              .arg(info->end.minute)
                              .arg(info->end.second);
    log("archive play " + range);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_lastArchivePlay = *info;
    }
    if (failArchivePlay)
        return fail(result, 35);
    info->playHandle = m_nextHandle++;
    // Held to the end of the call: the delivery thread needs m_mutex before its first picture, so
    // none is sent until the record and the map entry are in place.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_lastArchivePlay.playHandle = info->playHandle;
    const size_t index = m_archivePlays.size();
    m_archivePlayIndex[info->playHandle] = index;
    ArchivePlay play;
    play.channel = info->channel;
    play.range = range;
    m_archivePlays.push_back(play);
    if (archivePictures) {
        auto delivery = std::make_unique<Play>();
        Play* raw = delivery.get();
        delivery->thread =
            std::thread([this, raw, request = *info, index] { deliverArchive(*raw, request, index); });
        m_plays.emplace(info->playHandle, std::move(delivery));
    }
    return true;
}

bool FakeDevice::archiveVideoStop(ZSDK_LoginId, int32_t handle, ZSDK_Result*)
{
    log("archive stop");
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The record is marked closed and kept, so the indexes of the other plays stay right.
        const auto it = m_archivePlayIndex.find(handle);
        if (it != m_archivePlayIndex.end())
            m_archivePlays[it->second].open = false;
    }
    // No picture of the play arrives after the stop returns.
    if (std::unique_ptr<Play> play = takePlay(handle)) {
        play->stop = true;
        play->thread.join();
    }
    return true;
}

bool FakeDevice::archiveVideoPlayControl(ZSDK_LoginId, int32_t handle, const ZSDK_ArchivePlayControl* control,
                                         ZSDK_Result* result)
{
    log(QString("control %1").arg(control->command));
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_archivePlayIndex.find(handle);
    if (it == m_archivePlayIndex.end())
        return true;
    ArchivePlay& play = m_archivePlays[it->second];
    switch (control->command) {
    case ZSDK_PLAY_PAUSE:
    case ZSDK_PLAY_RESUME: {
        if (control->command == ZSDK_PLAY_PAUSE && pauseFailCode != 0)
            return fail(result, pauseFailCode);
        play.paused = control->command == ZSDK_PLAY_PAUSE;
        const auto delivery = m_plays.find(handle);
        Play* const delivering = delivery == m_plays.end() ? nullptr : delivery->second.get();
        // deliverArchive locks delivering first and m_mutex second; waiting for delivering with
        // m_mutex still held would deadlock.
        lock.unlock();
        // A pause returns once the packet being delivered, if any, has arrived: none follows it. (The
        // play itself goes only with its stop, on the caller's thread.)
        if (delivering) {
            std::lock_guard<std::mutex> barrier(delivering->delivering);
        }
        return true;
    }
    case ZSDK_PLAY_SLOWER:
    case ZSDK_PLAY_FASTER: {
        if (play.paused)
            return fail(result, ZSDK_ERR_BAD_ARGUMENT);
        // The speed stays between -4 and 4: at 4, a faster step would give 5 and is refused, while
        // a slower one gives 3.
        const int step = control->command == ZSDK_PLAY_FASTER ? 1 : -1;
        if (std::abs(play.speed + step) > 4)
            return false; // at the limit: nothing changes, the code stays 0
        play.speed += step;
        return true;
    }
    default:
        return fail(result, ZSDK_ERR_BAD_ARGUMENT);
    }
}

// Starts one of three scripts, tested in this order: a download that runs until it is stopped, a
// conversion held until releaseConversion, or a short run to the finish. The threads are joined in
// the destructor.
bool FakeDevice::archiveVideoStartExport(ZSDK_LoginId, ZSDK_ArchiveExportInfo* info, ZSDK_Result* result)
{
    log(QString("export %1:%2:%3-%4:%5:%6")
            .arg(info->begin.hour)
            .arg(info->begin.minute)
            .arg(info->begin.second)
            .arg(info->end.hour)
            .arg(info->end.minute)
            .arg(info->end.second));
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_lastExport = *info;
    }
    if (failExportStart)
        return fail(result, exportStartFailCode);
    info->exportHandle = m_nextHandle++;
    // Copied now, because info is the caller's and may be gone when the thread reports. The
    // ZSDK_Result it points to has to live until the export's last report.
    const auto callback = info->progressCallback;
    ZSDK_Result* exportResult = info->result;
    const int failCode = exportFailVendorCode;
    const int failLayerCode = exportFailCode;
    if (exportRunsUntilStopped) {
        // Cleared before the thread starts, or an earlier stop would end this export at once.
        m_exportStopped = false;
        m_exportRunning = true;
        m_exports.emplace_back([this, callback, exportResult] {
            callback(ZSDK_EXPORT_DOWNLOADING, 0, exportResult);
            while (!m_exportStopped)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        return true;
    }
    if (exportHeldInConversion) {
        m_exports.emplace_back([this, callback, exportResult] {
            callback(ZSDK_EXPORT_DOWNLOADING, 100, exportResult);
            callback(ZSDK_EXPORT_CONVERTING, 0, exportResult);
            // Set after the report, so a test that sees the flag knows the callback has returned
            // from it.
            exportConverting = true;
            while (!releaseConversion)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            *exportResult = ZSDK_Result{};
            callback(ZSDK_EXPORT_FINISHED, 100, exportResult);
        });
        return true;
    }
    // Progress arrives later, on a thread of the library's.
    m_exports.emplace_back([callback, exportResult, failCode, failLayerCode] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (uint8_t percent : {0, 40, 40, 100})
            callback(ZSDK_EXPORT_DOWNLOADING, percent, exportResult);
        callback(ZSDK_EXPORT_CONVERTING, 0, exportResult);
        const bool failed = failCode != 0 || failLayerCode != 0;
        if (failed && exportResult) {
            // A vendor code alone also counts as a failure: exportFailVendorCode 5 with
            // exportFailCode 0 gives code 39 and vendorCode 5, and the finish reports 0 instead of
            // 100.
            exportResult->code = ZSDK_Error(failLayerCode != 0 ? failLayerCode : 39);
            exportResult->vendorCode = failCode;
        }
        callback(ZSDK_EXPORT_FINISHED, failed ? 0 : 100, exportResult);
    });
    return true;
}

bool FakeDevice::archiveVideoStopExport(ZSDK_LoginId, int32_t handle, ZSDK_Result* result)
{
    log(QString("export stop %1").arg(handle));
    // The exchange lets one stop succeed; a second gets code 7, as does a stop of the other two
    // scripts, which do not set m_exportRunning. The handle is just logged, and the thread may
    // still be ending when this returns.
    if (m_exportRunning.exchange(false)) {
        m_exportStopped = true;
        if (result)
            *result = ZSDK_Result{};
        return true;
    }
    return fail(result, 7);
}
