// libRSNet's recordings: the list of a channel's recordings (at once, or later by day), playback of a
// range, and the download of a range into a file the library writes.

#include "Library.h"
#include "zstandin/FileWriter.h"
#include "zstandin/PlaybackEnd.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace rsnet {
namespace {

// Turns the caller's record type into the filter sent to the device. A type with no case here,
// RSNET_RECORD_ALL among them, gives an empty array.
json kindsOf(std::int32_t type)
{
    switch (type) {
    case RSNET_RECORD_REGULAR:
        return json::array({"regular"});
    case RSNET_RECORD_MOTION:
        return json::array({"motion"});
    case RSNET_RECORD_ALARM:
        return json::array({"alarm"});
    case RSNET_RECORD_MANUAL:
        return json::array({"manual"});
    default:
        return json::array();
    }
}

// The reverse mapping, for replies. A kind that is missing or unknown counts as regular, so a
// recording is still listed.
std::int32_t typeOf(const std::string& kind)
{
    if (kind == "motion")
        return RSNET_RECORD_MOTION;
    if (kind == "alarm")
        return RSNET_RECORD_ALARM;
    if (kind == "manual")
        return RSNET_RECORD_MANUAL;
    return RSNET_RECORD_REGULAR;
}

// Both list queries build their request here. Callers check the range with validRange first.
json searchRequest(std::int32_t channel, const RssdkDateTime& begin, const RssdkDateTime& end,
                   std::int32_t type)
{
    return {{"op", "archive.search"},
            {"channel", channel},
            {"begin", secondsOf(begin)},
            {"end", secondsOf(end)},
            {"kinds", kindsOf(type)}};
}

// Keeps the order of the reply. Without "ranges" the list is empty, and a field missing from a
// range takes its default instead of dropping the entry.
std::vector<RssdkFileEntry> entriesOf(const json& reply)
{
    std::vector<RssdkFileEntry> entries;
    for (const json& range : reply.value("ranges", json::array())) {
        RssdkFileEntry entry{};
        entry.begin = dateTimeOf(range.value("begin", std::int64_t{0}));
        entry.end = dateTimeOf(range.value("end", std::int64_t{0}));
        entry.type = typeOf(range.value("kind", ""));
        // The record has only 32 bits for the size, so a larger one is capped: 5000000000 becomes
        // 4294967295, where a bare cast would wrap to 705032704.
        entry.size = static_cast<std::uint32_t>(
            std::min<std::int64_t>(range.value("size", std::int64_t{0}), UINT32_MAX));
        entries.push_back(entry);
    }
    return entries;
}

// The end must lie strictly after the begin, compared in whole seconds; a range that begins and
// ends in the same second is refused.
bool validRange(const RssdkDateTime& begin, const RssdkDateTime& end)
{
    return secondsOf(end) > secondsOf(begin);
}

// One download: the file it writes and its one final report.
struct Download
{
    explicit Download(const std::string& path) : file(path) {}
    zstandin::FileWriter file;
    RSNetDownloadCallback callback = nullptr;
    void* user = nullptr;
    // Set once by end() and read by the stream's handlers, which ignore progress and frames from
    // then on.
    std::atomic<bool> ended{false};

    // Calls without a null check, so the callback must be set before a handler can run;
    // RSNetStartDownloadByTime refuses a record without one.
    void report(std::int32_t code, std::int32_t param) { callback(code, param, 0, user); }
    // The last report: done when the file is complete, failed otherwise.
    void end(bool complete, std::uint32_t error)
    {
        // exchange returns the earlier value, so only the first caller goes on. When "done" is
        // followed by the end of the stream, the second call stops here and the client hears one
        // result.
        if (ended.exchange(true))
            return;
        // If finish() fails, control falls through to the failure below, where complete is still
        // true and the code becomes RSNET_ERR_FILE instead of the error passed in.
        if (complete && file.finish()) {
            report(RSNET_DOWNLOAD_DONE, 100);
            return;
        }
        file.discard();
        report(RSNET_DOWNLOAD_FAILED,
               static_cast<std::int32_t>(complete ? std::uint32_t{RSNET_ERR_FILE} : error));
    }
};

} // namespace
} // namespace rsnet

using namespace rsnet;

