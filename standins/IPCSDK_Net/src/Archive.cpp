// libIPCSDK_Net's archive: file searches over the device's archive search, playbacks of a searched
// span (each frame behind its own description), and downloads that write the local file themselves.

#include "Library.h"
#include "zstandin/HandleTable.h"
#include "zstandin/PlaybackEnd.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ipcsdk {
namespace {

using nlohmann::json;

// What a file name stands for: a span of a channel's recordings.
struct Span
{
    std::int32_t channel = 0;
    // Whole seconds on the device's wall clock, as in the search condition. Both makers of a span
    // keep it only when begin is less than end.
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// The library's file names carry their span, so any of its calls can play or fetch one.
std::string nameOf(const Span& span, const std::string& kind)
{
    char name[64];
    // Span {0, 1000, 2000} of kind "motion" becomes "ch00-1000-2000-motion.h264". The kind is cut
    // at 12 characters, so with ten-digit times the name has at most 44 characters and fits the
    // record's 64-byte field.
    std::snprintf(name, sizeof name, "ch%02d-%" PRId64 "-%" PRId64 "-%.12s.h264", span.channel, span.begin,
                  span.end, kind.c_str());
    return name;
}

// Reads back what nameOf wrote and returns nothing for a null or malformed name or an empty or
// reversed span. The kind after the last dash is not looked at.
std::optional<Span> spanOf(const char* name)
{
    Span span;
    // sscanf does not count %n among its conversions: "ch00-1000-2000" without the last dash also
    // returns 3, and only consumed still being 0 shows that the name is incomplete.
    int consumed = 0;
    if (!name ||
        std::sscanf(name, "ch%" SCNd32 "-%" SCNd64 "-%" SCNd64 "-%n", &span.channel, &span.begin, &span.end,
                    &consumed) != 3 ||
        consumed == 0 || span.channel < 0 || span.begin >= span.end)
        return std::nullopt;
    return span;
}

// A kind that matches none of the three names counts as a regular recording, so an unknown kind
// does not lose the file.
std::int32_t fileTypeOf(const std::string& kind)
{
    if (kind == "alarm")
        return IPCNET_FILE_ALARM;
    if (kind == "motion")
        return IPCNET_FILE_MOTION;
    if (kind == "manual")
        return IPCNET_FILE_MANUAL;
    return IPCNET_FILE_REGULAR;
}

HssdkFileRecord fileRecordOf(const Span& span, const std::string& kind)
{
    HssdkFileRecord record{};
    const std::string name = nameOf(span, kind);
    // Copies at most 63 bytes; the record was zeroed above, so the name is ended by a zero byte
    // even when it fills the field.
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
    record.type = fileTypeOf(kind);
    record.begin = static_cast<std::int32_t>(span.begin);
    record.end = static_cast<std::int32_t>(span.end);
    return record;
}

struct Search
{
    std::int32_t login = 0;
    // Filled completely by IPCNET_FindFile before the search gets its identifier; afterwards only
    // next changes, under the mutex.
    std::vector<HssdkFileRecord> files; // in the order FindNextFile gives them
    std::size_t next = 0;
    std::mutex mutex;
};

struct Playback
{
    std::int32_t login = 0;
    std::shared_ptr<zstandin::MediaStream> stream;
};

// The download reports of every download.
struct DownloadReports
{
    std::mutex mutex;
    IpcnetDownloadCallback callback = nullptr;
    uintptr_t user = 0;

    void report(std::int32_t download, std::int32_t state, std::int32_t value)
    {
        IpcnetDownloadCallback target = nullptr;
        uintptr_t value2 = 0;
        {
            // The lock covers only the copy. The callback runs without it, so it may itself call
            // IPCNET_SetDownloadCallBack, which takes the same mutex and would otherwise deadlock.
            std::lock_guard lock(mutex);
            target = callback;
            value2 = user;
        }
        if (target)
            target(download, state, value, value2);
    }
};

DownloadReports& downloadReports()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static DownloadReports& reports = *new DownloadReports();
    return reports;
}

// One download: the device's frames written into the local file on the stream's delivery thread,
// which also makes the reports (so a stop waits for a report that runs, and none follows it).
struct Download
{
    std::int32_t login = 0;
    std::int32_t id = 0;
    // Owned by this record; -1 means not opened or already closed.
    int fd = -1;
    bool ended = false; // a last report was made (delivery thread only)
    std::shared_ptr<zstandin::MediaStream> stream;

