/*
 * Takes decoded pictures from the decoding thread and gets the latest of them drawn by the Qt
 * Quick scene graph. presentYuv() stores the picture under m_mutex and queues a call to the item's
 * thread, which asks for a repaint; updatePaintNode() then takes a snapshot and passes it to the
 * video node. The mouse handlers change zoom and pan on the GUI thread without the mutex, which
 * covers the picture and the aspect ratio.
 */
#include "OpenGLVideoStreamView.h"

#include "FramePacer.h"

#include <QDebug>
#include <QMouseEvent>
#include <QSGSimpleRectNode>
#include <QWheelEvent>
#include <cstring>

namespace {

// A picture that came without an owner, copied once.
struct CopiedPicture
{
    std::vector<uint8_t> planes[3];
};

// Packs the plane into rows of exactly `width` bytes, leaving out the padding a larger stride
// carries.
void copyPlane(std::vector<uint8_t>& dst, const uint8_t* src, int stride, int width, int height)
{
    dst.resize(size_t(width) * size_t(height));
    if (stride == width) {
        std::memcpy(dst.data(), src, dst.size());
        return;
    }
    for (int row = 0; row < height; ++row)
        std::memcpy(dst.data() + size_t(row) * size_t(width), src + std::ptrdiff_t(row) * stride,
                    size_t(width));
}

} // namespace

OpenGLVideoStreamView::OpenGLVideoStreamView(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode() and nothing is drawn.
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

OpenGLVideoStreamView::~OpenGLVideoStreamView()
{
    detachLink();
    qDebug() << "~OpenGLVideoStreamView()";
}

IVideoStreamView::ASPECT_RATIO OpenGLVideoStreamView::aspectRatio() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ASPECT_RATIO(m_aspect);
}

void OpenGLVideoStreamView::setAspectRatio(IVideoStreamView::ASPECT_RATIO ratio)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aspect = ratio;
    }
    update();
}

void OpenGLVideoStreamView::presentYuv(const YuvPicture& picture)
{
    setFrame(picture);
    // exchange() returns the old value, so only the first picture since the last delivered call
    // queues another. Three pictures in a burst cost one call, and the repaint takes the newest.
    if (!m_updateScheduled.exchange(true))
        QMetaObject::invokeMethod(this, "YUV420PFrameReady", Qt::QueuedConnection);
}

void OpenGLVideoStreamView::YUV420PFrameReady()
{
    // Cleared before the repaint is requested, so a picture that arrives during the rest of this
    // call queues its own.
    m_updateScheduled = false;
    if (FramePacer* pacer = FramePacer::forWindow(window()))
        pacer->requestUpdate(this);
    else
        update();
}

void OpenGLVideoStreamView::setFrame(const YuvPicture& picture)
{
    // An empty picture is dropped and the one already held stays.
    if (picture.width < 1 || picture.height < 1)
        return;
    // Chroma planes are read with their own strides and their real size (odd sizes round up).
    const int chromaWidth = (picture.width + 1) / 2;
    // 1081 rows give 541 chroma rows; plain halving would lose the last one.
    const int chromaHeight = (picture.height + 1) / 2;
    HeldYuvPicture held;
    held.width = picture.width;
    held.height = picture.height;
    held.stamp = picture.stamp;
    if (picture.owner) {
        held.owner = picture.owner;
        for (int i = 0; i < 3; ++i) {
            held.planes[i] = picture.planes[i];
            held.strides[i] = picture.strides[i];
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = std::move(held);
        return;
    }
    auto copy = std::make_shared<CopiedPicture>();
    copyPlane(copy->planes[0], picture.planes[0], picture.strides[0], picture.width, picture.height);
    copyPlane(copy->planes[1], picture.planes[1], picture.strides[1], chromaWidth, chromaHeight);
    copyPlane(copy->planes[2], picture.planes[2], picture.strides[2], chromaWidth, chromaHeight);
    const int widths[3] = {picture.width, chromaWidth, chromaWidth};
    for (int i = 0; i < 3; ++i) {
        held.planes[i] = copy->planes[i].data();
        held.strides[i] = widths[i];
    }
    // Moving the shared pointer leaves the vectors' buffers where they are, so the plane pointers
    // taken above stay valid as long as the owner is held.
    held.owner = std::move(copy);
    // Locked only to store the result: snapshot() does not wait for the copying above.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_picture = std::move(held);
}

void OpenGLVideoStreamView::clean()
{
    {
        // The scene graph keeps showing the last uploaded picture.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = HeldYuvPicture();
    }
    update();
}

OpenGLVideoStreamView::Snapshot OpenGLVideoStreamView::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Snapshot snap;
    snap.picture = m_picture;
    // Zoom and pan are written without m_mutex, so this read relies on the GUI thread being
    // blocked during synchronisation.
    snap.zoom = m_zoomPan.zoom();
    // The cast drops the fraction towards zero (-3.7 becomes -3), so the picture moves by whole
    // units.
    snap.pan = QPointF(int(m_zoomPan.pan().x()), int(m_zoomPan.pan().y()));
    snap.aspect = m_aspect;
    return snap;
}

