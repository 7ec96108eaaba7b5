#include "VideoThread.h"

#include "PictureGeometry.h"
#include "SnapshotFile.h"

#include <QDebug>
#include <QPointer>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A 4:2:0 picture as an RGB image of size (the picture's own when empty), through the converter
// cached in scaler.
QImage convertToRgb(SwsContext*& scaler, const AVFrame& picture, QSize size)
{
    if (size.width() < 1 || size.height() < 1)
        size = QSize(picture.width, picture.height);
    // Native-endian 32-bit RGB is what QImage::Format_RGB32 holds: the painter draws it without a
    // conversion, and the converter has vector code for it (about twice as fast as 24-bit RGB). Pictures
    // are only ever made smaller here, where area averaging is both cheap and free of aliasing.
    scaler = sws_getCachedContext(scaler, picture.width, picture.height, AV_PIX_FMT_YUV420P, size.width(),
                                  size.height(), AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    // A fresh image per picture: the GUI thread may still hold the previous one.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    // The image's own stride, as QImage lays its rows out.
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, picture.data, picture.linesize, 0, picture.height, dst, dstStride);
    return image;
}

} // namespace

VideoThread::VideoThread(DecodePool& pool) : m_pool(pool) {}

VideoThread::~VideoThread()
{
    stopThread();
    closeCodec();
    std::lock_guard<std::mutex> lock(m_bindMutex);
    m_link.reset();
}

void VideoThread::prepare()
{
    m_brightness = 0;
    m_contrast = 0.0f;
}

void VideoThread::startThread()
{
    if (m_started)
        return;
    m_started = true;
    m_queue.start();
    m_pool.attach(this);
}

void VideoThread::stopThread(KeptPicture kept)
{
    if (!m_started)
        return;
    m_started = false;
    m_queue.abort();
    m_pool.detach(this);
    // No decoding turn runs any more: the codec can go here.
    closeCodec();
    m_queue.flush();
    if (kept == KeptPicture::Drop)
        forgetPicture();
}

bool VideoThread::openCodec(int codec)
{
    closeCodec();
    m_openCodec = codec;
    ++m_opens;
    qDebug() << "Codec ID " << codec;
    const AVCodec* decoder = avcodec_find_decoder(AVCodecID(codec));
    if (!decoder) {
        qWarning() << "No decoder for codec" << codec;
        return false;
    }
    m_context = avcodec_alloc_context3(decoder);
    if (!m_context)
        return false;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    if (avcodec_open2(m_context, decoder, nullptr) < 0) {
        qWarning() << "Codec error!";
        avcodec_free_context(&m_context);
        return false;
    }
    m_frame = av_frame_alloc();
    return m_frame != nullptr;
}

void VideoThread::closeCodec()
{
    av_frame_free(&m_frame);
    avcodec_free_context(&m_context);
    sws_freeContext(m_toPlanar);
    m_toPlanar = nullptr;
    sws_freeContext(m_toRgb);
    m_toRgb = nullptr;
    m_openCodec = -1;
    m_shownWidth = 0;
    m_shownHeight = 0;
}

bool VideoThread::pushPacket(PacketPtr packet, bool keyFrame, int codec)
{
    if (!m_queue.push(std::move(packet), keyFrame, codec))
        return false;
    m_pool.schedule(this);
    return true;
}

void VideoThread::setVideoOutput(IVideoStreamView* item)
{
    std::lock_guard<std::mutex> lock(m_bindMutex);
    m_link.reset();
    if (!item)
        return; // the render type keeps its value
    m_renderType = item->renderType();
    m_link = item->link();
}

void VideoThread::setBrightness(int percent)
{
    m_brightness = LumaAdjustment::brightnessFromPercent(percent);
}

void VideoThread::setContrast(int percent)
{
    m_contrast = LumaAdjustment::contrastFromPercent(percent);
}

int VideoThread::getBrightness() const
{
    return LumaAdjustment::brightnessToPercent(m_brightness);
}

int VideoThread::getContrast() const
{
    return LumaAdjustment::contrastToPercent(m_contrast);
}

bool VideoThread::getSnapshot(const QString& path)
{
    FramePtr shown;
    {
        std::lock_guard<std::mutex> lock(m_shownMutex);
        if (m_shown)
            shown.reset(av_frame_clone(m_shown.get()));
    }
    if (!shown)
        return SnapshotFile::report(m_windowId, SnapshotFile::noPicture());
    // The decoding thread's converter is its own: the snapshot converts with one of its own, at full size.
    SwsContext* scaler = nullptr;
    const QImage image = convertToRgb(scaler, *shown, {});
    sws_freeContext(scaler);
    qDebug() << "Saving snapshot:" << path;
    return SnapshotFile::report(m_windowId, SnapshotFile::write(image, path));
}

void VideoThread::forgetPicture()
{
    std::lock_guard<std::mutex> lock(m_shownMutex);
    m_queue.advanceSerial();
    m_shown.reset();
}

bool VideoThread::runOne()
{
    PacketQueue::Entry entry;
    if (m_queue.pop(entry, 0) != PacketQueue::PopResult::Packet)
        return false;
    // The queue lets a new codec through only with a key frame: the codec opens here, never on the
    // thread that delivers the packets.
    if (entry.codec != m_openCodec)
        openCodec(entry.codec);
    decode(entry.packet.get(), entry.serial);
    return m_queue.size() > 0;
}

void VideoThread::decode(AVPacket* packet, int serial)
{
    if (!m_context)
        return;
    const int sent = avcodec_send_packet(m_context, packet);
    if (sent < 0) {
        char text[1024];
        av_strerror(sent, text, sizeof text);
        qDebug() << "err " << sent << " err_s " << text;
        ++m_failed;
        return;
    }
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        // A picture of a packet queued before a flush belongs to a stream that is gone.
        if (serial == m_queue.serial())
            handlePicture(*m_frame, serial);
        av_frame_unref(m_frame);
    }
}

