/*
 * Copies the video, audio and subtitle packets of one media file into another container without
 * encoding them again. A Remuxer opens the input, creates the output with one stream for each one
 * kept, then moves packet after packet: missing times are filled in, times are converted to the
 * output's time base, H.264 passes through a bitstream filter, and the muxer writes the result.
 * The steps run in that order and the first that fails ends the run, after which an output file
 * opened by it is deleted. The first system error of an output step is kept for the caller.
 */
#include "Remux.h"

#include "ExportFileName.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/timestamp.h>
}

namespace zsdk {

namespace {

struct InputClose
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputFree
{
    void operator()(AVFormatContext* c) const
    {
        // Formats flagged AVFMT_NOFILE do their own input and output, so pb is not closed for
        // them. After a complete copy pb is already null, because avio_closep clears it, and the
        // file is not closed twice.
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct BsfFree
{
    void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};
struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputClose>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputFree>;
using BitstreamFilter = std::unique_ptr<AVBSFContext, BsfFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

std::string timestampText(int64_t ts)
{
    char buffer[AV_TS_MAX_STRING_SIZE] = {};
    return av_ts_make_string(buffer, ts);
}

std::string timeText(int64_t ts, AVRational timeBase)
{
    char buffer[AV_TS_MAX_STRING_SIZE] = {};
    return av_ts_make_time_string(buffer, ts, &timeBase);
}

void logPacket(const AVFormatContext& context, const AVPacket& packet, const char* tag)
{
    // Times are printed in the time base of the packet's stream in the given context, so the
    // context must be the one that stream_index refers to.
    const AVRational tb = context.streams[packet.stream_index]->time_base;
    std::printf("%s: pts:%s pts_time:%s dts:%s dts_time:%s duration:%s duration_time:%s stream_index:%d\n",
                tag, timestampText(packet.pts).c_str(), timeText(packet.pts, tb).c_str(),
                timestampText(packet.dts).c_str(), timeText(packet.dts, tb).c_str(),
                timestampText(packet.duration).c_str(), timeText(packet.duration, tb).c_str(),
                packet.stream_index);
}

// The AVI muxer has no default tag for HEVC and would write an unreadable stream; every other pairing
// takes the container's own tag.
uint32_t codecTagFor(const AVOutputFormat& format, AVCodecID codec)
{
    if (codec == AV_CODEC_ID_HEVC && std::string_view(format.name) == "avi")
        return MKTAG('H', 'E', 'V', 'C');
    // Zero lets the muxer choose; a tag carried over from the input may mean nothing in the new
    // container.
    return 0;
}

// State of one input stream, found by its input index. An outputIndex of -1 marks a stream whose
// packets are dropped.
struct StreamMapping
{
    int outputIndex = -1;
    BitstreamFilter annexB; // only for H.264 video
    // The decoding time for the next packet that brings none, in the input time base; unset until
    // the first packet.
    int64_t nextDts = AV_NOPTS_VALUE;
    int64_t frameDuration = 0; // in the input time base, 0 when unknown
};

// Elementary-stream inputs carry no timestamps and sometimes no durations: derive them from the frame
// rate so that the output plays for as long as the input.
void fillMissingTiming(AVPacket& packet, StreamMapping& mapping)
{
    if (packet.duration <= 0 && mapping.frameDuration > 0)
        packet.duration = mapping.frameDuration;
    // At 25 frames per second in a time base of 1/1200000 a frame lasts 48000, so packets without
    // times get 0, 48000, 96000. A packet with its own dts keeps it, and the count goes on from
    // there.
    if (packet.dts == AV_NOPTS_VALUE)
        packet.dts = mapping.nextDts != AV_NOPTS_VALUE ? mapping.nextDts
                                                       : (packet.pts != AV_NOPTS_VALUE ? packet.pts : 0);
    // Must follow the dts step, as it relies on dts being set by now.
    if (packet.pts == AV_NOPTS_VALUE)
        packet.pts = packet.dts;
    mapping.nextDts = packet.dts + (packet.duration > 0 ? packet.duration : 0);
}

// The length of one frame in units of the stream's time base, from the average rate or else
// r_frame_rate. With 25/1 and 1/1200000 it is 48000; without a usable rate it is 0, and packet
// durations are then left as they came.
int64_t frameDurationOf(const AVStream& stream)
{
    AVRational rate = stream.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return av_rescale_q(1, av_inv_q(rate), stream.time_base);
}

// Serves one run only: the counters, the error and the opened flag are not reset.
class Remuxer
{
public:
    Remuxer(const std::string& input, const std::string& output, bool trace)
        : input_(input), output_(output), trace_(trace)
    {}

    RemuxOutcome run()
    {
        RemuxOutcome outcome;
        std::error_code ec;
        // Opening the output would truncate the input if both were one file, so this returns
        // before anything is opened or discarded. An output that does not exist yet cannot be
        // compared, which gives false and lets the run go on.
        if (std::filesystem::equivalent(input_, output_, ec)) {
            std::fprintf(stderr, "Output file '%s' is the input file\n", output_.c_str());
            return outcome;
        }
        outcome.ok = openInput() && openOutput() && copyPackets();
        outcome.packetsWritten = written_;
        outcome.writeError = writeError_;
        if (!outcome.ok)
            discardOutput();
        return outcome;
    }

private:
    bool openInput()
    {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, input_.c_str(), nullptr, nullptr) < 0) {
            std::fprintf(stderr, "Could not open input file '%s'", input_.c_str());
            return false;
        }
        in_.reset(raw);
        // Reads ahead in the input to learn the codec parameters and frame rates that mapStreams()
        // copies.
        if (avformat_find_stream_info(in_.get(), nullptr) < 0) {
            std::fprintf(stderr, "Failed to retrieve input stream information");
            return false;
        }
        return true;
    }

    bool openOutput()
    {
        if (!ensureParentFolder(output_))
            return false;
        AVFormatContext* raw = nullptr;
        // The container is chosen from the extension of the output name, which therefore has to be
        // the last part of it.
        avformat_alloc_output_context2(&raw, nullptr, nullptr, output_.c_str());
        if (!raw) {
            std::fprintf(stderr, "Could not create output context\n");
            return false;
        }
        out_.reset(raw);
        // The streams must be in place before the header is written, since the header describes
        // them.
        if (!mapStreams())
            return false;
        av_dump_format(out_.get(), 0, output_.c_str(), 1);
        if (!(out_->oformat->flags & AVFMT_NOFILE)) {
            if (!wrote(avio_open(&out_->pb, output_.c_str(), AVIO_FLAG_WRITE))) {
                std::fprintf(stderr, "Could not open output file '%s'", output_.c_str());
                return false;
            }
            // From here on the file at output_ is this run's own, and discardOutput() may delete
            // it.
            outputOpened_ = true;
        }
        // The muxer may replace the time bases of the streams here, so packet times are converted
        // with the values read afterwards.
        if (!wrote(avformat_write_header(out_.get(), nullptr))) {
            std::fprintf(stderr, "Error occurred when writing the output header\n");
            return false;
        }
        return true;
    }

    bool mapStreams()
    {
        mapping_.resize(in_->nb_streams);
        int next = 0;
        for (unsigned i = 0; i < in_->nb_streams; ++i) {
            const AVStream* source = in_->streams[i];
            const AVCodecParameters* par = source->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO &&
                par->codec_type != AVMEDIA_TYPE_SUBTITLE)
                continue;
            AVStream* target = avformat_new_stream(out_.get(), nullptr);
            if (!target) {
                std::fprintf(stderr, "Failed allocating output stream\n");
                return false;
            }
            if (avcodec_parameters_copy(target->codecpar, par) < 0) {
                std::fprintf(stderr, "Failed to copy codec parameters\n");
                return false;
            }
            target->codecpar->codec_tag = codecTagFor(*out_->oformat, par->codec_id);
            // Only a wish: the muxer may settle on another time base when it writes the header.
            target->time_base = source->time_base;
            StreamMapping& m = mapping_[i];
            // Output numbers have no gaps: with video, data and audio as inputs 0, 1 and 2, video
            // becomes 0, audio 1, and data keeps -1.
            m.outputIndex = next++;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                m.frameDuration = frameDurationOf(*source);
                if (source->avg_frame_rate.num > 0)
                    target->avg_frame_rate = source->avg_frame_rate;
                if (par->codec_id == AV_CODEC_ID_H264 && !makeAnnexBFilter(*source, m))
                    return false;
            }
        }
        // With no stream to keep, the run fails before the output file is opened.
        return next > 0;
    }

