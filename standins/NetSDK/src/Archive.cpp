// libNetSDK's archive: the day's minute map of a channel, playback by time with its controls, and
// download by time with the file's frame headers and the download's position.

#include "FrameRecord.h"
#include "Library.h"
#include "NetSDK.h"
#include "zstandin/PlaybackEnd.h"
#include "zstandin/StartHold.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace {

using nlohmann::json;
using zstandin::Millis;

// Turns C calls into JSON requests to a logged-in device, and its replies, frames and events back
// into fixed-layout structs and callbacks. A search asks page by page and paints the ranges it
// gets into a map of half a byte per minute. Playback and download share one path: rangeRequest
// checks the times, then openTransfer opens the stream, files it in a handle table and only then
// attaches the handlers, which need the handle. Each kind has its own table, so a handle is looked
// up only among its kind. Ending a transfer takes it out of its table before its stream is
// stopped.
static_assert(sizeof(NetsdkFindRecord) == 96);
// Caller and library share these structs as raw memory, so a field that moved would be read from
// the wrong place without any error; the build stops instead.
static_assert(offsetof(NetsdkFindRecord, begin) == 8);
static_assert(offsetof(NetsdkFindRecord, end) == 32);
static_assert(offsetof(NetsdkFindRecord, window) == 88);
static_assert(offsetof(NetsdkFindRecord, stream) == 92);
static_assert(sizeof(NetsdkTimeSearchRequest) == 88);
static_assert(offsetof(NetsdkTimeSearchRequest, begin) == 12);
static_assert(offsetof(NetsdkTimeSearchRequest, end) == 44);
// 1440 minutes at two to a byte take 720 bytes; the channel takes the other 4.
static_assert(sizeof(NetsdkMinuteMap) == 724);
static_assert(sizeof(NetsdkTimeSearchResult) == 46340);

constexpr std::int32_t kDefaultWaitMs = 10000;
constexpr Millis kOpenWait{10000};
constexpr int kMinutesPerDay = 1440;
// Both headers share their first 8 bytes, a marker and a length; a key frame's header has 8 more,
// which stay zero.
constexpr std::size_t kKeyHeaderBytes = 16;
constexpr std::size_t kFrameHeaderBytes = 8;

const zstandin::LibraryCore& core()
{
    return netsdk::core();
}

// Sets the last error and hands `answer` back, so a failing call can do both in one return
// statement.
template <typename T> T fail(std::int32_t error, T answer)
{
    return core().fail(error, answer);
}

// Wall-clock seconds of the device (its local time read as UTC); nullopt for an impossible date.
std::optional<std::int64_t> wallSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // Hour 24 is let through so that a range can end at 24:00:00.
    if (year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm applies no time zone, so the host's own zone can't shift the device's times. It also
    // carries an hour of 24 over: 1970-01-01 24:00:00 gives 86400, the same as 1970-01-02
    // 00:00:00.
    return static_cast<std::int64_t>(timegm(&parts));
}