QSGNode* OpenGLVideoStreamView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // Render thread, GUI thread blocked: only a hold on the picture passes; the material uploads it
    // while the scene renders.
    auto* background = static_cast<QSGSimpleRectNode*>(oldNode);
    // No node exists yet: the black background is the root and the video node its first child, an
    // order the cast below depends on.
    if (!background) {
        background = new QSGSimpleRectNode;
        background->setColor(Qt::black);
        background->appendChildNode(new YuvVideoNode);
    }
    const QRectF bounds(0, 0, width(), height());
    background->setRect(bounds);
    auto* video = static_cast<YuvVideoNode*>(background->firstChild());
    Snapshot snap = snapshot();
    // After clean() the owner is empty and the node keeps what it has. A picture the node already
    // holds is not passed again, so a repaint for zoom or resizing hands over no new one.
    if (snap.picture.owner && snap.picture.width > 0 && snap.picture.height > 0 &&
        !video->isSamePicture(snap.picture))
        video->setPending(std::move(snap.picture));
    // The size comes from the node, since after clean() the snapshot has none while the old
    // picture is still shown.
    const QSizeF picture = video->pictureSize();
    if (picture.isEmpty()) {
        video->setRect(QRectF(), bounds);
    } else {
        const QRectF fitted = PictureGeometry::fit(bounds.size(), picture, snap.aspect);
        video->setRect(PictureGeometry::zoomedRect(fitted, snap.zoom, snap.pan), bounds);
    }
    return background;
}

void OpenGLVideoStreamView::setZoomMode(bool on)
{
    if (m_zoomPan.setZoomMode(on))
        emit zoomModeChanged();
}

void OpenGLVideoStreamView::setMouseEnabled(bool enabled)
{
    // The button mask is the state itself: mouseEnabled() reads it back. It does not govern wheel
    // events.
    setAcceptedMouseButtons(enabled ? Qt::LeftButton : Qt::NoButton);
}

// Brings the pan back within what the current zoom, item size and aspect allow. It has to follow
// each change of zoom or pan made by the handlers; the lock is released before the geometry is
// worked out.
void OpenGLVideoStreamView::clampPan()
{
    QSize frame;
    int aspect;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frame = QSize(m_picture.width, m_picture.height);
        aspect = m_aspect;
    }
    const QSizeF itemSize(width(), height());
    const QRectF fitted = PictureGeometry::fit(itemSize, frame, aspect);
    m_zoomPan.setPan(PictureGeometry::clampPan(itemSize, fitted, m_zoomPan.zoom(), m_zoomPan.pan()));
}

void OpenGLVideoStreamView::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called: it would ignore the event, and the item would then get no
    // moves to drag with.
    m_zoomPan.press(event->localPos());
    qDebug() << "mousePressEvent delta = " << event->buttons() << ", x = " << event->x()
             << ", y = " << event->y();
}

void OpenGLVideoStreamView::mouseMoveEvent(QMouseEvent* event)
{
    m_zoomPan.drag(event->localPos());
    clampPan();
    update();
    qDebug() << "mouseMoveEvent x = " << m_zoomPan.pan().x() << ", y = " << m_zoomPan.pan().y();
}

void OpenGLVideoStreamView::mouseDoubleClickEvent(QMouseEvent*)
{
    m_zoomPan.reset(true);
    emit zoomModeChanged();
    update();
    emit doubleClickEvent();
}

void OpenGLVideoStreamView::wheelEvent(QWheelEvent* event)
{
    const bool changed =
        m_zoomPan.wheel(QSizeF(width(), height()), event->angleDelta().y(), event->position());
    if (changed)
        emit zoomModeChanged();
    // Done even when the zoom mode stayed the same, because the zoom factor may have changed and
    // with it the range of the pan.
    clampPan();
    update();
}
