/*
 * Writes video frames to a file, through an FFmpeg muxer for .avi, .mp4 and .mkv and as plain
 * bytes for other extensions. The first key frame opens the file and fixes the stream's codec,
 * size and rate; later frames are appended. A failure sticks in failed_, so further frames are
 * refused and finish() removes the file. Only a successful finish() keeps it: the destructor
 * discards what is still open.
 */
#include "zstandin/FileWriter.h"

#include <cstdio>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zstandin {

namespace {

bool isContainer(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".avi" || extension == ".mp4" || extension == ".mkv";
}

AVCodecID codecOf(zwire::Codec codec)
{
    switch (codec) {
    case zwire::Codec::H264:
        return AV_CODEC_ID_H264;
    case zwire::Codec::HEVC:
        return AV_CODEC_ID_HEVC;
    case zwire::Codec::MJPEG:
        return AV_CODEC_ID_MJPEG;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// The parameter sets in front of a key frame's first picture (Annex B), which MP4 wants as extradata.
std::size_t parameterSetLength(const std::uint8_t* data, std::size_t size, bool hevc)
{
    for (std::size_t i = 0; i + 4 < size; ++i) {
        // Looks for the three-byte start code 00 00 01; the byte after it holds the unit's type.
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const std::uint8_t nal = data[i + 3];
        // H.264 keeps the type in the low five bits (0x67 gives 7), HEVC in the six bits above the
        // lowest (0x40 gives 32).
        const int type = hevc ? (nal >> 1) & 0x3F : nal & 0x1F;
        const bool parameterSet = hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
        // A four-byte start code has one more zero in front, which belongs to the picture. With 00
        // 00 00 01 at offset 30 the match is at 31 and the length returned is 30.
        if (!parameterSet)
            return i > 0 && data[i - 1] == 0 ? i - 1 : i;
    }
    // Without a unit that is no parameter set the end is unknown, and the file gets no extradata.
    return 0;
}

} // namespace

// Holds either raw or context, depending on the extension. The destructor only closes and frees;
// it writes no trailer, so finish() must do that first.
struct FileWriter::Muxer
{
    AVFormatContext* context = nullptr;
    AVStream* stream = nullptr;
    std::FILE* raw = nullptr;
    bool started = false;
    std::int64_t frames = 0;

    ~Muxer()
    {
        if (raw)
            std::fclose(raw);
        if (context) {
            if (context->pb)
                avio_closep(&context->pb);
            avformat_free_context(context);
        }
    }
};

FileWriter::FileWriter(std::string path) : path_(std::move(path)) {}

FileWriter::~FileWriter()
{
    if (muxer_)
        discard();
}

bool FileWriter::addVideo(const zwire::MediaHeader& header, const std::uint8_t* data, std::size_t size)
{
    if (failed_)
        return false;
    if (!muxer_) {
        // Frames before the first key frame are dropped but reported as accepted, and no file is
        // created for them.
        if (header.frameKind != zwire::FrameKind::Key)
            return true; // a file starts at a key frame
        muxer_ = std::make_unique<Muxer>();
        if (!isContainer(path_)) {
            muxer_->raw = std::fopen(path_.c_str(), "wb");
            failed_ = muxer_->raw == nullptr;
        } else if (avformat_alloc_output_context2(&muxer_->context, nullptr, nullptr, path_.c_str()) < 0 ||
                   !muxer_->context) {
            failed_ = true;
        } else {
            AVStream* stream = avformat_new_stream(muxer_->context, nullptr);
            failed_ = stream == nullptr;
            if (stream) {
                muxer_->stream = stream;
                stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
                stream->codecpar->codec_id = codecOf(header.codec);
                stream->codecpar->width = header.width;
                stream->codecpar->height = header.height;
                // A rate of zero would make the time base invalid, so 25 stands in for it.
                const int fps = header.frameRate > 0 ? header.frameRate : 25;
                stream->time_base = AVRational{1, fps};
                stream->avg_frame_rate = AVRational{fps, 1};
                const std::size_t sets =
                    header.codec == zwire::Codec::MJPEG
                        ? 0
                        : parameterSetLength(data, size, header.codec == zwire::Codec::HEVC);
                if (sets > 0) {
                    // FFmpeg requires zeroed padding behind the extradata. The buffer then belongs
                    // to codecpar and is freed with the context.
                    stream->codecpar->extradata =
                        static_cast<std::uint8_t*>(av_mallocz(sets + AV_INPUT_BUFFER_PADDING_SIZE));
                    std::copy(data, data + sets, stream->codecpar->extradata);
                    stream->codecpar->extradata_size = static_cast<int>(sets);
                }
                // The header is written only if the file could be opened. Writing it may also
                // change the stream's time_base.
                failed_ = avio_open(&muxer_->context->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0 ||
                          avformat_write_header(muxer_->context, nullptr) < 0;
            }
        }
        if (failed_)
            return false;
    }
    if (muxer_->raw) {
        failed_ = std::fwrite(data, 1, size, muxer_->raw) != size;
        return !failed_;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, static_cast<int>(size)) < 0) {
        av_packet_free(&packet);
        failed_ = true;
        return false;
    }
    std::copy(data, data + size, packet->data);
    packet->stream_index = 0;
    // Times come from the count of frames written, not from the header, so a gap in the input
    // leaves none in the file. Equal pts and dts mean frames are shown in the order they arrive.
    packet->pts = packet->dts = muxer_->frames++;
    packet->duration = 1;
    if (header.frameKind == zwire::FrameKind::Key)
        packet->flags |= AV_PKT_FLAG_KEY;
    // Converts from frame counts to the time base the muxer settled on: at 25 fps and a base of
    // 1/12800, frame 3 becomes 1536.
    av_packet_rescale_ts(packet, AVRational{1, muxer_->stream->avg_frame_rate.num},
                         muxer_->stream->time_base);
    failed_ = av_interleaved_write_frame(muxer_->context, packet) < 0;
    // The write takes over the packet's data, but the packet structure itself still has to be
    // freed.
    av_packet_free(&packet);
    return !failed_;
}

bool FileWriter::finish()
{
    if (!muxer_ || failed_) {
        discard();
        return false;
    }
    bool written = true;
    if (muxer_->raw) {
        // Closing flushes the buffered bytes, so a full disk may show only here. The pointer is
        // cleared so that ~Muxer does not close it again.
        written = std::fclose(muxer_->raw) == 0;
        muxer_->raw = nullptr;
    } else {
        written = av_write_trailer(muxer_->context) >= 0;
        // The close stands before "&& written", so it happens even when the trailer failed.
        written = avio_closep(&muxer_->context->pb) >= 0 && written;
    }
    muxer_.reset();
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    return written;
}

void FileWriter::discard()
{
    // Without a muxer nothing was created here, and a file that already lay at this path is left
    // alone.
    const bool created = muxer_ != nullptr;
    muxer_.reset();
    if (created) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

} // namespace zstandin
