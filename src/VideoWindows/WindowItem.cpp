/*
 * Holds the state of one extra video window and announces its changes to QML. The property setters
 * store the value first and emit after, so a handler that reads the property back sees the new
 * one. The per-channel map accessors go through mapChannel, which finds the channel inside the
 * stored view; their writes change it in place and emit no signal. The map picture is kept as
 * base64 text, set directly or made from a picture file.
 */
#include "WindowItem.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QQmlEngine>
#include <QUrl>

WindowItem::WindowItem(int windowID, QObject* parent) : QObject(parent), m_windowID(windowID)
{
    // The window list owns the item; QML only borrows it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// The type is uncreatable from QML, yet registering it still gives QML the enum values, such as
// WindowItem.VideoMap.
void WindowItem::registerQmlType()
{
    qRegisterMetaType<WindowItem*>();
    qmlRegisterUncreatableType<WindowItem>("WindowItem", 1, 0, "WindowItem",
                                           QStringLiteral("Window items come from the window list"));
}

void WindowItem::setWindowGeometry(const QRect& geometry)
{
    // An equal value ends here without a signal, which also stops two-way bindings from calling
    // each other endlessly.
    if (m_geometry == geometry)
        return;
    m_geometry = geometry;
    emit windowGeometryChanged(geometry);
}

void WindowItem::setWindowState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit windowStateChanged(state);
}

void WindowItem::setWindowEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit windowEnabledChanged(enabled);
}

void WindowItem::setView(const DeviceTree::View& view)
{
    m_view = view;
    emit windowViewChanged(m_view);
}

void WindowItem::setWindowNumber(int number)
{
    if (m_number == number)
        return;
    m_number = number;
    emit windowNumberChanged(number);
}

void WindowItem::setVideoMapImageBase64(const QString& text)
{
    if (m_mapImage == text)
        return;
    m_mapImage = text;
    emit videoMapImageBase64Changed(text);
}

void WindowItem::setWindowType(WindowType type)
{
    if (m_type == type)
        return;
    m_type = type;
    emit windowTypeChanged(type);
}

// Null for a row outside the view and for a channel that is not a ViewChannelExt, so callers must
// test the result. The pointer leads into m_view; don't keep it across setView.
DeviceTree::ViewChannelExt* WindowItem::mapChannel(int index) const
{
    if (index < 0 || index >= m_view.childCount())
        return nullptr;
    return dynamic_cast<DeviceTree::ViewChannelExt*>(m_view.child(index));
}

QPointF WindowItem::getChannelCoord(int index) const
{
    const auto* channel = mapChannel(index);
    return channel ? QPointF(channel->x, channel->y) : QPointF();
}

void WindowItem::setChannelCoord(int index, QPointF point)
{
    if (auto* channel = mapChannel(index)) {
        channel->x = float(point.x());
        channel->y = float(point.y());
    }
}

QRectF WindowItem::getVideoWindowRect(int index) const
{
    const auto* channel = mapChannel(index);
    // Negative sizes mark a missing channel, whereas getChannelCoord answers (0, 0) for one.
    if (!channel)
        return QRectF(-1, -1, -1, -1);
    return QRectF(channel->videoWindowX, channel->videoWindowY, channel->videoWindowW, channel->videoWindowH);
}

void WindowItem::setVideoWindowRect(int index, QRectF rect)
{
    if (auto* channel = mapChannel(index)) {
        channel->videoWindowX = float(rect.x());
        channel->videoWindowY = float(rect.y());
        channel->videoWindowW = float(rect.width());
        channel->videoWindowH = float(rect.height());
    }
}

bool WindowItem::getVideoWindowState(int index) const
{
    const auto* channel = mapChannel(index);
    return channel && channel->videoWindowVisible;
}

void WindowItem::setVideoWindowState(int index, bool state)
{
    if (auto* channel = mapChannel(index))
        channel->videoWindowVisible = state;
}

QString WindowItem::channelName(int index) const
{
    if (index < 0 || index >= m_view.childCount())
        return {};
    // Cast to the plain ViewChannel, so channels without map fields get a name too.
    const auto* channel = dynamic_cast<const DeviceTree::ViewChannel*>(m_view.child(index));
    if (!channel)
        return {};
    // Channel IDs count from 0 but are shown from 1: channelID 0 of a device "Gate" gives "Gate
    // 1".
    return channel->device.getName() + QStringLiteral(" ") + QString::number(channel->channelID + 1);
}

QString WindowItem::localPathOf(const QString& text)
{
    const QUrl url(text);
    if (url.isLocalFile())
        return url.toLocalFile();
    return text;
}

bool WindowItem::setVideoMapImage(const QString& filePath)
{
    const QString path = localPathOf(filePath);
    QImageReader reader(path);
    // Must be set before read(): it applies the orientation stored in the picture's metadata to
    // the pixels that are encoded again below.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        qDebug() << "Not a picture:" << path << reader.errorString();
        return false;
    }
    // Whatever the source format, the picture is encoded anew as PNG in memory. m_mapImage is
    // assigned only after both failure exits, so a failed load leaves the old map.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png"))
        return false;
    m_mapImage = QString::fromLatin1(bytes.toBase64());
    // Announced even when the text is the same: the page reloads the picture.
    emit videoMapImageBase64Changed(m_mapImage);
    return true;
}
