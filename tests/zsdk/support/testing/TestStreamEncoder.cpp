/*
 * Makes small H.264 or H.265 streams with FFmpeg, so that tests need no recorded files.
 * encodeTestStream paints numbered pictures, sends them through an encoder and collects one
 * EncodedFrame per packet by way of drain. cachedTestStream keeps each result for the life of the
 * process and is the way to share one. Failure is shown by a stream without frames, not by an
 * error code, so callers check for an empty stream.
 */
#include "TestStreamEncoder.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace zsdk::testing {

namespace {

// The FFmpeg free functions take the address of a pointer and set it to null; here that is the
// deleter's own copy.
struct CodecContextFree
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Falls back to whatever encoder this FFmpeg build has for the codec, and answers null when there
// is none.
const AVCodec* findEncoder(TestCodec codec)
{
    const char* preferred = codec == TestCodec::H264 ? "libx264" : "libx265";
    if (const AVCodec* c = avcodec_find_encoder_by_name(preferred))
        return c;
    return avcodec_find_encoder(codec == TestCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
}

// A diagonal gradient that moves one step per frame, with a bright bar marking the frame number.
void paintFrame(AVFrame& frame, int index)
{
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* row = frame.data[0] + y * frame.linesize[0];
        // The sum wraps at 256: x 200, y 60 and index 2 give 266, stored as 10.
        for (int x = 0; x < frame.width; ++x)
            row[x] = static_cast<uint8_t>((x + y + index * 3) & 0xff);
    }
    // Width 320 gives a bar of 40 that starts at 0 to 280, so it never crosses the right edge;
    // frame 75 puts it at 300 % 281 = 19. Pictures narrower than 8 get a bar of 1.
    const int barWidth = frame.width / 8 ? frame.width / 8 : 1;
    const int barX = (index * 4) % (frame.width - barWidth + 1);
    for (int y = 0; y < frame.height / 4; ++y)
        for (int x = barX; x < barX + barWidth; ++x)
            frame.data[0][y * frame.linesize[0] + x] = 235;
    // The colour planes of 4:2:0 have half the width and height. Their values stay between 112 and
    // 143, close to grey.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < frame.height / 2; ++y) {
            uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
            for (int x = 0; x < frame.width / 2; ++x)
                row[x] = static_cast<uint8_t>(128 + ((x + index) & 0x1f) - 16);
        }
}

bool drain(AVCodecContext& context, AVPacket& packet, EncodedStream& out)
{
    for (;;) {
        const int rc = avcodec_receive_packet(&context, &packet);
        // Needing more input and being fully flushed both mean that nothing is left to collect for
        // now, so neither is an error.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        EncodedFrame frame;
        // The bytes are copied, so the packet can be released and used again for the next round.
        frame.bytes.assign(packet.data, packet.data + packet.size);
        frame.keyFrame = (packet.flags & AV_PKT_FLAG_KEY) != 0;
        out.frames.push_back(std::move(frame));
        av_packet_unref(&packet);
    }
}

} // namespace

size_t EncodedStream::keyFrameCount() const
{
    size_t n = 0;
    for (const auto& f : frames)
        n += f.keyFrame ? 1 : 0;
    return n;
}

EncodedStream encodeTestStream(const TestStreamSpec& spec)
{
    EncodedStream out;
    out.spec = spec;
    const AVCodec* codec = findEncoder(spec.codec);
    if (!codec || spec.width <= 0 || spec.height <= 0 || spec.framesPerSecond <= 0)
        return out;

    std::unique_ptr<AVCodecContext, CodecContextFree> context(avcodec_alloc_context3(codec));
    context->width = spec.width;
    context->height = spec.height;
    // One tick is one frame, which lets the frame number serve as the timestamp below.
    context->time_base = AVRational{1, spec.framesPerSecond};
    context->framerate = AVRational{spec.framesPerSecond, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = spec.keyFrameInterval;
    context->keyint_min = spec.keyFrameInterval;
    // Without B-frames the packets come out in the order the pictures were painted, so a position
    // in frames is also the picture's number.
    context->max_b_frames = 0;
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    if (spec.codec == TestCodec::H264) {
        av_opt_set(context->priv_data, "tune", "zerolatency", 0);
        // Every key frame an IDR with its parameter sets, as recorders deliver them.
        av_opt_set(context->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    } else {
        av_opt_set(context->priv_data, "x265-params",
                   "log-level=error:bframes=0:scenecut=0:repeat-headers=1:open-gop=0", 0);
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return out;

    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = spec.width;
    frame->height = spec.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return out;

    // 25 frames per second for 2 seconds make 50 pictures; zero seconds make a stream without
    // frames.
    const int total = spec.framesPerSecond * spec.seconds;
    for (int i = 0; i < total; ++i) {
        // The encoder may still hold a reference to the last picture's buffer, and painting over
        // it would change that picture.
        if (av_frame_make_writable(frame.get()) < 0)
            return EncodedStream{spec, {}};
        // From here on a failure drops the frames already collected, so a stream is either
        // complete or empty.
        paintFrame(*frame, i);
        frame->pts = i;
        if (avcodec_send_frame(context.get(), frame.get()) < 0 || !drain(*context, *packet, out))
            return EncodedStream{spec, {}};
    }
    // A null frame tells the encoder that the input has ended, and drain then collects what it
    // still held back.
    if (avcodec_send_frame(context.get(), nullptr) < 0 || !drain(*context, *packet, out))
        return EncodedStream{spec, {}};
    return out;
}

// The lock is held while encoding, so two callers with the same spec encode it once and the second
// waits. Entries are never removed, so the reference stays valid. An empty result of a failed
// encoding is kept as well and not tried again.
const EncodedStream& cachedTestStream(const TestStreamSpec& spec)
{
    using Key = std::tuple<int, int, int, int, int, int>;
    static std::mutex mutex;
    static std::map<Key, std::unique_ptr<EncodedStream>> cache;
    // A spec value that changes the encoded stream has to be part of this key, or different specs
    // would share one stream.
    const Key key{static_cast<int>(spec.codec), spec.width,   spec.height,
                  spec.framesPerSecond,         spec.seconds, spec.keyFrameInterval};
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = cache[key];
    if (!slot)
        slot = std::make_unique<EncodedStream>(encodeTestStream(spec));
    return *slot;
}

bool writeElementaryStream(const EncodedStream& stream, const std::string& path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const auto& f : stream.frames)
        file.write(reinterpret_cast<const char*>(f.bytes.data()),
                   static_cast<std::streamsize>(f.bytes.size()));
    // Closing writes out what is still buffered, so a failure at that point also shows in the
    // answer.
    file.close();
    return static_cast<bool>(file);
}

} // namespace zsdk::testing
