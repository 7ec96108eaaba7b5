#include "VideoThread.h"

#include "VideoNotifier.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

VideoThread::VideoThread()
{
    setObjectName(QStringLiteral("zvideo-decode"));
}

VideoThread::~VideoThread()
{
    stopThread();
    closeCodec();
    QMutexLocker lock(&m_bindMutex);
    m_link.reset();
}

bool VideoThread::init(int width, int height, AVCodecID codec)
{
    qDebug() << "";
    qDebug() << "Codec ID " << int(codec);
    const AVCodec* decoder = avcodec_find_decoder(codec);
    qDebug() << "Codec avcodec_find_decoder " << static_cast<const void*>(decoder);
    m_brightness = 0;
    m_contrast = 0.0f;
    if (!decoder) {
        qWarning() << "No decoder for codec" << int(codec);
        return false;
    }
    qDebug() << "Codec codec id " << int(decoder->id) << "Codec codec name " << decoder->name;
    m_context = avcodec_alloc_context3(decoder);
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    if (avcodec_open2(m_context, decoder, nullptr) < 0)
        qWarning() << "Codec error!";
    m_frame = av_frame_alloc();
    m_converted = av_frame_alloc();
    announceAspect(width, height);
    return true;
}

void VideoThread::startThread()
{
    m_queue.start();
    start();
}

void VideoThread::stopThread()
{
    m_queue.abort();
    qDebug() << "WAITIINH";
    wait();
    m_queue.flush();
}

void VideoThread::closeCodec()
{
    av_frame_free(&m_frame);
    av_frame_free(&m_converted);
    avcodec_free_context(&m_context);
    sws_freeContext(m_toPlanar);
    m_toPlanar = nullptr;
    sws_freeContext(m_toRgb);
    m_toRgb = nullptr;
    std::vector<uint8_t>().swap(m_luma);
}

bool VideoThread::pushPacket(PacketPtr packet, bool keyFrame)
{
    return m_queue.push(std::move(packet), keyFrame);
}

void VideoThread::setVideoOutput(IVideoStreamView* item)
{
    QMutexLocker lock(&m_bindMutex);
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

bool VideoThread::getSnapshot(const QString& path, bool wait)
{
    QMutexLocker lock(&m_snapshotMutex);
    m_snapshotPath = path;
    m_snapshotPending = true;
    if (!wait)
        return false;
    return m_snapshotDone.wait(&m_snapshotMutex, kSnapshotWaitMs);
}

void VideoThread::run()
{
    for (;;) {
        PacketQueue::Entry entry;
        if (m_queue.pop(entry) != PacketQueue::PopResult::Packet)
            break;
        decode(entry.packet.get(), entry.serial);
    }
    qDebug() << "END";
}

void VideoThread::decode(AVPacket* packet, int serial)
{
    if (!m_context || !avcodec_is_open(m_context))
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
            handlePicture(*m_frame);
        av_frame_unref(m_frame);
    }
}

void VideoThread::handlePicture(const AVFrame& frame)
{
    YuvPicture picture;
    if (!toPlanar420(frame, picture))
        return;
    picture.stamp = frame.pts == AV_NOPTS_VALUE ? 0 : frame.pts;
    adjustLuma(picture);
    ++m_decoded;
    if (m_snapshotPending)
        saveSnapshot(picture);
    // The decoder's own picture can be shared; a converted or adjusted one lives in buffers reused for
    // the next picture.
    const bool decoderOwned = picture.planes[0] == frame.data[0] && picture.planes[1] == frame.data[1] &&
                              picture.planes[2] == frame.data[2];
    handOver(picture, decoderOwned ? &frame : nullptr);
}

bool VideoThread::toPlanar420(const AVFrame& frame, YuvPicture& out)
{
    if (frame.width < 1 || frame.height < 1)
        return false;
    out.width = frame.width;
    out.height = frame.height;
    if (frame.format == AV_PIX_FMT_YUV420P) {
        for (int i = 0; i < 3; ++i) {
            out.planes[i] = frame.data[i];
            out.strides[i] = frame.linesize[i];
        }
        return true;
    }
    // Other layouts (MJPEG's 4:2:2 and full-range pictures, for one) are converted by what they are,
    // at the size they really have.
    m_toPlanar =
        sws_getCachedContext(m_toPlanar, frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                             frame.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_toPlanar)
        return false;
    if (m_converted->width != frame.width || m_converted->height != frame.height) {
        av_frame_unref(m_converted);
        m_converted->format = AV_PIX_FMT_YUV420P;
        m_converted->width = frame.width;
        m_converted->height = frame.height;
        if (av_frame_get_buffer(m_converted, 0) < 0)
            return false;
    }
    sws_scale(m_toPlanar, frame.data, frame.linesize, 0, frame.height, m_converted->data,
              m_converted->linesize);
    for (int i = 0; i < 3; ++i) {
        out.planes[i] = m_converted->data[i];
        out.strides[i] = m_converted->linesize[i];
    }
    return true;
}

