/*
 * Serves a tree of Item objects to Qt views and QML as a one-column item model, and edits that
 * tree for them. An index carries the raw pointer of its item, which resolve() reads back, and an
 * invalid index stands for the root. Edits of the structure run between Qt's begin and end row
 * calls, so views and persistent indexes follow them. Device calls run in a thread pool of the
 * model's own: a worker gets a copy of the device, and its answer is applied to the tree through a
 * persistent index.
 */
#include "Model.h"

#include "DeviceCalls.h"
#include "Loader.h"
#include "Manager.h"
#include "PoolHandOver.h"

#include <QDebug>
#include <QJSEngine>
#include <QThreadPool>

namespace DeviceTree {
namespace {

// Null is no container, so a failed resolve() can be passed in directly.
bool isContainer(const Item* item)
{
    return item && (item->getType() == ItemType::Root || item->getType() == ItemType::Folder);
}

// What may live among folders: folders, views and devices.
bool isTreeEntry(const Item* item)
{
    // The item must not be null: unlike isContainer(), this reads its kind at once.
    const ItemType::Enum type = item->getType();
    return type == ItemType::Folder || type == ItemType::View || type == ItemType::Device;
}

// An item of the class its kind names, so that everything that reads items by their kind
// (saving above all) finds the fields of that class.
std::unique_ptr<Item> makeItemOfKind(const Item& value)
{
    std::unique_ptr<Item> item;
    switch (value.getType()) {
    case ItemType::Folder:
        item = std::make_unique<Folder>();
        break;
    case ItemType::Device:
        item = std::make_unique<Device>();
        break;
    case ItemType::View:
        item = std::make_unique<View>();
        break;
    case ItemType::DeviceChannel:
        item = std::make_unique<DeviceChannel>();
        break;
    case ItemType::ViewChannel:
        item = std::make_unique<ViewChannel>();
        break;
    case ItemType::ViewChannelExt:
        item = std::make_unique<ViewChannelExt>();
        break;
    default: {
        // The copy is stripped of children, so that the caller announces exactly one new row for
        // it.
        auto plain = std::make_unique<Item>(value);
        plain->deleteChildren();
        return plain;
    }
    }
    // The qualified call copies the Item part only, as that is all a const Item& is sure to have.
    // The fields of the derived class keep their defaults.
    item->Item::copyProperties(value);
    return item;
}

// A device without a name is shown by what it is reached by: its zentravoID for a PID connection,
// its address for the others. An unnamed item of another kind stays unnamed.
QString displayText(const Item* item)
{
    if (item->getType() == ItemType::Device && item->getName().isEmpty()) {
        const auto* device = static_cast<const Device*>(item);
        return device->connectionType == ConnectionType::PID ? device->zentravoID : device->address;
    }
    return item->getName();
}

// Both the C++ class and the kind must match; passing ItemType::Unknown as the kind leaves out the
// second test. A null item or a mismatch gives a default value marked as unknown, which the
// receiver can tell from a real one by its type.
template <typename T> T copyAs(const Item* item, ItemType::Enum kind)
{
    const auto* typed = dynamic_cast<const T*>(item);
    if (!typed || (kind != ItemType::Unknown && item->getType() != kind)) {
        T value;
        value.setTypeUnknown();
        return value;
    }
    // Values for QML carry no children: nothing reads them there.
    T value;
    value.copyProperties(*typed);
    return value;
}

} // namespace

Model::Model(Manager* manager, Root* root, QObject* parent)
    : QAbstractItemModel(parent), m_manager(manager), m_root(root)
{
    // Any dataChanged of this model, whichever role it concerns, thereby ends in requestSave()
    // through onDataChanged().
    connect(this, &QAbstractItemModel::dataChanged, this, &Model::onDataChanged);
}

Model::~Model()
{
    // Waits without a time limit, so that no task of the pool is still running while the members
    // are destroyed.
    if (m_pool)
        m_pool->waitForDone();
}

// ---- the item model

QModelIndex Model::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() checks the row and column against rowCount() and columnCount(), so a position out
    // of range gives an invalid index instead of reaching child().
    if (!hasIndex(row, column, parent))
        return {};
    const Item* parentItem = resolve(parent);
    Item* child = parentItem ? parentItem->child(row) : nullptr;
    // The item's address becomes the internal pointer that resolve() casts back. A plain index
    // must therefore not be used once its item has been deleted.
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex Model::parent(const QModelIndex& index) const
{
    const Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item)
        return {};
    // The parent of a top-level item is m_root, for which indexOfItem() gives an invalid index, as
    // Qt expects for top-level rows.
    return indexOfItem(item->parent());
}