void VideoThread::handlePicture(AVFrame& frame, int serial)
{
    if (frame.width < 1 || frame.height < 1)
        return;
    if (frame.width != m_shownWidth || frame.height != m_shownHeight) {
        m_shownWidth = frame.width;
        m_shownHeight = frame.height;
        announceAspect(frame.width, frame.height);
    }
    FramePtr picture = toPlanar420(frame);
    if (picture && (m_brightness != 0 || m_contrast != 0.0f))
        picture = adjustLuma(*picture);
    if (!picture)
        return;
    // A drop since its serial was checked makes the picture one of what the item no longer shows.
    if (keepShown(*picture, serial))
        handOver(std::move(picture));
    ++m_decoded;
}

FramePtr VideoThread::toPlanar420(const AVFrame& frame)
{
    if (frame.format == AV_PIX_FMT_YUV420P)
        return FramePtr(av_frame_clone(&frame)); // a new reference; the decoder never writes it again
    // Other layouts (MJPEG's 4:2:2 and full-range pictures, for one) are converted by what they are,
    // at the size they really have.
    m_toPlanar =
        sws_getCachedContext(m_toPlanar, frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                             frame.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_toPlanar)
        return nullptr;
    FramePtr converted(m_pictures.get(frame.width, frame.height));
    if (!converted)
        return nullptr;
    sws_scale(m_toPlanar, frame.data, frame.linesize, 0, frame.height, converted->data, converted->linesize);
    converted->pts = frame.pts;
    return converted;
}

FramePtr VideoThread::adjustLuma(const AVFrame& frame)
{
    // The decoder's pictures stay untouched (later pictures predict from them): the adjusted one is
    // a pooled copy.
    FramePtr adjusted(m_pictures.get(frame.width, frame.height));
    if (!adjusted)
        return nullptr;
    const LumaAdjustment::Table table = LumaAdjustment::makeTable(m_brightness, m_contrast);
    LumaAdjustment::applyTable(table, frame.data[0], frame.linesize[0], adjusted->data[0],
                               adjusted->linesize[0], frame.width, frame.height);
    const int cw = (frame.width + 1) / 2;
    const int ch = (frame.height + 1) / 2;
    for (int i = 1; i < 3; ++i)
        av_image_copy_plane(adjusted->data[i], adjusted->linesize[i], frame.data[i], frame.linesize[i], cw,
                            ch);
    adjusted->pts = frame.pts;
    return adjusted;
}

QImage VideoThread::toRgb(const AVFrame& picture, QSize size)
{
    return convertToRgb(m_toRgb, picture, size);
}

bool VideoThread::keepShown(const AVFrame& picture, int serial)
{
    FramePtr reference(av_frame_clone(&picture)); // shares the planes, copies nothing
    std::lock_guard<std::mutex> lock(m_shownMutex);
    if (serial != m_queue.serial())
        return false;
    m_shown = std::move(reference);
    return true;
}

namespace {

// The size a painted item shows the picture at: its fitted rectangle, never larger than the picture.
QSize paintedSize(const IVideoStreamView& view, int width, int height)
{
    const QSizeF item = view.displaySize();
    if (item.width() < 1 || item.height() < 1)
        return QSize(width, height);
    QSizeF fitted = PictureGeometry::fit(item, QSizeF(width, height), view.aspectRatio()).size();
    if (fitted.width() > width || fitted.height() > height)
        fitted.scale(width, height, Qt::KeepAspectRatio);
    // An even width: the converter's vector code needs it (an odd one costs about five times as much);
    // the painter stretches the picture by the missing column.
    return QSize(qMax(2, qRound(fitted.width()) & ~1), qMax(1, qRound(fitted.height())));
}

} // namespace

void VideoThread::handOver(FramePtr frame)
{
    std::lock_guard<std::mutex> lock(m_bindMutex);
    if (!m_link)
        return;
    const int64_t stamp = frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts;
    if (m_renderType == IVideoStreamView::RENDER_OPENGL) {
        YuvPicture picture;
        for (int i = 0; i < 3; ++i) {
            picture.planes[i] = frame->data[i];
            picture.strides[i] = frame->linesize[i];
        }
        picture.width = frame->width;
        picture.height = frame->height;
        picture.stamp = stamp;
        picture.owner = holdFrame(std::move(frame));
        m_link->with([&](IVideoStreamView& view) { view.presentYuv(picture); });
    } else if (m_renderType == IVideoStreamView::RENDER_PAINTED) {
        m_link->with([&](IVideoStreamView& view) {
            const QImage image = toRgb(*frame, paintedSize(view, frame->width, frame->height));
            view.presentImage(image, stamp);
        });
    }
}

void VideoThread::announceAspect(int width, int height)
{
    const auto ratio = width < height ? IVideoStreamView::ASPECT_9_16 : IVideoStreamView::ASPECT_16_9;
    std::lock_guard<std::mutex> lock(m_bindMutex);
    if (!m_link)
        return;
    m_link->with([ratio](IVideoStreamView& view) {
        IVideoStreamView* target = &view;
        if (auto* object = dynamic_cast<QObject*>(&view)) {
            // Runs on the item's thread, and only while the item exists.
            QPointer<QObject> guard(object);
            QMetaObject::invokeMethod(
                object,
                [guard, target, ratio] {
                    if (guard)
                        target->setAspectRatio(ratio);
                },
                Qt::QueuedConnection);
        } else {
            target->setAspectRatio(ratio);
        }
    });
}
