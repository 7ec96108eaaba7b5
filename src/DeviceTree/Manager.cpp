/*
 * Holds the device trees and switches the shown one between the local configuration and a cloud
 * account. m_modelRoot is the tree m_model shows, while m_configRoot and m_cloudRoot are copies
 * kept aside by saveRoot(). A switch resets the model, sets the root type, fills the root, ends
 * the reset and then emits rootChanged. Connections go to m_connector, with m_shownDevices
 * recording the devices of each window and m_withdrawn those that are refused until picked from a
 * tree again. Changed logins are spread over the trees by updateDeviceAccount().
 */
#include "Manager.h"

#include "Config.h"
#include "JsonTextWriter.h"
#include "Loader.h"
#include "SearchModel.h"
#include "SearchProxyModel.h"
#include "TreeProxies.h"
#include "platform/Pinger.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <algorithm>

namespace DeviceTree {
namespace {

// Sets the account on every entry of the device under `item` that is of the same tree (the local tree,
// or the same cloud account): another tree's entry of the device keeps the account that tree gave it.
// Calls `changed` with each item changed.
template <typename Changed> void setAccountUnder(Item& item, const Device& device, const Changed& changed)
{
    for (int row = 0; row < item.childCount(); ++row) {
        Item* child = item.child(row);
        // Stays null for folders and views, which carry no account themselves but are still
        // searched below.
        Device* entry = nullptr;
        if (child->getType() == ItemType::Device)
            entry = static_cast<Device*>(child);
        else if (child->getType() == ItemType::ViewChannel)
            entry = &static_cast<ViewChannel*>(child)->device;
        // The last condition skips entries that already have this login and password, so repeating
        // a call with the same account reports no change and leads to no save.
        if (entry && entry->isSame(device) && entry->cloudAccount == device.cloudAccount &&
            (entry->login != device.login || entry->password != device.password)) {
            entry->login = device.login;
            entry->password = device.password;
            changed(child);
        }
        setAccountUnder(*child, device, changed);
    }
}

// True as soon as one device is in both lists; an empty list on either side gives false.
bool holdsAny(const QVector<Device>& held, const QVector<Device>& devices)
{
    return std::any_of(devices.begin(), devices.end(),
                       [&held](const Device& device) { return containsSame(held, device); });
}

// The cast also accepts classes derived from ViewChannel. A device that appears with several
// channels is listed once per channel, which does no harm to the membership tests made on the
// list.
QVector<Device> devicesOfView(const View& view)
{
    QVector<Device> devices;
    for (int row = 0; row < view.childCount(); ++row) {
        if (const auto* channel = dynamic_cast<const ViewChannel*>(view.child(row)))
            devices.append(channel->device);
    }
    return devices;
}

// Whether a device entry under `item` (in a folder or at the top) is that device.
bool hasDeviceEntry(const Item& item, const Device& device)
{
    // Views are not entered, so a device known only through a view's channels does not count as an
    // entry.
    for (int row = 0; row < item.childCount(); ++row) {
        const Item* child = item.child(row);
        if (child->getType() == ItemType::Device && static_cast<const Device*>(child)->isSame(device))
            return true;
        if (child->getType() == ItemType::Folder && hasDeviceEntry(*child, device))
            return true;
    }
    return false;
}

bool isCopiedKind(ItemType::Enum type)
{
    return type == ItemType::Folder || type == ItemType::Device || type == ItemType::View ||
           type == ItemType::ViewChannel;
}

} // namespace

Manager::Manager(Config* config, QObject* parent) : QObject(parent), m_config(config)
{
    qRegisterMetaType<DeviceTree::RootType::RootEnum>();
    // A callable and not a number, so the search models get the configured time as it stands at
    // each call. Without a configuration the factor is 6, which gives 6 * 500 = 3000.
    const auto searchTime = [this] { return (m_config ? m_config->searchTime_s() : 6) * 500; };
    m_model = std::make_unique<Model>(this, &m_modelRoot);
    m_searchModel = std::make_unique<SearchModel>(this, &m_searchRoot, platform::systemPinger(), searchTime);
    m_wizardSearchModel =
        std::make_unique<SearchModel>(this, &m_wizardSearchRoot, platform::systemPinger(), searchTime);
    // Each proxy takes a raw pointer to its model, so the models have to be created first.
    m_filterProxy = std::make_unique<FilterProxyModel>(m_model.get());
    m_folderProxy = std::make_unique<FolderProxyModel>(m_model.get());
    m_viewProxy = std::make_unique<ViewProxyModel>(m_model.get());
    m_searchProxy = std::make_unique<SearchProxyModel>(m_searchModel.get());
    m_wizardSearchProxy = std::make_unique<SearchProxyModel>(m_wizardSearchModel.get());
    m_wizardSearchProxy->setObjectName(QStringLiteral("deviceTreeWizardSearchModel"));
    // Only the shown tree is stored; the search trees change without touching config.dat.
    connect(m_model.get(), &Model::saveRequested, this, &Manager::saveRequested);
}

// Members go in reverse order: the proxies before their models, the models before their roots.
Manager::~Manager() = default;

// Gives one leading slash, no trailing one and no doubled ones: "a//b/" becomes "/a/b". Repeated
// slashes are collapsed first, so at most one is left to remove at the end. Both "" and "/" come
// out as "/", because the prefix is added last.
QString Manager::normalizePath(const QString& path)
{
    static const QRegularExpression repeatedSlashes(QStringLiteral("/{2,}"));
    static const QRegularExpression trailingSlash(QStringLiteral("/$"));
    QString normal = path;
    normal.replace(repeatedSlashes, QStringLiteral("/"));
    normal.remove(trailingSlash);
    if (!normal.startsWith(QLatin1Char('/')))
        normal.prepend(QLatin1Char('/'));
    return normal;
}

bool Manager::areViewChannelsSame(const ViewChannel& channel1, const ViewChannel& channel2) const
{
    return channel1.isSame(channel2);
}

// Adds clones behind whatever the destination already holds, so a caller that wants an exact copy
// has to empty it first. A child of another kind ends the copying there: the ones before it stay
// and the ones after it are not copied.
void Manager::copyTree(Item* destination, const Item* source)
{
    for (int row = 0; row < source->childCount(); ++row) {
        const Item* child = source->child(row);
        if (!isCopiedKind(child->getType())) {
            qWarning() << "Invalid item type.";
            return;
        }
        destination->appendChild(child->clone());
    }
}

// Refreshes the copy that belongs to the shown tree's type. The old copy is deleted first because
// copyTree() only appends. For any other root type nothing is kept.
void Manager::saveRoot()
{
    switch (m_modelRoot.rootType()) {
    case RootType::Config:
        m_configRoot.deleteChildren();
        copyTree(&m_configRoot, &m_modelRoot);
        break;
    case RootType::Cloud:
        m_cloudRoot.deleteChildren();
        copyTree(&m_cloudRoot, &m_modelRoot);
        break;
    default:
        break;
    }
}

void Manager::setDevicePicker(int value)
{
    if (m_config)
        m_config->setDevicePicker(value);
}

// Saving comes first, before the shown tree is replaced. If the configuration tree is already
// shown, this brings its edits into m_configRoot, and the copy back then shows the same state; if
// a cloud tree is shown, it is kept in m_cloudRoot.
void Manager::getConfigRoot()
{
    saveRoot();
    m_model->resetRoot();
    m_modelRoot.setRootType(RootType::Config);
    copyTree(&m_modelRoot, &m_configRoot);
    m_model->endResetModel();
    setDevicePicker(-1);
    emit rootChanged(RootType::Config);
}

// The array becomes the configuration tree without passing through m_configRoot, whose copy stays
// as it was until the next saveRoot(). Until then localTree() returns m_modelRoot, because the
// root type is already Config.
bool Manager::importConfigRoot(const QJsonArray& array)
{
    m_model->resetRoot();
    m_modelRoot.setRootType(RootType::Config);
    const bool result = Loader(&m_modelRoot).importArray(array);
    m_model->endResetModel();
    setDevicePicker(-1);
    emit rootChanged(RootType::Config);
    return result;
}

// The model is reset and rootChanged is emitted whatever the result. The result only tells whether
// the text could be read as a JSON array.
bool Manager::importLegacyRoot(const QString& text)
{
    m_model->resetRoot();
    m_modelRoot.setRootType(RootType::Config);
    const bool result = Loader(&m_modelRoot).import(text);
    m_model->endResetModel();
    setDevicePicker(-1);
    emit rootChanged(RootType::Config);
    return result;
}

// The root passed in must not be m_modelRoot itself, as that is reset before the copy is made.
// m_cloudRoot is not touched here: the shown cloud tree reaches it when getConfigRoot() switches
// back.
bool Manager::importCloudRoot(const Root& root)
{
    // The configuration tree must survive the switch whoever asks for it: keep it first.
    if (m_modelRoot.rootType() == RootType::Config)
        saveRoot();
    m_model->resetRoot();
    m_modelRoot.setRootType(RootType::Cloud);
    copyTree(&m_modelRoot, &root);
    m_model->endResetModel();
    emit rootChanged(RootType::Cloud);
    return true;
}

QJsonArray Manager::toJson() const
{
    // While the configuration tree is shown it is written as it stands; no copy is made.
    QJsonArray array;
    // The cast is needed because a Loader takes a root it could also load into; save() only reads
    // it.
    Loader(const_cast<Root*>(&localTree())).save(array);
    return array;
}

void Manager::writeJson(JsonTextWriter& writer) const
{
    // The loader only reads the root it is given.
    Loader(const_cast<Root*>(&localTree())).write(writer);
}

// Handles a pick from a tree. Devices and views are accepted, and anything else, a null model or
// an invalid index included, is only logged. The connector is given copies, so it doesn't depend
// on the item staying in the tree.
void Manager::connectItem(Model* model, const QModelIndex& index, int windowID)
{
    const Item* item = model ? model->itemFromIndex(index) : nullptr;
    const ItemType::Enum type = item ? item->getType() : ItemType::Unknown;
    if (type == ItemType::Device && index.isValid()) {
        m_connectedModel = model;
        // Kept as a persistent index, which follows the item when rows move and turns invalid when
        // its row is removed. updateConnectedDevice() relies on that.
        m_connectedIndex = index;
        Device device;
        device.copyProperties(*item);
        // Comes before the connector is called: it lifts a withdrawal of this device, which
        // connectDevice() would otherwise go on refusing.
        showing(windowID, {device});
        if (m_connector)
            m_connector->connectDevice(device, windowID);
        return;
    }
    if (type == ItemType::View && index.isValid()) {
        const View view(*static_cast<const View*>(item));
        showing(windowID, devicesOfView(view));
        if (m_connector)
            m_connector->connectView(view, windowID);
        return;
    }
    qDebug() << "Invalid item. type:" << keyName(type) << "index:" << index;
}

void Manager::showing(int windowID, const QVector<Device>& devices)
{
    // Replaces the window's earlier list as a whole, since a window shows either one device or the
    // channels of one view.
    m_shownDevices[windowID] = devices;
    // Picked again from a tree: the operator watches them again.
    m_withdrawn.erase(
        std::remove_if(m_withdrawn.begin(), m_withdrawn.end(),
                       [&devices](const Device& withdrawn) { return containsSame(devices, withdrawn); }),
        m_withdrawn.end());
}

// Emits nothing itself. withdrawDevices() adds itemDisconnected for the windows it takes down, and
// other callers have to tell the window on their own.
void Manager::disconnectItem(int windowID)
{
    if (m_connector)
        m_connector->disconnectWindow(windowID);
    m_shownDevices.erase(windowID);
    // The connected tree item is the main window's; an extra window going leaves it be.
    if (windowID == 0 && m_connectedIndex.isValid()) {
        m_connectedIndex = QPersistentModelIndex();
        m_connectedModel = nullptr;
    }
}

// The devices are remembered even if no window shows them, so that a later connectDevice() is
// refused. A window goes as a whole once it holds one of them: if window 0 shows A and B and
// window 1 shows C, withdrawing B disconnects window 0 and leaves window 1 alone.
void Manager::withdrawDevices(const QVector<Device>& devices)
{
    for (const Device& device : devices) {
        if (!containsSame(m_withdrawn, device))
            m_withdrawn.append(device);
    }
    // The windows are collected first because disconnectItem() erases from m_shownDevices, which
    // must not happen while the loop above is walking through it.
    std::vector<int> windows;
    for (const auto& [windowID, shown] : m_shownDevices) {
        if (holdsAny(shown, devices))
            windows.push_back(windowID);
    }
    for (const int windowID : windows) {
        qDebug() << "Window" << windowID << "lets go of a device whose cloud account went";
        disconnectItem(windowID);
        emit itemDisconnected(windowID);
    }
}

bool Manager::holdsLocally(const Device& device) const
{
    return hasDeviceEntry(localTree(), device);
}

// Writes the given properties back into the tree item last picked as a device. Without such an
// item, or after its row was removed, it logs and changes nothing.
void Manager::updateConnectedDevice(const Device& device)
{
    if (!m_connectedIndex.isValid() || !m_connectedModel) {
        qDebug() << "Invalid index." << QModelIndex(m_connectedIndex);
        return;
    }
    const QModelIndex index(m_connectedIndex);
    auto* item = dynamic_cast<Device*>(m_connectedModel->itemFromIndex(index));
    // The cast alone would also let a class derived from Device through; the type test limits this
    // to plain device entries.
    if (!item || item->getType() != ItemType::Device) {
        qDebug() << "Invalid device." << index;
        return;
    }
    item->copyProperties(device);
    // The item was changed directly and not through the model, so the views have to be told here.
    emit m_connectedModel->dataChanged(index, index);
}

// Gives the entries of this device, in the same local or cloud tree, the new login and password.
// The result is true if any copy changed, the search results included, so it doesn't imply that a
// save was requested.
bool Manager::updateDeviceAccount(const Device& device)
{
    bool updated = false;
    // The outer lambda binds a model and returns the callback for setAccountUnder(), which then
    // announces each changed item on the model that shows it.
    const auto shownIn = [&updated](Model& model) {
        return [&updated, &model](Item* item) {
            updated = true;
            const QModelIndex index = model.indexOfItem(item);
            emit model.dataChanged(index, index);
        };
    };
    // For trees kept aside: no model shows them, so there is no index to announce and only the
    // flag is set.
    const auto kept = [&updated](Item*) { updated = true; };
    setAccountUnder(m_modelRoot, device, shownIn(*m_model));
    // The configuration tree is kept aside while a cloud tree is shown: it is what config.dat stores.
    if (m_modelRoot.rootType() != RootType::Config)
        setAccountUnder(m_configRoot, device, kept);
    // Tested before the remaining copies are visited, so a change found only among the search
    // results does not ask for a save.
    if (updated)
        emit saveRequested();
    // The copies nothing stores: the cloud tree kept aside and the search results (a found device
    // is pressed again with its row's account).
    if (m_modelRoot.rootType() != RootType::Cloud)
        setAccountUnder(m_cloudRoot, device, kept);
    setAccountUnder(m_searchRoot, device, shownIn(*m_searchModel));
    setAccountUnder(m_wizardSearchRoot, device, shownIn(*m_wizardSearchModel));
    return updated;
}

// An empty account name means the local tree, and no cloud tree is then searched. Otherwise the
// shown cloud tree is tried before the copy kept aside, and the result is empty if neither has a
// matching entry.
std::optional<Account> Manager::accountOf(const QString& cloudAccount, const IsDevice& isDevice) const
{
    if (cloudAccount.isEmpty())
        return accountUnder(localTree(), isDevice);
    // The cloud trees at hand (the shown one, the last one kept aside) may be other accounts':
    // their entries name their account.
    const IsDevice ofAccount = [&cloudAccount, &isDevice](const Device& entry) {
        return entry.cloudAccount == cloudAccount && isDevice(entry);
    };
    if (m_modelRoot.rootType() == RootType::Cloud)
        if (auto shown = accountUnder(m_modelRoot, ofAccount))
            return shown;
    return accountUnder(m_cloudRoot, ofAccount);
}

// Returns a reference to one of two members depending on the root type, so it should be fetched
// anew after a switch and not held across one.
const Root& Manager::localTree() const
{
    // While the configuration tree is shown it stands as it is edited; the copy kept aside is older.
    return m_modelRoot.rootType() == RootType::Config ? m_modelRoot : m_configRoot;
}

// Connects a window to a device given directly, not picked from a tree, so the connected index
// stays as it is. A withdrawal is respected here and not lifted; only showing() does that.
void Manager::connectDevice(const Device& device, int windowID)
{
    if (containsSame(m_withdrawn, device)) {
        // The window asked for it and waits: it hears that nothing comes, once its asking is over.
        qDebug() << "A withdrawn device is not connected again to window" << windowID;
        // The queued call runs after control returns to the event loop, so the signal can't reach
        // the window inside its own request. With this object as the context, the call is dropped
        // if the manager is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, windowID] {
                if (m_shownDevices.count(windowID) == 0) // nothing else connected meanwhile
                    emit itemDisconnected(windowID);
            },
            Qt::QueuedConnection);
        return;
    }
    m_shownDevices[windowID] = {device};
    if (m_connector)
        m_connector->connectDevice(device, windowID);
}