std::optional<std::int64_t> wallSeconds(const NetsdkTime& t)
{
    return wallSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::optional<std::int64_t> wallSeconds(const NetsdkSearchTime& t)
{
    return wallSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The device's kinds a file type asks for; empty: every kind.
json kindsOf(std::int32_t fileType)
{
    switch (fileType) {
    case NETSDK_FILE_ALARM:
        return json::array({"alarm"});
    case NETSDK_FILE_MOTION:
        return json::array({"motion"});
    case NETSDK_FILE_REGULAR:
        // Manual recordings are found along with the regular ones here, though recordKindOf still
        // tells them apart in the minute map.
        return json::array({"regular", "manual"});
    default:
        return json::array();
    }
}

std::uint8_t recordKindOf(const std::string& kind)
{
    if (kind == "alarm")
        return NETSDK_RECORD_ALARM;
    if (kind == "motion")
        return NETSDK_RECORD_MOTION;
    if (kind == "manual")
        return NETSDK_RECORD_MANUAL;
    // A kind the map has no value for, or a missing one, still counts as recorded and shows as
    // regular.
    return NETSDK_RECORD_REGULAR;
}

// Two minutes share a byte, the even one in the high half: minute 60 is the high half of byte 30,
// minute 61 its low half. Regular never replaces another kind, whatever the order of the ranges;
// between two other kinds the later call wins. `minute` must lie in 0..1439, which the caller's
// loop ensures.
void setMinute(NetsdkMinuteMap& map, int minute, std::uint8_t kind)
{
    std::uint8_t& byte = map.minutes[minute / 2];
    const int shift = minute % 2 == 0 ? 4 : 0;
    const std::uint8_t current = (byte >> shift) & 0x0f;
    // An event's recording outweighs the regular one of the same minute.
    if (current != NETSDK_RECORD_NONE && current != NETSDK_RECORD_REGULAR && kind == NETSDK_RECORD_REGULAR)
        return;
    // Clears only this minute's half before setting it, so the neighbour in the same byte stays as
    // it was.
    byte = static_cast<std::uint8_t>((byte & ~(0x0f << shift)) | (kind << shift));
}

// The lowest channel of a mask; -1 when none.
int channelOfMask(std::int32_t mask)
{
    for (int channel = 0; channel < 32; ++channel) {
        // The cast keeps the shift free of sign bits, so a mask with bit 31 set works like the
        // rest. A mask of 6 (bits 1 and 2) gives channel 1.
        if ((static_cast<std::uint32_t>(mask) >> channel) & 1u)
            return channel;
    }
    return -1;
}

// A playback or a download: its stream and the login it belongs to.
struct Transfer
{
    std::shared_ptr<zstandin::MediaStream> stream;
    std::int32_t login = 0;
    // Written by the download's event handler and read by NetSdk_GetDownloadPos, possibly at the
    // same time, hence atomic. Playbacks leave it at 0.
    std::atomic<int> percent{0};
    // Set by the first report of a download's end; later ones see it and stay silent.
    std::atomic<bool> finished{false};
};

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

// One callback serves the playbacks of every login. It is null until NetSdk_SetPlayBackEndCallBack
// is called, and null again if the caller passes null there.
std::atomic<NetsdkPlayBackEndCallback>& playBackEndCallback()
{
    static std::atomic<NetsdkPlayBackEndCallback> callback{nullptr};
    return callback;
}

// The request common to playback and download, without an "op"; the download adds its own. nullopt
// stands for a time out of range, an end not after the begin, or a negative channel.
std::optional<json> rangeRequest(const NetsdkFindRecord& request)
{
    const auto begin = wallSeconds(request.begin);
    const auto end = wallSeconds(request.end);
    if (!begin || !end || *end <= *begin || request.channel < 0)
        return std::nullopt;
    return json{{"channel", request.channel},
                {"stream", request.stream == 0 ? "main" : "sub"},
                {"begin", *begin},
                {"end", *end},
                {"kinds", kindsOf(request.fileType)}};
}

// Opens a stream of a login and keeps it in `table`; 0 with the last error set on failure.
std::int32_t openTransfer(zstandin::HandleTable<Transfer>& table, std::int32_t login, const json& request,
                          const std::function<void(Transfer&, std::int32_t)>& attach)
{
    zstandin::OpenedStream opened = core().openStream(login, request, kOpenWait);
    if (!opened.stream)
        return 0;
    auto transfer = std::make_shared<Transfer>();
    transfer->stream = std::move(opened.stream);
    transfer->login = login;
    // The transfer goes into the table before the handlers are attached, since they pass the
    // handle on to the caller's callbacks.
    const std::int32_t handle = table.add(transfer);
    if (handle == 0) {
        // No handle means nobody could stop this stream later, so it is stopped here.
        transfer->stream->stop();
        return fail(NETSDK_ERR_FAILED, 0);
    }
    attach(*transfer, handle);
    return handle;
}

// The frame with the file's frame header in front, as a download delivers it.
void deliverWithHeader(std::int32_t handle, const zstandin::MediaFrame& frame, NetsdkDataCallback callback,
                       uintptr_t user, std::vector<std::uint8_t>& buffer)
{
    NetsdkFrameRecord record = netsdk::toFrameRecord(frame);
    std::size_t header = 0;
    // Frames of any other type get no header and are delivered as they came.
    if (record.frameType == NETSDK_FRAME_KEY)
        header = kKeyHeaderBytes;
    else if (record.frameType == NETSDK_FRAME_OTHER)
        header = kFrameHeaderBytes;
    // The buffer is kept from frame to frame and overwritten here, so the data pointer a callback
    // receives holds only until the next frame of the same download.
    buffer.assign(header, 0);
    if (header >= 8) {
        // A small marker and the frame's length, as the device's files carry them.
        buffer[0] = 0;
        buffer[1] = 0;
        buffer[2] = 1;
        buffer[3] = header == kKeyHeaderBytes ? 0xfc : 0xfd;
        // The length inside the header leaves the header out, while record.size counts it: a key
        // frame of 1000 bytes carries 1000 in its header and is delivered as 1016 bytes.
        const std::uint32_t size = static_cast<std::uint32_t>(frame.size);
        std::memcpy(buffer.data() + 4, &size, sizeof size);
    }
    buffer.insert(buffer.end(), frame.data, frame.data + frame.size);
    record.data = buffer.data();
    record.size = static_cast<std::uint32_t>(buffer.size());
    callback(handle, &record, user);
}

bool stopTransfer(zstandin::HandleTable<Transfer>& table, std::int32_t handle)
{
    // Removing comes first, so a second stop of the same handle finds nothing and fails. The
    // pointer held here keeps the transfer alive until its stream has stopped.
    const auto transfer = table.remove(handle);
    if (!transfer)
        return fail(NETSDK_ERR_BAD_ARGUMENT, false);
    transfer->stream->stop();
    return true;
}

} // namespace

// Ends playbacks and downloads alike; login 0 ends those of every login.
void netsdk::stopArchiveOf(std::int32_t login)
{
    for (auto* table : {&playbacks(), &downloads()}) {
        for (auto& transfer :
             table->removeIf([login](const Transfer& t) { return login == 0 || t.login == login; }))
            transfer->stream->stop();
    }
}

extern "C" {

int32_t NetSdk_SearchByTime(int32_t login, const NetsdkTimeSearchRequest* request,
                            NetsdkTimeSearchResult* result, int32_t waitMs)
{
    if (!core().logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    if (!request || !result)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    const int channel = channelOfMask(request->channelMask);
    const auto begin = wallSeconds(request->begin);
    const auto end = wallSeconds(request->end);
    if (channel < 0 || !begin || !end || *end <= *begin)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    // Midnight of the day `begin` falls in, from which the map counts its minutes: a begin of
    // 90000 gives 86400.
    const std::int64_t dayStart = *begin - ((*begin % 86400) + 86400) % 86400;
    // The map holds one day, so a request running past midnight is cut there.
    const std::int64_t dayEnd = std::min(*end, dayStart + 86400);
    NetsdkMinuteMap map{};
    map.channel = channel;
    // The limit holds for each page's request, not for the search as a whole.
    const Millis wait(waitMs <= 0 ? kDefaultWaitMs : std::min(waitMs, 60000));
    // The device answers in pages; the next page starts where the last range ended.
    std::int64_t from = *begin;
    while (from < dayEnd) {
        const auto reply = core().ask(login,
                                      {{"op", "archive.search"},
                                       {"channel", channel},
                                       {"begin", from},
                                       {"end", dayEnd},
                                       {"kinds", kindsOf(request->fileType)}},
                                      wait);
        if (!reply)
            return 0;
        std::int64_t last = from;
        for (const auto& range : reply->value("ranges", json::array())) {
            // A range may start before or end after what was asked, so it is cut to the request
            // before it is painted.
            const std::int64_t rangeBegin = std::max(range.value("begin", std::int64_t{0}), *begin);
            const std::int64_t rangeEnd = std::min(range.value("end", std::int64_t{0}), dayEnd);
            // Takes the uncut end, because it decides where the next page starts, even if the
            // range itself is skipped below.
            last = std::max(last, range.value("end", std::int64_t{0}));
            if (rangeEnd <= rangeBegin)
                continue;
            const std::uint8_t kind = recordKindOf(range.value("kind", ""));
            const int first = static_cast<int>((rangeBegin - dayStart) / 60);
            // A minute touched for even a second counts as recorded. A range from second 30 to 61
            // of the day paints minutes 0 and 1; one ending at exactly 60 paints only minute 0, as
            // (60 + 59) / 60 - 1 is 0.
            const int lastMinute = static_cast<int>((rangeEnd - dayStart + 59) / 60) - 1;
            for (int minute = std::max(first, 0); minute <= std::min(lastMinute, kMinutesPerDay - 1);
                 ++minute)
                setMinute(map, minute, kind);
        }
        // A page that moves no further than its own start would be asked for again without end, so
        // it closes the search even when the device says there is more.
        if (!reply->value("more", false) || last <= from)
            break;
        from = last;
    }
    // Written only after the last page, so a search that fails midway leaves the caller's result
    // untouched.
    std::memset(result, 0, sizeof *result);
    result->count = 1;
    result->entries[0] = map;
    return 1;
}

int32_t NetSdk_PlayBackByTime(int32_t login, const NetsdkFindRecord* request, NetsdkDataCallback callback,
                              uintptr_t user, void*, uintptr_t)
{
    if (!core().logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    const auto open = request ? rangeRequest(*request) : std::nullopt;
    if (!open || !callback)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    return openTransfer(playbacks(), login, *open, [callback, user](Transfer& transfer, std::int32_t handle) {
        zstandin::tellPlaybackEndOnce(*transfer.stream, {NETSDK_OK, NETSDK_ERR_FAILED, NETSDK_ERR_CONNECT},
                                      [handle, user](std::int64_t reason) {
                                          // Read when the playback ends, not when it starts, so a
                                          // callback set in between is used. It receives the
                                          // `user` value given at the start of the playback.
                                          if (const NetsdkPlayBackEndCallback end =
                                                  playBackEndCallback().load())
                                              end(handle, static_cast<std::int32_t>(reason), user);
                                      });
        transfer.stream->setFrameHandler([handle, callback, user](const zstandin::MediaFrame& frame) {
            const NetsdkFrameRecord record = netsdk::toFrameRecord(frame);
            callback(handle, &record, user);
        });
    });
}

bool NetSdk_StopPlayBack(int32_t playback)
{
    return stopTransfer(playbacks(), playback);
}

void NetSdk_SetPlayBackEndCallBack(NetsdkPlayBackEndCallback callback)
{
    playBackEndCallback().store(callback);
}

bool H264_DVR_PlayBackControl(int32_t playback, int32_t action, int32_t value, int32_t)
{
    const auto transfer = playbacks().find(playback);
    if (!transfer)
        return fail(NETSDK_ERR_BAD_ARGUMENT, false);
    // Checked for each action, so pause and resume need a value in 0..4 too.
    if (value < 0 || value > 4)
        return fail(NETSDK_ERR_BAD_ARGUMENT, false);
    bool sent = false;
    switch (action) {
    case 0:
        sent = transfer->stream->pause();
        break;
    case 1:
        sent = transfer->stream->resume();
        break;
    case 3:
        sent = transfer->stream->setSpeed(value);
        break;
    case 4:
        // Action 4 is the mirror of action 3: a value of 2 becomes speed -2. With 0 the two are
        // the same.
        sent = transfer->stream->setSpeed(-value);
        break;
    default:
        return fail(NETSDK_ERR_UNSUPPORTED, false);
    }
    return sent ? true : fail(NETSDK_ERR_CONNECT, false);
}

int32_t NetSdk_GetFileByTime(int32_t login, const NetsdkFindRecord* request, const char* folder, int32_t flag,
                             NetsdkDownloadPositionCallback position, uintptr_t user, NetsdkDataCallback data)
{
    if (!core().logins.find(login))
        return fail(NETSDK_ERR_NOT_LOGGED_IN, 0);
    auto open = request ? rangeRequest(*request) : std::nullopt;
    // Only delivery through callbacks is offered: a folder to write to, a flag other than 1 or a
    // missing callback is refused.
    if (!open || folder || flag != 1 || !position || !data)
        return fail(NETSDK_ERR_BAD_ARGUMENT, 0);
    (*open)["op"] = "archive.download";
    // Made before the stream opens so the handlers can share it: they report delivered frames and
    // the end to it, and awaitRelease is called on it before the handle is returned.
    const std::shared_ptr<zstandin::StartHold> hold = zstandin::StartHold::fromEnvironment();
    const std::int32_t started = openTransfer(
        downloads(), login, *open, [position, data, user, hold](Transfer& transfer, std::int32_t handle) {
            // A plain pointer, as a shared one would form a ring: the transfer owns the stream,
            // and the stream keeps the handlers.
            Transfer* self = &transfer; // the stream's handlers end before the transfer goes
            auto buffer = std::make_shared<std::vector<std::uint8_t>>();
            auto total = std::make_shared<std::int32_t>(0);
            auto finish = [self, position, handle, user, total, hold](std::int32_t how) {
                // "done", "error" and the stream's end can follow one another; only the first is
                // reported. After "done" the stream's end therefore no longer turns a success into
                // -2.
                if (self->finished.exchange(true))
                    return;
                position(handle, *total, how, user);
                hold->ended();
            };
            transfer.stream->setEventHandler(
                [self, position, handle, user, total, finish](const json& event) {
                    const std::string name = event.value("event", "");
                    const auto clamp = [](std::int64_t v) {
                        // Keeps sizes within what the callback's 32-bit numbers hold: 3000000000
                        // arrives as 2147483647. As byte counts are never negative, they can't be
                        // mistaken for the end codes -1 and -2.
                        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
                    };
                    *total = clamp(event.value("total", std::int64_t{0}));
                    if (name == "progress") {
                        self->percent = std::clamp(event.value("percent", 0), 0, 100);
                        position(handle, *total, clamp(event.value("bytes", std::int64_t{0})), user);
                    } else if (name == "done") {
                        self->percent = 100;
                        finish(-1);
                    } else if (name == "error") {
                        finish(-2);
                    }
                });
            transfer.stream->setEndHandler([finish](zstandin::StreamEnd) { finish(-2); });
            transfer.stream->setFrameHandler(
                [handle, data, user, buffer, hold](const zstandin::MediaFrame& frame) {
                    deliverWithHeader(handle, frame, data, user, *buffer);
                    hold->delivered();
                });
        });
    if (started != 0)
        hold->awaitRelease();
    return started;
}

bool NetSdk_StopGetFile(int32_t download)
{
    return stopTransfer(downloads(), download);
}

// The percentage in 0..100, or -1 for an unknown handle. A finished download stays in the table
// until it is stopped or its login's archive is, so its position can still be read; after an error
// it keeps the last progress.
int32_t NetSdk_GetDownloadPos(int32_t download)
{
    const auto transfer = downloads().find(download);
    if (!transfer)
        return fail(NETSDK_ERR_BAD_ARGUMENT, -1);
    return transfer->percent.load();
}

} // extern "C"
