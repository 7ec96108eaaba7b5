// libP2PSDKClient's recordings: file search in pages (newest first), playback at the recording's own
// pace with pause, continue and speed, and fetching a range as fast as it comes for a file. Packets of
// both come through onRecordData with the connection's handle, each on its playback's own thread.

#include "Library.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

static_assert(sizeof(Kp2pFileEntry) == 20);
static_assert(offsetof(Kp2pFileEntry, fileType) == 4);
static_assert(offsetof(Kp2pFileEntry, begin) == 8);
static_assert(offsetof(Kp2pFileEntry, end) == 12);
static_assert(offsetof(Kp2pFilePage, entries) == 4);

namespace {

using nlohmann::json;
using namespace kp2p;

// The device answers a search of at most 31 days.
constexpr std::int64_t kLongestSearch = 31 * 86400;

struct Search
{
    std::uint32_t connection = 0;
    std::vector<Kp2pFileEntry> entries; // newest first
    std::size_t next = 0;
    Kp2pFilePage page{};
};

struct RecordPlay
{
    std::uint32_t connection = 0;
    std::shared_ptr<zstandin::MediaStream> stream;
    std::atomic<bool> ended{false};
};

zstandin::HandleTable<Search>& searches()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Search>& table = *new zstandin::HandleTable<Search>();
    return table;
}

zstandin::HandleTable<RecordPlay>& recordPlays()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<RecordPlay>& table = *new zstandin::HandleTable<RecordPlay>();
    return table;
}

// The logged-in core login of a connection; 0 when it has none.
std::int32_t loginOf(std::uint32_t handle)
{
    const auto client = clientOf(handle);
    if (!client)
        return 0;
    std::lock_guard lock(client->mutex);
    return client->login;
}

// The one channel of a channel list; nullopt for any other list.
std::optional<int> channelOf(int32_t count, const uint8_t* channels)
{
    if (count != 1 || !channels)
        return std::nullopt;
    return static_cast<int>(channels[0]);
}

json kindsOfMask(int32_t mask)
{
    json kinds = json::array();
    if (mask & KP2P_FIND_REGULAR)
        kinds.push_back("regular");
    if (mask & KP2P_FIND_ALARM)
        kinds.push_back("alarm");
    if (mask & KP2P_FIND_MOTION)
        kinds.push_back("motion");
    if (mask & KP2P_FIND_MANUAL)
        kinds.push_back("manual");
    return kinds;
}

uint32_t fileTypeOf(const std::string& kind)
{
    return kind == "alarm" || kind == "motion" ? KP2P_FILE_EVENT : KP2P_FILE_REGULAR;
}

uint32_t clampSeconds(std::int64_t seconds)
{
    return static_cast<uint32_t>(std::clamp<std::int64_t>(seconds, 0, UINT32_MAX));
}

// The device's recordings of the span, oldest first, the device asked page by page; nullopt when it
// refused (the answer's error value in `error`).
std::optional<std::vector<Kp2pFileEntry>> ranges(std::int32_t login, int channel, std::int64_t begin,
                                                 std::int64_t end, const json& kinds)
{
    std::vector<Kp2pFileEntry> found;
    std::int64_t from = begin;
    while (from < end) {
        const auto reply = library().core.ask(
            login,
            {{"op", "archive.search"}, {"channel", channel}, {"begin", from}, {"end", end}, {"kinds", kinds}},
            kWait);
        if (!reply)
            return std::nullopt;
        std::int64_t last = from;
        for (const auto& range : reply->value("ranges", json::array())) {
            const std::int64_t rangeBegin = range.value("begin", std::int64_t{0});
            const std::int64_t rangeEnd = range.value("end", std::int64_t{0});
            last = std::max(last, rangeEnd);
            // A later page starts inside the last range of the one before: that range came already.
            if (!found.empty() && rangeBegin == static_cast<std::int64_t>(found.back().begin) &&
                rangeEnd == static_cast<std::int64_t>(found.back().end))
                continue;
            Kp2pFileEntry entry{};
            entry.fileType = fileTypeOf(range.value("kind", ""));
            entry.begin = clampSeconds(rangeBegin);
            entry.end = clampSeconds(rangeEnd);
            entry.size = clampSeconds(range.value("size", std::int64_t{0}));
            found.push_back(entry);
        }
        if (!reply->value("more", false) || last <= from)
            break;
        from = last;
    }
    return found;
}

void recordData(std::uint32_t connection, std::uint32_t play, const zstandin::MediaFrame& frame)
{
    const Kp2pCallbacks callbacks = library().callbackTable();
    if (!callbacks.onRecordData)
        return;
    const auto& header = frame.header;
    const bool audio = header.mediaKind == zwire::MediaKind::Audio;
    const int32_t type =
        audio ? KP2P_PACKET_AUDIO
              : (header.frameKind == zwire::FrameKind::Key ? KP2P_PACKET_KEY : KP2P_PACKET_OTHER);
    Kp2pRecordFrame description{};
    description.width = audio ? 0 : header.width;
    description.height = audio ? 0 : header.height;
    description.frameRate = audio ? 0 : header.frameRate;
    description.codec = audio ? "" : libraryCodecName(header.codec);
    const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(header.deviceTimeUs, 0) / 1000000);
    callbacks.onRecordData(connection, play, type, frame.data, static_cast<uint32_t>(frame.size),
                           &description, static_cast<uint32_t>(seconds),
                           static_cast<uint32_t>(seconds >> 32));
}

// Tells the backend once that a playback ended by itself.
void ended(RecordPlay& record, std::uint32_t play, int32_t reason)
{
    if (record.ended.exchange(true))
        return;
    const Kp2pCallbacks callbacks = library().callbackTable();
    if (callbacks.onStopped)
        callbacks.onStopped(record.connection, play, reason);
}

