/*
 * Prepares the encoded video and audio that simulated devices play in a loop.
 * MediaLibrary::video() looks first in memory, then in a cache file, and only then draws and
 * encodes a test picture sequence, which it also writes to the cache. Audio is a generated tone
 * that is kept in memory only. Finished loops are shared as pointers to const, and the library's
 * mutex guards the map that holds them. A video loop starts with a key frame, whether it was
 * encoded or read from disk.
 */
#include "zsim/Media.h"

#include "TestPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zsim {
namespace {

using zwire::Codec;

// Bump when the picture or the encoder settings change, so that old cache files are not used.
constexpr int kCacheVersion = 1;

// These deleters let unique_ptr free FFmpeg objects on each way out, including the throws below.
// The free functions take the address of a pointer, so they get that of the parameter.
struct CodecContextDeleter
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// H.264 and HEVC are asked for by library name, because the options set later are specific to x264
// and x265. The result is null when FFmpeg was built without the encoder.
const AVCodec* findEncoder(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return avcodec_find_encoder_by_name("libx264");
    case Codec::HEVC:
        return avcodec_find_encoder_by_name("libx265");
    case Codec::MJPEG:
        return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    case Codec::G711A:
        return avcodec_find_encoder(AV_CODEC_ID_PCM_ALAW);
    case Codec::None:
        break;
    }
    return nullptr;
}

