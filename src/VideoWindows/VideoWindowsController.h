#pragma once

#include "Config/ConfigSections.h"
#include "DeviceTree/AccountLookup.h"
#include "DeviceTree/Items.h"
#include "PreviewRegistry.h"
#include "WindowItem.h"

#include <QModelIndex>
#include <QObject>
#include <QRect>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QQmlEngine;
namespace DeviceTree {
class ItemConnector;
}

// The list of extra top-level video windows (at most four, numbered 1, 2, 3 ... without gaps):
// their items for QML, the changes of their views that the operator makes, the connection of a
// window's view to its camera manager, the layout in the configuration file ("videoWindows") and
// the previews of the video maps. GUI thread only.
class VideoWindowsController : public QObject, public VideoWindowsSection
{
    Q_OBJECT
    Q_PROPERTY(int windowCount READ getWindowCount WRITE setWindowCount NOTIFY windowCountChanged)
    Q_PROPERTY(bool isFull READ isFull WRITE setIsFull NOTIFY windowCountChanged)

public:
    static constexpr int maxWindows = 4;

    static VideoWindowsController& instance();
    // A list of its own (tests); the program uses the instance.
    explicit VideoWindowsController(std::shared_ptr<DevicePort> port = DevicePort::library(),
                                    QObject* parent = nullptr);
    ~VideoWindowsController() override;

    void setEngine(QQmlEngine* engine) { m_engine = engine; }
    // Where window views are connected (the device controller); null: nowhere.
    void setConnector(DeviceTree::ItemConnector* connector) { m_connector = connector; }
    // Where the windows read their devices' accounts (see AccountLookup): the map previews' logins,
    // and the saved layout, which stores each channel's device with the account the tree holds for
    // it then. The windows' cameras read it through their managers.
    void setAccountLookup(DeviceTree::AccountLookup lookup) { m_accounts = std::move(lookup); }
    // Draws window ids; the default draws from the system's random source.
    void setRandomSource(std::function<quint32()> source) { m_random = std::move(source); }
    static void registerWindowItemQmlType();

    // The configuration's section.
    void load(const QJsonArray& windows) override;
    QJsonArray save() const override;

    bool isFull() const { return m_isFull; }
    void setIsFull(bool full);
    void setWindowCount(int count);
    PreviewRegistry& previews() { return m_previews; }

    Q_INVOKABLE int generateWindowID() const;
    Q_INVOKABLE void createWindowItem(int windowID, QRect geometry);
    Q_INVOKABLE void deleteWindowItem(int windowID);
    Q_INVOKABLE void enableWindowItem(int windowID, bool state);
    // Saves the layout (a window moved, was resized, changed its state).
    Q_INVOKABLE void windowUpdated();
    Q_INVOKABLE int getWindowCount() const { return int(m_windows.size()); }
    Q_INVOKABLE WindowItem* getWindowItem(int windowID) const;
    Q_INVOKABLE int indexToID(int index) const;
    // A device (all its channels) or a view, appended to the window's view; other values do nothing.
    Q_INVOKABLE void addViewItem(int windowID, const QVariant& item);
    // The window's view replaced by a device's channels or a view's channels.
    Q_INVOKABLE void setViewItem(int windowID, const QVariant& item);
    // The device or view at a row of a tree model (or of a proxy over one), with all its channels;
    // appended to the window's view, or in place of it when `replace` is set.
    Q_INVOKABLE bool putTreeItem(int windowID, QObject* model, const QModelIndex& index, bool replace);
    Q_INVOKABLE void move(int windowIDsrc, int windowIDdst, int position);
    Q_INVOKABLE void connectWindowView(int windowID);
    Q_INVOKABLE void disconnectWindowView(int windowID);
    Q_INVOKABLE void reconnectWindowView(int windowID);
    // The operator no longer watches these devices (their cloud account was deleted): every window
    // whose view holds a channel of one of them (by the device's identity) drops those channels,
    // lets go of what it showed (its cameras, logins and previews) and emits windowChannelsWithdrawn
    // so that its page loads what is left. Other windows are not touched.
    void withdrawDevices(const QVector<DeviceTree::Device>& devices);
    Q_INVOKABLE void emitWindowShowForeground(int windowID) { emit windowShowForeground(windowID); }
    // The map previews: `view` holds the preview's video item.
    Q_INVOKABLE void playPreview(int windowID, int index, const QVariant& view, int videoType);
    Q_INVOKABLE void stopPreview(int windowID, int index);

    void addViewItem(int windowID, const DeviceTree::Device& device);
    void addViewItem(int windowID, const DeviceTree::View& view);
    // Appends the channels to the window's view (unnamed, numbered after its last), sizes its grid
    // to fit and saves.
    void appendChannels(int windowID, std::vector<std::unique_ptr<DeviceTree::ViewChannelExt>> channels);
    void setViewItem(int windowID, const DeviceTree::View& view);
    void setViewItem(int windowID, const DeviceTree::Device& device);

    // The splitter size of a view with that many channels: the next square, 1 for none.
    static int splitterSize(int channels);

signals:
    void resetConfig();
    void windowCountChanged();
    void windowRemoved(int windowID);
    void windowShowForeground(int windowID);
    // The window's view lost channels and the window let go of its cameras (withdrawDevices).
    void windowChannelsWithdrawn(int windowID);
    // The layout changed and wants to be written.
    void saveRequested();

private:
    WindowItem* item(int windowID) const;
    std::unique_ptr<WindowItem> makeItem(int windowID);
    void refresh();
    void saveAndRefresh();

    std::map<int, std::unique_ptr<WindowItem>> m_windows;
    int m_windowCount = 0;
    bool m_isFull = false;
    QQmlEngine* m_engine = nullptr;
    DeviceTree::ItemConnector* m_connector = nullptr;
    std::function<quint32()> m_random;
    DeviceTree::AccountLookup m_accounts;
    PreviewRegistry m_previews;
};