// An index of any other model, the source model included, gives an invalid index, and so does an
// invalid one.
QModelIndex Manager::mapToSource(const QModelIndex& filterProxyIndex) const
{
    return filterProxyIndex.isValid() && filterProxyIndex.model() == m_filterProxy.get()
               ? m_filterProxy->mapToSource(filterProxyIndex)
               : QModelIndex();
}

void Manager::abandonWork()
{
    m_model->abandonWork();
    m_searchModel->abandonWork();
    m_wizardSearchModel->abandonWork();
}

bool Manager::waitForWork(int msecs)
{
    // The searches are told to stop before the general wait. Each call gets the full time and they
    // run one after another, so with 1000 the five calls together may be given up to 5000.
    const bool search = m_searchModel->stopAndWait(msecs) && m_wizardSearchModel->stopAndWait(msecs);
    // The search result is tested last, so a search that did not stop in time does not keep these
    // waits from being reached. The answer is true only if all of them succeeded.
    return m_model->waitForWork(msecs) && m_searchModel->waitForWork(msecs) &&
           m_wizardSearchModel->waitForWork(msecs) && search;
}

// The type registrations also take place with a null engine. Only the script engine and the
// context properties need a real one.
void Manager::registerQml(QQmlEngine* engine)
{
    // The enumerations are registered as uncreatable: QML can read their values by name but gets
    // the given message if it tries to create one.
    qRegisterMetaType<ItemType::Enum>();
    qmlRegisterUncreatableMetaObject(ItemType::staticMetaObject, "DeviceTree", 1, 0, "ItemType",
                                     QStringLiteral("Cannot create an instance of DeviceTree.ItemType"));
    qRegisterMetaType<RootType::RootEnum>();
    qmlRegisterUncreatableMetaObject(RootType::staticMetaObject, "DeviceTree", 1, 0, "RootType",
                                     QStringLiteral("Cannot create an instance of DeviceTree.RootType"));
    qRegisterMetaType<UDID::Enum>();
    qmlRegisterUncreatableMetaObject(UDID::staticMetaObject, "DeviceTree", 1, 0, "UDID",
                                     QStringLiteral("Cannot create an instance of DeviceTree.UDID"));
    qRegisterMetaType<DeviceType::Enum>();
    qmlRegisterUncreatableMetaObject(DeviceType::staticMetaObject, "DeviceTree", 1, 0, "DeviceType",
                                     QStringLiteral("Cannot create an instance of DeviceTree.DeviceType"));
    qRegisterMetaType<ConnectionType::Enum>();
    qmlRegisterUncreatableMetaObject(
        ConnectionType::staticMetaObject, "DeviceTree", 1, 0, "ConnectionType",
        QStringLiteral("Cannot create an instance of DeviceTree.ConnectionType"));
    // The roles of the models, for views that read them by number.
    qmlRegisterUncreatableMetaObject(Model::staticMetaObject, "DeviceTree", 1, 0, "TreeModel",
                                     QStringLiteral("Cannot create an instance of DeviceTree.TreeModel"));
    qRegisterMetaType<Item>();
    qRegisterMetaType<Folder>();
    qRegisterMetaType<Device>();
    qRegisterMetaType<View>();
    qRegisterMetaType<DeviceChannel>();
    qRegisterMetaType<ViewChannel>();

    if (!engine)
        return;
    // The casts give the list a single element type, Model*, without which the loop could not
    // deduce it from the two pointer types.
    for (Model* model : {m_model.get(), static_cast<Model*>(m_searchModel.get()),
                         static_cast<Model*>(m_wizardSearchModel.get())})
        model->setScriptEngine(engine);
    // Properties of the root context are visible to all components of the engine. The names ending
    // in "Model" refer to the proxies, so an index coming from "deviceTreeModel" has to go through
    // mapToSource() before it is used with m_model.
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("deviceTreeManager"), this);
    context->setContextProperty(QStringLiteral("deviceTreeModel"), m_filterProxy.get());
    context->setContextProperty(QStringLiteral("deviceTreeFolderModel"), m_folderProxy.get());
    context->setContextProperty(QStringLiteral("deviceTreeViewModel"), m_viewProxy.get());
    context->setContextProperty(QStringLiteral("deviceTreeSearchModel"), m_searchProxy.get());
    context->setContextProperty(QStringLiteral("deviceTreeWizardSearchModel"), m_wizardSearchProxy.get());
}

} // namespace DeviceTree
