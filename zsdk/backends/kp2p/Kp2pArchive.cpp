/*
 * Prepares archive data for the layer and keeps, under one mutex, the table of what runs on each
 * connection. A job is set before the library's start, gets its playback id from started(), is
 * looked up by the record callbacks through of(), and leaves by take(). Callbacks work on a copy
 * of the job without the lock, so export progress is written back through advance().
 */
#include "kp2p/Kp2pArchive.h"

#include "backend/BaseSdkInterface.h"
#include "common/FramePacket.h"
#include "core/Utils.h"
#include "kp2p/Kp2pFrames.h"
#include "kp2p/Kp2pTables.h"
#include "playback/PacketClock.h"

#include <algorithm>
#include <ctime>

namespace zsdk::backends::kp2p {

void addSearchPage(const Kp2pFilePage& page, int searchedDay, std::list<ZSDK_ArchiveInterval>& intervals)
{
    // The cap keeps the loop inside the page's array whatever count the library gives.
    const int32_t count = std::min<int32_t>(page.count, KP2P_PAGE_ENTRIES);
    for (int32_t i = 0; i < count; ++i) {
        const Kp2pFileEntry& entry = page.entries[i];
        const ZSDK_ArchiveInterval interval{zsdk::minuteOfDay(entry.begin, searchedDay),
                                            zsdk::minuteOfDay(entry.end, searchedDay),
                                            intervalTypeOf(entry.fileType)};
        BaseSdkInterface::prependArchiveInterval(interval, intervals);
    }
}

namespace {

// A record packet in the common frame record shape.
struct RecordFrame
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint64_t frameTime = 0;
    int32_t frameRate = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t coding = 0;
    int32_t frameType = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

} // namespace

void fillRecordPacket(int32_t type, const uint8_t* data, uint32_t size, const Kp2pRecordFrame& frame,
                      uint64_t seconds, const FamilyDescriptor& family, ZSDK_MediaPacket& packet)
{
    RecordFrame record;
    record.data = data;
    record.size = size;
    record.frameTime = seconds;
    record.frameRate = frame.frameRate;
    record.width = frame.width;
    record.height = frame.height;
    record.coding = codingOfName(frame.codec);
    record.frameType = type;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The seconds already count the device's wall clock, so they are split as UTC; a local
    // conversion would shift the date by this machine's zone.
    gmtime_r(&t, &parts);
    record.year = parts.tm_year + 1900;
    record.month = parts.tm_mon + 1;
    record.day = parts.tm_mday;
    record.hour = parts.tm_hour;
    record.minute = parts.tm_min;
    record.second = parts.tm_sec;
    // The play's own clock is its pacing queue's, which stamps the packet again.
    zsdk::PacketClock clock;
    fillPacketFromFrame(record, type == KP2P_PACKET_AUDIO, 0, family, clock, packet);
    // Reads the audio flag of the filled packet, so it has to follow that call.
    packet.frameRate = packet.audio ? 0 : frame.frameRate;
}

uint8_t exportPercent(int64_t seconds, int64_t begin, int64_t end)
{
    if (end <= begin || seconds <= begin)
        return 0;
    // With begin 1000 and end 1200, second 1050 gives 50 * 100 / 200 = 25, and second 1200 gives
    // 100, held to 99. Dividing first would cut every share to 0.
    return static_cast<uint8_t>(std::min<int64_t>((seconds - begin) * 100 / (end - begin), 99));
}

void Kp2pJobs::set(uint32_t connection, const Job& job)
{
    std::lock_guard lock(mutex_);
    jobs_[connection] = job;
}

void Kp2pJobs::started(uint32_t connection, uint32_t vendorPlay)
{
    std::lock_guard lock(mutex_);
    const auto job = jobs_.find(connection);
    // If the job was taken out meanwhile the id is dropped; operator[] would bring back an entry
    // nobody ends.
    if (job != jobs_.end())
        job->second.vendorPlay = vendorPlay;
}

std::optional<Job> Kp2pJobs::of(uint32_t connection, uint32_t vendorPlay) const
{
    std::lock_guard lock(mutex_);
    const auto job = jobs_.find(connection);
    // While the stored id is 0 any playback id matches, so packets that arrive before started()
    // find their job. Once it is 8, a late callback of playback 7 gets nothing.
    if (job == jobs_.end() || (job->second.vendorPlay != 0 && job->second.vendorPlay != vendorPlay))
        return std::nullopt;
    return job->second;
}

std::optional<uint32_t> Kp2pJobs::take(Job::Kind kind, int32_t layerHandle)
{
    std::lock_guard lock(mutex_);
    const auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& entry) {
        return entry.second.kind == kind && entry.second.layerHandle == layerHandle;
    });
    if (job == jobs_.end())
        return std::nullopt;
    const uint32_t connection = job->first;
    jobs_.erase(job);
    return connection;
}

std::optional<uint8_t> Kp2pJobs::advance(uint32_t connection, uint8_t percent)
{
    std::lock_guard lock(mutex_);
    const auto job = jobs_.find(connection);
    // Only a rise passes: after 5, a further 5 or 4 gives nothing and 6 is reported. A first 0 is
    // not reported either, as the job starts at 0.
    if (job == jobs_.end() || percent <= job->second.reported)
        return std::nullopt;
    job->second.reported = percent;
    return percent;
}

Kp2pJobs& Kp2pJobs::instance()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static Kp2pJobs& jobs = *new Kp2pJobs();
    return jobs;
}

} // namespace zsdk::backends::kp2p