// Collects every packet the encoder has ready.
void drain(AVCodecContext* context, AVPacket* packet, std::vector<EncodedFrame>& out)
{
    for (;;) {
        const int status = avcodec_receive_packet(context, packet);
        // EAGAIN means that the encoder wants another picture first; EOF comes only after the
        // flush.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        if (status < 0)
            throw std::runtime_error("encoder failed");
        // The bytes are copied because the packet is released and reused for the next round.
        out.push_back({std::vector<std::uint8_t>(packet->data, packet->data + packet->size),
                       (packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(packet);
    }
}

// Puts the inputs that change the encoded result into the key, so that different profiles or
// labels get different files. The loop's length is not among them: video() relies on the default
// of encodeVideoLoop(), so changing that default calls for a new kCacheVersion.
std::string cacheFileName(const StreamProfile& profile, const std::string& label)
{
    const std::string key = std::to_string(kCacheVersion) + "|" + profile.codec + "|" +
                            std::to_string(profile.width) + "x" + std::to_string(profile.height) + "|" +
                            std::to_string(profile.fps) + "|" + std::to_string(profile.gop) + "|" + label;
    // Sixteen hex digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(key));
    return std::string("v") + std::to_string(kCacheVersion) + "-" + profile.codec + "-" +
           std::to_string(profile.width) + "x" + std::to_string(profile.height) + "-" + hex + ".loop";
}

void makeDirectories(const std::string& path)
{
    // For "/a/b/c" this makes "/a", "/a/b" and then, when no slash is left, the whole path. The
    // search starts at 1 to skip the root. Results are ignored, since a directory that already
    // exists also reports an error; if one is truly absent, writing the cache file fails later.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

// Cache file: "ZSIMLOOP", then per frame a key byte, a 32-bit size and the bytes.
bool readCache(const std::string& path, MediaLoop& loop)
{
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    if (!in.read(magic, 8) || std::string(magic, 8) != "ZSIMLOOP")
        return false;
    std::vector<EncodedFrame> frames;
    for (;;) {
        char key = 0;
        // Running out of bytes here, between two frames, is the normal end of the file.
        if (!in.get(key))
            break;
        std::uint32_t size = 0;
        // The size is in the machine's own byte order, as writeCache() stores it. The limit is
        // checked before the buffer is allocated, so a damaged size cannot ask for gigabytes.
        if (!in.read(reinterpret_cast<char*>(&size), 4) || size == 0 || size > zwire::kMaxPayload)
            return false;
        EncodedFrame frame{std::vector<std::uint8_t>(size), key != 0};
        if (!in.read(reinterpret_cast<char*>(frame.data.data()), size))
            return false;
        frames.push_back(std::move(frame));
    }
    // A file without frames, or one that does not open with a key frame, counts as a miss, and the
    // caller encodes again.
    if (frames.empty() || !frames.front().key)
        return false;
    // The caller's loop is touched only once the whole file has been read.
    loop.frames = std::move(frames);
    return true;
}

void writeCache(const std::string& path, const MediaLoop& loop)
{
    // Written aside and renamed, so that parallel simulators never read half a file.
    const std::string temporary =
        path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temporary, std::ios::binary);
        out.write("ZSIMLOOP", 8);
        for (const auto& frame : loop.frames) {
            out.put(frame.key ? 1 : 0);
            const auto size = static_cast<std::uint32_t>(frame.data.size());
            out.write(reinterpret_cast<const char*>(&size), 4);
            out.write(reinterpret_cast<const char*>(frame.data.data()), size);
        }
        if (!out)
            return;
    }
    // A rename within one directory replaces the target in one step. If it fails, only the cache
    // file is lost, as the caller still has the loop in memory.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

} // namespace

// An empty variable counts as unset. The user id in the last choice keeps users of a shared /tmp
// apart.
std::string defaultCacheDir()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/zentravo-sim";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/zentravo-sim";
    return "/tmp/zentravo-sim-" + std::to_string(::getuid());
}

MediaLoop encodeVideoLoop(const StreamProfile& profile, const std::string& label, int seconds)
{
    // An unknown codec name becomes None, which has no encoder and so ends in the exception below.
    const Codec codec = zwire::codecFromName(profile.codec).value_or(Codec::None);
    const AVCodec* encoder = findEncoder(codec);
    if (!encoder)
        throw std::runtime_error("no encoder for " + profile.codec);
    CodecContextPtr context(avcodec_alloc_context3(encoder));
    context->width = profile.width;
    context->height = profile.height;
    // One tick is one frame, which is why the picture number can serve as the timestamp.
    context->time_base = AVRational{1, profile.fps};
    context->framerate = AVRational{profile.fps, 1};
    context->gop_size = profile.gop;
    // Without B-frames the packets come out in picture order, so entry i of the loop is picture i.
    context->max_b_frames = 0;
    context->thread_count = 1;
    // JPEG uses full-range colour, which the J variant of the pixel format stands for.
    context->pix_fmt = codec == Codec::MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // Two bits per pixel each second: 640x480 gives 614400 bits per second. The cast makes the
    // product 64 bits wide.
    context->bit_rate = static_cast<std::int64_t>(profile.width) * profile.height * 2;
    AVDictionary* options = nullptr;
    if (codec == Codec::H264) {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "profile", "baseline", 0);
        // A closed GOP every gop frames, so that the loop can restart at any key frame.
        av_dict_set(&options, "x264-params", "scenecut=0:repeat-headers=1:keyint_min=1", 0);
    } else if (codec == Codec::HEVC) {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "x265-params", "log-level=error:scenecut=0:repeat-headers=1:open-gop=0", 0);
    } else if (codec == Codec::MJPEG) {
        // MJPEG runs at a fixed quality scale; FFmpeg expects that value multiplied by its lambda
        // factor.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 5;
    }
    const int opened = avcodec_open2(context.get(), encoder, &options);
    // avcodec_open2() leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike, before the check can throw.
    av_dict_free(&options);
    if (opened < 0)
        throw std::runtime_error("cannot open the " + profile.codec + " encoder");

    FramePtr frame(av_frame_alloc());
    frame->format = context->pix_fmt;
    frame->width = profile.width;
    frame->height = profile.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("cannot allocate a picture");
    PacketPtr packet(av_packet_alloc());

    // Rounds up to whole GOPs, so that the jump from the last frame to the first falls on a GOP
    // boundary. For 2 seconds at 25 fps with a GOP of 20: (50 + 19) / 20 = 3 GOPs, or 60 frames.
    // The minimum of 1 covers a length of zero.
    const int gops = std::max(1, (seconds * profile.fps + profile.gop - 1) / profile.gop);
    const int count = gops * profile.gop;
    MediaLoop loop;
    loop.codec = codec;
    loop.width = profile.width;
    loop.height = profile.height;
    loop.fps = profile.fps;
    for (int i = 0; i < count; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is drawn over.
        av_frame_make_writable(frame.get());
        drawTestPicture({frame->data[0], frame->linesize[0]}, {frame->data[1], frame->linesize[1]},
                        {frame->data[2], frame->linesize[2]}, profile.width, profile.height, i, count, label);
        frame->pts = i;
        // Forces a key picture at the start of each GOP, such as 0, 20 and 40 for a GOP of 20, and
        // leaves the other types to the encoder.
        frame->pict_type = (i % profile.gop == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            throw std::runtime_error("encoder refused a picture");
        drain(context.get(), packet.get(), loop.frames);
    }
    // A null frame tells the encoder that the input has ended, so the drain below gets the packets
    // it held back.
    avcodec_send_frame(context.get(), nullptr);
    drain(context.get(), packet.get(), loop.frames);
    // Players rely on one packet per picture and a key frame first, so any other outcome is
    // refused before it can reach the cache.
    if (loop.frames.size() != static_cast<std::size_t>(count) || !loop.frames.front().key)
        throw std::runtime_error("the " + profile.codec + " encoder gave an unexpected frame sequence");
    return loop;
}

