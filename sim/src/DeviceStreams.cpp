// The media connections of a simulated device: live streams, archive playback and archive download.

#include "DeviceInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sys/socket.h>

namespace zsim {

using nlohmann::json;
using zwire::IoResult;
using zwire::Millis;
using zwire::Socket;
namespace wire = zwire;
using Clock = std::chrono::steady_clock;
using namespace detail;

namespace {

// Sends looped sample media over a connection as if it were live or recorded. serveStream and
// serveArchive both check the request, answer it with the stream's properties and then run a loop
// that alternates between waiting for control messages and sending frames through FrameWriter.
// Live frames are timed by the next due moments of video and audio; archive frames come from
// ArchiveCursor, which turns recorded time ranges into a sequence of frames with times.
// archiveSearch lists those ranges without sending media. The atomic counters for active and
// paused streams and for frames sent are shared by all streams of the device.
constexpr std::int64_t kMicros = 1000000;
constexpr std::int64_t kLongestSpan = 31 * 86400; // one request covers at most a month
constexpr std::size_t kSearchLimit = 4096;

// Writes frames of one stream: numbering, stamping and the corrupt-frame fault.
class FrameWriter
{
public:
    // Keeps references to the socket and the fault table, so both must outlive the writer.
    FrameWriter(const Socket& socket, std::uint32_t streamId, const FaultTable& faults)
        : socket_(socket), streamId_(streamId), faults_(faults)
    {}

    // Sends one frame and returns false when it could not be sent in full within kSendTimeout,
    // after which the callers end the stream. Video and audio share one sequence, so a receiver
    // sees a single unbroken numbering for the stream.
    bool send(const MediaLoop& loop, std::size_t index, bool isVideo, std::int64_t deviceTimeUs)
    {
        // The index may grow without limit: with 50 frames in the loop, index 120 sends frame 20.
        // The loop must hold at least one frame.
        const EncodedFrame& frame = loop.frames[index % loop.frames.size()];
        wire::MediaHeader header;
        header.sequence = sequence_++;
        header.mediaKind = isVideo ? wire::MediaKind::Video : wire::MediaKind::Audio;
        header.codec = loop.codec;
        header.frameKind =
            isVideo ? (frame.key ? wire::FrameKind::Key : wire::FrameKind::Delta) : wire::FrameKind::Audio;
        header.width = static_cast<std::uint16_t>(loop.width);
        header.height = static_cast<std::uint16_t>(loop.height);
        header.frameRate = static_cast<std::uint16_t>(loop.fps);
        header.deviceTimeUs = deviceTimeUs;
        const std::uint8_t* data = frame.data.data();
        const StreamFault fault = faults_.stream();
        // Counts from one, so corruptEvery 3 hits the 3rd, 6th and 9th video frame. Audio frames
        // are left whole.
        if (isVideo && fault.corruptEvery > 0 && (videoSent_ + 1) % fault.corruptEvery == 0) {
            // Keep the start code and the first NAL header; scramble what follows.
            scratch_.assign(frame.data.begin(), frame.data.end());
            // Works on a copy because the loop's frames are shared by other streams. The size
            // stays the same, so frame.data.size() below is right for both buffers. A frame of six
            // bytes or fewer goes out unchanged.
            for (std::size_t i = 6; i < scratch_.size(); i += 3)
                scratch_[i] ^= 0xA5;
            data = scratch_.data();
        }
        // Taken last, after any copying and scrambling, so that it stands as close to the sending
        // as possible.
        header.sendTimeNs = wire::monotonicNs();
        if (socket_.sendAll(wire::encodeMedia(streamId_, header, data, frame.data.size()), kSendTimeout) !=
            IoResult::Ok)
            return false;
        if (isVideo)
            ++videoSent_;
        return true;
    }