int Model::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const Item* item = resolve(parent);
    return item ? item->childCount() : 0;
}

int Model::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    const Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item)
        return {};
    if (role == Qt::DisplayRole)
        return QString(QLatin1String(""));
    // Null for an item of another class, in which case the roles of devices and channels answer
    // with an empty QVariant rather than a made-up default.
    const auto* device = dynamic_cast<const Device*>(item);
    const auto* channel = dynamic_cast<const DeviceChannel*>(item);
    switch (role) {
    case NameRole:
        return item->getName();
    case TypeRole:
        return static_cast<int>(item->getType());
    case DisplayTextRole:
        return displayText(item);
    case PathRole:
        return item->getPath();
    case HighlightedRole:
        return item->isHighlighted();
    case AltHighlightedRole:
        return item->isAltHighlighted();
    case ExpandedRole:
        return item->isExpanded();
    case CheckedRole:
        return item->isChecked();
    case EnabledRole:
        return item->isEnabled();
    case HasChildrenRole:
        return item->hasChildren();
    case UdidRole:
        return device ? QVariant(static_cast<int>(device->udid)) : QVariant();
    case DeviceTypeRole:
        return device ? QVariant(static_cast<int>(device->deviceType)) : QVariant();
    case ConnectionTypeRole:
        return device ? QVariant(static_cast<int>(device->connectionType)) : QVariant();
    case AddressRole:
        return device ? QVariant(device->address) : QVariant();
    case ZentravoIdRole:
        return device ? QVariant(device->zentravoID) : QVariant();
    case MediaPortRole:
        return device ? QVariant(device->mediaPort) : QVariant();
    case MacRole:
        return device ? QVariant(device->mac) : QVariant();
    case ConnValidRole:
        return device ? QVariant(device->connValid) : QVariant();
    case LoginValidRole:
        return device ? QVariant(device->loginValid) : QVariant();
    case ChannelIdRole:
        return channel ? QVariant(channel->channelID) : QVariant();
    case PositionRole: {
        const auto* viewChannel = dynamic_cast<const ViewChannel*>(item);
        return viewChannel ? QVariant(viewChannel->position) : QVariant();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> Model::roleNames() const
{
    // QML delegates read the roles by these names, so a renamed entry must be renamed in the QML
    // too.
    return {{Qt::DisplayRole, "display"},
            {NameRole, "name"},
            {TypeRole, "itemType"},
            {DisplayTextRole, "displayText"},
            {PathRole, "path"},
            {HighlightedRole, "highlighted"},
            {AltHighlightedRole, "altHighlighted"},
            {ExpandedRole, "expanded"},
            {CheckedRole, "checked"},
            {EnabledRole, "itemEnabled"},
            {HasChildrenRole, "hasChildren"},
            {UdidRole, "udid"},
            {DeviceTypeRole, "deviceType"},
            {ConnectionTypeRole, "connectionType"},
            {AddressRole, "address"},
            {ZentravoIdRole, "zentravoID"},
            {MediaPortRole, "mediaPort"},
            {MacRole, "mac"},
            {ConnValidRole, "connValid"},
            {LoginValidRole, "loginValid"},
            {ChannelIdRole, "channelID"},
            {PositionRole, "position"}};
}

// There are three outcomes: an invalid index gives the root, an index of another model (a proxy's,
// for instance) gives null, and an own index gives its item. Methods that must not act on the root
// have to test isValid() first, and proxy indexes must be mapped to this model before they come
// here.
Item* Model::resolve(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root;
    if (index.model() != this)
        return nullptr;
    return static_cast<Item*>(index.internalPointer());
}

Item* Model::itemFromIndex(const QModelIndex& index) const
{
    return resolve(index);
}

// Null, the root and an item without a parent all give an invalid index, so the result alone does
// not tell "not found" from "the root". The const_cast is needed because createIndex() takes a
// non-const pointer.
QModelIndex Model::indexOfItem(const Item* item) const
{
    if (!item || item == m_root || !item->parent())
        return {};
    return createIndex(item->row(), 0, const_cast<Item*>(item));
}

// ---- values for QML

Item Model::item(const QModelIndex& index) const
{
    // An invalid index yields the base part of the root; only an index of another model yields a
    // fresh Item.
    const Item* found = resolve(index);
    return found ? found->basePart() : Item();
}

Folder Model::itemAsFolder(const QModelIndex& index) const
{
    return copyAs<Folder>(resolve(index), ItemType::Folder);
}

Device Model::itemAsDevice(const QModelIndex& index) const
{
    return copyAs<Device>(resolve(index), ItemType::Device);
}

DeviceChannel Model::itemAsDeviceChannel(const QModelIndex& index) const
{
    return copyAs<DeviceChannel>(resolve(index), ItemType::DeviceChannel);
}

View Model::itemAsView(const QModelIndex& index) const
{
    return copyAs<View>(resolve(index), ItemType::View);
}

ViewChannel Model::itemAsViewChannel(const QModelIndex& index) const
{
    const Item* found = resolve(index);
    // Only the class is tested here, not the kind, so any object that is a ViewChannel is
    // accepted, whatever kind it names.
    const auto* channel = dynamic_cast<const ViewChannel*>(found);
    if (!channel) {
        ViewChannel value;
        value.setTypeUnknown();
        return value;
    }
    ViewChannel value;
    value.copyProperties(*channel);
    return value;
}

// ---- replacing properties

void Model::setDevice(const Device& device, const QModelIndex& index)
{
    // Without the isValid() test an invalid index would resolve to the root.
    Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item || item->getType() != ItemType::Device) {
        qDebug() << "Index does not point to device instance." << index;
        return;
    }
    // The cast relies on every item of kind Device being built as a Device, a rule
    // makeItemOfKind() and the insert methods keep. Code that adds items must keep it too.
    static_cast<Device*>(item)->copyProperties(device);
    changed(index);
}

void Model::setFolder(const Folder& folder, const QModelIndex& index)
{
    Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item || item->getType() != ItemType::Folder) {
        qDebug() << "Index does not point to folder instance." << index;
        return;
    }
    item->Item::copyProperties(folder);
    changed(index);
}

