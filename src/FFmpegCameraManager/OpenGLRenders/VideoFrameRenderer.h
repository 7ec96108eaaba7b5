#pragma once

#include "OpenGLVideoStreamView.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPointF>
#include <QQuickFramebufferObject>
#include <QSizeF>
#include <memory>
#include <mutex>

// Draws the picture of one OpenGLVideoStreamView: three luminance textures converted to RGB by the
// BT.601 limited-range fragment shader. synchronize() only takes a hold on the item's latest picture
// (the GUI thread waits meanwhile); render() uploads it.
class VideoFrameRenderer : public QObject,
                           public QQuickFramebufferObject::Renderer,
                           protected QOpenGLFunctions
{
    Q_OBJECT

public:
    VideoFrameRenderer();
    ~VideoFrameRenderer() override;

    void setItem(OpenGLVideoStreamView* item);

    void synchronize(QQuickFramebufferObject* item) override;
    void render() override;
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;

private:
    void upload(int index, int width, int height, const uint8_t* plane, int stride, bool sizeChanged);
    void uploadPending();

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    GLuint m_textures[3] = {0, 0, 0};
    OpenGLVideoStreamView* m_item = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    float m_zoom = 1.0f;
    QPointF m_pan;
    int m_aspect = 1;
    QSizeF m_itemSize;
    OpenGLVideoStreamView::Snapshot m_pending; // taken in synchronize, not yet uploaded
    const void* m_takenOwner = nullptr;        // the last picture taken (compared, never used)
    int64_t m_takenStamp = 0;
    std::mutex m_mutex;
};
