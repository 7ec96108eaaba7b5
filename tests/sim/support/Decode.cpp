/*
 * Runs encoded frames through libavcodec so that damage shows up as a false result, and lists the
 * NAL unit types of a byte stream. A decoder object opens one codec context and reuses one packet
 * and one frame for all its decode() calls, keeping a running frame count and the size of the
 * latest frame. The NAL scan is independent of it and keeps no state.
 */
#include "Decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <stdexcept>

namespace zsim::testing {

struct FrameDecoder::State
{
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
};

FrameDecoder::FrameDecoder(zwire::Codec codec) : state_(std::make_unique<State>())
{
    // This level is global to the process, so it also quietens other libavcodec users in the test
    // program.
    av_log_set_level(AV_LOG_FATAL);
    // A codec not named here is decoded as H.264.
    const AVCodecID id = codec == zwire::Codec::HEVC    ? AV_CODEC_ID_HEVC
                         : codec == zwire::Codec::MJPEG ? AV_CODEC_ID_MJPEG
                         : codec == zwire::Codec::G711A ? AV_CODEC_ID_PCM_ALAW
                                                        : AV_CODEC_ID_H264;
    const AVCodec* decoder = avcodec_find_decoder(id);
    state_->context = avcodec_alloc_context3(decoder);
    // Raw A-law samples carry no header, so the rate and the mono layout must be set before the
    // codec is opened.
    if (id == AV_CODEC_ID_PCM_ALAW) {
        state_->context->sample_rate = 8000;
        av_channel_layout_default(&state_->context->ch_layout, 1);
    }
    // Errors must surface, not be concealed.
    state_->context->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    if (avcodec_open2(state_->context, decoder, nullptr) < 0)
        throw std::runtime_error("cannot open decoder");
    state_->packet = av_packet_alloc();
    state_->frame = av_frame_alloc();
}

FrameDecoder::~FrameDecoder()
{
    av_frame_free(&state_->frame);
    av_packet_free(&state_->packet);
    avcodec_free_context(&state_->context);
}

bool FrameDecoder::decode(const std::uint8_t* data, std::size_t size)
{
    // The packet only borrows the caller's bytes and has no owning reference, so freeing it later
    // does not free them. The cast is needed because the field is not const.
    state_->packet->data = const_cast<std::uint8_t*>(data);
    state_->packet->size = static_cast<int>(size);
    if (avcodec_send_packet(state_->context, state_->packet) < 0)
        return false;
    // One packet can yield no frame or several, so the decoder is drained until it asks for more
    // input. True therefore does not promise a new frame; framesDecoded() tells that.
    for (;;) {
        const int status = avcodec_receive_frame(state_->context, state_->frame);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            return false;
        // A frame can be delivered although it was flagged as damaged; it fails the call and is
        // not counted.
        if (state_->frame->decode_error_flags != 0)
            return false;
        ++decoded_;
        width_ = state_->frame->width;
        height_ = state_->frame->height;
    }
}

std::vector<int> nalTypes(const std::uint8_t* data, std::size_t size, bool hevc)
{
    std::vector<int> types;
    // The bound keeps the header byte at i + 3 inside the buffer, and adding instead of
    // subtracting avoids wrapping below four bytes. A four-byte start code 00 00 00 01 is matched
    // from its second zero.
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            const std::uint8_t header = data[i + 3];
            // For H.264, 0x67 & 0x1F gives 7; for HEVC, 0x40 >> 1 gives 32.
            types.push_back(hevc ? (header >> 1) & 0x3F : header & 0x1F);
            i += 3;
        }
    }
    return types;
}

} // namespace zsim::testing
