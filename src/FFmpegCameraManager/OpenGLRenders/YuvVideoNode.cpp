/*
 * Puts a planar picture on screen as a single textured quad in the Qt scene graph. The node takes
 * a picture and a placement, passes the picture on to its material and turns the placement into
 * four vertices. When the renderer reaches the node, the shader's updateState calls back into the
 * material, which uploads a waiting picture and binds the three textures the fragment shader
 * samples. A picture therefore stays held from setPending until that draw, and the GL calls need
 * the window's context to be current.
 */
#include "YuvVideoNode.h"

#include "PictureGeometry.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSGMaterialShader>

namespace {

const char* const kVertexShader = "uniform highp mat4 qt_Matrix;\n"
                                  "attribute highp vec4 qt_VertexPosition;\n"
                                  "attribute highp vec2 qt_VertexTexCoord;\n"
                                  "varying highp vec2 texc;\n"
                                  "void main(void)\n"
                                  "{\n"
                                  "    texc = qt_VertexTexCoord;\n"
                                  "    gl_Position = qt_Matrix * qt_VertexPosition;\n"
                                  "}\n";

// Each plane is a one-channel texture, so its value is read from red. The offset removes the black
// level and centres the chroma: a luma byte of 235 samples as 0.9216, becomes 0.859 and, with
// neutral chroma, scales to about 1.0 in all three channels. Opacity multiplies colour and alpha
// alike because the scene graph blends premultiplied colours.
const char* const kFragmentShader =
    "uniform sampler2D textureY;\n"
    "uniform sampler2D textureU;\n"
    "uniform sampler2D textureV;\n"
    "uniform lowp float qt_Opacity;\n"
    "varying highp vec2 texc;\n"
    "\n"
    "const lowp vec3 R_cf = vec3(1.164383,  0.000000,  1.596027);\n"
    "const lowp vec3 G_cf = vec3(1.164383, -0.391762, -0.812968);\n"
    "const lowp vec3 B_cf = vec3(1.164383,  2.017232,  0.000000);\n"
    "const lowp vec3 offset = vec3(-0.0625, -0.5, -0.5);\n"
    "\n"
    "void main() {\n"
    "  lowp vec3 yuv = vec3(texture2D(textureY, texc).r, texture2D(textureU, texc).r,\n"
    "                       texture2D(textureV, texc).r) + offset;\n"
    "  lowp vec3 rgb = vec3(dot(yuv, R_cf), dot(yuv, G_cf), dot(yuv, B_cf));\n"
    "  gl_FragColor = vec4(rgb, 1.0) * qt_Opacity;\n"
    "}\n";

// One shader object serves all materials of the same type, so it keeps only uniform locations;
// whatever belongs to one picture stays in the material handed to updateState.
class YuvVideoShader : public QSGMaterialShader
{
public:
    const char* vertexShader() const override { return kVertexShader; }
    const char* fragmentShader() const override { return kFragmentShader; }

    const char* const* attributeNames() const override
    {
        // The order must match the vertex layout of defaultAttributes_TexturedPoint2D, position
        // first and then texture coordinate, since names are bound to attribute indices by their
        // place here. The null ends the list.
        static const char* const names[] = {"qt_VertexPosition", "qt_VertexTexCoord", nullptr};
        return names;
    }

    void updateState(const RenderState& state, QSGMaterial* newMaterial, QSGMaterial*) override
    {
        if (state.isMatrixDirty())
            program()->setUniformValue(m_matrix, state.combinedMatrix());
        if (state.isOpacityDirty())
            program()->setUniformValue(m_opacity, state.opacity());
        // Done on every call, not only when a state is dirty: the textures differ per material,
        // and this is also where a waiting picture gets uploaded.
        static_cast<YuvVideoMaterial*>(newMaterial)->bindTextures();
    }

protected:
    void initialize() override
    {
        m_matrix = program()->uniformLocation("qt_Matrix");
        m_opacity = program()->uniformLocation("qt_Opacity");
        // The sampler numbers are texture units and must agree with the order in which
        // bindTextures binds planes 0, 1 and 2.
        program()->setUniformValue("textureY", 0);
        program()->setUniformValue("textureU", 1);
        program()->setUniformValue("textureV", 2);
    }

private:
    int m_matrix = -1;
    int m_opacity = -1;
};

} // namespace

YuvVideoMaterial::YuvVideoMaterial()
{
    // Opaque pictures: drawn with the opaque batches unless the item itself is translucent.
    setFlag(Blending, false);
}

YuvVideoMaterial::~YuvVideoMaterial()
{
    // The three names are generated together, so the first one tells for all; zero means the
    // material was never bound and has nothing to free.
    if (!m_textures[0])
        return;
    // The scene graph frees its nodes on the render thread with the window's context current.
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        context->functions()->glDeleteTextures(3, m_textures);
}

