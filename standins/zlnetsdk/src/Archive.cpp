// libzlnetsdk's recordings: the record file query, playback by time with its pause and speed steps,
// and the download of a range into a file the library writes.

#include "FrameParam.h"
#include "Library.h"
#include "zlnetsdk.h"
#include "zstandin/FileWriter.h"
#include "zstandin/PlaybackEnd.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

// These structs are shared with callers through the C interface, so their layout is pinned at
// compile time: a field added, moved or padded differently breaks the build instead of silently
// shifting what a caller passes. The numbers depend on each other. In ZLNET_RecordQuery, begin at
// 12 plus the 24 bytes of a ZLNET_Time puts end at 36.
static_assert(sizeof(ZLNET_Time) == 24);
static_assert(sizeof(ZLNET_RecordQuery) == 592);
static_assert(offsetof(ZLNET_RecordQuery, type) == 8);
static_assert(offsetof(ZLNET_RecordQuery, begin) == 12);
static_assert(offsetof(ZLNET_RecordQuery, end) == 36);
static_assert(sizeof(ZLNET_RecordFileInfo) == 196);
static_assert(offsetof(ZLNET_RecordFileInfo, start) == 136);
static_assert(offsetof(ZLNET_RecordFileInfo, end) == 160);
static_assert(offsetof(ZLNET_RecordFileInfo, kind) == 192);
static_assert(sizeof(ZLNET_PlayBackParam) == 572);
static_assert(offsetof(ZLNET_PlayBackParam, begin) == 8);
static_assert(offsetof(ZLNET_PlayBackParam, end) == 32);
static_assert(offsetof(ZLNET_PlayBackParam, flags) == 60);
static_assert(sizeof(ZLNET_DownloadParam) == 576);
static_assert(offsetof(ZLNET_DownloadParam, begin) == 12);
static_assert(offsetof(ZLNET_DownloadParam, end) == 36);
static_assert(offsetof(ZLNET_DownloadParam, path) == 60);