    int videoSent() const { return videoSent_; }
    // The stream fault's cut: true once the stream has sent its share of video frames.
    bool cut() const
    {
        // A negative value means no cut. The fault table is asked each time, so a changed fault
        // acts on a stream that is already running.
        const int cutAfter = faults_.stream().cutAfterFrames;
        return cutAfter >= 0 && videoSent_ >= cutAfter;
    }

private:
    const Socket& socket_;
    std::uint32_t streamId_;
    const FaultTable& faults_;
    std::uint32_t sequence_ = 0;
    int videoSent_ = 0;
    std::vector<std::uint8_t> scratch_;
};

// What a stream's control message asks for.
struct StreamControl
{
    bool paused = false;
    double speed = 1.0;
};

// Counts a stream among the device's paused ones while its control says so.
class PausedCount
{
public:
    explicit PausedCount(std::atomic<int>& count) : count_(count) {}
    ~PausedCount() { follow(false); }
    PausedCount(const PausedCount&) = delete;
    PausedCount& operator=(const PausedCount&) = delete;

    void follow(bool paused)
    {
        // A repeated pause, or a speed message while paused, must not count the stream twice; just
        // changes move the counter.
        if (paused == counted_)
            return;
        counted_ = paused;
        if (paused)
            ++count_;
        else
            --count_;
    }

private:
    std::atomic<int>& count_;
    bool counted_ = false;
};

// Reads one control message ({"op":"stream.control","action":"pause"|"resume"|"speed","value":n}).
// False when the connection ended or sent something else. `resumed` tells a resume from a pause.
bool readControl(const Socket& socket, StreamControl& control, bool& resumed)
{
    zwire::Message message;
    // No waiting here: the callers come after waitReadable has reported data.
    if (zwire::readMessage(socket, message, Millis(0)) != IoResult::Ok)
        return false;
    const auto body = wire::decodeJson(message.payload.data(), message.payload.size());
    if (!body)
        return false;
    const std::string action = body->value("action", "");
    resumed = false;
    if (action == "pause") {
        control.paused = true;
    } else if (action == "resume" && control.paused) {
        control.paused = false;
        resumed = true;
    } else if (action == "speed") {
        const json value = body->value("value", json(0));
        // Level 3 gives 4 times the speed and -3 a quarter. The clamp keeps the factor between
        // 1/17 and 17, so it stays above zero and can be divided by; a value that is not an
        // integer counts as level 0, normal speed.
        control.speed = speedFactor(value.is_number_integer() ? std::clamp(value.get<int>(), -16, 16) : 0);
    }
    return true;
}

// Walks the recorded ranges frame by frame: video at the loop's frame rate, audio in 40 ms frames,
// in time order; each range starts on a key frame.
class ArchiveCursor
{
public:
    struct Step
    {
        bool video = true;
        std::size_t index = 0;
        std::int64_t timeUs = 0;
        bool jumped = false; // first frame of a range after a gap
    };

    ArchiveCursor(std::vector<std::pair<std::int64_t, std::int64_t>> rangesUs, int fps, bool audio)
        : ranges_(std::move(rangesUs)), fps_(fps), audio_(audio)
    {
        // Without ranges there is nothing to enter, and next() then reports the end at once.
        if (!ranges_.empty())
            enter(0);
    }