QSGMaterialType* YuvVideoMaterial::type() const
{
    // The address of this static is the type's identity. It has to be the same for every instance,
    // or the renderer would build a shader program for each material.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader* YuvVideoMaterial::createShader() const
{
    return new YuvVideoShader;
}

int YuvVideoMaterial::compare(const QSGMaterial* other) const
{
    // Each item has its own textures: two materials are never interchangeable.
    return this == other ? 0 : (this < other ? -1 : 1);
}

// Uploads at most one picture per call, then leaves the planes bound to units 0 to 2. With nothing
// pending, the textures keep the previous picture and are just bound again.
void YuvVideoMaterial::bindTextures()
{
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    if (!m_textures[0])
        gl->glGenTextures(3, m_textures);
    if (m_pending.owner) {
        // The local takes over the hold on the buffers and releases it at the end of this block,
        // after the GL calls have copied the rows. Moving leaves the raw plane pointers behind in
        // m_pending, so it is reset.
        const HeldYuvPicture picture = std::move(m_pending);
        m_pending = HeldYuvPicture();
        // The remembered size starts at 0 x 0, so the first picture counts as a change and gets
        // its texture storage allocated.
        const bool sizeChanged = picture.width != m_width || picture.height != m_height;
        m_width = picture.width;
        m_height = picture.height;
        // Rows are read at each plane's own stride, which need not be a multiple of 4.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Chroma is halved rounding up, so an odd last column or row keeps its sample: 1919 x 1079
        // gives 960 x 540.
        const int chromaWidth = (picture.width + 1) / 2;
        const int chromaHeight = (picture.height + 1) / 2;
        upload(0, picture.width, picture.height, picture.planes[0], picture.strides[0], sizeChanged);
        upload(1, chromaWidth, chromaHeight, picture.planes[1], picture.strides[1], sizeChanged);
        upload(2, chromaWidth, chromaHeight, picture.planes[2], picture.strides[2], sizeChanged);
        // Unpack settings belong to the context, which the scene graph shares; they go back to the
        // GL defaults so that later uploads by others read their rows correctly.
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        PictureShownProbe::notify(picture.stamp);
    }
    // The uploads bound their textures to whichever unit was active, so all three are bound
    // afresh. Counting down leaves unit 0 active, as the scene graph expects.
    for (int i = 2; i >= 0; --i) {
        gl->glActiveTexture(GL_TEXTURE0 + GLenum(i));
        gl->glBindTexture(GL_TEXTURE_2D, m_textures[i]);
    }
}

void YuvVideoMaterial::upload(int index, int width, int height, const uint8_t* plane, int stride,
                              bool sizeChanged)
{
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glBindTexture(GL_TEXTURE_2D, m_textures[index]);
    // Row length is counted in pixels, which equals the stride in bytes here because a luminance
    // pixel is one byte. With width 1912 and stride 1920, the 8 padding bytes of each row are
    // skipped.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    if (sizeChanged) {
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         plane);
    } else {
        // Reuses the storage and filter settings made at the last size change, so it is valid only
        // while the size stays the same.
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, plane);
    }
}

YuvVideoNode::YuvVideoNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4)
{
    m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::updateTexturedRectGeometry(&m_geometry, QRectF(), QRectF()); // nothing drawn yet
    // Geometry and material are members, so the node's ownership flags stay unset; otherwise the
    // base class would try to delete them.
    setGeometry(&m_geometry);
    setMaterial(&m_material);
}

// A second picture given before the next draw replaces the first, which is then released without
// being uploaded.
void YuvVideoNode::setPending(HeldYuvPicture picture)
{
    m_pictureSize = QSizeF(picture.width, picture.height);
    // Must be read before the move below empties the picture. The address alone could be reused by
    // a later picture, so the stamp is kept with it for isSamePicture.
    m_lastOwner = picture.owner.get();
    m_lastStamp = picture.stamp;
    m_material.setPending(std::move(picture));
    markDirty(DirtyMaterial);
}

// Clips the placement and picks the matching part of the texture. For bounds of 800 x 450 and a
// picture shown at (-400, -225) sized 1600 x 900, the visible part is the whole bounds and the
// texture rectangle is (0.25, 0.25, 0.5, 0.5).
void YuvVideoNode::setRect(const QRectF& shown, const QRectF& bounds)
{
    // Every new picture synchronises the node; its place changes only with the item, zoom or pan.
    if (shown == m_shown && bounds == m_bounds)
        return;
    m_shown = shown;
    m_bounds = bounds;
    const QRectF visible = shown.intersected(bounds);
    QRectF texture;
    if (!visible.isEmpty() && shown.width() > 0 && shown.height() > 0) {
        // Texture row 0 is the picture's top row, and item y grows down the screen: no flip.
        texture = QRectF((visible.left() - shown.left()) / shown.width(),
                         (visible.top() - shown.top()) / shown.height(), visible.width() / shown.width(),
                         visible.height() / shown.height());
    }
    QSGGeometry::updateTexturedRectGeometry(&m_geometry, visible.isEmpty() ? QRectF() : visible, texture);
    markDirty(DirtyGeometry);
}
