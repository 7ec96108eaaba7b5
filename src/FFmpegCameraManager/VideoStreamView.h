#pragma once

#include "IVideoStreamView.h"
#include "PictureGeometry.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <atomic>
#include <mutex>

// QML video item that keeps the last picture as an RGB image and paints it (no OpenGL needed). The
// decoding thread converts pictures at the size the item shows them. Pictures that arrive faster than
// the GUI thread takes them replace one another: at most one waits.
class VideoStreamView : public QQuickPaintedItem, public IVideoStreamView
{
    Q_OBJECT
    Q_PROPERTY(int index READ index WRITE setIndex)
    Q_PROPERTY(bool zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(bool mouseEnabled READ mouseEnabled WRITE setMouseEnabled)

public:
    explicit VideoStreamView(QQuickItem* parent = nullptr);
    ~VideoStreamView() override;

    RENDER_TYPE renderType() const override { return RENDER_PAINTED; }
    ASPECT_RATIO aspectRatio() const override { return ASPECT_RATIO(m_aspect.loadRelaxed()); }
    void presentImage(const QImage& image, int64_t stamp) override;
    QSizeF displaySize() const override;

    void paint(QPainter* painter) override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    bool zoomMode() const { return m_zoomPan.zoomMode(); }
    void setZoomMode(bool on);
    bool mouseEnabled() const { return acceptedMouseButtons() != Qt::NoButton; }
    void setMouseEnabled(bool enabled);

    Q_INVOKABLE void clean();

public slots:
    void setAspectRatio(IVideoStreamView::ASPECT_RATIO ratio) override;
    void imageReady(QImage image);
    void showImage(QImage image, qint64 stamp);
    void showLatestImage();

signals:
    void zoomModeChanged();
    void doubleClickEvent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    std::atomic<int> m_displayWidth{0}; // the item's size for the decoding thread
    std::atomic<int> m_displayHeight{0};
    std::mutex m_latestMutex; // the decoding thread's latest picture, not yet taken by the GUI thread
    QImage m_latest;
    int64_t m_latestStamp = 0;
    bool m_latestScheduled = false;

    QImage m_image;
    int64_t m_stamp = 0;
    QAtomicInt m_aspect{ASPECT_16_9};
    ZoomPanState m_zoomPan;
    int m_index = 0;
};