    // Returns the earlier of the next video and audio frame, moving to the next range when both
    // have reached the end of this one. The end is excluded: a range of one second at 25 fps
    // yields video at 0 to 960 ms, and the frame due at 1000 ms is left out.
    std::optional<Step> next()
    {
        while (range_ < ranges_.size()) {
            const std::int64_t end = ranges_[range_].second;
            const std::int64_t videoAt = videoTime();
            const std::int64_t audioAt = audioTime();
            const bool videoLeft = videoAt < end;
            const bool audioLeft = audio_ && audioAt < end;
            if (!videoLeft && !audioLeft) {
                if (++range_ < ranges_.size())
                    enter(range_);
                continue;
            }
            Step step;
            // Reading the flag clears it, so just the first frame of a range carries it.
            step.jumped = std::exchange(jumped_, false);
            // On a tie the video goes first, which makes the first frame of a range a video frame.
            step.video = videoLeft && (!audioLeft || videoAt <= audioAt);
            if (step.video) {
                step.index = videoIndex_++;
                step.timeUs = videoAt;
                ++videoCount_;
            } else {
                step.index = audioIndex_++;
                step.timeUs = audioAt;
                ++audioCount_;
            }
            return step;
        }
        return std::nullopt;
    }

private:
    void enter(std::size_t range)
    {
        range_ = range;
        videoCount_ = audioCount_ = 0;
        videoIndex_ = 0; // the loop starts with a key frame
        // The first range follows no gap, so it is not marked.
        jumped_ = range > 0;
    }
    // Computed from the count and not by adding up a rounded interval, so rounding does not pile
    // up: at 30 fps frame 1 is at 33333 us and frame 30 at exactly 1000000. fps must not be zero.
    std::int64_t videoTime() const { return ranges_[range_].first + videoCount_ * kMicros / fps_; }
    std::int64_t audioTime() const { return ranges_[range_].first + audioCount_ * kAudioFrameMs * 1000; }

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
    int fps_;
    bool audio_;
    std::size_t range_ = 0;
    std::int64_t videoCount_ = 0, audioCount_ = 0;
    // The video index returns to 0 with each range while the audio index runs on, since audio has
    // no key frame to start from.
    std::size_t videoIndex_ = 0, audioIndex_ = 0;
    bool jumped_ = false;
};

// Missing and non-integer members both give nullopt, which the callers answer with "bad_range".
std::optional<std::int64_t> wallSeconds(const json& request, const char* member)
{
    const auto found = request.find(member);
    if (found == request.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<std::int64_t>();
}

// Builds names such as ch01_YYYYMMDDHHMMSS_YYYYMMDDHHMMSS_ followed by the kind. The channel is
// shown counted from one, although requests count from zero.
std::string fileName(int channel, const RecordedRange& range)
{
    auto compact = [](std::int64_t seconds) {
        std::string text = wallTimeText(seconds); // "YYYY-MM-DD HH:MM:SS"
        text.erase(
            std::remove_if(text.begin(), text.end(), [](char c) { return c == '-' || c == ':' || c == ' '; }),
            text.end());
        return text;
    };
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ch%02d_", channel + 1);
    return prefix + compact(range.begin) + "_" + compact(range.end) + "_" + recordKindName(range.kind);
}

// The request's "kinds" (names); empty: every kind; nullopt: a name that is not a kind.
std::optional<std::vector<RecordKind>> kindFilter(const json& request)
{
    std::vector<RecordKind> kinds;
    const json list = request.value("kinds", json::array());
    if (!list.is_array())
        return std::nullopt;
    for (const auto& name : list) {
        // One unknown name refuses the whole list; skipping it could leave an empty list, which
        // would then mean every kind.
        const auto kind = name.is_string() ? recordKindFromName(name.get<std::string>()) : std::nullopt;
        if (!kind)
            return std::nullopt;
        kinds.push_back(*kind);
    }
    return kinds;
}

bool wanted(const std::vector<RecordKind>& kinds, RecordKind kind)
{
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

double loopBytesPerSecond(const MediaLoop& loop)
{
    std::size_t bytes = 0;
    for (const auto& frame : loop.frames)
        bytes += frame.data.size();
    // Bytes of one pass divided by its length in seconds: 50 frames with 100000 bytes at 25 fps
    // last 2 s and give 50000. The test for an empty loop avoids a division by zero.
    return loop.frames.empty() ? 0.0 : static_cast<double>(bytes) * loop.fps / loop.frames.size();
}

} // namespace

// Lists the recorded ranges as recordings() returns them; serveArchive, in contrast, cuts them to
// the requested times.
json Device::archiveSearch(const json& request) const
{
    const int channel = request.value("channel", -1);
    const auto begin = wallSeconds(request, "begin");
    const auto end = wallSeconds(request, "end");
    if (channel < 0 || channel >= static_cast<int>(config_.channels.size()))
        return failure("bad_channel");
    if (!begin || !end || *end <= *begin || *end - *begin > kLongestSpan)
        return failure("bad_range");
    const auto kinds = kindFilter(request);
    if (!kinds)
        return failure("bad_kind");
    // A limit of 0 is raised to 1, and one above kSearchLimit is lowered to it.
    const std::size_t limit =
        std::clamp<std::size_t>(request.value("limit", static_cast<int>(kSearchLimit)), 1, kSearchLimit);
    std::vector<RecordedRange> ranges;
    try {
        ranges = recordings(channel, *begin, *end);
    } catch (const std::runtime_error&) {
        return failure("bad_archive");
    }
    const bool sub = request.value("stream", "main") == "sub";
    // The size is an estimate, rate times length: 50000 bytes of video and 8000 of audio per
    // second make 580000 for 10 s. The totalBytes of a stream is counted frame by frame and can
    // differ. Without media loops the size is 0.
    const double rate = loops_.empty() ? 0.0
                                       : loopBytesPerSecond(*loops_[channel][sub ? 1 : 0]) +
                                             (config_.channels[channel].audio ? 8000.0 : 0.0);
    json list = json::array();
    bool more = false;
    for (const auto& range : ranges) {
        if (!wanted(*kinds, range.kind))
            continue;
        // Reached when a further wanted range turns up with the list already full, so a result
        // that fits the limit exactly reports "more" as false.
        if (list.size() >= limit) {
            more = true;
            break;
        }
        list.push_back({{"begin", range.begin},
                        {"end", range.end},
                        {"kind", recordKindName(range.kind)},
                        {"size", static_cast<std::int64_t>(rate * (range.end - range.begin))},
                        {"name", fileName(channel, range)}});
    }
    return {{"ok", true}, {"channel", channel}, {"ranges", list}, {"more", more}};
}

// Serves a live stream until the client ends it, a send fails, a fault cuts it or the device stops
// listening. The worker's thread stays in here for the whole stream.
void Device::serveStream(Worker& worker, const json& request, std::uint32_t requestId)
{
    // The fault comes before any check of the request, so it also hits requests that would be
    // refused. One with a delay and no vendorError just makes the opening slow.
    if (auto fault = faults_.take("stream.open")) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(Millis(fault->delayMs));
        if (fault->vendorError) {
            sendJson(worker.socket, wire::Kind::Reply, requestId, failure("vendor", fault->vendorError));
            return;
        }
    }
    const int channel = request.value("channel", -1);
    const int streamIndex = request.value("stream", "main") == "sub" ? 1 : 0;
    std::uint32_t streamId = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (!sessions_.count(request.value("session", ""))) {
            sendJson(worker.socket, wire::Kind::Reply, requestId, failure("not_logged_in"));
            return;
        }
        // Checked against loops_, which is indexed with the channel below.
        if (channel < 0 || channel >= static_cast<int>(loops_.size())) {
            sendJson(worker.socket, wire::Kind::Reply, requestId, failure("bad_channel"));
            return;
        }
        // Drawn under the lock, so two streams opening at once get different numbers.
        streamId = nextStreamId_++;
    }
    // Holding shared pointers keeps the media alive for as long as this stream runs.
    const std::shared_ptr<const MediaLoop> video = loops_[channel][streamIndex];
    const std::shared_ptr<const MediaLoop> audio = config_.channels[channel].audio ? audioLoop_ : nullptr;
    const json opened{{"ok", true},
                      {"stream", streamId},
                      {"codec", wire::codecName(video->codec)},
                      {"width", video->width},
                      {"height", video->height},
                      {"fps", video->fps},
                      {"audio", audio != nullptr}};
    if (!sendJson(worker.socket, wire::Kind::Reply, requestId, opened))
        return;

