/*
 * Makes test video in memory and reads picture numbers back from decoded luma. encode opens the
 * named libavcodec encoder, has fillPicture draw each picture into one reused frame, and collects
 * packets after every send and again after a final flush. readFrameNumber reverses the block
 * pattern that fillPicture draws last, so both must agree on block size and bit order.
 */
#include "FixtureEncoder.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace FixtureEncoder {

namespace {

void fillPicture(AVFrame* frame, int number, bool fullRange422)
{
    const int w = frame->width;
    const int h = frame->height;
    const int chromaH = fullRange422 ? h : (h + 1) / 2;
    const int chromaW = (w + 1) / 2;
    // Stretches limited range to full range for the MJPEG pixel format: luma 16 becomes 0, 81
    // becomes 75 and 235 becomes 255.
    auto toFull = [&](int v) { return fullRange422 ? (v - 16) * 255 / 219 : v; };
    auto toFullC = [&](int v) { return fullRange422 ? (v - 128) * 255 / 224 + 128 : v; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(toFull(y < h / 2 ? kRedY : kBlueY));
    for (int y = 0; y < chromaH; ++y) {
        // A 4:2:0 chroma row covers two luma rows, so it is doubled before comparing with the luma
        // midline.
        const bool top = (fullRange422 ? y : y * 2) < h / 2;
        for (int x = 0; x < chromaW; ++x) {
            frame->data[1][y * frame->linesize[1] + x] = uint8_t(toFullC(top ? kRedU : kBlueU));
            frame->data[2][y * frame->linesize[2] + x] = uint8_t(toFullC(top ? kRedV : kBlueV));
        }
    }
    // Moving white square so that predicted pictures carry motion.
    const int side = 32;
    // The maximum keeps the divisor positive for widths of 32 or less. At width 352, picture 54
    // wraps to x = 324 % 320 = 4.
    const int sx = (number * 6) % std::max(1, w - side);
    const int sy = h / 2 - side / 2;
    for (int y = sy; y < sy + side && y < h; ++y)
        for (int x = sx; x < sx + side && x < w; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(toFull(235));
    // Frame number: 8 blocks of 16x16, bit 7 first.
    for (int bit = 0; bit < 8; ++bit) {
        // Only the low 8 bits are drawn: 5 gives white blocks 5 and 7, and 256 reads back as 0.
        const int value = (number >> (7 - bit)) & 1 ? 235 : 16;
        for (int y = 0; y < 16; ++y)
            for (int x = bit * 16; x < bit * 16 + 16; ++x)
                frame->data[0][y * frame->linesize[0] + x] = uint8_t(toFull(value));
    }
}

} // namespace

std::vector<Packet> encode(const Spec& spec)
{
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder.c_str());
    if (!codec)
        throw std::runtime_error("no encoder " + spec.encoder);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    const bool mjpeg = spec.codec == AV_CODEC_ID_MJPEG;
    ctx->width = spec.width;
    ctx->height = spec.height;
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV420P;
    ctx->gop_size = 25;
    if (spec.bFrames >= 0)
        ctx->max_b_frames = spec.bFrames;
    if (mjpeg) {
        ctx->qmin = ctx->qmax = 3;
    } else {
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        if (spec.bFrames > 0)
            av_opt_set(ctx->priv_data, "preset", "faster", 0);
        if (spec.encoder == "libx265")
            av_opt_set(ctx->priv_data, "x265-params", "log-level=none", 0);
        av_opt_set_int(ctx->priv_data, "crf", 18, 0);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        throw std::runtime_error("cannot open encoder " + spec.encoder);
    AVFrame* frame = av_frame_alloc();
    frame->format = ctx->pix_fmt;
    frame->width = spec.width;
    frame->height = spec.height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    std::vector<Packet> out;
    auto drain = [&] {
        // One picture may yield no packet or several, since encoders can delay output. Packets
        // come in decoding order, and their bytes are copied before the unref.
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out.push_back({QByteArray(reinterpret_cast<const char*>(packet->data), packet->size),
                           (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < spec.frames; ++i) {
        // The encoder may still hold a reference to the previous picture; this gives the frame its
        // own buffer before it is redrawn.
        av_frame_make_writable(frame);
        fillPicture(frame, i, mjpeg);
        frame->pts = i;
        avcodec_send_frame(ctx, frame);
        drain();
    }
    // A null frame starts the flush; without it, delayed pictures would be missing from the
    // result.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

int readFrameNumber(const unsigned char* luma, int stride)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        int sum = 0;
        // Samples the inner 8x8 pixels, 64 in all, away from block edges that compression blurs.
        for (int y = 4; y < 12; ++y)
            for (int x = bit * 16 + 4; x < bit * 16 + 12; ++x)
                sum += luma[y * stride + x];
        const int mean = sum / 64;
        // Means of 101 to 149 are neither black nor white, and one such block rejects the whole
        // number.
        if (mean > 100 && mean < 150)
            return -1;
        number = (number << 1) | (mean >= 150 ? 1 : 0);
    }
    return number;
}

} // namespace FixtureEncoder