    // Closes the file of a download that made no last report: one that was stopped, or one whose
    // stream could not be opened.
    ~Download()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Makes the last report, once: later calls return at the flag. The file is closed before the
    // report, so whoever hears DONE can open a finished file.
    void end(std::int32_t state, std::int32_t value)
    {
        if (ended)
            return;
        ended = true;
        // Closing can bring up a write error that was held back. A DONE with 100 then goes out as
        // FAILED with IPCNET_ERR_FILE.
        if (fd >= 0 && ::close(fd) != 0 && state == IPCNET_DOWNLOAD_DONE) {
            state = IPCNET_DOWNLOAD_FAILED;
            value = IPCNET_ERR_FILE;
        }
        // Keeps the destructor from closing the same number again, which another open in the
        // process may have been given by then.
        fd = -1;
        downloadReports().report(id, state, value);
    }
    // Appends the bare bytes of video frames, with no stream header between them; audio is
    // dropped, as are frames that come after the last report.
    void write(const zstandin::MediaFrame& frame)
    {
        if (ended || frame.header.mediaKind != MediaKind::Video)
            return;
        const auto* bytes = frame.data;
        std::size_t left = frame.size;
        // write may take only part of the bytes: if 3000 of 5000 go out, the next pass writes the
        // remaining 2000.
        while (left > 0) {
            const ssize_t written = ::write(fd, bytes, left);
            if (written <= 0)
                return end(IPCNET_DOWNLOAD_FAILED, IPCNET_ERR_FILE);
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
    }
};

struct ArchiveTables
{
    zstandin::HandleTable<Search> searches;
    zstandin::HandleTable<Playback> playbacks;
    zstandin::HandleTable<Download> downloads;
};

ArchiveTables& tables()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static ArchiveTables& instance = *new ArchiveTables();
    return instance;
}

// The type of the answer sets the return type, so one helper serves calls that fail with -1, 0 or
// false.
template <typename T> T fail(std::int32_t error, T answer)
{
    return library().core.fail(error, answer);
}

} // namespace

// Login 0 selects the work of every login; real identifiers are positive, so it cannot be mistaken
// for one. Searches have no stream and are just dropped, while playbacks and downloads leave their
// table first and are then stopped.
void stopArchiveWork(std::int32_t login)
{
    ArchiveTables& t = tables();
    auto mine = [login](const auto& entry) { return login == 0 || entry.login == login; };
    t.searches.removeIf(mine);
    for (auto& playback : t.playbacks.removeIf(mine))
        playback->stream->stop();
    for (auto& download : t.downloads.removeIf(mine))
        download->stream->stop();
}

} // namespace ipcsdk

using namespace ipcsdk;

// The records cross the C interface with a fixed layout, so a changed field must stop the build.
// For the file record: 64 bytes of name, three 4-byte numbers and 16 reserved bytes make 92.
static_assert(sizeof(HssdkFindCondition) == 32);
static_assert(offsetof(HssdkFindCondition, purpose) == 12);
static_assert(sizeof(HssdkFileRecord) == 92);
static_assert(offsetof(HssdkFileRecord, type) == 64);
static_assert(offsetof(HssdkFileRecord, begin) == 68);
static_assert(offsetof(HssdkFileRecord, end) == 72);