namespace {

using nlohmann::json;
using zstandin::Millis;

constexpr Millis kOpenWait{10000};
// Used when a query passes a wait of zero or less; a longer wait than kLongestWaitMs, ten minutes,
// is cut to that.
constexpr std::int32_t kDefaultWaitMs = 10000;
constexpr std::int32_t kLongestWaitMs = 600000;
// The speed steps of a playback: 2 to 5 times faster or slower.
constexpr int kFastestStep = 4;

// Lets a call record its error and give its failure value in one return statement. The error
// constants are unsigned while the core takes a signed code, hence the cast.
template <typename T> T fail(std::uint32_t error, T answer)
{
    return zlnet::core().fail(static_cast<std::int32_t>(error), answer);
}

// Wall-clock seconds of the device (its local time read as UTC); nullopt for an impossible date.
std::optional<std::int64_t> wallSeconds(const ZLNET_Time& t)
{
    // Hour 24 is accepted, so a range may end at the close of a day: timegm carries 2024-05-01
    // 24:00:00 over to 2024-05-02 00:00:00. The lower year limit keeps the seconds from going
    // negative.
    if (t.year < 1970 || t.year > 2100 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
        t.hour < 0 || t.hour > 24 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    // tm counts years from 1900 and months from 0. timegm reads the parts as UTC whatever time
    // zone the host has; mktime would shift the result by the host's offset.
    std::tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    return static_cast<std::int64_t>(timegm(&parts));
}

// The inverse of wallSeconds, again without the host's time zone: 86400 gives 1970-01-02 00:00:00.
// A time entered as hour 24 comes back as hour 0 of the next day. gmtime_r fills a local struct,
// so concurrent calls share no buffer.
ZLNET_Time timeOf(std::int64_t seconds)
{
    const auto value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&value, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// The begin and end seconds of a range the device can answer; nullopt otherwise.
std::optional<std::pair<std::int64_t, std::int64_t>> rangeOf(const ZLNET_Time& begin, const ZLNET_Time& end)
{
    const auto from = wallSeconds(begin);
    const auto to = wallSeconds(end);
    // An empty range is refused like a reversed one: the end must be at least one second after the
    // begin.
    if (!from || !to || *to <= *from)
        return std::nullopt;
    return std::make_pair(*from, *to);
}

// A type other than alarm or motion is not an error; it sends an empty list, which names no kind.
json kindsOf(std::int32_t type)
{
    switch (type) {
    case ZLNET_QUERY_ALARM:
        return json::array({"alarm"});
    case ZLNET_QUERY_MOTION:
        return json::array({"motion"});
    default:
        return json::array();
    }
}

// A kind that is unknown, or absent and so passed as an empty string by fileOf, counts as a
// regular recording.
std::uint8_t kindOf(const std::string& kind)
{
    if (kind == "alarm")
        return ZLNET_KIND_ALARM;
    if (kind == "motion")
        return ZLNET_KIND_MOTION;
    if (kind == "manual")
        return ZLNET_KIND_MANUAL;
    return ZLNET_KIND_REGULAR;
}

// Turns one entry of the search reply into the caller's struct. Missing keys fall back to an empty
// name, size 0 and the time 1970-01-01 00:00:00. The channel comes from the query, not from the
// entry.
ZLNET_RecordFileInfo fileOf(std::int32_t channel, const json& range)
{
    ZLNET_RecordFileInfo file{};
    file.channel = channel;
    const std::string name = range.value("name", "");
    // The struct starts zeroed and the copy stops one byte short of the array, so a name that is
    // too long is cut but still terminated.
    std::memcpy(file.name, name.data(), std::min(name.size(), sizeof file.name - 1));
    // The field has 32 bits: a size of 5000000000 is given as 4294967295, and a negative one as 0.
    file.size = static_cast<std::uint32_t>(std::clamp<std::int64_t>(range.value("size", 0ll), 0, UINT32_MAX));
    file.start = timeOf(range.value("begin", 0ll));
    file.end = timeOf(range.value("end", 0ll));
    file.kind = kindOf(range.value("kind", ""));
    return file;
}

// One download: the file it writes, the sizes it reported and its one last report. Touched only by
// the stream's delivery thread, and by a stop once that thread delivers nothing more.
struct Download
{
    Download(std::string path, ZLNET_RecordFileInfo range) : file(std::move(path)), range(range) {}
    zstandin::FileWriter file;
    ZLNET_RecordFileInfo range;
    ZlnetDownloadPosCallback callback = nullptr;
    uintptr_t user = 0;
    std::int32_t handle = 0;
    // Both sizes hold what the last progress report said, and a failure report repeats them. They
    // stay 0 if the device sent no usable progress.
    std::uint32_t total = 0;
    std::uint32_t downloaded = 0;
    bool started = false;
    // Whoever turns this from false to true settles how the download ends: complete, failed or
    // Transfer::stop. The others then see true and do nothing, so there is at most one last report
    // and the file is either kept or discarded, not both.
    std::atomic<bool> ended{false};

    void report(std::uint32_t totalBytes, std::uint32_t bytes, std::int32_t index)
    {
        callback(handle, totalBytes, bytes, index, range, user);
    }
    // The first report comes before the device said how much it sends: total 0.
    void announce()
    {
        if (!started) {
            started = true;
            report(0, 0, 0);
        }
    }
    void progress(std::int64_t totalBytes, std::int64_t bytes)
    {
        // A total of zero or less is dropped here, so total is at least 1 below and total - 1
        // cannot wrap around.
        if (ended || totalBytes <= 0)
            return;
        announce();
        total = static_cast<std::uint32_t>(std::min<std::int64_t>(totalBytes, UINT32_MAX));
        // Downloaded reaches the total only in the last report, once the file is written.
        downloaded = static_cast<std::uint32_t>(std::clamp<std::int64_t>(bytes, 0, total - 1));
        report(total, downloaded, 0);
    }
    void complete()
    {
        // The end is claimed before the file is finished, so a stream end that follows finds it
        // taken and reports nothing.
        if (ended.exchange(true))
            return;
        // This call has already set ended, so failed is told not to test it again; with the
        // default argument it would return at once and the caller would hear of no end at all.
        if (!file.finish())
            return failed(ZLNET_ERR_FILE, false);
        // Without any progress event total is still 0, and a report of 0 of 0 would look like the
        // first one. It becomes 1 of 1 instead.
        const std::uint32_t size = std::max<std::uint32_t>(total, 1);
        report(size, size, 0);
    }
    void failed(std::uint32_t error, bool first = true)
    {
        if (first && ended.exchange(true))
            return;
        // The partial file is dropped and the error recorded before the callback runs, so both are
        // done by the time the caller hears of the failure.
        file.discard();
        zlnet::setLastError(error);
        report(total, downloaded, ZLNET_DOWNLOAD_FAILED);
    }
};

// A playback or a download: its media stream and the login it belongs to. A download's file is
// its stream's handlers' (the stream does not own the entry, so nothing owns itself).
struct Transfer
{
    std::shared_ptr<zstandin::MediaStream> stream;
    std::int32_t login = 0;
    // 0 is the starting speed, positive steps are faster and negative ones slower. Only
    // stepPlayBack changes it, so it stays 0 for a download.
    std::atomic<int> speedStep{0};
    // Null for a playback.
    std::shared_ptr<Download> download;

    void stop()
    {
        // The stream must stop first: until then its handlers may still be writing to the file
        // that is discarded below. A download stopped this way gives its caller no last report,
        // and one that had already ended keeps its finished file.
        stream->stop();
        // Its stream delivers nothing more: a file not written whole goes.
        if (download && !download->ended.exchange(true))
            download->file.discard();
    }
};

// One callback serves every playback in the process. It is atomic because it can be replaced while
// a stream's end handler reads it.
std::atomic<ZlnetPlayBackEndCallback>& playBackEndCallback()
{
    static std::atomic<ZlnetPlayBackEndCallback> callback{nullptr};
    return callback;
}

zstandin::HandleTable<Transfer>& playbacks()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Transfer>& table = *new zstandin::HandleTable<Transfer>();
    return table;
}

zstandin::HandleTable<Transfer>& downloads()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Transfer>& table = *new zstandin::HandleTable<Transfer>();
    return table;
}

// An integer vendorError is passed on as the library's error code; if it is missing or of another
// type, the general failure code stands in.
std::uint32_t errorOfEvent(const json& event)
{
    const json value = event.value("vendorError", json());
    return value.is_number_integer() ? value.get<std::uint32_t>() : ZLNET_ERR_FAILED;
}

// One speed step of a playback, within the steps the device plays.
int32_t stepPlayBack(int32_t handle, int step)
{
    const auto play = playbacks().find(handle);
    if (!play)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // The new step is computed from the value read and stored only if nobody changed it meanwhile.
    // Otherwise current is reloaded and the limit checked again, so two simultaneous calls count
    // as two steps and cannot pass the limit together. At step 4, one more faster step gives 5,
    // which is refused and leaves 4 stored.
    int current = play->speedStep.load();
    int next = 0;
    do {
        next = current + step;
        if (next < -kFastestStep || next > kFastestStep)
            return fail(ZLNET_ERR_UNSUPPORTED, 0);
    } while (!play->speedStep.compare_exchange_weak(current, next));
    return play->stream->setSpeed(next) ? 1 : fail(ZLNET_ERR_NETWORK, 0);
}

} // namespace

