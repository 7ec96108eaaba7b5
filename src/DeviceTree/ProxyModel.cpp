/*
 * Puts a sorted face on the source model's tree and lets views work with it through proxy indexes.
 * Almost every call follows one path: toSource turns the incoming index into a source index, the
 * source model does the work, and mapFromSource turns a resulting index back. Item data and flags
 * live in the source model, so nothing here needs to be kept in step by hand. The constructor sets
 * up the sorting and passes on the source's signals, and lessThan decides the order among
 * siblings.
 */
#include "ProxyModel.h"

#include <QJSEngine>

namespace DeviceTree {
namespace {

// Rank of the kinds that sort among each other; channels and placeholders keep the source order.
int kindRank(ItemType::Enum type)
{
    // A lower rank sorts first, so folders come before views and views before devices. The -1 is a
    // marker that lessThan tests for, not a rank to compare.
    switch (type) {
    case ItemType::Folder:
        return 0;
    case ItemType::View:
        return 1;
    case ItemType::Device:
        return 2;
    default:
        return -1;
    }
}

QString sortKey(const Item* item)
{
    // The type is tested before the cast, since only a Device has the address read here. Unnamed
    // devices thus sort among the named ones by address instead of gathering under an empty key.
    if (item->getType() == ItemType::Device && item->getName().isEmpty())
        return static_cast<const Device*>(item)->address;
    return item->getName();
}

} // namespace

ProxyModel::ProxyModel(Model* model, QObject* parent) : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    // Without this call the proxy would keep the source order and lessThan would go unused. With a
    // sort column set, later inserts and changes are sorted in as well.
    sort(0, Qt::AscendingOrder);
    connect(model, &Model::busyChanged, this, &ProxyModel::busyChanged);
    connect(model, &Model::changeRefused, this, &ProxyModel::changeRefused);
    // This signal carries an index, so it can't be chained directly like the two above: receivers
    // hold proxy indexes and need the source index mapped first.
    connect(model, &Model::deviceChannelsUpdated, this, [this](const QModelIndex& index, bool success) {
        emit deviceChannelsUpdated(mapFromSource(index), success);
    });
}

// Rows count in the sorted order here, so the same row number can mean a different item in the
// source model.
QModelIndex ProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    return QSortFilterProxyModel::index(row, column, parent);
}

QModelIndex ProxyModel::parent(const QModelIndex& index) const
{
    return QSortFilterProxyModel::parent(index);
}

// An invalid index, or one of another model, becomes the invalid index, which the source model
// reads as its root. Passing a source index to a proxy method therefore addresses the root, not
// the item it points to.
QModelIndex ProxyModel::toSource(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this ? mapToSource(index) : QModelIndex();
}

bool ProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    const Item* leftItem = sourceItem(left);
    const Item* rightItem = sourceItem(right);
    if (!leftItem || !rightItem)
        return false;
    const int leftRank = kindRank(leftItem->getType());
    const int rightRank = kindRank(rightItem->getType());
    // Answering false for both (left, right) and (right, left) makes the two count as equal, and
    // the stable sort then leaves them in source order.
    if (leftRank < 0 || rightRank < 0)
        return false;
    // Names matter only within one kind: a folder "Z" against a device "A" compares 0 < 2, so the
    // folder comes first.
    if (leftRank != rightRank)
        return leftRank < rightRank;
    return m_collator.compare(sortKey(leftItem), sortKey(rightItem)) < 0;
}

Item ProxyModel::item(const QModelIndex& index) const
{
    return m_model->item(toSource(index));
}

Folder ProxyModel::itemAsFolder(const QModelIndex& index) const
{
    return m_model->itemAsFolder(toSource(index));
}

// The device comes back by value, so editing it leaves the tree as it is; setDevice hands an
// edited one to the source model.
Device ProxyModel::itemAsDevice(const QModelIndex& index) const
{
    return m_model->itemAsDevice(toSource(index));
}

DeviceChannel ProxyModel::itemAsDeviceChannel(const QModelIndex& index) const
{
    return m_model->itemAsDeviceChannel(toSource(index));
}

View ProxyModel::itemAsView(const QModelIndex& index) const
{
    return m_model->itemAsView(toSource(index));
}

ViewChannel ProxyModel::itemAsViewChannel(const QModelIndex& index) const
{
    return m_model->itemAsViewChannel(toSource(index));
}

void ProxyModel::setDevice(const Device& device, const QModelIndex& index)
{
    m_model->setDevice(device, toSource(index));
}

void ProxyModel::setFolder(const Folder& folder, const QModelIndex& index)
{
    m_model->setFolder(folder, toSource(index));
}

void ProxyModel::setView(const View& view, const QModelIndex& index)
{
    m_model->setView(view, toSource(index));
}

void ProxyModel::setHighlighted(const QModelIndex& index)
{
    m_model->setHighlighted(toSource(index));
}

void ProxyModel::clearHighlighted()
{
    m_model->clearHighlighted();
}

QModelIndex ProxyModel::getHighlighted() const
{
    return mapFromSource(m_model->getHighlighted());
}

void ProxyModel::setAltHighlighted(const QModelIndex& index)
{
    m_model->setAltHighlighted(toSource(index));
}