    // Counted after the reply went out, so a stream whose opening failed is in no counter. From
    // here on each path must reach the decrement at the end.
    ++activeStreams_;
    ++streamsOpened_;
    const auto videoInterval = std::chrono::nanoseconds(1000000000ll / video->fps);
    const auto audioInterval = std::chrono::nanoseconds(kAudioFrameMs * 1000000ll);
    StreamControl control;
    PausedCount paused(pausedStreams_);
    auto nextVideo = Clock::now();
    auto nextAudio = nextVideo;
    std::size_t videoIndex = 0, audioIndex = 0;
    FrameWriter writer(worker.socket, streamId, faults_);
    // A camera stamps a frame with the moment it was due (captured), not the moment a busy sender got it
    // out: the stamps keep the cadence however late the sending runs. Setting the device's clock moves
    // them with it.
    auto clockBase = nextVideo;
    std::int64_t deviceBaseUs = deviceTimeUs();
    const auto stampOf = [&](Clock::time_point due) {
        const auto sinceBase = [&](Clock::time_point at) {
            return std::chrono::duration_cast<std::chrono::microseconds>(at - clockBase).count();
        };
        const std::int64_t deviceNowUs = deviceTimeUs();
        const auto now = Clock::now();
        // Compares the device clock with what the base predicts. With a base of 100 s taken 5 s
        // ago, 105 s is expected; a reading of 3605 s moves the base to now, and a frame due 10 ms
        // ago is stamped 3604.99 s. Differences of up to a second are not followed, which keeps
        // small jitter out of the stamps.
        if (std::llabs(deviceNowUs - (deviceBaseUs + sinceBase(now))) > 1000000) {
            clockBase = now;
            deviceBaseUs = deviceNowUs;
        }
        return deviceBaseUs + sinceBase(due);
    };

