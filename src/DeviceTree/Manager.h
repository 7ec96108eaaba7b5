#pragma once

#include "AccountLookup.h"
#include "ConfigTree.h"
#include "Items.h"
#include "Model.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVector>
#include <map>
#include <memory>

class Config;
class QQmlEngine;

namespace DeviceTree {

class SearchModel;
class FilterProxyModel;
class FolderProxyModel;
class ViewProxyModel;
class SearchProxyModel;

// Where a device or a saved view goes to be shown in a video window. The device controller
// implements it; the manager works without one (nothing is shown then).
class ItemConnector
{
public:
    virtual ~ItemConnector() = default;
    virtual void connectDevice(const Device& device, int windowID) = 0;
    virtual void connectView(const View& view, int windowID) = 0;
    virtual void disconnectWindow(int windowID) = 0;
};

// The one owner of the application's device trees: the shown tree with its model and three
// proxies, the kept copies of the configuration tree and of the last cloud tree, and the two
// trees of LAN search results with their models and proxies. It switches the shown tree between
// the configuration and a cloud account, and is the configuration file's tree store.
class Manager : public QObject, public ConfigTreeStore
{
    Q_OBJECT

public:
    explicit Manager(Config* config, QObject* parent = nullptr);
    ~Manager() override;

    Q_INVOKABLE DeviceTree::Item createItem() const { return Item(); }
    Q_INVOKABLE DeviceTree::Device createDevice() const { return Device(); }
    Q_INVOKABLE DeviceTree::Folder createFolder() const { return Folder(); }
    Q_INVOKABLE DeviceTree::View createView() const { return View(); }
    Q_INVOKABLE DeviceTree::ViewChannel createViewChannel() const { return ViewChannel(); }
    Q_INVOKABLE static QString normalizePath(const QString& path);
    Q_INVOKABLE bool areViewChannelsSame(const DeviceTree::ViewChannel& channel1,
                                         const DeviceTree::ViewChannel& channel2) const;
    Q_INVOKABLE void disconnectItem(int windowID);
    // Connects a device's own record to a window (a restarted device coming back), whatever tree row
    // shows it. A device withdrawn since it was last connected from a tree stays away: the window
    // hears itemDisconnected instead.
    Q_INVOKABLE void connectDevice(const DeviceTree::Device& device, int windowID);
    Q_INVOKABLE void saveRoot();
    Q_INVOKABLE DeviceTree::RootType::RootEnum getRootType() const { return m_modelRoot.rootType(); }
    Q_INVOKABLE void getConfigRoot();

    // Registers the tree's QML types and publishes the models on the engine's root context.
    void registerQml(QQmlEngine* engine);

    // The configuration file's tree: always the configuration tree, also while a cloud tree is shown.
    QJsonArray toJson() const override;
    void writeJson(JsonTextWriter& writer) const override;
    bool importConfigRoot(const QJsonArray& array) override;
    bool importLegacyRoot(const QString& text) override;
    bool importConfigRoot(const QString& text) { return importLegacyRoot(text); }
    bool importCloudRoot(const Root& root);
    static void copyTree(Item* destination, const Item* source);

    void connectItem(Model* model, const QModelIndex& index, int windowID);
    void updateConnectedDevice(const Device& device);
    // The operator no longer watches these devices (their cloud account was deleted): every window
    // connected here that shows one of them (alone, or among a saved view's channels) is disconnected
    // and itemDisconnected follows, whichever tree is shown now.
    void withdrawDevices(const QVector<Device>& devices);
    // Whether the operator's own tree (the configuration tree, also while a cloud tree is shown) has
    // an entry of that device, by its identity. Its saved views' channels are no entries: they show
    // devices that another tree may hold.
    bool holdsLocally(const Device& device) const;
    // Every entry of that device of its tree (found by its identity and the cloud account it names,
    // wherever it stands: in a folder, in a saved view, in the kept configuration and cloud trees, in
    // the search results) takes its login and password, and the stored tree asks to be saved. True
    // when the shown or stored tree changed.
    bool updateDeviceAccount(const Device& device);
    void setItemConnector(ItemConnector* connector) { m_connector = connector; }
    // The account of the device's entry in the local tree (no cloud account) or in that cloud
    // account's tree, as a login reads it (see AccountLookup). The search results are not read:
    // a found device is pressed with its row's account.
    std::optional<Account> accountOf(const QString& cloudAccount, const IsDevice& isDevice) const;
    AccountLookup accountLookup() const
    {
        return [this](const QString& cloudAccount, const IsDevice& isDevice) {
            return accountOf(cloudAccount, isDevice);
        };
    }

    Model* model() const { return m_model.get(); }
    SearchModel* searchModel() const { return m_searchModel.get(); }
    SearchModel* wizardSearchModel() const { return m_wizardSearchModel.get(); }
    FilterProxyModel* filterProxyModel() const { return m_filterProxy.get(); }
    FolderProxyModel* folderProxyModel() const { return m_folderProxy.get(); }
    ViewProxyModel* viewProxyModel() const { return m_viewProxy.get(); }
    SearchProxyModel* searchProxyModel() const { return m_searchProxy.get(); }
    SearchProxyModel* wizardSearchProxyModel() const { return m_wizardSearchProxy.get(); }
    QModelIndex mapToSource(const QModelIndex& filterProxyIndex) const;

    const Root& modelRoot() const { return m_modelRoot; }
    const Root& configRoot() const { return m_configRoot; }
    const Root& cloudRoot() const { return m_cloudRoot; }

    // Drops the models' device calls that nobody waits for any more (see Model::abandonWork).
    void abandonWork();
    // Waits at most `msecs` for device calls the models run on worker threads.
    bool waitForWork(int msecs);

signals:
    void rootChanged(DeviceTree::RootType::RootEnum rootType);
    // The shown tree changed in what config.dat stores (the search trees never ask).
    void saveRequested();
    // A window lost its item without being asked to (its device's cloud account was deleted), or
    // waits in vain (a withdrawn device's reconnection).
    void itemDisconnected(int windowID);

private:
    // The configuration tree: the shown one, or the copy kept aside while a cloud tree is shown.
    const Root& localTree() const;
    void setDevicePicker(int value);
    // The window shows these devices now, picked from a tree.
    void showing(int windowID, const QVector<Device>& devices);

    Config* m_config;
    Root m_modelRoot;
    Root m_searchRoot;
    Root m_wizardSearchRoot;
    Root m_configRoot{RootType::Config};
    Root m_cloudRoot{RootType::Cloud};
    std::unique_ptr<Model> m_model;
    std::unique_ptr<SearchModel> m_searchModel;
    std::unique_ptr<SearchModel> m_wizardSearchModel;
    std::unique_ptr<FilterProxyModel> m_filterProxy;
    std::unique_ptr<FolderProxyModel> m_folderProxy;
    std::unique_ptr<ViewProxyModel> m_viewProxy;
    std::unique_ptr<SearchProxyModel> m_searchProxy;
    std::unique_ptr<SearchProxyModel> m_wizardSearchProxy;
    QPointer<Model> m_connectedModel;
    QPersistentModelIndex m_connectedIndex;
    // The devices each window connected here shows (a device, or those of a view's channels), kept
    // apart from the index, which a switch of trees invalidates while the devices go on playing.
    std::map<int, QVector<Device>> m_shownDevices;
    // Devices withdrawn and not connected from a tree since.
    QVector<Device> m_withdrawn;
    ItemConnector* m_connector = nullptr;
};

} // namespace DeviceTree
