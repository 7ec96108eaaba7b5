// libRSNet's media: live previews, each a media stream of its own with its delivery thread, whose
// frames are handed over as RssdkFrameRecord headers followed by the frame's bytes.

#include "Library.h"

#include <cstring>
#include <vector>

namespace rsnet {
namespace {

using zwire::Codec;
using zwire::FrameKind;
using zwire::MediaKind;

// One running preview. The connection handle is kept beside the media so that stopStreamsOf can
// find the previews that belong to a connection.
struct Stream
{
    std::shared_ptr<zstandin::MediaStream> media;
    RSHANDLE connection = 0;
};

zstandin::HandleTable<Stream>& streams()
{
    // Never destroyed, as a C library's state: a program's end may still call in after the statics
    // built later than the caller's are gone.
    static zstandin::HandleTable<Stream>& table = *new zstandin::HandleTable<Stream>();
    return table;
}

// A codec outside these three gives 0, the same coding value that audio frames carry.
std::uint8_t codingOf(Codec codec)
{
    switch (codec) {
    case Codec::H264:
        return RSNET_CODING_H264;
    case Codec::MJPEG:
        return RSNET_CODING_MJPEG;
    case Codec::HEVC:
        return RSNET_CODING_HEVC;
    default:
        return 0;
    }
}

} // namespace

// Writes a frame's header and bytes into buffer (reused from frame to frame).
const RssdkFrameRecord* frameRecordOf(const zstandin::MediaFrame& frame, std::vector<std::uint8_t>& buffer)
{
    // Resizing also drops the previous frame: a record returned earlier from this buffer must not
    // be used after this point.
    buffer.resize(sizeof(RssdkFrameRecord) + frame.size);
    RssdkFrameRecord header{};
    const auto& media = frame.header;
    const bool audio = media.mediaKind == MediaKind::Audio;
    // Audio is tested first, so frameKind counts only for frames that are not audio.
    header.type = audio                               ? RSNET_FRAME_AUDIO
                  : media.frameKind == FrameKind::Key ? RSNET_FRAME_KEY
                                                      : RSNET_FRAME_OTHER;
    header.coding = audio ? 0 : codingOf(media.codec);
    // Microseconds become whole milliseconds, so 1234567 gives 1234. The 32-bit value wraps after
    // about 49.7 days, while timeUs keeps the full count.
    header.frameTime = static_cast<std::uint32_t>(media.deviceTimeUs / 1000);
    header.size = static_cast<std::uint32_t>(frame.size);
    header.timeUs = static_cast<std::uint64_t>(media.deviceTimeUs);
    if (audio) {
        header.u.audioSampleRate = 8000;
        header.rate = 1;       // channels
        header.audioBits = 16; // bits per decoded sample
    } else {
        header.u.video.width = media.width;
        header.u.video.height = media.height;
        // Capped before the cast to eight bits: a rate of 300 becomes 255, where the bare cast
        // would give 44.
        header.rate = static_cast<std::uint8_t>(media.frameRate > 255 ? 255 : media.frameRate);
    }
    std::memcpy(buffer.data(), &header, sizeof header);
    // An empty frame may come without a data pointer, and memcpy must not be given a null one even
    // for zero bytes.
    if (frame.size > 0)
        std::memcpy(buffer.data() + sizeof header, frame.data, frame.size);
    return reinterpret_cast<const RssdkFrameRecord*>(buffer.data());
}

// Takes over the media and returns its handle. When the table gives 0, the media is stopped here,
// so the caller has nothing left to clean up.
std::int32_t addStream(std::shared_ptr<zstandin::MediaStream> media, RSHANDLE connection)
{
    auto stream = std::make_shared<Stream>();
    stream->media = std::move(media);
    stream->connection = connection;
    const std::int32_t handle = streams().add(stream);
    if (handle == 0)
        stream->media->stop();
    return handle;
}

bool stopStream(RSHANDLE handle)
{
    // Removed before it is stopped, so a repeated stop of the same handle finds nothing and
    // returns false.
    const auto stream = streams().remove(static_cast<std::int32_t>(handle));
    if (!stream)
        return false;
    stream->media->stop();
    return true;
}

void stopStreamsOf(RSHANDLE connection)
{
    // The predicate only selects; the media are stopped once removeIf has handed back the removed
    // entries.
    for (auto& stream :
         streams().removeIf([connection](const Stream& s) { return s.connection == connection; }))
        stream->media->stop();
}

void stopAllStreams()
{
    for (auto& stream : streams().removeAll())
        stream->media->stop();
}

// Opens a media stream of a connection; 0 (last error set) on failure.
std::shared_ptr<zstandin::MediaStream> openStream(RSHANDLE connection, json request, std::uint32_t* error)
{
    // error is written only on the failure paths; RSNetStartPreview passes it on to fail().
    const auto session = connectedSession(connection);
    if (!session) {
        *error = lastError();
        return nullptr;
    }
    request["session"] = session->sessionToken();
    auto opened =
        zstandin::MediaStream::open(session->host, session->port, request, kConnectWait, &core().calls);
    // A reply means the device answered but gave no stream, so its own error is used. Without one,
    // only timeout and connection failure are told apart.
    if (!opened.stream) {
        if (!opened.reply.is_null())
            *error = errorOf(opened.reply);
        else
            *error = opened.timedOut ? RSNET_ERR_TIMEOUT : RSNET_ERR_CONNECT;
        return nullptr;
    }
    return opened.stream;
}

} // namespace rsnet

using namespace rsnet;

extern "C" {

RSHANDLE RSNetStartPreview(RSHANDLE connection, const RssdkPreviewRecord* record)
{
    if (!record || !record->callback || record->channel < 0)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0u);
    std::uint32_t error = 0;
    // Stream 0 asks for "main"; any other number, such as 2, asks for "sub".
    auto media = openStream(connection,
                            {{"op", "stream.open"},
                             {"channel", record->channel},
                             {"stream", record->stream == 0 ? "main" : "sub"},
                             {"kind", "live"}},
                            &error);
    if (!media)
        return fail(error, 0u);
    // Copied out because the handler runs after this call returns, when the caller's record may be
    // gone.
    const RSNetFrameCallback callback = record->callback;
    void* const user = record->user;
    // The buffer lives in the handler, hence mutable, and each preview has its own. The callback
    // must copy what it wants to keep, as the next frame overwrites it. Its second argument is 0
    // throughout: the handle is not yet known when the handler is set.
    media->setFrameHandler(
        [callback, user, buffer = std::vector<std::uint8_t>()](const zstandin::MediaFrame& frame) mutable {
            callback(frameRecordOf(frame, buffer), 0, user);
        });
    const std::int32_t handle = addStream(std::move(media), connection);
    return handle == 0 ? fail(RSNET_ERR_BAD_ARGUMENT, 0u) : static_cast<RSHANDLE>(handle);
}

int32_t RSNetStopPreview(RSHANDLE, RSHANDLE* preview)
{
    if (!preview)
        return fail(RSNET_ERR_BAD_ARGUMENT, 0);
    // The caller's variable is cleared even if the handle turns out to be unknown. The connection
    // argument is ignored.
    const RSHANDLE handle = *preview;
    *preview = 0;
    return stopStream(handle) ? 1 : fail(RSNET_ERR_BAD_ARGUMENT, 0);
}

} // extern "C"