// Opens a playback (stream.open with a range) or a fetch (archive.download) of a connection.
uint32_t startRecordPlay(uint32_t handle, int32_t channelCount, const uint8_t* channels, int64_t begin,
                         int64_t end, json request)
{
    const std::int32_t login = loginOf(handle);
    const auto channel = channelOf(channelCount, channels);
    if (login == 0 || !channel || end <= begin)
        return 0;
    request["channel"] = *channel;
    request["stream"] = "main";
    request["begin"] = begin;
    request["end"] = end;
    zstandin::OpenedStream opened = library().core.openStream(login, request, kWait);
    if (!opened.stream)
        return 0;
    auto record = std::make_shared<RecordPlay>();
    record->connection = handle;
    record->stream = std::move(opened.stream);
    const std::int32_t id = recordPlays().add(record);
    if (id <= 0) {
        record->stream->stop();
        return 0;
    }
    const auto play = static_cast<uint32_t>(id);
    RecordPlay* self = record.get(); // the stream's handlers end before the record goes
    record->stream->setEventHandler([self, play](const json& event) {
        const std::string name = event.value("event", "");
        if (name == "end" || name == "done")
            ended(*self, play, KP2P_OK);
        else if (name == "error")
            ended(*self, play, event.value("vendorError", static_cast<int32_t>(KP2P_ERR_FAILED)));
    });
    // Only a stream the device broke off ends here (a stop reports nothing).
    record->stream->setEndHandler(
        [self, play](zstandin::StreamEnd) { ended(*self, play, KP2P_ERR_CONNECT); });
    record->stream->setFrameHandler(
        [handle, play](const zstandin::MediaFrame& frame) { recordData(handle, play, frame); });
    return play;
}

std::shared_ptr<RecordPlay> recordPlayOf(uint32_t play)
{
    return play == 0 ? nullptr : recordPlays().find(static_cast<std::int32_t>(play));
}

int32_t answerOf(bool sent)
{
    return sent ? KP2P_OK : KP2P_ERR_CONNECT;
}

} // namespace

void kp2p::stopRecordsOf(std::uint32_t handle)
{
    searches().removeIf([handle](const Search& s) { return handle == 0 || s.connection == handle; });
    for (auto& record : recordPlays().removeIf(
             [handle](const RecordPlay& r) { return handle == 0 || r.connection == handle; }))
        record->stream->stop();
}

extern "C" {

uint32_t kp2p_rec_find_file_start(uint32_t handle, int32_t channelCount, const uint8_t* channels,
                                  int64_t begin, int64_t end, int32_t kinds)
{
    const std::int32_t login = loginOf(handle);
    const auto channel = channelOf(channelCount, channels);
    if (login == 0 || !channel || end <= begin || end - begin > kLongestSearch ||
        (kinds & KP2P_FIND_ALL) == 0)
        return 0;
    auto found = ranges(login, *channel, begin, end, kindsOfMask(kinds));
    if (!found)
        return 0;
    auto search = std::make_shared<Search>();
    search->connection = handle;
    search->entries.assign(found->rbegin(), found->rend());
    const std::int32_t id = searches().add(search);
    return id > 0 ? static_cast<uint32_t>(id) : 0;
}

const Kp2pFilePage* kp2p_rec_find_file_next(uint32_t search)
{
    const auto found = search == 0 ? nullptr : searches().find(static_cast<std::int32_t>(search));
    if (!found || found->next >= found->entries.size())
        return nullptr;
    Kp2pFilePage& page = found->page;
    page = Kp2pFilePage{};
    while (page.count < KP2P_PAGE_ENTRIES && found->next < found->entries.size())
        page.entries[page.count++] = found->entries[found->next++];
    return &page;
}

int32_t kp2p_rec_find_file_stop(uint32_t search)
{
    const auto found = search == 0 ? nullptr : searches().remove(static_cast<std::int32_t>(search));
    return found ? KP2P_OK : KP2P_ERR_BAD_HANDLE;
}

uint32_t kp2p_rec_play_start2(uint32_t handle, int32_t channelCount, const uint8_t* channels, int64_t begin,
                              int64_t end, int32_t recordType, int32_t)
{
    json request{
        {"kinds", recordType == KP2P_PLAY_EVENTS ? json::array({"alarm", "motion"}) : json::array()}};
    return startRecordPlay(handle, channelCount, channels, begin, end, std::move(request));
}

uint32_t kp2p_rec_play_start(uint32_t handle, int32_t channelCount, const uint8_t* channels, int64_t begin,
                             int64_t end, int32_t)
{
    return startRecordPlay(handle, channelCount, channels, begin, end, json{{"op", "archive.download"}});
}

int32_t kp2p_rec_play_pause(uint32_t play)
{
    const auto record = recordPlayOf(play);
    return record ? answerOf(record->stream->pause()) : KP2P_ERR_BAD_HANDLE;
}

int32_t kp2p_rec_play_continue(uint32_t play)
{
    const auto record = recordPlayOf(play);
    return record ? answerOf(record->stream->resume()) : KP2P_ERR_BAD_HANDLE;
}

int32_t kp2p_rec_play_speed(uint32_t play, int32_t level)
{
    const auto record = recordPlayOf(play);
    if (!record)
        return KP2P_ERR_BAD_HANDLE;
    if (level < -4 || level > 4)
        return KP2P_ERR_FAILED;
    return answerOf(record->stream->setSpeed(level));
}

int32_t kp2p_rec_play_stop(uint32_t play)
{
    const auto record = play == 0 ? nullptr : recordPlays().remove(static_cast<std::int32_t>(play));
    if (!record)
        return KP2P_ERR_BAD_HANDLE;
    record->stream->stop();
    return KP2P_OK;
}

} // extern "C"
