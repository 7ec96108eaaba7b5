#pragma once

#include "DeviceTree/Items.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWindow>

class QQmlEngine;

// One extra top-level video window as the window list keeps it: where it is, whether it is open,
// the view of channels it shows, its number, which page it shows and the picture of its map.
// Lives on the GUI thread; QML gets plain pointers, the window list owns the items.
class WindowItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRect windowGeometry READ windowGeometry WRITE setWindowGeometry NOTIFY windowGeometryChanged)
    Q_PROPERTY(int windowState READ windowState WRITE setWindowState NOTIFY windowStateChanged)
    Q_PROPERTY(bool windowEnabled READ windowEnabled WRITE setWindowEnabled NOTIFY windowEnabledChanged)
    Q_PROPERTY(DeviceTree::View view READ view WRITE setView NOTIFY windowViewChanged)
    Q_PROPERTY(int windowNumber READ windowNumber WRITE setWindowNumber NOTIFY windowNumberChanged)
    Q_PROPERTY(QString videoMapImageBase64 READ videoMapImageBase64 WRITE setVideoMapImageBase64 NOTIFY
                   videoMapImageBase64Changed)
    Q_PROPERTY(WindowType windowType READ windowType WRITE setWindowType NOTIFY windowTypeChanged)
    Q_PROPERTY(int windowID READ windowID CONSTANT)

public:
    enum WindowType
    {
        Splitter = 0,
        VideoMap = 1,
        Unknown = 2,
    };
    Q_ENUM(WindowType)

    explicit WindowItem(int windowID, QObject* parent = nullptr);

    static void registerQmlType();

    int windowID() const { return m_windowID; }
    QRect windowGeometry() const { return m_geometry; }
    void setWindowGeometry(const QRect& geometry);
    int windowState() const { return m_state; }
    void setWindowState(int state);
    bool windowEnabled() const { return m_enabled; }
    void setWindowEnabled(bool enabled);
    const DeviceTree::View& view() const { return m_view; }
    // Always takes the view and announces it, even when it is the same.
    void setView(const DeviceTree::View& view);
    int windowNumber() const { return m_number; }
    void setWindowNumber(int number);
    QString videoMapImageBase64() const { return m_mapImage; }
    void setVideoMapImageBase64(const QString& text);
    WindowType windowType() const { return m_type; }
    void setWindowType(WindowType type);

    // The map fields of the channel at a row of the view. A row that does not exist, or a channel
    // without map fields, reads as "not placed" and takes no values.
    Q_INVOKABLE QPointF getChannelCoord(int index) const;
    Q_INVOKABLE void setChannelCoord(int index, QPointF point);
    Q_INVOKABLE QRectF getVideoWindowRect(int index) const;
    Q_INVOKABLE void setVideoWindowRect(int index, QRectF rect);
    Q_INVOKABLE bool getVideoWindowState(int index) const;
    Q_INVOKABLE void setVideoWindowState(int index, bool state);
    Q_INVOKABLE int size() const { return m_view.childCount(); }
    // Loads a picture file (a local path or a file URL) as the map; false, and nothing changes,
    // when it is not a readable picture.
    Q_INVOKABLE bool setVideoMapImage(const QString& filePath);
    // The channel's name as the operator knows it: the device's name and the channel number.
    Q_INVOKABLE QString channelName(int index) const;

    // The local file a path or URL text names. A "file:" URL becomes its local path (absolute on
    // Linux); any other text is taken as a path as it is.
    static QString localPathOf(const QString& text);

signals:
    void windowGeometryChanged(QRect geometry);
    void windowStateChanged(int state);
    void windowEnabledChanged(bool enabled);
    void windowViewChanged(DeviceTree::View view);
    void windowNumberChanged(int number);
    void videoMapImageBase64Changed(QString text);
    void windowTypeChanged(WindowType type);

private:
    DeviceTree::ViewChannelExt* mapChannel(int index) const;

    const int m_windowID;
    QRect m_geometry;
    int m_state = QWindow::Hidden;
    bool m_enabled = false;
    DeviceTree::View m_view;
    int m_number = 0;
    QString m_mapImage;
    WindowType m_type = Splitter;
};
