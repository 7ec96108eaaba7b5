/*
 * Computes where a picture lies inside an item and how wheel steps move it, in item coordinates. A
 * placement starts with fit, whose rectangle feeds clampPan and zoomedRect; both scale about that
 * rectangle's centre. The functions keep no state: zoom and pan live in ZoomPanState, and the
 * separate probe holds one atomic observer.
 */
#include "PictureGeometry.h"

#include <algorithm>
#include <atomic>

namespace PictureGeometry {

// Mode 0 fills the item, 1 forces 16:9 from the picture's width, 2 forces 9:16 from its height,
// and other values keep its own shape. A 640 x 480 picture in mode 1 counts as 640 x 360; in an
// 800 x 600 item it is scaled by 1.25 to 800 x 450 and placed at (0, 75). An empty picture also
// fills the item.
QRectF fit(const QSizeF& item, const QSizeF& picture, int aspectMode)
{
    const qreal W = item.width();
    const qreal H = item.height();
    qreal fw = picture.width();
    qreal fh = picture.height();
    if (aspectMode == 1)
        fh = fw * 0.5625;
    else if (aspectMode == 2)
        fw = fh * 0.5625;
    if (aspectMode == 0 || fw <= 0 || fh <= 0)
        return QRectF(0, 0, W, H);
    const qreal s = std::min(W / fw, H / fh);
    const qreal pw = s * fw;
    const qreal ph = s * fh;
    return QRectF((W - pw) / 2, (H - ph) / 2, pw, ph);
}

namespace {

// Limits one axis, where base is the leading edge at zero pan. For extent 800, fitted 800 and
// zoomed 1600, base is -400: a pan of 500 becomes 400 and one of -500 becomes -400.
qreal clampAxis(qreal extent, qreal origin, qreal fitted, qreal zoomed, qreal pan)
{
    if (extent >= zoomed)
        return 0;
    const qreal base = origin + (fitted - zoomed) / 2;
    const qreal leading = base + pan;
    if (leading >= 0)
        return -base;
    if (leading + zoomed < extent)
        return extent - (origin + zoomed + (fitted - zoomed) / 2);
    return pan;
}

} // namespace

QPointF clampPan(const QSizeF& item, const QRectF& fitted, float zoom, QPointF pan)
{
    return QPointF(clampAxis(item.width(), fitted.x(), fitted.width(), zoom * fitted.width(), pan.x()),
                   clampAxis(item.height(), fitted.y(), fitted.height(), zoom * fitted.height(), pan.y()));
}

QRectF zoomedRect(const QRectF& fitted, float zoom, QPointF pan)
{
    const qreal zw = zoom * fitted.width();
    const qreal zh = zoom * fitted.height();
    return QRectF(fitted.x() + (fitted.width() - zw) / 2 + pan.x(),
                  fitted.y() + (fitted.height() - zh) / 2 + pan.y(), zw, zh);
}

ZoomStep wheel(const QSizeF& item, float zoom, QPointF pan, int angleDeltaY, QPointF cursor)
{
    const float old = zoom;
    // An angle delta of 120 changes the zoom by 0.075.
    float next = old + float(angleDeltaY) * 0.125f * 0.005f;
    next = std::clamp(next, kMinZoom, kMaxZoom);
    const qreal W = item.width();
    const qreal H = item.height();
    const qreal r = next / old;
    // Distance from the zoomed item's left edge to the cursor. It grows by r, so the pan takes up
    // the difference; at a zoom limit r is 1 and the pan stays as it was. The result is not
    // limited here, which is clampPan's part.
    const qreal dx = (W * old - W) / 2 + cursor.x() - pan.x();
    const qreal dy = (H * old - H) / 2 + cursor.y() - pan.y();
    const QPointF moved(pan.x() + W * (next - old) / 2 + dx - r * dx,
                        pan.y() + H * (next - old) / 2 + dy - r * dy);
    return {next, moved};
}

} // namespace PictureGeometry

bool ZoomPanState::wheel(const QSizeF& item, int angleDeltaY, QPointF cursor)
{
    const PictureGeometry::ZoomStep step = PictureGeometry::wheel(item, m_zoom, m_pan, angleDeltaY, cursor);
    m_zoom = step.zoom;
    m_pan = step.pan;
    return setZoomMode(m_zoom > PictureGeometry::kMinZoom);
}

namespace PictureShownProbe {

namespace {
std::atomic<Observer> g_observer{nullptr};
}

void setObserver(Observer observer)
{
    g_observer.store(observer);
}

void notify(int64_t stamp)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // observer meanwhile.
    if (Observer observer = g_observer.load())
        observer(stamp);
}

} // namespace PictureShownProbe