MediaLoop encodeAudioLoop()
{
    const AVCodec* encoder = findEncoder(Codec::G711A);
    if (!encoder)
        throw std::runtime_error("no A-law encoder");
    CodecContextPtr context(avcodec_alloc_context3(encoder));
    context->sample_rate = 8000;
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context.get(), encoder, nullptr) < 0)
        throw std::runtime_error("cannot open the A-law encoder");
    PacketPtr packet(av_packet_alloc());
    MediaLoop loop;
    loop.codec = Codec::G711A;
    loop.fps = 1000 / kAudioFrameMs;
    // One second of a 500 Hz tone: a whole number of periods, so the loop joins without a click.
    constexpr int kFrames = 1000 / kAudioFrameMs;
    for (int f = 0; f < kFrames; ++f) {
        FramePtr frame(av_frame_alloc());
        frame->format = AV_SAMPLE_FMT_S16;
        frame->nb_samples = kAudioSamplesPerFrame;
        frame->sample_rate = 8000;
        av_channel_layout_default(&frame->ch_layout, 1);
        av_frame_get_buffer(frame.get(), 0);
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int s = 0; s < kAudioSamplesPerFrame; ++s) {
            // The sample number runs on across frames, so the tone has no jump at frame borders.
            const int n = f * kAudioSamplesPerFrame + s;
            // At 8000 samples per second one period is 16 samples; sample 4 is the first peak,
            // with a value of 8000.
            samples[s] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 500 * n / 8000.0));
        }
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            throw std::runtime_error("A-law encoder refused samples");
        // The PCM encoder holds nothing back: each frame's packet is ready at once, and no flush
        // is needed after the loop.
        std::vector<EncodedFrame> encoded;
        drain(context.get(), packet.get(), encoded);
        for (auto& e : encoded) {
            // The devices' audio framing: an 8-byte prefix before the samples.
            EncodedFrame framed;
            framed.data = {0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, 0, 0};
            // The sample byte count goes low byte first: 320 is 0x0140, stored as 0x40, 0x01.
            framed.data[6] = static_cast<std::uint8_t>(e.data.size() & 0xFF);
            framed.data[7] = static_cast<std::uint8_t>(e.data.size() >> 8);
            framed.data.insert(framed.data.end(), e.data.begin(), e.data.end());
            loop.frames.push_back(std::move(framed));
        }
    }
    return loop;
}

// An empty directory name selects defaultCacheDir(). The log level set here applies to FFmpeg in
// the whole process, not just to this object.
MediaLibrary::MediaLibrary(std::string cacheDir)
    : cacheDir_(cacheDir.empty() ? defaultCacheDir() : std::move(cacheDir))
{
    // The encoders' statistics are noise on the simulator's output.
    av_log_set_level(AV_LOG_ERROR);
}

std::shared_ptr<const MediaLoop> MediaLibrary::video(const StreamProfile& profile, const std::string& label)
{
    const std::string name = cacheFileName(profile, label);
    {
        std::lock_guard lock(mutex_);
        if (auto found = loops_.find(name); found != loops_.end())
            return found->second;
    }
    // Encoded without the lock, so that devices prepare their loops in parallel.
    MediaLoop loop;
    const std::string path = cacheDir_ + "/" + name;
    if (readCache(path, loop)) {
        // The cache file holds only frames, so the other fields come from the profile, which is
        // part of the file's name.
        loop.codec = zwire::codecFromName(profile.codec).value_or(Codec::None);
        loop.width = profile.width;
        loop.height = profile.height;
        loop.fps = profile.fps;
    } else {
        loop = encodeVideoLoop(profile, label);
        makeDirectories(cacheDir_);
        writeCache(path, loop);
    }
    std::lock_guard lock(mutex_);
    // Another thread may have stored the same loop in the meantime. The first one stays and this
    // copy is dropped, so callers with the same profile and label share one loop.
    auto& slot = loops_[name];
    if (!slot)
        slot = std::make_shared<const MediaLoop>(std::move(loop));
    return slot;
}

std::shared_ptr<const MediaLoop> MediaLibrary::audio()
{
    // Encoded under the lock, unlike video, as one second of tone is little work. If encoding
    // throws, the slot stays null and the next call tries again.
    std::lock_guard lock(mutex_);
    auto& slot = loops_["audio"];
    if (!slot)
        slot = std::make_shared<const MediaLoop>(encodeAudioLoop());
    return slot;
}

} // namespace zsim