extern "C" {

// Asks the device once and keeps the whole result for IPCNET_FindNextFile. An empty result is no
// failure: the caller gets an identifier, and the first request for a file answers
// IPCNET_ERR_NO_FILE.
int32_t IPCNET_FindFile(int32_t login, const HssdkFindCondition* condition)
{
    Library& lib = library();
    if (!condition || condition->end <= condition->begin ||
        (condition->purpose != IPCNET_FIND_ARCHIVE && condition->purpose != IPCNET_FIND_PLAYBACK))
        return fail(IPCNET_ERR_BAD_ARGUMENT, -1);
    // The search covers channel 0 only; a limit of 0 becomes 3000.
    const auto reply = lib.core.ask(login,
                                    {{"op", "archive.search"},
                                     {"channel", 0},
                                     {"begin", condition->begin},
                                     {"end", condition->end},
                                     {"limit", condition->limit > 0 ? condition->limit : 3000}},
                                    kWait);
    if (!reply)
        return -1;
    const json ranges = reply->value("ranges", json::array());
    auto search = std::make_shared<Search>();
    search->login = login;
    if (condition->purpose == IPCNET_FIND_ARCHIVE) {
        // Newest first.
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            const Span span{0, range->value("begin", std::int64_t{0}), range->value("end", std::int64_t{0})};
            // A missing begin or end reads as 0, so a range from 100 without an end is left out
            // here. spanOf would refuse the name of such a span anyway.
            if (span.begin < span.end)
                search->files.push_back(fileRecordOf(span, range->value("kind", "regular")));
        }
    } else if (!ranges.empty()) {
        // One span from the first recording to the end asked for, as a playback runs over the gaps.
        const std::int64_t first = ranges.front().value("begin", std::int64_t{0});
        const std::int64_t last = ranges.back().value("end", std::int64_t{0});
        // Cuts the recorded stretch to the span asked for: with recordings 100 to 300 and 500 to
        // 700, a request for 150 to 900 gives the single file 150 to 700.
        const Span span{0, std::max<std::int64_t>(condition->begin, first),
                        std::min<std::int64_t>(condition->end, last)};
        if (span.begin < span.end)
            search->files.push_back(fileRecordOf(span, ranges.front().value("kind", "regular")));
    }
    // The table answers 0 when it cannot add the search; callers of this function expect a
    // negative number instead.
    const std::int32_t handle = tables().searches.add(search);
    return handle == 0 ? fail(IPCNET_ERR_FAILED, -1) : handle;
}

// Answers -1 at the end of the list and -2 for a null record or unknown search, so a caller can
// tell the two apart. Asking again after the end gives -1 again.
int32_t IPCNET_FindNextFile(int32_t search, HssdkFileRecord* record)
{
    if (!record)
        return fail(IPCNET_ERR_BAD_ARGUMENT, -2);
    const auto found = tables().searches.find(search);
    if (!found)
        return fail(IPCNET_ERR_BAD_ARGUMENT, -2);
    // Taking the file and moving on happen under one lock, so two threads reading the same search
    // get different files.
    std::lock_guard lock(found->mutex);
    if (found->next >= found->files.size())
        return fail(IPCNET_ERR_NO_FILE, -1);
    *record = found->files[found->next++];
    return 0;
}

void IPCNET_FindClose(int32_t search)
{
    tables().searches.remove(search);
}

int32_t IPCNET_StartPlaybackRawData(int32_t login, const char* fileName, IpcnetPlaybackCallback callback,
                                    uintptr_t user, int32_t)
{
    Library& lib = library();
    if (!callback)
        return fail(IPCNET_ERR_BAD_ARGUMENT, -1);
    const auto span = spanOf(fileName);
    if (!span)
        return fail(IPCNET_ERR_NO_FILE, -1);
    // The library delivers the recording as fast as the connection allows: its client paces it.
    zstandin::OpenedStream opened = lib.core.openStream(login,
                                                        {{"channel", span->channel},
                                                         {"stream", "main"},
                                                         {"begin", span->begin},
                                                         {"end", span->end},
                                                         {"paced", false}},
                                                        kWait);
    if (!opened.stream)
        return -1;
    auto playback = std::make_shared<Playback>();
    playback->login = login;
    playback->stream = opened.stream;
    // The identifier must exist before the handlers below are set, because they capture it by
    // value and hand it to the callback.
    const std::int32_t id = tables().playbacks.add(playback);
    if (id == 0) {
        // Without an identifier the caller could not stop this stream, so it is stopped here.
        opened.stream->stop();
        return fail(IPCNET_ERR_FAILED, -1);
    }
    // The delivery thread's own buffer: each frame behind its description.
    auto buffer = std::make_shared<std::vector<std::uint8_t>>();
    // The size of the null-data call: 0 at the end of the recording, else what broke it off.
    const auto ended =
        zstandin::tellPlaybackEndOnce(*opened.stream, {0, IPCNET_ERR_FAILED, IPCNET_ERR_CONNECT},
                                      [id, callback, user](std::int64_t reason) {
                                          callback(id, nullptr, static_cast<std::uint32_t>(reason), user);
                                      });
    opened.stream->setFrameHandler([id, callback, user, buffer, ended](const zstandin::MediaFrame& frame) {
        // Once the null-data call has been made, no frame may follow it.
        if (*ended)
            return;
        // Whole seconds here, from microseconds: 1700000000500000 becomes 1700000000.
        const HssdkStreamHeader header =
            headerOf(frame, static_cast<std::uint32_t>(frame.header.deviceTimeUs / 1000000));
        // A 1000-byte frame is handed over as 1020 bytes. The next frame overwrites this buffer,
        // which is why the callback's data is valid only during the call.
        buffer->resize(sizeof header + frame.size);
        std::memcpy(buffer->data(), &header, sizeof header);
        if (frame.size > 0)
            std::memcpy(buffer->data() + sizeof header, frame.data, frame.size);
        callback(id, buffer->data(), static_cast<std::uint32_t>(buffer->size()), user);
    });
    return id;
}

