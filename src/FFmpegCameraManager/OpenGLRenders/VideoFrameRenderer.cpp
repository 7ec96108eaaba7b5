/*
 * Draws the item's latest picture into a framebuffer object, converting YUV to RGB in a fragment
 * shader. synchronize() takes the picture and view state from the item, and render() uploads a
 * waiting picture into three textures, then draws them on one quad. The textures outlive each
 * call, so a repaint without a new picture reuses them. Both steps do nothing until setItem() has
 * named the item, and m_mutex guards what they share. Construction, drawing and destruction need a
 * current OpenGL context.
 */
#include "VideoFrameRenderer.h"

#include "OpenGLVideoStreamView.h"
#include "PictureGeometry.h"

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>

namespace {

// Positions arrive in clip space already: render() has applied fit, zoom and pan, so no matrix is
// needed.
const char* const kVertexShader = "attribute highp vec4 vertex;\n"
                                  "attribute mediump vec4 texCoord;\n"
                                  "varying mediump vec4 texc;\n"
                                  "void main(void)\n"
                                  "{\n"
                                  "    gl_Position = vertex;\n"
                                  "    texc = texCoord;\n"
                                  "}\n";

// BT.601 conversion for video-range samples. Luma 235 is read as 0.9216; less 0.0625 and times
// 1.164383 it gives about 1.0, while luma 16 gives about 0. Chroma is centred by taking off 0.5.
const char* const kFragmentShader =
    "uniform sampler2D textureY;\n"
    "uniform sampler2D textureU;\n"
    "uniform sampler2D textureV;\n"
    "varying mediump vec4 texc;\n"
    "\n"
    "const lowp vec3 R_cf = vec3(1.164383,  0.000000,  1.596027);\n"
    "const lowp vec3 G_cf = vec3(1.164383, -0.391762, -0.812968);\n"
    "const lowp vec3 B_cf = vec3(1.164383,  2.017232,  0.000000);\n"
    "const lowp vec3 offset = vec3(-0.0625, -0.5, -0.5);\n"
    "\n"
    "void main() {\n"
    "  lowp float y = texture2D(textureY, texc.xy).r;\n"
    "  lowp float u = texture2D(textureU, texc.xy).r;\n"
    "  lowp float v = texture2D(textureV, texc.xy).r;\n"
    "  lowp vec3 yuv = vec3(y,u,v);\n"
    "  yuv += offset;\n"
    "  lowp vec3 rgb = vec3(dot(yuv, R_cf), dot(yuv, G_cf), dot(yuv, B_cf));\n"
    "  gl_FragColor = vec4(rgb, 1.0);\n"
    "}\n";

} // namespace

VideoFrameRenderer::VideoFrameRenderer()
{
    // Resolves the OpenGL entry points for the current context, so it must come before the first
    // gl call.
    initializeOpenGLFunctions();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    m_program = std::make_unique<QOpenGLShaderProgram>();
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    // Attribute locations take effect at linking, so they are bound before link(). render() relies
    // on 0 and 1.
    m_program->bindAttributeLocation("vertex", 0);
    m_program->bindAttributeLocation("texCoord", 1);
    m_program->link();
    m_program->bind();
    // Samplers hold texture unit numbers, and setting them needs the program bound. They stay with
    // the program, so render() only has to bind plane i to unit i.
    m_program->setUniformValue("textureY", 0);
    m_program->setUniformValue("textureU", 1);
    m_program->setUniformValue("textureV", 2);
    m_program->release();
    // This reserves names only; upload() gives the textures their storage once a size is known.
    glGenTextures(3, m_textures);
}

VideoFrameRenderer::~VideoFrameRenderer()
{
    qDebug() << "~VideoFrameRenderer() textures" << m_textures[0] << m_textures[1] << m_textures[2];
    glDeleteTextures(3, m_textures);
}

void VideoFrameRenderer::setItem(OpenGLVideoStreamView* item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qDebug() << "item:" << item;
    m_item = item;
}

void VideoFrameRenderer::synchronize(QQuickFramebufferObject* item)
{
    // Taken before the item's own mutex, which snapshot() locks. Code that needs both must keep
    // this order or risk a deadlock.
    std::lock_guard<std::mutex> rendererLock(m_mutex);
    if (!m_item)
        return;
    if (item != m_item) {
        qDebug() << "Invalid item."
                 << "item:" << item << "; m_item:" << m_item;
        return;
    }
    OpenGLVideoStreamView::Snapshot snap = m_item->snapshot();
    // View state is copied before the picture is checked, so zoom, pan and resizing take effect
    // even when no new picture has come.
    m_aspect = snap.aspect;
    m_zoom = snap.zoom;
    m_pan = snap.pan;
    m_itemSize = QSizeF(m_item->width(), m_item->height());
    if (snap.width < 1 || snap.height < 1 || !snap.owner)
        return; // keep showing the last uploaded picture
    // Only the owner's address is remembered, and an address can recur once a picture is freed, so
    // the stamp has to match too.
    if (snap.owner.get() == m_takenOwner && snap.stamp == m_takenStamp)
        return; // this picture was taken already
    // Read before the move below empties the snapshot's owner.
    m_takenOwner = snap.owner.get();
    m_takenStamp = snap.stamp;
    // Replaces a picture that was not uploaded yet: the newest wins and the older one is let go.
    m_pending = std::move(snap);
}