    while (listening_) {
        auto now = Clock::now();
        // While paused, the due moment lies ahead on each pass, so the loop just waits for control
        // messages in steps of kIdlePoll and notices when the device stops listening.
        auto due = control.paused ? now + kIdlePoll : (audio ? std::min(nextVideo, nextAudio) : nextVideo);
        if (due > now) {
            // Rounded up to whole milliseconds: 300 us left becomes a wait of 1 ms. Cut down to 0
            // it would make the loop spin until the frame is due.
            const auto waitMs =
                std::chrono::duration_cast<Millis>(due - now + std::chrono::microseconds(999));
            const IoResult readable = worker.socket.waitReadable(waitMs);
            if (readable == IoResult::Ok) {
                bool resumed = false;
                if (!readControl(worker.socket, control, resumed))
                    break;
                paused.follow(control.paused);
                // Both clocks restart from the moment of resuming; otherwise the time spent in the
                // pause would count as lag and frames would leave in a burst.
                if (resumed)
                    nextVideo = nextAudio = Clock::now();
                continue;
            }
            if (readable != IoResult::Timeout)
                break;
            continue;
        }
        if (control.paused)
            continue;
        now = Clock::now();
        if (faults_.stream().silences(channel) || faults_.silent()) {
            // The channel's camera is away: the stream keeps its cadence and sends nothing.
            if (now >= nextVideo)
                nextVideo = now + std::chrono::duration_cast<Clock::duration>(videoInterval);
            if (now >= nextAudio)
                nextAudio = now + std::chrono::duration_cast<Clock::duration>(audioInterval);
            continue;
        }
        if (now >= nextVideo) {
            // Counted before it leaves: a picture the client holds is always in the count.
            ++videoFramesSent_;
            if (!writer.send(*video, videoIndex++, true, stampOf(nextVideo))) {
                --videoFramesSent_;
                break;
            }
            // At 25 fps the interval is 40 ms; speed 2 makes it 20 ms and speed 1/2 makes it 80
            // ms. Adding to the due moment, not to the current time, keeps small delays from
            // slowing the stream.
            nextVideo += std::chrono::duration_cast<Clock::duration>(videoInterval / control.speed);
            // A lag of up to a second is caught up by sending without waits. Beyond that the lag
            // is dropped but no frame is skipped, so the delta frames still follow the ones they
            // build on.
            if (now - nextVideo > std::chrono::seconds(1))
                nextVideo = now; // fell far behind (machine stalled): resume the cadence from now
            if (writer.cut())
                break;
        }
        // Video and audio may both be due in the same pass; each keeps its own due moment and
        // index.
        if (audio && now >= nextAudio) {
            ++audioFramesSent_;
            if (!writer.send(*audio, audioIndex++, false, stampOf(nextAudio))) {
                --audioFramesSent_;
                break;
            }
            nextAudio += std::chrono::duration_cast<Clock::duration>(audioInterval / control.speed);
            if (now - nextAudio > std::chrono::seconds(1))
                nextAudio = now;
        }
    }
    // Every way out of the loop ends here, which keeps activeStreams_ balanced. The pause count is
    // corrected by PausedCount when the function returns.
    worker.socket.shutdownBoth();
    --activeStreams_;
}

// Serves recorded media, as playback or as download. The request is checked completely and the
// size is counted before the opening reply, so refusals arrive as the reply and later failures
// show as an event or a closed connection.
void Device::serveArchive(Worker& worker, const json& request, std::uint32_t requestId, bool download)
{
    const char* op = download ? "archive.download" : "stream.open";
    auto refuse = [&](const json& reply) { sendJson(worker.socket, wire::Kind::Reply, requestId, reply); };
    // A fault with afterFrames lets the stream start and fails it later with an error event.
    std::optional<int> lateError;
    FaultStage stage;
    if (auto fault = faults_.take(op, &stage)) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(Millis(fault->delayMs));
        // A negative afterFrames means the fault strikes at the opening. Otherwise its error is
        // kept, and with afterFrames 50 the stream fails after its 50th video frame.
        if (fault->vendorError && stage.afterFrames < 0)
            return refuse(failure("vendor", fault->vendorError));
        lateError = fault->vendorError;
    }
    if (!sessionAlive(request.value("session", "")))
        return refuse(failure("not_logged_in"));
    const int channel = request.value("channel", -1);
    if (channel < 0 || channel >= static_cast<int>(loops_.size()))
        return refuse(failure("bad_channel"));
    const auto begin = wallSeconds(request, "begin");
    const auto end = wallSeconds(request, "end");
    if (!begin || !end || *end <= *begin || *end - *begin > kLongestSpan)
        return refuse(failure("bad_range"));
    std::vector<RecordedRange> ranges;
    try {
        ranges = recordings(channel, *begin, *end);
    } catch (const std::runtime_error&) {
        return refuse(failure("bad_archive"));
    }
    const auto kinds = kindFilter(request);
    if (!kinds)
        return refuse(failure("bad_kind"));
    // Played back: the recorded parts of [begin, end) of the wanted kinds, gaps skipped.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& range : ranges) {
        if (!wanted(*kinds, range.kind))
            continue;
        // The ranges are cut to the request: recordings of 10 to 20 and 20 to 30 asked for from 15
        // to 25 become 15 to 20 and 20 to 25, and the test below joins them to 15 to 25. Joined
        // spans have no jump, so the video loop is not restarted at the file boundary. The joining
        // relies on ranges in time order.
        const std::int64_t from = std::max(range.begin, *begin) * kMicros;
        const std::int64_t to = std::min(range.end, *end) * kMicros;
        if (!spans.empty() && spans.back().second == from)
            spans.back().second = to; // files that follow each other play as one
        else
            spans.emplace_back(from, to);
    }
    if (spans.empty())
        return refuse(failure("no_record"));

    const int streamIndex = request.value("stream", "main") == "sub" ? 1 : 0;
    const std::shared_ptr<const MediaLoop> video = loops_[channel][streamIndex];
    const std::shared_ptr<const MediaLoop> audio = config_.channels[channel].audio ? audioLoop_ : nullptr;
    std::int64_t totalBytes = 0;
    {
        // Walks the same frames as the real run and adds up their sizes, so a complete run ends
        // with bytes equal to totalBytes. It gets its own copy of the spans, which are needed
        // again below.
        ArchiveCursor dryRun(spans, video->fps, audio != nullptr);
        while (auto step = dryRun.next()) {
            const MediaLoop& loop = step->video ? *video : *audio;
            totalBytes +=
                static_cast<std::int64_t>(loop.frames[step->index % loop.frames.size()].data.size());
        }
    }
    std::uint32_t streamId = 0;
    {
        std::lock_guard lock(stateMutex_);
        streamId = nextStreamId_++;
    }
    // Downloads run as fast as the connection takes them unless a rate (times real time) is asked for;
    // a playback keeps the recording's pace unless it asks for none ("paced": false), as the libraries
    // do that pace the pictures on the client's side.
    const json rateValue = request.value("rate", json(0));
    // The range keeps a negative rate from becoming a negative speed; it turns into 0, which means
    // no pacing.
    const double rate = rateValue.is_number() ? std::clamp(rateValue.get<double>(), 0.0, 64.0) : 0.0;
    const json pacedValue = request.value("paced", json(true));
    // A download is paced when a rate is given; a playback is paced unless "paced" is the boolean
    // false, so a value of another type keeps the pace.
    const bool paced = download ? rate > 0 : !(pacedValue.is_boolean() && !pacedValue.get<bool>());
    json opened{{"ok", true},
                {"stream", streamId},
                {"codec", wire::codecName(video->codec)},
                {"width", video->width},
                {"height", video->height},
                {"fps", video->fps},
                {"audio", audio != nullptr},
                {"begin", spans.front().first / kMicros},
                {"end", spans.back().second / kMicros},
                {"totalBytes", totalBytes}};
    if (!sendJson(worker.socket, wire::Kind::Reply, requestId, opened))
        return;

    ++activeStreams_;
    ++streamsOpened_;
    StreamControl control;
    PausedCount paused(pausedStreams_);
    // The rate acts as the speed: at rate 8, frames recorded 40 ms apart leave 5 ms apart.
    control.speed = download && rate > 0 ? rate : 1.0;
    // Read before the next line moves the spans into the cursor.
    const std::int64_t lastEnd = spans.back().second / kMicros;
    ArchiveCursor cursor(std::move(spans), video->fps, audio != nullptr);
    FrameWriter writer(worker.socket, streamId, faults_);
    std::optional<ArchiveCursor::Step> step = cursor.next();
    auto anchorClock = Clock::now();
    // The anchor pairs a clock moment with a recorded time, and each due moment is derived from
    // it. Reading the step here relies on spans that hold a frame; a request without any span was
    // answered "no_record" above.
    std::int64_t anchorTime = step->timeUs;
    std::int64_t bytes = 0;
    int lastPercent = -1;
    bool complete = false;
    auto event = [&](const json& body) { return sendJson(worker.socket, wire::Kind::Event, 0, body); };

    while (listening_) {
        // The one place that sets complete, so the closing event goes out just when the last frame
        // has been sent.
        if (!step) {
            complete = true;
            break;
        }
        if (faults_.silent()) {
            // A device that hangs: the stream stays open and sends nothing; it goes on from here.
            const IoResult readable = worker.socket.waitReadable(kIdlePoll);
            bool resumed = false;
            if (readable == IoResult::Ok && !readControl(worker.socket, control, resumed))
                break;
            if (readable != IoResult::Ok && readable != IoResult::Timeout)
                break;
            paused.follow(control.paused);
            // The anchor moves along during the silence, so the waiting frame is due at once
            // afterwards and those behind it keep their spacing.
            anchorClock = Clock::now();
            anchorTime = step->timeUs;
            continue;
        }
        if (step->jumped) {
            // Across a gap between recordings: go on at once.
            anchorClock = Clock::now();
            anchorTime = step->timeUs;
            // Cleared on the held step because the loop can pass here again with the same step,
            // after a control message or a wait, and must not move the anchor again.
            step->jumped = false;
        }
        const auto now = Clock::now();
        // With the anchor at recorded time 10 s, a frame at 12 s played at speed 4 is due half a
        // second after the anchor's clock moment.
        const auto due =
            anchorClock + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::microseconds(step->timeUs - anchorTime) / control.speed);
        const bool wait = control.paused || (paced && due > now);
        // Unpaced streams look for control messages without waiting.
        const Millis waitFor =
            !wait ? Millis(0)
                  : (control.paused
                         ? kIdlePoll
                         : std::chrono::duration_cast<Millis>(due - now + std::chrono::microseconds(999)));
        // A stream that does not wait looks for messages when its video count is a multiple of 32,
        // which spares a check before most frames and still lets a pause take hold soon.
        if (wait || writer.videoSent() % 32 == 0) {
            const IoResult readable = worker.socket.waitReadable(waitFor);
            if (readable == IoResult::Ok) {
                const double speedBefore = control.speed;
                bool resumed = false;
                if (!readControl(worker.socket, control, resumed))
                    break;
                paused.follow(control.paused);
                if (!paced)
                    control.speed = 1.0; // an unpaced stream keeps no cadence to change
                // Speed applies to the whole distance from the anchor, so a new speed needs a new
                // anchor. Going from 1 to 4 when 8 s past the old one would put the frame 2 s
                // after it, already 6 s late, and a burst would follow.
                if (resumed || control.speed != speedBefore) {
                    anchorClock = Clock::now();
                    anchorTime = step->timeUs;
                }
                // The step is kept, so no frame is lost over a control message; its due moment is
                // worked out again.
                continue;
            }
            if (readable != IoResult::Timeout)
                break;
            if (wait)
                continue;
        }
        const MediaLoop& loop = step->video ? *video : *audio;
        // A frame is counted before it leaves, as on a live stream.
        std::atomic<std::uint64_t>& sent = step->video ? videoFramesSent_ : audioFramesSent_;
        ++sent;
        if (!writer.send(loop, step->index, step->video, step->timeUs)) {
            --sent;
            break;
        }
        bytes += static_cast<std::int64_t>(loop.frames[step->index % loop.frames.size()].data.size());
        if (step->video) {
            // A cut leaves complete false: the connection closes without an "end" or "done" event,
            // which is how the client can tell it from a finished stream.
            if (writer.cut())
                break;
            if (lateError && writer.videoSent() >= stage.afterFrames) {
                event({{"event", "error"}, {"vendorError", *lateError}});
                // Lets the error event reach the client before the connection is shut down below.
                finish(worker.socket, listening_);
                break;
            }
        }
        if (download) {
            // Whole percents, rounded down: 255 of 1000 bytes gives 25. An event is sent when the
            // number changes and not for each frame, and 100 is reached with the last byte.
            const int percent = totalBytes > 0 ? static_cast<int>(bytes * 100 / totalBytes) : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!event({{"event", "progress"},
                            {"bytes", bytes},
                            {"total", totalBytes},
                            {"percent", percent},
                            {"position", step->timeUs / kMicros}}))
                    break;
            }
        }
        // Advances after the frame was sent and reported; the passes that end in continue above
        // come back with the same step.
        step = cursor.next();
    }
    // A download ends with the byte counts for the client to compare, a playback with the end of
    // the last span in seconds. finish() then gives the client time to read the event.
    if (complete) {
        if (download)
            event({{"event", "done"}, {"bytes", bytes}, {"total", totalBytes}});
        else
            event({{"event", "end"}, {"position", lastEnd}});
        finish(worker.socket, listening_);
    }
    // Reached after every exit from the loop, complete or not, so the stream leaves the count of
    // active ones.
    worker.socket.shutdownBoth();
    --activeStreams_;
}

} // namespace zsim