void Model::setView(const View& view, const QModelIndex& index)
{
    Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item || item->getType() != ItemType::View) {
        qDebug() << "Index does not point to view instance." << index;
        return;
    }
    static_cast<View*>(item)->copyProperties(view);
    changed(index);
}

// ---- flags

bool Model::walk(Item* base, const std::function<bool(Item*)>& visit) const
{
    // Visits depth first, each parent before its children, and leaves out the base itself. The
    // first visit that returns false ends the whole walk with false; a base without children gives
    // true. A visitor must not add or remove rows, since the loop counts on the row numbers.
    for (int row = 0; row < base->childCount(); ++row) {
        Item* child = base->child(row);
        if (!visit(child) || !walk(child, visit))
            return false;
    }
    return true;
}

// Getter and setter come as member pointers, so one routine serves both kinds of highlight. Only
// items that carry the flag are reset and reported, which spares the views signals for the rest of
// the tree.
void Model::clearFlag(Item* base, bool (Item::*get)() const, void (Item::*set)(bool))
{
    const auto clearOne = [&](Item* item) {
        if ((item->*get)()) {
            (item->*set)(false);
            changed(indexOfItem(item));
        }
        return true;
    };
    // The walk skips its base, so the base is cleared separately; the root is no row and is left
    // out.
    if (base != m_root)
        clearOne(base);
    walk(base, clearOne);
}

void Model::setSingleFlag(const QModelIndex& index, bool (Item::*get)() const, void (Item::*set)(bool))
{
    Item* item = resolve(index);
    if (!item)
        return;
    // An invalid index means "no item": the flag is taken from the whole tree and given to none.
    if (item == m_root) {
        clearFlag(m_root, get, set);
        return;
    }
    // An item that has the flag already is left alone, without signals or a request to save.
    if ((item->*get)())
        return;
    // Clearing comes first, as it covers the whole tree and would otherwise take the flag from the
    // new item again. If A is flagged and B is chosen, A is reported as cleared and then B as set.
    clearFlag(m_root, get, set);
    (item->*set)(true);
    changed(index);
}