// Login 0 stands for all logins. The entries leave their tables before their streams are stopped,
// so a later call with one of these handles no longer finds it.
void zlnet::stopArchiveOf(std::int32_t login)
{
    const auto mine = [login](const Transfer& t) { return login == 0 || t.login == login; };
    for (auto& play : playbacks().removeIf(mine))
        play->stop();
    for (auto& download : downloads().removeIf(mine))
        download->stop();
}

extern "C" {

int32_t ZLNET_QueryRecordFile(int32_t login, const ZLNET_RecordQuery* query, ZLNET_RecordFileInfo* files,
                              int32_t size, int32_t* count, int32_t waitMs)
{
    // Refused arguments leave the count untouched; from the ask onwards it is already 0, so a
    // failed query shows no files.
    if (!query || !files || !count || size < 0)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto range = rangeOf(query->begin, query->end);
    if (!range)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // The size is in bytes, not entries: 1000 bytes hold five entries of 196 bytes.
    // ZLNET_RECORD_FILES caps the number however large the buffer is.
    const std::size_t room = std::min<std::size_t>(
        static_cast<std::size_t>(size) / sizeof(ZLNET_RecordFileInfo), ZLNET_RECORD_FILES);
    *count = 0;
    // The limit sent is at least 1 even when the buffer holds no whole entry. The loop below then
    // stops at once, and the call succeeds with a count of 0.
    const auto reply =
        zlnet::core().ask(login,
                          {{"op", "archive.search"},
                           {"channel", query->channel},
                           {"begin", range->first},
                           {"end", range->second},
                           {"kinds", kindsOf(query->type)},
                           {"limit", std::max<std::size_t>(room, 1)}},
                          Millis(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, kLongestWaitMs)));
    if (!reply)
        return 0;
    const json ranges = reply->value("ranges", json::array());
    std::size_t filled = 0;
    for (const json& entry : ranges) {
        // The reply may hold more entries than asked for, so the buffer's room is checked here as
        // well. Entries that are not objects are skipped and use up no room.
        if (filled == room)
            break;
        if (entry.is_object())
            files[filled++] = fileOf(query->channel, entry);
    }
    *count = static_cast<int32_t>(filled);
    return 1;
}

