#pragma once

#include <QRectF>
#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSizeF>
#include <cstdint>
#include <memory>

// One YUV 4:2:0 picture as the scene graph takes it from a video item: plane pointers kept valid by a
// hold on the decoder's reference-counted buffers, nothing copied.
struct HeldYuvPicture
{
    std::shared_ptr<const void> owner;
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
    int64_t stamp = 0;
};

// Three luminance textures drawn as RGB by a BT.601 limited-range shader, straight into the window: no
// framebuffer of its own, so every shown pixel is shaded once. A picture given during synchronisation is
// uploaded when the renderer binds the material, while the GUI thread runs again.
class YuvVideoMaterial : public QSGMaterial
{
public:
    YuvVideoMaterial();
    ~YuvVideoMaterial() override;

    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader() const override;
    int compare(const QSGMaterial* other) const override;

    // Render thread, during synchronisation: the picture to upload at the next draw.
    void setPending(HeldYuvPicture picture) { m_pending = std::move(picture); }
    // Render thread, while drawing: uploads a pending picture and binds the textures to units 0-2.
    void bindTextures();

private:
    void upload(int index, int width, int height, const uint8_t* plane, int stride, bool sizeChanged);

    HeldYuvPicture m_pending;
    unsigned int m_textures[3] = {0, 0, 0};
    int m_width = 0;
    int m_height = 0;
};

// The picture rectangle of one video item: the uploaded picture placed at a rectangle of the item and cut
// to the item's bounds (a zoomed picture reaches past them).
class YuvVideoNode : public QSGGeometryNode
{
public:
    YuvVideoNode();

    void setPending(HeldYuvPicture picture);
    // `shown` is where the whole picture lies in item coordinates; only its part inside `bounds` is drawn.
    void setRect(const QRectF& shown, const QRectF& bounds);

    // The last picture's size and stamp (zero before the first one).
    QSizeF pictureSize() const { return m_pictureSize; }
    bool isSamePicture(const HeldYuvPicture& picture) const
    {
        return picture.owner.get() == m_lastOwner && picture.stamp == m_lastStamp;
    }

private:
    QSGGeometry m_geometry;
    YuvVideoMaterial m_material;
    QSizeF m_pictureSize;
    QRectF m_shown; // the last placement given
    QRectF m_bounds;
    const void* m_lastOwner = nullptr; // compared only, never used
    int64_t m_lastStamp = 0;
};
