/*
 * Takes pictures from the decoding thread and paints them with zoom and pan. presentImage leaves
 * the newest one in a mutex-guarded slot and queues a call to the GUI thread, where
 * showLatestImage empties the slot, showImage makes the picture current and paint fits it into the
 * item. The mouse handlers change the zoom and pan state, which the next paint brings back into
 * bounds.
 */
#include "VideoStreamView.h"

#include "FramePacer.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

VideoStreamView::VideoStreamView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

VideoStreamView::~VideoStreamView()
{
    // Runs while the slot and its mutex still exist: members are destroyed only after this body.
    detachLink();
    qDebug() << "~VideoStreamView()";
}

void VideoStreamView::setAspectRatio(IVideoStreamView::ASPECT_RATIO ratio)
{
    // Atomic because the decoding thread reads the ratio when it sizes a picture.
    m_aspect.storeRelaxed(ratio);
    update();
}

void VideoStreamView::presentImage(const QImage& image, int64_t stamp)
{
    std::unique_lock<std::mutex> lock(m_latestMutex);
    m_latest = image;
    m_latestStamp = stamp;
    // Three pictures arriving before the GUI thread gets here cost one queued call, and only the
    // third is shown.
    if (m_latestScheduled)
        return; // the waiting call takes this picture instead
    m_latestScheduled = true;
    lock.unlock();
    QMetaObject::invokeMethod(this, "showLatestImage", Qt::QueuedConnection);
}

QSizeF VideoStreamView::displaySize() const
{
    return QSizeF(m_displayWidth.load(), m_displayHeight.load());
}

void VideoStreamView::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    // Copies for displaySize(), which the decoding thread calls.
    m_displayWidth = qRound(newGeometry.width());
    m_displayHeight = qRound(newGeometry.height());
}

void VideoStreamView::showLatestImage()
{
    std::unique_lock<std::mutex> lock(m_latestMutex);
    QImage image = std::move(m_latest);
    m_latest = QImage();
    const int64_t stamp = m_latestStamp;
    // Lowered under the lock that takes the picture, so a later arrival queues a new call.
    m_latestScheduled = false;
    lock.unlock();
    showImage(std::move(image), stamp);
}

void VideoStreamView::imageReady(QImage image)
{
    showImage(std::move(image), 0);
}

void VideoStreamView::showImage(QImage image, qint64 stamp)
{
    m_image = std::move(image);
    m_stamp = stamp;
    if (FramePacer* pacer = FramePacer::forWindow(window()))
        pacer->requestUpdate(this);
    else
        update();
}

void VideoStreamView::clean()
{
    // One black pixel, not a null image: paint returns early on null and would draw no black.
    QImage black(1, 1, QImage::Format_RGB32);
    black.fill(Qt::black);
    m_image = black;
    m_stamp = 0;
    update();
}

void VideoStreamView::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (m_zoomPan.zoom() <= PictureGeometry::kMinZoom)
        m_zoomPan.setPan(QPointF());
    const QSizeF itemSize(width(), height());
    const QRectF fitted = PictureGeometry::fit(itemSize, m_image.size(), aspectRatio());
    // Clamped at each paint, since the item, picture or ratio may have changed after the pan was
    // set.
    m_zoomPan.setPan(PictureGeometry::clampPan(itemSize, fitted, m_zoomPan.zoom(), m_zoomPan.pan()));
    painter->drawImage(PictureGeometry::zoomedRect(fitted, m_zoomPan.zoom(), m_zoomPan.pan()), m_image);
    if (m_stamp != 0)
        PictureShownProbe::notify(m_stamp);
}

void VideoStreamView::setZoomMode(bool on)
{
    if (m_zoomPan.setZoomMode(on))
        emit zoomModeChanged();
}

void VideoStreamView::setMouseEnabled(bool enabled)
{
    // Affects buttons only; wheel events still arrive and zoom.
    setAcceptedMouseButtons(enabled ? Qt::LeftButton : Qt::NoButton);
}

void VideoStreamView::mousePressEvent(QMouseEvent* event)
{
    m_zoomPan.press(event->localPos());
    qDebug() << "mousePressEvent delta = " << event->buttons() << ", x = " << event->x()
             << ", y = " << event->y();
}

void VideoStreamView::mouseMoveEvent(QMouseEvent* event)
{
    m_zoomPan.drag(event->localPos());
    update();
    qDebug() << "mouseMoveEvent x = " << m_zoomPan.pan().x() << ", y = " << m_zoomPan.pan().y();
}

void VideoStreamView::mouseDoubleClickEvent(QMouseEvent*)
{
    // The painted item's pan returns to 0 at the next paint.
    m_zoomPan.reset(false);
    emit zoomModeChanged();
    update();
    emit doubleClickEvent();
}

void VideoStreamView::wheelEvent(QWheelEvent* event)
{
    if (m_zoomPan.wheel(QSizeF(width(), height()), event->angleDelta().y(), event->position()))
        emit zoomModeChanged();
    // Repaints even when the mode stays the same, as the zoom factor may have moved.
    update();
}
