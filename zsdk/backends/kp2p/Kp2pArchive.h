#pragma once

// The archive side of protocol 3: search pages into a day's intervals, the packets of a playback, and
// what runs on each library connection (a connection runs one playback or one export at a time, so
// the library's record callbacks find their play or export by the connection alone).

#include "P2PSDKClient.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "zsdk/play.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>

namespace zsdk::backends::kp2p {

// Puts the entries of a search page (newest first) into a searched day's intervals, which stay in
// time order. A page with a count of 0 or less adds nothing.
ZSDK_INTERNAL void addSearchPage(const Kp2pFilePage& page, int searchedDay,
                                 std::list<ZSDK_ArchiveInterval>& intervals);

// The media packet of a playback's record packet (type KP2P_PACKET_*), its time in device seconds.
// The packet points into the library's buffer.
ZSDK_INTERNAL void fillRecordPacket(int32_t type, const uint8_t* data, uint32_t size,
                                    const Kp2pRecordFrame& frame, uint64_t seconds,
                                    const FamilyDescriptor& family, ZSDK_MediaPacket& packet);

// How far an export of [begin, end) is when its data reached `seconds`: 0 to 99 (100 is the end).
ZSDK_INTERNAL uint8_t exportPercent(int64_t seconds, int64_t begin, int64_t end);

// What runs on a connection.
struct Job
{
    enum class Kind
    {
        Play,
        Export,
    };
    Kind kind = Kind::Play;
    int32_t layerHandle = 0; // the play's or the export's handle
    uint32_t vendorPlay = 0; // the library's playback id; 0 until its start answered
    int64_t begin = 0;       // the export's range, device seconds
    int64_t end = 0;
    uint8_t reported = 0; // the export's last reported percent
};

class ZSDK_INTERNAL Kp2pJobs
{
public:
    // Set before the library's start, so that its first packet finds the job.
    void set(uint32_t connection, const Job& job);
    void started(uint32_t connection, uint32_t vendorPlay);
    // The job of a connection that a callback of playback `vendorPlay` belongs to.
    std::optional<Job> of(uint32_t connection, uint32_t vendorPlay) const;
    // Takes out the job of a layer handle; its connection.
    std::optional<uint32_t> take(Job::Kind kind, int32_t layerHandle);
    // Records an export's progress; the new percent when it rose.
    std::optional<uint8_t> advance(uint32_t connection, uint8_t percent);

    static Kp2pJobs& instance();

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, Job> jobs_;
};

} // namespace zsdk::backends::kp2p