    // Sets up the filter that turns length-prefixed H.264 units into units with start codes. The
    // parameters and time base have to be set before av_bsf_init, which reads them.
    static bool makeAnnexBFilter(const AVStream& source, StreamMapping& m)
    {
        const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
        AVBSFContext* raw = nullptr;
        if (!filter || av_bsf_alloc(filter, &raw) < 0)
            return false;
        // Owned by the mapping at once, so a failure below still frees it.
        m.annexB.reset(raw);
        if (avcodec_parameters_copy(raw->par_in, source.codecpar) < 0)
            return false;
        raw->time_base_in = source.time_base;
        return av_bsf_init(raw) >= 0;
    }

    bool copyPackets()
    {
        Packet packet(av_packet_alloc());
        if (!packet)
            return false;
        for (;;) {
            const int rc = av_read_frame(in_.get(), packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0) {
                // A damaged tail ends the copy; what was read so far is kept.
                break;
            }
            const int inputIndex = packet->stream_index;
            // Besides dropped streams this catches an index beyond the mapping, as a stream may
            // turn up only after the mapping was made.
            if (inputIndex < 0 || inputIndex >= static_cast<int>(mapping_.size()) ||
                mapping_[inputIndex].outputIndex < 0) {
                // The same packet is used for the next read, so its data must be released first.
                av_packet_unref(packet.get());
                continue;
            }
            if (!writePacket(*packet, inputIndex))
                return false;
        }
        // Writes out the packets the muxer still holds for interleaving, so it has to come before
        // the file is closed.
        if (!wrote(av_write_trailer(out_.get())))
            return false;
        // Closed here, not when the context goes: the last bytes may meet a full disk.
        if (outputOpened_ && !wrote(avio_closep(&out_->pb)))
            return false;
        // An output with a header and trailer but no packet counts as failed, and run() then
        // deletes it.
        return written_ > 0;
    }