void Model::setHighlighted(const QModelIndex& index)
{
    setSingleFlag(index, &Item::isHighlighted, &Item::setHighlighted);
}

void Model::clearHighlighted(const QModelIndex& baseIndex)
{
    if (Item* base = resolve(baseIndex))
        clearFlag(base, &Item::isHighlighted, &Item::setHighlighted);
}

QModelIndex Model::getHighlighted(const QModelIndex& baseIndex) const
{
    Item* base = resolve(baseIndex);
    if (!base)
        return {};
    // The base's own flag wins over those below it.
    if (base != m_root && base->isHighlighted())
        return baseIndex;
    const Item* found = nullptr;
    // Returning false on a hit stops the walk, so the first flagged item in depth-first order is
    // found. The result of walk() is not needed, as found stays null without a hit.
    walk(base, [&found](Item* item) {
        if (item->isHighlighted())
            found = item;
        return found == nullptr;
    });
    return indexOfItem(found);
}

void Model::setAltHighlighted(const QModelIndex& index)
{
    setSingleFlag(index, &Item::isAltHighlighted, &Item::setAltHighlighted);
}

void Model::clearAltHighlighted(const QModelIndex& baseIndex)
{
    if (Item* base = resolve(baseIndex))
        clearFlag(base, &Item::isAltHighlighted, &Item::setAltHighlighted);
}

void Model::setExpanded(const QModelIndex& index, bool expanded)
{
    Item* item = index.isValid() ? resolve(index) : nullptr;
    // The state is stored without a call to changed(), so opening or closing a branch does not
    // request a save here.
    if (item)
        item->setExpanded(expanded);
}

void Model::setChecked(const QModelIndex& index, bool checked)
{
    Item* item = index.isValid() ? resolve(index) : nullptr;
    // Setting the state an item already has sends no signal, which also keeps a two-way binding
    // from going round in circles.
    if (!item || item->isChecked() == checked)
        return;
    item->setChecked(checked);
    changed(index);
}

bool Model::isAllChecked(const QModelIndex& baseIndex) const
{
    Item* base = resolve(baseIndex);
    if (!base)
        return false;
    // The root has no check mark of its own, so it only needs to have children: an empty tree
    // counts as not all checked. Any other base must be checked itself, and a checked item without
    // children is enough.
    if (base == m_root ? !base->hasChildren() : !base->isChecked())
        return false;
    return walk(base, [](Item* item) { return item->isChecked(); });
}

bool Model::isAnyChecked(const QModelIndex& baseIndex) const
{
    Item* base = resolve(baseIndex);
    if (!base)
        return false;
    if (base != m_root && base->isChecked())
        return true;
    // The visitor asks for "not checked", so the walk breaks off with false at the first checked
    // item, and the negation turns that into true. With nothing below the base the walk gives true
    // and the answer is false.
    return !walk(base, [](Item* item) { return !item->isChecked(); });
}

void Model::setEnabled(const QModelIndex& index, bool enabled)
{
    Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item || item->isEnabled() == enabled)
        return;
    item->setEnabled(enabled);
    changed(index);
}

// ---- paths

QModelIndex Model::indexFromPath(const QString& path, bool numeric) const
{
    // Empty parts are dropped, so "/a//b/" reads like "a/b". As the path is split at each slash,
    // an item whose name contains one cannot be found by name.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const Item* current = m_root;
    for (const QString& part : parts) {
        int wantedRow = -1;
        if (numeric) {
            bool ok = false;
            // Each part is a zero-based row: "0/2" is the third child of the first top-level item.
            // Signed input such as "+1" is refused, and a number beyond the range of int turns
            // negative in the cast and matches no row.
            wantedRow = static_cast<int>(part.toUInt(&ok, 10));
            if (!ok || part.startsWith(QLatin1Char('+')))
                return {};
        }
        const Item* next = nullptr;
        for (int row = 0; row < current->childCount() && !next; ++row) {
            const Item* child = current->child(row);
            // The first match in row order is taken and there is no way back from it. With two
            // folders "A" of which only the second holds "B", the path "A/B" finds nothing.
            if (numeric ? child->row() == wantedRow : child->getName() == part)
                next = child;
        }
        if (!next)
            return {};
        current = next;
    }
    return indexOfItem(current);
}

