// zsdk-cli live HOST[:PORT] USER PASSWORD [--channel N] [--sub] [--seconds S] [--decode] [--protocol N]:
// logs in (detecting the protocol unless one is given), plays live video for S seconds counted from
// the first packet, and prints every second's packets, codecs and picture sizes. With --decode every
// video packet goes through libavcodec. Then every second of the device's own frame clock with the
// pictures and sound frames stamped in it ("clock=YYYY-MM-DDTHH:MM:SS video=V audio=A"), which a busy
// receiver cannot shift. The last line is "frames=N keyframes=K decoded=D errors=E";
// the exit status is 0 when frames arrived (and, with --decode, decoded without an error).
#include "CliSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The frameKind value that LiveReport counts as a key frame.
constexpr int32_t kKeyFrame = 1;
// How long the first packet may take (a stream that starts between two key frames waits for one).
constexpr auto kFirstPacketWait = 10s;

struct LiveOptions
{
    std::string address;
    std::string user;
    std::string password;
    uint16_t channel = 0;
    bool subStream = false;
    // Also the fallback when --seconds is absent, since parseOptions passes this member as the
    // default.
    int32_t seconds = 5;
    bool decode = false;
    int32_t protocol = 0;
};

// Gives none for an unknown option, a malformed number or a wrong count of positional values, and
// runLive turns that into the usage message.
std::optional<LiveOptions> parseOptions(const cli::Arguments& args)
{
    // --sub and --decode are left out of this list because they take no value; listed here, they
    // would swallow the argument after them.
    const cli::Arguments rest = cli::positional(args, {"--channel", "--seconds", "--protocol"});
    LiveOptions options;
    std::vector<std::string> positional;
    for (const std::string& arg : rest) {
        if (arg == "--sub")
            options.subStream = true;
        else if (arg == "--decode")
            options.decode = true;
        else if (arg.rfind("--", 0) == 0)
            return std::nullopt;
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3)
        return std::nullopt;
    options.address = positional[0];
    options.user = positional[1];
    options.password = positional[2];
    const auto number = [&](const char* name, int32_t fallback) -> std::optional<int32_t> {
        const std::optional<std::string> text = cli::option(args, name);
        return text ? cli::toInt(*text) : std::optional<int32_t>(fallback);
    };
    const std::optional<int32_t> channel = number("--channel", 0);
    const std::optional<int32_t> seconds = number("--seconds", options.seconds);
    const std::optional<int32_t> protocol = number("--protocol", 0);
    // The channel limit is what fits the uint16_t it is cast to below, and less than one second of
    // play would leave nothing to report.
    if (!channel || *channel < 0 || *channel > 0xFFFF || !seconds || *seconds < 1 || !protocol)
        return std::nullopt;
    options.channel = static_cast<uint16_t>(*channel);
    options.seconds = *seconds;
    options.protocol = *protocol;
    return options;
}

// A number without a name stays visible in the output: 99 becomes codec99.
std::string codecName(int32_t codec)
{
    static const std::map<int32_t, std::string> kNames{{27, "h264"}, {173, "hevc"}, {7, "mjpeg"}};
    const auto found = kNames.find(codec);
    return found == kNames.end() ? "codec" + std::to_string(codec) : found->second;
}

// One packet, copied out of the layer's callback.
struct Received
{
    // Taken in the callback and not when the main thread gets to the packet, so slow decoding does
    // not move a packet into a later second.
    Clock::time_point arrival;
    std::vector<uint8_t> bytes;
    bool audio = false;
    int32_t codec = 0;
    int32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    ZSDK_DateTime stamp;
};

// Carries packets from the layer's delivery thread to the main thread.
class PacketQueue
{
public:
    // Static so that it can serve as a plain function pointer; the queue comes back through user,
    // which runLive sets to its address. The payload is copied here, so the main thread never
    // reads the layer's buffer. The initialisers follow the field order of Received.
    static void onPacket(int32_t, const ZSDK_MediaPacket* packet, void* user)
    {
        Received received{Clock::now(),       std::vector<uint8_t>(packet->data, packet->data + packet->size),
                          packet->audio != 0, packet->codec,
                          packet->frameKind,  packet->width,
                          packet->height,     packet->dateTime};
        static_cast<PacketQueue*>(user)->push(std::move(received));
    }