void VideoThread::adjustLuma(YuvPicture& picture)
{
    const int brightness = m_brightness;
    const float contrast = m_contrast;
    if (brightness == 0 && contrast == 0.0f)
        return;
    const LumaAdjustment::Table table = LumaAdjustment::makeTable(brightness, contrast);
    m_luma.resize(size_t(picture.width) * size_t(picture.height));
    LumaAdjustment::applyTable(table, picture.planes[0], picture.strides[0], m_luma.data(), picture.width,
                               picture.width, picture.height);
    picture.planes[0] = m_luma.data();
    picture.strides[0] = picture.width;
}

QImage VideoThread::toRgb(const YuvPicture& picture)
{
    m_toRgb = sws_getCachedContext(m_toRgb, picture.width, picture.height, AV_PIX_FMT_YUV420P, picture.width,
                                   picture.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_toRgb)
        return {};
    // A fresh image per picture: the GUI thread may still hold the previous one.
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage rows are 32-bit aligned: the real stride, not three bytes per pixel.
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_toRgb, picture.planes, picture.strides, 0, picture.height, dst, dstStride);
    return image;
}

void VideoThread::saveSnapshot(const YuvPicture& picture)
{
    QMutexLocker lock(&m_snapshotMutex);
    m_snapshotPending = false;
    const QString path = m_snapshotPath;
    const QImage image = toRgb(picture);
    const QDir folder = QFileInfo(path).absoluteDir();
    if (!folder.exists())
        QDir().mkpath(folder.absolutePath());
    qDebug() << "Saving snapshot:" << path;
    if (!image.isNull() && image.save(path, "jpg", -1)) {
        emit VideoNotifier::instance().showMessage(m_windowId,
                                                   qtTrId("common.messages.photos.make_snapshot.success") +
                                                       "\n\n" + QDir::toNativeSeparators(path),
                                                   VideoNotifier::ContextUndefined);
    } else {
        qDebug() << "Error saving snapshot";
    }
    m_snapshotDone.wakeAll();
}

std::shared_ptr<const void> VideoThread::share(const AVFrame& frame)
{
    // A new reference to the decoder's reference-counted buffers: the decoder never writes into a
    // picture it has output, and takes fresh buffers while this one is held.
    AVFrame* reference = av_frame_clone(&frame);
    if (!reference)
        return {};
    return std::shared_ptr<const void>(reference, [](const void* held) {
        auto* heldFrame = static_cast<AVFrame*>(const_cast<void*>(held));
        av_frame_free(&heldFrame);
    });
}

void VideoThread::handOver(YuvPicture& picture, const AVFrame* decoderFrame)
{
    QMutexLocker lock(&m_bindMutex);
    if (!m_link)
        return;
    if (m_renderType == IVideoStreamView::RENDER_OPENGL) {
        if (decoderFrame)
            picture.owner = share(*decoderFrame);
        m_link->with([&](IVideoStreamView& view) { view.presentYuv(picture); });
    } else if (m_renderType == IVideoStreamView::RENDER_PAINTED) {
        const QImage image = toRgb(picture);
        m_link->with([&](IVideoStreamView& view) { view.presentImage(image, picture.stamp); });
    }
}

void VideoThread::announceAspect(int width, int height)
{
    const auto ratio = width < height ? IVideoStreamView::ASPECT_9_16 : IVideoStreamView::ASPECT_16_9;
    QMutexLocker lock(&m_bindMutex);
    if (!m_link)
        return;
    m_link->with([ratio](IVideoStreamView& view) {
        IVideoStreamView* target = &view;
        if (auto* object = dynamic_cast<QObject*>(&view)) {
            // Runs on the item's thread, and only while the item exists.
            QMetaObject::invokeMethod(
                object, [target, ratio] { target->setAspectRatio(ratio); }, Qt::QueuedConnection);
        } else {
            target->setAspectRatio(ratio);
        }
    });
}