QModelIndex Model::indexByPath(const QString& path) const
{
    return indexFromPath(path, false);
}

QModelIndex Model::indexByNumericPath(const QString& path) const
{
    return indexFromPath(path, true);
}

// ---- structure

bool Model::refuseContainer(const Item* container, const QModelIndex& index, const char* operation)
{
    // True means refused, and the caller then gives up with an invalid index before it has touched
    // any row.
    if (isContainer(container))
        return false;
    // Only folders and the root hold folders, views and devices; anything else would put them
    // among a device's or a view's channels.
    qWarning() << operation << "refused: the target is not the root or a folder." << index;
    return true;
}

QModelIndex Model::moveItem(const QModelIndex& sourceIndex, const QModelIndex& targetIndex, bool moveToFolder,
                            bool moveBefore)
{
    if (sourceIndex == targetIndex)
        return {};
    Item* source = sourceIndex.isValid() ? resolve(sourceIndex) : nullptr;
    if (!source) {
        qWarning() << "Invalid source index." << sourceIndex;
        return {};
    }
    Item* target = resolve(targetIndex);
    // An invalid target index means the root, which can only be moved into, not placed beside.
    if ((!targetIndex.isValid() && !moveToFolder) || !target) {
        qWarning() << "Invalid target index." << targetIndex;
        return {};
    }
    if (!source->parent()) {
        qWarning() << "Invalid source item's parent." << sourceIndex;
        return {};
    }
    if (!target->parent() && !moveToFolder) {
        qWarning() << "Invalid target item's parent." << targetIndex;
        return {};
    }
    // A folder moved into its own subtree would cut that subtree off from the root. A move into
    // the folder that already holds the item changes nothing and is dropped.
    if (target->isDescendantOf(source) || (moveToFolder && source->parent() == target))
        return {};
    // A target that cannot hold entries, such as a device, is treated as a neighbour even with
    // moveToFolder: the item then lands beside it, in its parent.
    const bool intoTarget = moveToFolder && isContainer(target);
    Item* container = intoTarget ? target : target->parent();
    if (!container) {
        qWarning() << "Invalid target item's parent." << targetIndex;
        return {};
    }
    // All refusals come before the removal below; a return after takeChild() would destroy the
    // item together with its children.
    if (refuseContainer(container, targetIndex, "Move"))
        return {};
    if (!isTreeEntry(source)) {
        qWarning() << "Move refused: only folders, views and devices move." << sourceIndex;
        return {};
    }

    Item* oldParent = source->parent();
    const int oldRow = source->row();
    // The move is reported as a removal and an insertion, not as a Qt row move, so persistent
    // indexes to the item and to anything below it become invalid.
    beginRemoveRows(indexOfItem(oldParent), oldRow, oldRow);
    std::unique_ptr<Item> taken = oldParent->takeChild(oldRow);
    endRemoveRows();

    // Rows are read after the removal: the target may have moved up by one.
    const int row = intoTarget ? container->childCount() : target->row() + (moveBefore ? 0 : 1);
    // With rows A, B, C and A moved after C, the removal leaves C at row 1, so row is 2 and the
    // order becomes B, C, A.
    beginInsertRows(indexOfItem(container), row, row);
    container->insertChild(std::move(taken), row);
    endInsertRows();
    requestSave();
    // The item object itself was handed over, not copied, so source still points to it in its new
    // place.
    return indexOfItem(source);
}

void Model::removeItem(const QModelIndex& index)
{
    Item* item = index.isValid() ? resolve(index) : nullptr;
    if (!item) {
        qWarning() << "Invalid index." << index;
        return;
    }
    Item* parentItem = item->parent();
    if (!parentItem) {
        qWarning() << "Invalid item's parent." << index;
        return;
    }
    // Row and parent are read before the removal, as the item must not be used after
    // removeChild().
    const int row = item->row();
    beginRemoveRows(indexOfItem(parentItem), row, row);
    parentItem->removeChild(row);
    endRemoveRows();
    requestSave();
}

// Takes any kind of item under any parent, without the container test of the other insert methods,
// and does not request a save itself.
QModelIndex Model::appendItem(const Item& value, const QModelIndex& parentIndex)
{
    Item* parentItem = resolve(parentIndex);
    if (!parentItem)
        return {};
    const int row = parentItem->childCount();
    beginInsertRows(parentIndex, row, row);
    parentItem->appendChild(makeItemOfKind(value));
    endInsertRows();
    return index(row, 0, parentIndex);
}