    void push(Received received)
    {
        {
            // The inner block releases the lock before the notification, so the woken thread does
            // not run straight into a held mutex.
            std::lock_guard lock(mutex_);
            packets_.push_back(std::move(received));
        }
        ready_.notify_one();
    }

    // The next packet, or none when nothing arrives before the deadline.
    std::optional<Received> pop(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before waiting, so a packet already queued is returned even when
        // the deadline has passed. It also guards against spurious wake-ups.
        if (!ready_.wait_until(lock, deadline, [this] { return !packets_.empty(); }))
            return std::nullopt;
        Received received = std::move(packets_.front());
        packets_.pop_front();
        return received;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Received> packets_;
};

// A libavcodec decoder of one video codec that reports every error instead of concealing it.
class VideoDecoder
{
public:
    // Opens the decoder for the given codec number; one that is neither 173 nor 7 is treated as
    // H.264. When no decoder is found or it does not open, context_ stays null and every decode()
    // call reports failure.
    explicit VideoDecoder(int32_t codec) : codec_(codec)
    {
        const AVCodecID id = codec == 173 ? AV_CODEC_ID_HEVC
                             : codec == 7 ? AV_CODEC_ID_MJPEG
                                          : AV_CODEC_ID_H264;
        const AVCodec* decoder = avcodec_find_decoder(id);
        context_.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        if (context_) {
            // AV_EF_EXPLODE makes libavcodec return an error for damage it detects, and the other
            // two flags turn on checksum and bitstream checks.
            context_->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
            if (avcodec_open2(context_.get(), decoder, nullptr) < 0)
                context_.reset();
        }
    }

    int32_t codec() const { return codec_; }
    // The packet and the frame are allocated by the member initialisers and may be null too, so
    // all three are checked.
    bool usable() const { return context_ && packet_ && frame_; }