bool IPCNET_StopPlaybackRawData(int32_t playbackId)
{
    // Taking the entry out first means a second stop with the same identifier finds nothing and
    // answers false.
    const auto playback = tables().playbacks.remove(playbackId);
    if (!playback)
        return fail(IPCNET_ERR_BAD_ARGUMENT, false);
    playback->stream->stop();
    return true;
}

// Failure is 0 here, not negative as in the search and playback calls.
int32_t IPCNET_GetFileByName(int32_t login, const char* fileName, const char* localFile, int32_t)
{
    Library& lib = library();
    if (!localFile || localFile[0] == '\0')
        return fail(IPCNET_ERR_BAD_ARGUMENT, 0);
    const auto span = spanOf(fileName);
    if (!span)
        return fail(IPCNET_ERR_NO_FILE, 0);
    // Checked before the file is opened, because opening empties it: a stale login must not cost
    // the caller an existing file.
    if (!lib.core.logins.find(login))
        return fail(IPCNET_ERR_NOT_LOGGED_IN, 0);
    auto download = std::make_shared<Download>();
    download->login = login;
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. A newly
    // created file is readable and writable by its owner only, and O_CLOEXEC keeps the descriptor
    // out of programs the process starts.
    download->fd = ::open(localFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (download->fd < 0)
        return fail(IPCNET_ERR_FILE, 0);
    zstandin::OpenedStream opened = lib.core.openStream(
        login,
        {{"op", "archive.download"}, {"channel", span->channel}, {"begin", span->begin}, {"end", span->end}},
        kWait);
    // Dropping the record closes the descriptor; the emptied local file stays behind.
    if (!opened.stream)
        return 0;
    download->stream = opened.stream;
    const std::int32_t id = tables().downloads.add(download);
    if (id == 0) {
        opened.stream->stop();
        return fail(IPCNET_ERR_FAILED, 0);
    }
    // Set before the handlers, whose reports carry it.
    download->id = id;
    // Weak: the record holds the stream, whose handlers must not keep the record.
    std::weak_ptr<Download> weak = download;
    opened.stream->setEventHandler([weak](const json& event) {
        const auto running = weak.lock();
        if (!running)
            return;
        const std::string name = event.value("event", "");
        if (name == "progress" && !running->ended)
            downloadReports().report(running->id, IPCNET_DOWNLOAD_PROGRESS,
                                     std::clamp(event.value("percent", 0), 0, 100));
        else if (name == "done")
            running->end(IPCNET_DOWNLOAD_DONE, 100);
        else if (name == "error")
            running->end(IPCNET_DOWNLOAD_FAILED, library().core.errorOf(event));
    });
    // A stream that ends before "done" or "error" counts as a lost connection. After either of
    // them end() ignores this call, and a requested stop makes no report.
    opened.stream->setEndHandler([weak](zstandin::StreamEnd how) {
        if (const auto running = weak.lock(); running && how != zstandin::StreamEnd::Stopped)
            running->end(IPCNET_DOWNLOAD_FAILED, IPCNET_ERR_CONNECT);
    });
    opened.stream->setFrameHandler([weak](const zstandin::MediaFrame& frame) {
        if (const auto running = weak.lock())
            running->write(frame);
    });
    return id;
}

bool IPCNET_StopGetFile(int32_t downloadId)
{
    const auto download = tables().downloads.remove(downloadId);
    if (!download)
        return fail(IPCNET_ERR_BAD_ARGUMENT, false);
    // The local pointer keeps the record, and with it the open file, alive until the stream has
    // stopped.
    download->stream->stop();
    return true;
}

void IPCNET_SetDownloadCallBack(IpcnetDownloadCallback callback, uintptr_t user)
{
    DownloadReports& reports = downloadReports();
    // Callback and user value change together under the lock, so a report cannot pair the new
    // callback with the old value.
    std::lock_guard lock(reports.mutex);
    reports.callback = callback;
    reports.user = user;
}

} // extern "C"