void Model::connectItem(const QModelIndex& index, int windowID)
{
    if (m_manager)
        m_manager->connectItem(this, index, windowID);
}

QModelIndex Model::insertDevice(const Device& device, const QModelIndex& targetIndex, bool insertToFolder,
                                bool insertBefore)
{
    if (device.getType() != ItemType::Device) {
        qDebug() << "Invalid device.";
        return {};
    }
    // An empty tree has no row to point at, so an invalid index is accepted then and the device
    // becomes the first top-level row. Once there are rows, a valid target is required.
    const bool emptyTree = !m_root->hasChildren();
    Item* target = resolve(targetIndex);
    if ((!targetIndex.isValid() && !emptyTree) || !target) {
        qWarning() << "Invalid target index." << targetIndex;
        return {};
    }
    if (!target->parent() && !emptyTree) {
        qWarning() << "Invalid target item's parent." << targetIndex;
        return {};
    }
    const bool intoTarget = (insertToFolder && isContainer(target)) || target == m_root;
    Item* container = intoTarget ? target : target->parent();
    if (refuseContainer(container, targetIndex, "Insert"))
        return {};
    // Beside a target at row 3, the device gets row 3 with insertBefore and row 4 without it;
    // inside a folder it goes last.
    const int row = intoTarget ? container->childCount() : target->row() + (insertBefore ? 0 : 1);
    auto item = std::make_unique<Device>();
    item->copyProperties(device);
    beginInsertRows(indexOfItem(container), row, row);
    container->insertChild(std::move(item), row);
    endInsertRows();
    requestSave();
    return index(row, 0, indexOfItem(container));
}

QModelIndex Model::appendDevice(const Device& device, const QModelIndex& parentIndex)
{
    if (device.getType() != ItemType::Device) {
        qDebug() << "Invalid device.";
        return {};
    }
    // An invalid parent index resolves to the root, so the device is then added at the top level.
    Item* parentItem = resolve(parentIndex);
    if (!parentItem || refuseContainer(parentItem, parentIndex, "Append"))
        return {};
    auto item = std::make_unique<Device>();
    item->copyProperties(device);
    const int row = parentItem->childCount();
    beginInsertRows(parentIndex, row, row);
    parentItem->appendChild(std::move(item));
    endInsertRows();
    requestSave();
    return index(row, 0, parentIndex);
}

QModelIndex Model::insertFolderPath(const QStringList& parts)
{
    Item* current = m_root;
    for (const QString& part : parts) {
        if (!isContainer(current))
            return {};
        Item* next = nullptr;
        for (int row = 0; row < current->childCount() && !next; ++row) {
            Item* child = current->child(row);
            // The kind is compared as well as the name, so a device or view that shares the name
            // is not taken for the folder. For "A/B" with "A" present, only "B" is created.
            if (child->getType() == ItemType::Folder && child->getName() == part)
                next = child;
        }
        if (!next) {
            auto folder = std::make_unique<Folder>();
            folder->setName(part);
            // The pointer is taken before the ownership moves into the tree; the folder variable
            // is null afterwards.
            next = folder.get();
            const int row = current->childCount();
            beginInsertRows(indexOfItem(current), row, row);
            current->appendChild(std::move(folder));
            endInsertRows();
        }
        current = next;
    }
    return indexOfItem(current);
}

QModelIndex Model::insertFolder(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // The helper does not request a save, so a path of several new folders leads to one request
    // here, not one for each folder.
    const QModelIndex result = insertFolderPath(parts);
    requestSave();
    return result;
}