    // Decodes one access unit (null: drains the decoder); false when the decoder reported an error.
    bool decode(const std::vector<uint8_t>* bytes)
    {
        if (!usable())
            return false;
        // The cast is needed because AVPacket holds a non-const pointer. The vector remains the
        // owner of the bytes.
        packet_->data = bytes ? const_cast<uint8_t*>(bytes->data()) : nullptr;
        packet_->size = bytes ? static_cast<int>(bytes->size()) : 0;
        if (avcodec_send_packet(context_.get(), bytes ? packet_.get() : nullptr) < 0)
            return false;
        // One packet may yield no picture, one or several, so frames are taken until the decoder
        // asks for more input (EAGAIN) or, after draining, reports the end (EOF).
        for (;;) {
            const int status = avcodec_receive_frame(context_.get(), frame_.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return true;
            // A picture that came out with error flags counts as a failure as well and is not
            // added to decoded_.
            if (status < 0 || frame_->decode_error_flags != 0)
                return false;
            ++decoded_;
        }
    }

    int decoded() const { return decoded_; }

private:
    struct ContextFree
    {
        // The libav free functions take the address of a pointer and set it to null, so the
        // deleter passes its own by-value copy.
        void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    };
    struct PacketFree
    {
        void operator()(AVPacket* p) const { av_packet_free(&p); }
    };
    struct FrameFree
    {
        void operator()(AVFrame* f) const { av_frame_free(&f); }
    };

    const int32_t codec_;
    std::unique_ptr<AVCodecContext, ContextFree> context_;
    std::unique_ptr<AVPacket, PacketFree> packet_{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> frame_{av_frame_alloc()};
    int decoded_ = 0;
};

// What arrived, per second and in total, and what the decoder made of it.
class LiveReport
{
public:
    explicit LiveReport(bool decode) : decode_(decode) {}

    // Files one packet under its arrival second and its device clock second, and under the totals.
    // Packets have to come in order of arrival, because a second that has been printed is closed.
    void add(const Received& packet, Clock::time_point first)
    {
        const auto second = std::chrono::duration_cast<std::chrono::seconds>(packet.arrival - first).count();
        // Seconds are numbered from 1 while the elapsed time starts at 0. A packet 2.3 s after the
        // first gives 2, so seconds 1 and 2 are printed and the packet counts in second 3. Seconds
        // without packets are printed too, with zero counts.
        while (second >= currentSecond_)
            printSecond();
        ++secondPackets_;
        const ZSDK_DateTime& t = packet.stamp;
        char stamp[32];
        // The zero padding makes the text sort by time, which keeps the map in clock order.
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        StampCount& count = stamps_[stamp];
        ++(packet.audio ? count.audio : count.video);
        // Sound stops here, so the frame totals, codecs, sizes and the decoder cover video only.
        if (packet.audio) {
            ++secondAudio_;
            ++audio_;
            return;
        }
        ++frames_;
        if (packet.kind == kKeyFrame)
            ++keyFrames_;
        secondCodecs_.insert(codecName(packet.codec));
        secondSizes_.insert(std::to_string(packet.width) + "x" + std::to_string(packet.height));
        if (decode_)
            decodeVideo(packet);
    }

    // Prints the last second and drains the decoder.
    void endOfReceiving()
    {
        // The last second has no later packet to trigger its line, so it is printed here unless it
        // is empty.
        if (secondPackets_ > 0)
            printSecond();
        if (decoder_) {
            // Draining releases pictures the decoder held back for reordering, so the count is
            // read only afterwards. The reset then keeps a second call from adding it again.
            if (!decoder_->decode(nullptr))
                ++errors_;
            decodedBefore_ += decoder_->decoded();
            decoder_.reset();
        }
    }

    void printTotals() const
    {
        for (const auto& [stamp, count] : stamps_)
            std::printf("clock=%s video=%d audio=%d\n", stamp.c_str(), count.video, count.audio);
        std::printf("audio=%d\n", audio_);
        std::printf("frames=%d keyframes=%d decoded=%d errors=%d\n", frames_, keyFrames_, decodedBefore_,
                    errors_);
    }

    // Valid only after endOfReceiving(), because until then the pictures of the current decoder
    // are missing from decodedBefore_.
    bool succeeded() const { return frames_ > 0 && (!decode_ || (decodedBefore_ > 0 && errors_ == 0)); }

private:
    void decodeVideo(const Received& packet)
    {
        // The decoder is created with the first video packet and replaced when the codec changes.
        // The count of the old one is saved first, since it goes away with the object.
        if (!decoder_ || decoder_->codec() != packet.codec) {
            if (decoder_)
                decodedBefore_ += decoder_->decoded();
            decoder_ = std::make_unique<VideoDecoder>(packet.codec);
        }
        if (!decoder_->decode(&packet.bytes)) {
            // add() has already raised frames_, so the printed number counts video packets from 1.
            ++errors_;
            std::printf("decode error in frame %d (%s, %zu bytes)\n", frames_,
                        codecName(packet.codec).c_str(), packet.bytes.size());
        }
    }

    void printSecond()
    {
        std::string codecs, sizes;
        for (const std::string& codec : secondCodecs_)
            codecs += (codecs.empty() ? "" : ",") + codec;
        for (const std::string& size : secondSizes_)
            sizes += (sizes.empty() ? "" : ",") + size;
        std::printf("second=%lld packets=%d video=%d audio=%d codecs=%s sizes=%s\n",
                    static_cast<long long>(currentSecond_), secondPackets_, secondPackets_ - secondAudio_,
                    secondAudio_, codecs.empty() ? "-" : codecs.c_str(), sizes.empty() ? "-" : sizes.c_str());
        // Moving to the next second and clearing its counters belong together; the loop in add()
        // ends only because this number grows.
        ++currentSecond_;
        secondPackets_ = secondAudio_ = 0;
        secondCodecs_.clear();
        secondSizes_.clear();
    }

    struct StampCount
    {
        int video = 0;
        int audio = 0;
    };

    const bool decode_;
    std::map<std::string, StampCount> stamps_; // by the device's second, in time order
    // The second being collected, numbered from 1 and not yet printed.
    long long currentSecond_ = 1;
    int secondPackets_ = 0, secondAudio_ = 0;
    std::set<std::string> secondCodecs_, secondSizes_;
    int frames_ = 0, keyFrames_ = 0, audio_ = 0, errors_ = 0, decodedBefore_ = 0;
    std::unique_ptr<VideoDecoder> decoder_;
};

int runLive(const cli::Arguments& args)
{
    const std::optional<LiveOptions> options = parseOptions(args);
    if (!options) {
        std::fprintf(stderr,
                     "usage: zsdk-cli live HOST[:PORT] USER PASSWORD [--channel N] [--sub] [--seconds S] "
                     "[--decode] [--protocol N]\n");
        return cli::UsageError;
    }
    // Silences libavcodec's own messages below fatal, so decoding errors show up only through the
    // lines of LiveReport.
    av_log_set_level(AV_LOG_FATAL);
    cli::LayerSession session;
    ZSDK_LoginInfo info;
    info.connectString = options->address;
    info.user = options->user;
    info.password = options->password;
    info.protocol = options->protocol;
    ZSDK_Result result;
    // The login writes its id and protocol into info, which the play, stop and logout calls below
    // go on using.
    const bool loggedIn = ZSDK_login(&info, &result);
    std::printf("login=%s protocol=%d\n", loggedIn ? "true" : "false", info.protocol);
    if (!loggedIn) {
        session.finish();
        cli::printResult(result);
        return cli::Failure;
    }

    // The layer is given this object's address, so it must outlive the playback;
    // ZSDK_liveVideoStop runs before the function returns.
    PacketQueue queue;
    ZSDK_LivePlayInfo play;
    play.channel = options->channel;
    play.streamKind = options->subStream ? 1 : 0;
    play.packetCallback = &PacketQueue::onPacket;
    play.userData = &queue;
    // A refused start still has an open login, so this path logs out before cleaning up.
    if (!ZSDK_liveVideoPlay(info.loginId, &play, &result)) {
        std::printf("live=false\n");
        ZSDK_logout(info.loginId, nullptr);
        session.finish();
        cli::printResult(result);
        return cli::Failure;
    }
    std::printf("live=true channel=%u stream=%s\n", options->channel, options->subStream ? "sub" : "main");

    LiveReport report(options->decode);
    std::optional<Received> packet = queue.pop(Clock::now() + kFirstPacketWait);
    if (packet) {
        const Clock::time_point first = packet->arrival;
        // The play time runs from the arrival of the first packet, so a slow start does not
        // shorten it.
        const Clock::time_point end = first + std::chrono::seconds(options->seconds);
        // Packets that arrived before the end but still wait in the queue are handled after the
        // deadline as well. The loop stops at the first one that arrived later, or when the queue
        // is empty.
        while (packet && packet->arrival < end) {
            report.add(*packet, first);
            packet = queue.pop(end);
        }
    } else {
        std::printf("no packet within %lld s\n", static_cast<long long>(kFirstPacketWait.count()));
    }
    // Runs even when nothing arrived; it then prints nothing, and succeeded() is false because
    // frames_ is 0.
    report.endOfReceiving();
    ZSDK_liveVideoStop(info.loginId, play.playHandle, nullptr);
    ZSDK_logout(info.loginId, nullptr);
    session.finish();
    // The totals come after the cleanup so that the frames line is the last one, and they take the
    // place of the result record here.
    report.printTotals();
    return cli::statusOf(report.succeeded());
}

const cli::CommandRegistration kLive{
    {"live", "HOST[:PORT] USER PASSWORD [--channel N] [--sub] [--seconds S] [--decode] [--protocol N]",
     runLive}};

} // namespace
