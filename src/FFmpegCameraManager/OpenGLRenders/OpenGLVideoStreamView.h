#pragma once

#include "IVideoStreamView.h"
#include "PictureGeometry.h"
#include "YuvVideoNode.h"

#include <QQuickItem>
#include <atomic>
#include <mutex>
#include <vector>

// QML video item that keeps the last picture as three YUV 4:2:0 planes and has the GPU convert them to
// RGB as it draws the picture into the window. A picture that comes with an owner is kept by holding it;
// any other is copied once into a held buffer. Synchronisation only passes a hold on the picture to the
// scene graph; the textures are uploaded while the scene is rendered.
class OpenGLVideoStreamView : public QQuickItem, public IVideoStreamView
{
    Q_OBJECT
    Q_PROPERTY(int index READ index WRITE setIndex)
    Q_PROPERTY(bool zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(bool mouseEnabled READ mouseEnabled WRITE setMouseEnabled)

public:
    explicit OpenGLVideoStreamView(QQuickItem* parent = nullptr);
    ~OpenGLVideoStreamView() override;

    RENDER_TYPE renderType() const override { return RENDER_OPENGL; }
    ASPECT_RATIO aspectRatio() const override;
    void presentYuv(const YuvPicture& picture) override;

    // Decoding thread: keeps the picture under the item's mutex (held by its owner, or copied).
    void setFrame(const YuvPicture& picture);

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    bool zoomMode() const { return m_zoomPan.zoomMode(); }
    void setZoomMode(bool on);
    bool mouseEnabled() const { return acceptedMouseButtons() != Qt::NoButton; }
    void setMouseEnabled(bool enabled);

    Q_INVOKABLE void clean();

    // What the scene graph takes during synchronisation (render thread, GUI thread blocked): pointers
    // and a hold on the picture, nothing copied.
    struct Snapshot
    {
        HeldYuvPicture picture;
        float zoom = 1.0f;
        QPointF pan;
        int aspect = ASPECT_16_9;
    };
    Snapshot snapshot() const;

public slots:
    void setAspectRatio(IVideoStreamView::ASPECT_RATIO ratio) override;
    void YUV420PFrameReady();

signals:
    void zoomModeChanged();
    void doubleClickEvent();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void clampPan();

    mutable std::mutex m_mutex;
    HeldYuvPicture m_picture; // the latest picture (owner empty after clean)
    int m_aspect = ASPECT_16_9;
    std::atomic<bool> m_updateScheduled{false}; // one update call waits at most
    ZoomPanState m_zoomPan;
    int m_index = 0;
};