void VideoFrameRenderer::uploadPending()
{
    if (!m_pending.owner)
        return;
    // The local keeps the planes alive until the uploads are done; OpenGL has copied client memory
    // by the time each upload call returns. Emptying m_pending keeps the next render() from
    // uploading the same picture again.
    const OpenGLVideoStreamView::Snapshot snap = std::move(m_pending);
    m_pending = OpenGLVideoStreamView::Snapshot();
    // Compared before the new size is stored, since upload() must allocate storage when it
    // differs.
    const bool sizeChanged = snap.width != m_frameWidth || snap.height != m_frameHeight;
    m_frameWidth = snap.width;
    m_frameHeight = snap.height;
    // Rows are read at each plane's own stride, which need not be a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int chromaWidth = (snap.width + 1) / 2;
    const int chromaHeight = (snap.height + 1) / 2;
    upload(0, snap.width, snap.height, snap.planes[0], snap.strides[0], sizeChanged);
    upload(1, chromaWidth, chromaHeight, snap.planes[1], snap.strides[1], sizeChanged);
    upload(2, chromaWidth, chromaHeight, snap.planes[2], snap.strides[2], sizeChanged);
    // Pixel store settings belong to the context, which is shared with the scene graph, so both go
    // back to OpenGL's defaults.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    PictureShownProbe::notify(snap.stamp);
}

void VideoFrameRenderer::upload(int index, int width, int height, const uint8_t* plane, int stride,
                                bool sizeChanged)
{
    glBindTexture(GL_TEXTURE_2D, m_textures[index]);
    // Row length counts pixels, and a luminance pixel is one byte, so the byte stride fits as it
    // is. With width 1918 and stride 1920 the last 2 bytes of each row are skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    if (sizeChanged) {
        // The default minifying filter expects mipmaps; without this the texture would be
        // incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, plane);
    } else {
        // Same size as before: the existing storage is overwritten rather than allocated again.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, plane);
    }
}

void VideoFrameRenderer::render()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_item)
        return;
    // The GUI thread runs again meanwhile; the held picture cannot change under the upload.
    uploadPending();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    if (m_frameWidth == 0 || m_frameHeight == 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
        const QSizeF itemSize = m_itemSize;
        const QRectF fitted = PictureGeometry::fit(itemSize, QSizeF(m_frameWidth, m_frameHeight), m_aspect);
        const QRectF shown = PictureGeometry::zoomedRect(fitted, m_zoom, m_pan);
        // The item shows its framebuffer with clip-space y pointing down the screen, so item pixels map
        // to clip space without a flip; texture row 0 is the picture's top row.
        const float left = float(2 * shown.left() / itemSize.width() - 1);
        // In an item 800 wide, a picture from 100 to 700 gets left -0.75 and right 0.75. Zoomed
        // edges may pass -1 or 1, and OpenGL clips them.
        const float right = float(2 * shown.right() / itemSize.width() - 1);
        const float top = float(2 * shown.top() / itemSize.height() - 1);
        const float bottom = float(2 * shown.bottom() / itemSize.height() - 1);
        // Strip order is top left, bottom left, top right, bottom right; the texture coordinates
        // must keep the same order.
        const GLfloat vertices[] = {left, top, left, bottom, right, top, right, bottom};
        const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
        m_program->bind();
        m_program->enableAttributeArray(0);
        m_program->enableAttributeArray(1);
        // Both arrays are client memory that is read when glDrawArrays() runs, so they must stay
        // in scope until then.
        m_program->setAttributeArray(0, GL_FLOAT, vertices, 2);
        m_program->setAttributeArray(1, GL_FLOAT, texCoords, 2);
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        }
        glActiveTexture(GL_TEXTURE0);
        // With y pointing down, the strip's corners run clockwise, which OpenGL takes as a back
        // face by default. The culling enabled in the constructor would remove the quad.
        glDisable(GL_CULL_FACE);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        m_program->disableAttributeArray(0);
        m_program->disableAttributeArray(1);
        m_program->release();
    }
    // The scene graph draws in the same context and expects its own state, so what was changed
    // here is reset.
    if (QQuickWindow* window = m_item->window())
        window->resetOpenGLState();
}

// The caller takes ownership of the new object.
QOpenGLFramebufferObject* VideoFrameRenderer::createFramebufferObject(const QSize& size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    return new QOpenGLFramebufferObject(size, format);
}