void ProxyModel::clearAltHighlighted()
{
    m_model->clearAltHighlighted();
}

void ProxyModel::setExpanded(const QModelIndex& index, bool expanded)
{
    m_model->setExpanded(toSource(index), expanded);
}

void ProxyModel::setChecked(const QModelIndex& index, bool checked)
{
    m_model->setChecked(toSource(index), checked);
}

bool ProxyModel::isAllChecked(const QModelIndex& baseIndex) const
{
    return m_model->isAllChecked(toSource(baseIndex));
}

bool ProxyModel::isAnyChecked(const QModelIndex& baseIndex) const
{
    return m_model->isAnyChecked(toSource(baseIndex));
}

void ProxyModel::setEnabled(const QModelIndex& index, bool enabled)
{
    m_model->setEnabled(toSource(index), enabled);
}

// The path is resolved in the source model and only the result is mapped, so the sorting here has
// no influence on how a path is read.
QModelIndex ProxyModel::indexByPath(const QString& path) const
{
    return mapFromSource(m_model->indexByPath(path));
}

QModelIndex ProxyModel::indexByNumericPath(const QString& path) const
{
    return mapFromSource(m_model->indexByNumericPath(path));
}

QModelIndex ProxyModel::moveItem(const QModelIndex& sourceIndex, const QModelIndex& targetIndex,
                                 bool moveToFolder, bool moveBefore)
{
    // Both indexes are translated before the reset begins, while the proxy's mapping still matches
    // what the caller saw.
    const QModelIndex source = toSource(sourceIndex);
    const QModelIndex target = toSource(targetIndex);
    // Views of the proxy rebuild after a move.
    beginResetModel();
    // A persistent source index survives the proxy's reset, so it can be mapped once the reset has
    // ended. The reset does invalidate persistent indexes of the proxy itself, including those
    // handed out by keepIndex.
    const QPersistentModelIndex moved = m_model->moveItem(source, target, moveToFolder, moveBefore);
    endResetModel();
    return mapFromSource(moved);
}

void ProxyModel::removeItem(const QModelIndex& index)
{
    m_model->removeItem(toSource(index));
}

// The returned index holds the sorted position, so a folder, view or device appended last in the
// source may get an earlier row here.
QModelIndex ProxyModel::appendItem(const Item& item, const QModelIndex& parentIndex)
{
    return mapFromSource(m_model->appendItem(item, toSource(parentIndex)));
}

void ProxyModel::connectItem(const QModelIndex& index, int windowID)
{
    m_model->connectItem(toSource(index), windowID);
}

// Before and after refer to the source order. Where the device shows up among its siblings here is
// still decided by lessThan.
QModelIndex ProxyModel::insertDevice(const Device& device, const QModelIndex& targetIndex,
                                     bool insertToFolder, bool insertBefore)
{
    return mapFromSource(m_model->insertDevice(device, toSource(targetIndex), insertToFolder, insertBefore));
}

QModelIndex ProxyModel::appendDevice(const Device& device, const QModelIndex& parentIndex)
{
    return mapFromSource(m_model->appendDevice(device, toSource(parentIndex)));
}

QModelIndex ProxyModel::insertFolder(const QString& path)
{
    return mapFromSource(m_model->insertFolder(path));
}

QModelIndex ProxyModel::appendView(const View& view, const QVariantList& viewChannels,
                                   const QModelIndex& parentIndex)
{
    return mapFromSource(m_model->appendView(view, viewChannels, toSource(parentIndex)));
}

void ProxyModel::clearChildren(const QModelIndex& index)
{
    m_model->clearChildren(toSource(index));
}

bool ProxyModel::qmlForEach(const QJSValue& func, const QModelIndex& baseIndex)
{
    // The walk follows the source model's row order, not the sorted one. It returns true when
    // there is nothing to visit, even if func can't be called, because that test runs per item.
    return m_model->forEach(
        [this, func](const QModelIndex& sourceIndex) {
            if (!func.isCallable())
                return false;
            QJSValue callable = func;
            QJSEngine* engine = m_model->scriptEngine();
            const QModelIndex proxyIndex = mapFromSource(sourceIndex); // invalid for a hidden row
            const QJSValue argument = engine ? engine->toScriptValue(proxyIndex) : QJSValue();
            const QJSValue answer = callable.call({argument});
            // Only a boolean true continues the walk. A function that returns nothing, a number or
            // an error stops it after the first item, and the whole call then returns false.
            return answer.isBool() && answer.toBool();
        },
        toSource(baseIndex));
}

// Returns before the device has answered; the outcome arrives through deviceChannelsUpdated, with
// its index already mapped by the constructor's connection.
void ProxyModel::updateDeviceChannels(const QModelIndex& index)
{
    m_model->updateDeviceChannels(toSource(index));
}

// A plain index is good only until the model next changes, while a persistent one follows its item
// as rows are inserted, removed or re-sorted. It becomes invalid when the item goes or moveItem
// resets the proxy, so check it before use.
QPersistentModelIndex ProxyModel::keepIndex(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this ? QPersistentModelIndex(index) : QPersistentModelIndex();
}

} // namespace DeviceTree