int32_t ZLNET_PlayBackByTime(int32_t login, const ZLNET_PlayBackParam* param, uintptr_t, uintptr_t,
                             ZlnetPlayBackCallback callback, uintptr_t user)
{
    if (!param || !callback)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto range = rangeOf(param->begin, param->end);
    if (!range)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // Stream 0 asks for the main stream and any other value for the sub stream. The two unnamed
    // parameters are ignored.
    zstandin::OpenedStream opened = zlnet::core().openStream(login,
                                                             {{"channel", param->channel},
                                                              {"stream", param->stream == 0 ? "main" : "sub"},
                                                              {"begin", range->first},
                                                              {"end", range->second}},
                                                             kOpenWait);
    if (!opened.stream)
        return 0;
    auto play = std::make_shared<Transfer>();
    play->stream = opened.stream;
    play->login = login;
    const std::int32_t handle = playbacks().add(play);
    // Without a handle the caller could not stop the playback, so the opened stream is stopped
    // here.
    if (handle == 0) {
        opened.stream->stop();
        return fail(ZLNET_ERR_FAILED, 0);
    }
    // The handlers capture the handle and the caller's values, not the Transfer, which owns the
    // stream and would otherwise be kept alive by it. The end callback is looked up when the
    // playback ends, so one set after the start still applies.
    zstandin::tellPlaybackEndOnce(*opened.stream, {ZLNET_OK, ZLNET_ERR_FAILED, ZLNET_ERR_NETWORK},
                                  [handle, user](std::int64_t reason) {
                                      if (const ZlnetPlayBackEndCallback end = playBackEndCallback().load())
                                          end(handle, static_cast<std::uint32_t>(reason), user);
                                  });
    // The handle is known before the first frame: the delivery starts with the frame handler.
    opened.stream->setFrameHandler([handle, callback, user](const zstandin::MediaFrame& frame) {
        const auto size = static_cast<std::uint32_t>(frame.size);
        // Whatever is not audio is handed on as video. The param struct is local to this handler,
        // so the caller must not keep its pointer after the callback returns.
        if (frame.header.mediaKind == zwire::MediaKind::Audio) {
            ZLNET_AudioFrameParam param = zlnet::audioParamOf(frame);
            param.data = frame.data;
            param.size = size;
            callback(handle, ZLNET_DATA_AUDIO, &param, 0, user);
        } else {
            ZLNET_VideoFrameParam param = zlnet::videoParamOf(frame);
            param.data = frame.data;
            param.size = size;
            callback(handle, ZLNET_DATA_VIDEO, &param, 0, user);
        }
    });
    return handle;
}

// Takes effect for playbacks already running, too; null turns the notice off.
void ZLNET_SetPlayBackEndCallBack(ZlnetPlayBackEndCallback callback)
{
    playBackEndCallback().store(callback);
}

int32_t ZLNET_StopPlayBack(int32_t handle)
{
    // Removing the entry before the stop makes a second stop with this handle fail with a bad
    // argument instead of stopping the stream twice.
    const auto play = playbacks().remove(handle);
    if (!play)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    play->stop();
    return 1;
}