QModelIndex Model::appendView(const View& view, const QVariantList& viewChannels,
                              const QModelIndex& parentIndex)
{
    if (view.getType() != ItemType::View) {
        qDebug() << "Invalid view.";
        return {};
    }
    Item* parentItem = resolve(parentIndex);
    if (!parentItem || refuseContainer(parentItem, parentIndex, "Append"))
        return {};
    // Checked before anything is built, so a refused view leaves the tree untouched. A view with
    // exactly the maximum number of channels is accepted.
    if (viewChannels.size() > Loader::maxViewChannels) {
        // config.dat cannot hold a bigger view: it would be lost on the next start.
        qWarning() << "View refused: it has" << viewChannels.size() << "channels, at most"
                   << Loader::maxViewChannels << "can be stored.";
        emit changeRefused(tr("A view holds at most %1 cameras.").arg(Loader::maxViewChannels));
        return {};
    }
    auto item = std::make_unique<View>();
    item->copyProperties(view);
    for (const QVariant& element : viewChannels) {
        auto channel = std::make_unique<ViewChannel>();
        // constData() is an untyped pointer, so it is cast only after the variant's exact metatype
        // has matched.
        if (element.userType() == qMetaTypeId<ViewChannel>())
            channel->copyProperties(*static_cast<const ViewChannel*>(element.constData()));
        else if (element.userType() == qMetaTypeId<ViewChannelExt>())
            channel->copyProperties(*static_cast<const ViewChannelExt*>(element.constData()));
        // The channels join the view while it is still outside the tree, so the single row
        // inserted below announces them all.
        item->appendChild(std::move(channel));
    }
    const int row = parentItem->childCount();
    beginInsertRows(parentIndex, row, row);
    parentItem->appendChild(std::move(item));
    endInsertRows();
    qDebug() << "appendView save enter";
    requestSave();
    return index(row, 0, parentIndex);
}

void Model::clearChildren(const QModelIndex& index)
{
    Item* item = resolve(index);
    // Without children the last row would be -1, which is no valid range for beginRemoveRows(). An
    // invalid index empties the whole tree.
    if (!item || !item->hasChildren())
        return;
    beginRemoveRows(index, 0, item->childCount() - 1);
    item->deleteChildren();
    endRemoveRows();
}

bool Model::forEach(const std::function<bool(const QModelIndex&)>& func, const QModelIndex& baseIndex) const
{
    Item* base = resolve(baseIndex);
    if (!base)
        return false;
    // The base itself is not passed to func. False means that func stopped the walk, or that the
    // index belongs to another model.
    return walk(base, [this, &func](Item* item) { return func(indexOfItem(item)); });
}

bool Model::qmlForEach(const QJSValue& func, const QModelIndex& baseIndex)
{
    return forEach(
        [this, func](const QModelIndex& index) {
            // A missing engine or a value that is no function ends the walk at the first item.
            if (!func.isCallable() || !m_scriptEngine)
                return false;
            // The captured value is const inside the lambda, so the call goes through a copy.
            QJSValue callable = func;
            const QJSValue answer = callable.call({m_scriptEngine->toScriptValue(index)});
            // The script must return true to go on: a function that returns nothing stops after
            // its first item.
            return answer.isBool() && answer.toBool();
        },
        baseIndex);
}

void Model::resetRoot()
{
    // The reset is left open on return: the caller fills the tree and then has to call
    // endResetModel(), until which views must not use the model.
    beginResetModel();
    m_root->deleteChildren();
}

void Model::appendFolderCopy(QModelIndex& parentIndex, const Folder& folder)
{
    Item* parentItem = resolve(parentIndex);
    if (!isContainer(parentItem)) {
        // The index is an in-out parameter: an invalid one on return tells the caller that the
        // parent cannot hold folders. A folder without children is skipped and leaves the index as
        // it was.
        parentIndex = QModelIndex();
        return;
    }
    if (!folder.hasChildren())
        return;
    const int row = parentItem->childCount();
    beginInsertRows(parentIndex, row, row);
    parentItem->appendChild(folder.clone());
    endInsertRows();
}

void Model::onDataChanged(const QModelIndex&, const QModelIndex&, const QVector<int>&)
{
    requestSave();
}

// ---- device calls

void Model::startInPool(std::function<void()> task)
{
    // The pool is created with the first task. At most four tasks run at once and a fifth waits in
    // the queue. As the pool belongs to this model alone, waiting for it or clearing it does not
    // affect other work.
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(4);
    }
    startWithVisibleHandOver(*m_pool, std::move(task));
}

bool Model::waitForWork(int msecs)
{
    // Without a pool no task was ever started, so there is nothing to wait for. False means that
    // the time ran out with tasks still running.
    return !m_pool || m_pool->waitForDone(msecs);
}