extern "C" {

int32_t RSNetQueryRecordEx(RSHANDLE connection, const RssdkRecordQuery* query)
{
    if (!query || !query->callback || !validRange(query->begin, query->end))
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const auto reply =
        ask(connection, searchRequest(query->channel, query->begin, query->end, query->type), kDefaultWaitMs);
    if (!reply)
        return 0;
    // The callback runs on the caller's thread before this function returns, and each entry is
    // valid only during its call. With no recordings it isn't called, and the result is still 1.
    for (const RssdkFileEntry& entry : entriesOf(*reply))
        query->callback(&entry, query->user);
    return 1;
}

int32_t RSNetAsyncQueryRecordFileByDay(RSHANDLE connection, const RssdkDayQuery* query)
{
    if (!query || !query->callback || !validRange(query->begin, query->end))
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const auto session = connectedSession(connection);
    if (!session)
        return 0;
    // Built before the job starts, so that the job holds copies and doesn't read the caller's
    // query after this function has returned.
    const json request = searchRequest(query->channel, query->begin, query->end, RSNET_RECORD_ALL);
    const RSNetDayCallback callback = query->callback;
    void* const user = query->user;
    // The job runs under the session's own jobs, so it holds the session weakly and locks it only
    // once it runs.
    std::weak_ptr<Session> weak = session;
    session->jobs.start([weak, request, callback, user](Jobs& jobs) {
        const auto alive = weak.lock();
        const auto reply = alive ? ask(*alive, request, kDefaultWaitMs) : std::nullopt;
        // A session that is gone, a failed request and a day without recordings all lead to the
        // same call with a count of 0, so the client still gets an answer to wait for.
        const std::vector<RssdkFileEntry> entries = reply ? entriesOf(*reply) : std::vector<RssdkFileEntry>();
        jobs.call([&] { callback(entries.data(), static_cast<std::int32_t>(entries.size()), user); });
    });
    return 1;
}

RSHANDLE RSNetStartRecordPlayEx(RSHANDLE connection, const RssdkPlaybackRecord* record)
{
    if (!record || !record->callback || !validRange(record->begin, record->end))
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    std::uint32_t error = 0;
    auto media = openStream(connection,
                            {{"op", "stream.open"},
                             {"channel", record->channel},
                             {"stream", record->stream == 0 ? "main" : "sub"},
                             {"begin", secondsOf(record->begin)},
                             {"end", secondsOf(record->end)},
                             {"kinds", kindsOf(record->type)},
                             // The library plays as fast as the connection allows: its client paces.
                             {"paced", false}},
                            &error);
    if (!media)
        return fail(error, 0u);
    const RSNetFrameCallback callback = record->callback;
    void* const user = record->user;
    zstandin::tellPlaybackEndOnce(*media, {RSNET_OK, RSNET_ERR_REFUSED, RSNET_ERR_CONNECT},
                                  [callback, user](std::int64_t reason) {
                                      // A null frame marks the end of playback, with the reason as
                                      // second argument; calls that carry a frame pass 0 there.
                                      callback(nullptr, static_cast<std::uint32_t>(reason), user);
                                  });
    media->setFrameHandler(
        [callback, user, buffer = std::vector<std::uint8_t>()](const zstandin::MediaFrame& frame) mutable {
            callback(frameRecordOf(frame, buffer), 0, user);
        });
    const std::int32_t handle = addStream(std::move(media), connection);
    return handle == 0 ? fail(RSNET_ERR_BAD_ARGUMENT, 0u) : static_cast<RSHANDLE>(handle);
}

int32_t RSNetStopRecordPlay(RSHANDLE* playback)
{
    if (!playback)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    // The caller's handle is cleared before the stop, so it reads 0 even when stopStream finds
    // nothing and the call fails.
    const RSHANDLE handle = *playback;
    *playback = 0;
    return stopStream(handle) ? 1 : fail(RSNET_ERR_BAD_ARGUMENT, 0);
}

RSHANDLE RSNetStartDownloadByTime(RSHANDLE connection, const RssdkDownloadRecord* record)
{
    if (!record || !record->callback || !validRange(record->begin, record->end))
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    // The path is a fixed array that may lack a terminator. Looking for one within its bounds
    // keeps the std::string built below from reading past the record.
    const void* terminator = std::memchr(record->path, '\0', sizeof record->path);
    if (!terminator || record->path[0] == '\0')
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    std::uint32_t error = 0;
    auto media = openStream(connection,
                            {{"op", "archive.download"},
                             {"channel", record->channel},
                             {"stream", "main"},
                             {"begin", secondsOf(record->begin)},
                             {"end", secondsOf(record->end)},
                             {"kinds", kindsOf(record->type)}},
                            &error);
    if (!media)
        return fail(error, 0u);
    // The three handlers share ownership, so the download lives as long as one of them does. It is
    // created only after the stream has opened, so a refused request never gets as far as the
    // file.
    auto download = std::make_shared<Download>(std::string(record->path));
    download->callback = record->callback;
    download->user = record->user;
    media->setEventHandler([download](const json& event) {
        const std::string name = event.value("event", "");
        if (name == "progress" && !download->ended)
            download->report(RSNET_DOWNLOAD_PROGRESS, std::clamp(event.value("percent", 0), 0, 100));
        else if (name == "done")
            download->end(true, RSNET_OK);
        else if (name == "error")
            download->end(false, event.value("vendorError", static_cast<std::uint32_t>(RSNET_ERR_REFUSED)));
    });
    // A stream that ends before "done" or "error" counts as a lost connection; after either of
    // them this call changes nothing.
    media->setEndHandler([download](zstandin::StreamEnd) { download->end(false, RSNET_ERR_CONNECT); });
    media->setFrameHandler([download](const zstandin::MediaFrame& frame) {
        // Once the download has ended, its file is finished or discarded and must take no more
        // frames.
        if (download->ended || frame.header.mediaKind != zwire::MediaKind::Video)
            return; // the file holds the pictures
        if (!download->file.addVideo(frame.header, frame.data, frame.size))
            download->end(false, RSNET_ERR_FILE);
    });
    const std::int32_t handle = addStream(std::move(media), connection);
    return handle == 0 ? fail(RSNET_ERR_BAD_ARGUMENT, 0u) : static_cast<RSHANDLE>(handle);
}

int32_t RSNetStopDownloadFile(RSHANDLE* download)
{
    if (!download)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    const RSHANDLE handle = *download;
    *download = 0;
    // A download that ended already has nothing left to stop.
    stopStream(handle);
    // Succeeds whether or not a stream was found, unlike RSNetStopRecordPlay.
    return 1;
}

} // extern "C"