int32_t ZLNET_PausePlayBack(int32_t handle, int32_t pause)
{
    const auto play = playbacks().find(handle);
    if (!play)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // Any nonzero value pauses and zero resumes; the stored speed step is not touched.
    const bool sent = pause ? play->stream->pause() : play->stream->resume();
    return sent ? 1 : fail(ZLNET_ERR_NETWORK, 0);
}

int32_t ZLNET_FastPlayBack(int32_t handle)
{
    return stepPlayBack(handle, 1);
}

int32_t ZLNET_SlowPlayBack(int32_t handle)
{
    return stepPlayBack(handle, -1);
}

// Nothing is stored: the call only checks the login first and then whether the mode is the one
// supported.
int32_t ZLNET_SetDownloadFileMode(int32_t login, int32_t mode)
{
    if (!zlnet::core().logins.find(login))
        return fail(ZLNET_ERR_NOT_LOGGED_IN, 0);
    // This library writes containers only.
    return mode == ZLNET_FILE_MODE_CONTAINER ? 1 : fail(ZLNET_ERR_UNSUPPORTED, 0);
}

int32_t ZLNET_DownloadByTime(int32_t login, const ZLNET_DownloadParam* param,
                             ZlnetDownloadPosCallback callback, uintptr_t user)
{
    if (!param || !callback)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // The path must end inside its array, since building the string from it further down reads up
    // to the terminator. An empty path is refused as well.
    const void* terminator = std::memchr(param->path, '\0', sizeof param->path);
    if (!terminator || param->path[0] == '\0')
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    const auto range = rangeOf(param->begin, param->end);
    if (!range)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    zstandin::OpenedStream opened = zlnet::core().openStream(login,
                                                             {{"op", "archive.download"},
                                                              {"channel", param->channel},
                                                              {"stream", "main"},
                                                              {"begin", range->first},
                                                              {"end", range->second}},
                                                             kOpenWait);
    if (!opened.stream)
        return 0;
    // This is the record handed to the callback with each report. It carries the channel and the
    // times just as the caller gave them; its other fields stay zero.
    ZLNET_RecordFileInfo file{};
    file.channel = param->channel;
    file.start = param->begin;
    file.end = param->end;
    auto download = std::make_shared<Download>(std::string(param->path), file);
    download->callback = callback;
    download->user = user;
    auto transfer = std::make_shared<Transfer>();
    transfer->stream = opened.stream;
    transfer->login = login;
    transfer->download = download;
    const std::int32_t handle = downloads().add(transfer);
    if (handle == 0) {
        opened.stream->stop();
        return fail(ZLNET_ERR_FAILED, 0);
    }
    // The handle is known before the first report: the delivery starts with the frame handler.
    download->handle = handle;

    zstandin::MediaStream& stream = *opened.stream;
    // Events with other names are ignored. Progress counts come from the device's events, not from
    // the frames written.
    stream.setEventHandler([download](const json& event) {
        const std::string name = event.value("event", "");
        if (name == "progress")
            download->progress(event.value("total", 0ll), event.value("bytes", 0ll));
        else if (name == "done")
            download->complete();
        else if (name == "error")
            download->failed(errorOfEvent(event));
    });
    // A stream also ends after a done or an error; ended is then set and this does nothing. Only
    // an end without either is reported as a network failure.
    stream.setEndHandler([download](zstandin::StreamEnd) { download->failed(ZLNET_ERR_NETWORK); });
    stream.setFrameHandler([download](const zstandin::MediaFrame& frame) {
        // Frames that arrive after the end are dropped, because the file has by then been finished
        // or discarded.
        if (download->ended || frame.header.mediaKind != zwire::MediaKind::Video)
            return; // the file holds the pictures
        download->announce();
        // A failed write ends the download at once: the file is discarded, the failure reported,
        // and later frames stop at the test above.
        if (!download->file.addVideo(frame.header, frame.data, frame.size))
            download->failed(ZLNET_ERR_FILE);
    });
    return handle;
}

int32_t ZLNET_StopDownload(int32_t handle)
{
    // A download that ended stays here until it is stopped.
    const auto download = downloads().remove(handle);
    if (!download)
        return fail(ZLNET_ERR_BAD_ARGUMENT, 0);
    // Discards the file if the download is still running; after a completed one this only releases
    // the entry and leaves the file in place.
    download->stop();
    return 1;
}

} // extern "C"