    bool writePacket(AVPacket& packet, int inputIndex)
    {
        StreamMapping& m = mapping_[inputIndex];
        const AVStream* source = in_->streams[inputIndex];
        const AVStream* target = out_->streams[m.outputIndex];
        if (trace_)
            logPacket(*in_, packet, "in");
        fillMissingTiming(packet, m);
        // Rounds to the nearest unit and passes the extreme values, such as AV_NOPTS_VALUE,
        // through unchanged. A pts of 96000 in 1/1200000 becomes 7200 in 1/90000.
        const auto rounding = static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
        packet.pts = av_rescale_q_rnd(packet.pts, source->time_base, target->time_base, rounding);
        packet.dts = av_rescale_q_rnd(packet.dts, source->time_base, target->time_base, rounding);
        packet.duration = av_rescale_q(packet.duration, source->time_base, target->time_base);
        // The byte position in the input has no meaning in the output; -1 stands for unknown.
        packet.pos = -1;
        packet.stream_index = m.outputIndex;
        if (!m.annexB)
            return writeOne(packet);
        if (av_bsf_send_packet(m.annexB.get(), &packet) < 0) {
            if (trace_)
                std::printf("av_bsf_send_packet failed \n");
            // A refused packet still belongs to the caller. It is released and skipped, and the
            // copy goes on.
            av_packet_unref(&packet);
            return true;
        }
        // One packet sent may give none, one or several back. An accepted packet was emptied by
        // the send, so it can receive the results.
        while (av_bsf_receive_packet(m.annexB.get(), &packet) == 0) {
            packet.stream_index = m.outputIndex;
            if (!writeOne(packet))
                return false;
        }
        return true;
    }

    bool writeOne(AVPacket& packet)
    {
        // Counted ahead so that the trace numbers the first packet 1; a failed write takes the
        // count back.
        ++written_;
        if (trace_)
            std::printf("frame %lld\n", static_cast<long long>(written_));
        // The muxer takes over the packet's data and may hold it to order the streams by dts, so
        // an error can show up at a later packet.
        const int rc = av_interleaved_write_frame(out_.get(), &packet);
        av_packet_unref(&packet);
        if (!wrote(rc)) {
            --written_;
            std::fprintf(stderr, "Error muxing packet\n");
            return false;
        }
        return true;
    }

    // Keeps the cause of a failed output step; FFmpeg gives a system error as its negated errno.
    bool wrote(int rc)
    {
        if (rc >= 0)
            return true;
        // Codes of FFmpeg's own, such as AVERROR_EOF, lie far below -4096 and are not errnos. On
        // Linux a full disk arrives as -28 and is kept as 28; later errors do not replace it.
        if (writeError_ == 0 && rc > -4096)
            writeError_ = AVUNERROR(rc);
        return false;
    }

    void discardOutput()
    {
        // Frees the context first, which closes the file if it is still open, and only then
        // deletes it. A file that was at output_ before and was never opened stays.
        out_.reset();
        if (outputOpened_) {
            std::error_code ec;
            std::filesystem::remove(output_, ec);
        }
    }

    std::string input_;
    std::string output_;
    bool trace_;
    InputContext in_;
    OutputContext out_;
    std::vector<StreamMapping> mapping_;
    bool outputOpened_ = false;
    // Packets the muxer accepted without an error, reported for a failed run too.
    int64_t written_ = 0;
    int writeError_ = 0;
};

} // namespace

RemuxOutcome remuxToFile(const std::string& input, const std::string& output, bool tracePackets)
{
    return Remuxer(input, output, tracePackets).run();
}

} // namespace zsdk