void Model::abandonWork()
{
    ++m_workGeneration;
    // This drops only tasks that have not started; those already running go on to their end.
    if (m_pool)
        m_pool->clear();
    m_loginTurns->close();
    // Running tasks keep the closed object alive through their own shared pointer, while later
    // calls get a fresh, open one.
    m_loginTurns = std::make_shared<LoginTurns>();
    if (m_pending != 0) {
        // Dropped tasks never report back, so the count is set to zero here. Results of abandoned
        // work must not reach workFinished() afterwards, or the count would fall below zero.
        m_pending = 0;
        emit busyChanged();
    }
}

void Model::workStarted()
{
    // Signals only the step from idle to busy. With two overlapping calls busyChanged() comes
    // twice in all: at the first start and at the last finish.
    if (m_pending++ == 0)
        emit busyChanged();
}

void Model::workFinished()
{
    // Each call must pair with one earlier workStarted(), or the busy state would not return to
    // idle.
    if (--m_pending == 0)
        emit busyChanged();
}

void Model::updateDeviceChannels(const QModelIndex& index)
{
    const Item* item = index.isValid() ? resolve(index) : nullptr;
    const auto* device = dynamic_cast<const Device*>(item);
    if (!device || device->getType() != ItemType::Device) {
        qDebug() << "Invalid device." << index;
        return;
    }
    // An IPC is not asked for channels, and no deviceChannelsUpdated() follows for it.
    if (device->deviceType == DeviceType::IPC)
        return;
    qDebug() << "device:" << device->toString(QStringLiteral("; "));
    // The worker gets its own values, because the GUI thread may edit or delete the tree's device
    // in the meantime.
    Device copy;
    copy.copyProperties(*device);
    // A persistent index follows the device when rows are added or removed above it, and becomes
    // invalid when the device is removed.
    const QPersistentModelIndex target(index);
    runInBackground<ChannelProbe>(
        [copy, turns = loginTurns()]() {
            ChannelProbe probe;
            // If the callback is not run, the probe keeps its default values and is returned like
            // that.
            turns->take([&] { probe = probeDeviceChannels(copy); });
            return probe;
        },
        [this, target](const ChannelProbe& probe) { applyChannelProbe(target, probe); });
}

void Model::applyChannelProbe(const QPersistentModelIndex& target, const ChannelProbe& probe)
{
    Item* item = target.isValid() ? resolve(target) : nullptr;
    auto* device = dynamic_cast<Device*>(item);
    if (!device) {
        // The device was removed while the layer answered.
        qDebug() << "Device gone before its channels arrived.";
        return;
    }
    const QModelIndex index(target);
    // A failed read leaves the device and its channels as they were and only reports false.
    if (!probe.infoRead) {
        emit deviceChannelsUpdated(index, false);
        return;
    }
    // Protocol and type are stored before the channel count is judged, so a device refused below
    // still keeps them, but gets no new rows.
    device->udid = static_cast<UDID::Enum>(probe.protocol);
    device->deviceType = deviceTypeFromLayer(probe.deviceType);
    changed(index);
    if (device->deviceType != DeviceType::IPC && probe.totalChannels > maxDeviceChannels) {
        // Every row is made here on the GUI thread, and the last one's number would overflow.
        emit changeRefused(channelCountRefusal(probe.totalChannels));
        emit deviceChannelsUpdated(index, false);
        return;
    }
    if (device->deviceType != DeviceType::IPC && probe.totalChannels > 0) {
        // New channels go after the children already there: with 2 present and 4 reported, rows 2
        // to 5 are announced. The range must match the number of appendChild() calls in the loop.
        const int first = device->childCount();
        beginInsertRows(index, first, first + probe.totalChannels - 1);
        for (int i = 0; i < probe.totalChannels; ++i) {
            auto channel = std::make_unique<DeviceChannel>();
            channel->channelID = i;
            // The list of names may be shorter than the channel count. Ids count from 0 but the
            // substitute names from 1, so channel 0 without a name becomes "<channel 1>".
            channel->setName(i < probe.names.size() ? probe.names.at(i)
                                                    : QStringLiteral("<channel %1>").arg(i + 1));
            device->appendChild(std::move(channel));
        }
        endInsertRows();
    }
    // True says that the device answered; it is also sent when it reported no channels or turned
    // out to be an IPC.
    emit deviceChannelsUpdated(index, true);
}

} // namespace DeviceTree
