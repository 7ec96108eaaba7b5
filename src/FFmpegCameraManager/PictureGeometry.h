#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>

// Placement of a picture inside a video item: fitting by aspect-ratio mode, zoom about the cursor and
// pan limits. Shared by the OpenGL item, its scene-graph node and the painted item so that all agree.
namespace PictureGeometry {

constexpr float kMinZoom = 1.0f;
constexpr float kMaxZoom = 4.0f;

// The fitted (unzoomed) picture rectangle inside an item of the given size.
QRectF fit(const QSizeF& item, const QSizeF& picture, int aspectMode);

// Pan of the zoomed picture kept so that no border shows when the picture is larger than the item,
// and centred when it is smaller.
QPointF clampPan(const QSizeF& item, const QRectF& fitted, float zoom, QPointF pan);

// The zoomed picture rectangle (after pan limits) in item coordinates.
QRectF zoomedRect(const QRectF& fitted, float zoom, QPointF pan);

struct ZoomStep
{
    float zoom;
    QPointF pan;
};

// One wheel step: the new zoom (kept in range) and the pan that keeps the point under the cursor still.
ZoomStep wheel(const QSizeF& item, float zoom, QPointF pan, int angleDeltaY, QPointF cursor);

} // namespace PictureGeometry

// Zoom, pan and the last mouse position of one video item, changed by its mouse and wheel events.
class ZoomPanState
{
public:
    float zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    bool zoomMode() const { return m_zoomMode; }

    void press(QPointF position) { m_lastMouse = position; }
    void drag(QPointF position)
    {
        m_pan += position - m_lastMouse;
        m_lastMouse = position;
    }
    // Answers whether the zoom mode changed.
    bool wheel(const QSizeF& item, int angleDeltaY, QPointF cursor);
    // Back to the unzoomed picture; answers whether the zoom mode was on.
    void reset(bool resetPan)
    {
        m_zoom = PictureGeometry::kMinZoom;
        m_zoomMode = false;
        if (resetPan)
            m_pan = QPointF();
    }
    // Answers whether the flag changed.
    bool setZoomMode(bool on)
    {
        if (on == m_zoomMode)
            return false;
        m_zoomMode = on;
        return true;
    }
    void setPan(QPointF pan) { m_pan = pan; }

private:
    float m_zoom = PictureGeometry::kMinZoom;
    QPointF m_pan;
    QPointF m_lastMouse;
    bool m_zoomMode = false;
};

// Notified with a picture's arrival stamp when an item has put it on screen (benchmarks measure the
// packet-to-picture delay with it). Set once before pictures flow.
namespace PictureShownProbe {
using Observer = void (*)(int64_t stamp);
void setObserver(Observer observer);
void notify(int64_t stamp);
} // namespace PictureShownProbe
