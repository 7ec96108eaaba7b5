#pragma once

#include "IVideoStreamView.h"
#include "PictureGeometry.h"

#include <QQuickFramebufferObject>
#include <atomic>
#include <mutex>
#include <vector>

// QML video item that keeps the last picture as three YUV 4:2:0 planes and lets its renderer convert
// them to RGB on the GPU. A picture that comes with an owner is kept by holding it; any other is copied
// once into a held buffer. The renderer takes a hold during synchronisation and uploads in render().
class OpenGLVideoStreamView : public QQuickFramebufferObject, public IVideoStreamView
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

    Renderer* createRenderer() const override;
    void releaseResources() override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    bool zoomMode() const { return m_zoomPan.zoomMode(); }
    void setZoomMode(bool on);
    bool mouseEnabled() const { return acceptedMouseButtons() != Qt::NoButton; }
    void setMouseEnabled(bool enabled);

    Q_INVOKABLE void clean();

    // What the renderer takes during synchronisation (render thread, GUI thread blocked): pointers and
    // a hold on the picture, nothing copied.
    struct Snapshot
    {
        std::shared_ptr<const void> owner;
        const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        int strides[3] = {0, 0, 0};
        int width = 0;
        int height = 0;
        int64_t stamp = 0;
        float zoom = 1.0f;
        QPointF pan;
        int aspect = ASPECT_16_9;
    };
    Snapshot snapshot() const;

public slots:
    void setAspectRatio(IVideoStreamView::ASPECT_RATIO ratio) override;
    void YUV420PFrameReady()
    {
        m_updateScheduled = false;
        update();
    }

signals:
    void stopRendering();
    void zoomModeChanged();
    void doubleClickEvent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void clampPan();

    mutable std::mutex m_mutex;
    std::shared_ptr<const void> m_owner; // the held picture
    const uint8_t* m_planes[3] = {nullptr, nullptr, nullptr};
    int m_strides[3] = {0, 0, 0};
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int64_t m_stamp = 0;
    int m_aspect = ASPECT_16_9;
    std::atomic<bool> m_updateScheduled{false}; // one update call waits at most
    ZoomPanState m_zoomPan;
    int m_index = 0;
};
