#include "TreeProxies.h"

namespace DeviceTree {
namespace {

bool isChannelOrPlaceholder(const Item* item)
{
    const ItemType::Enum type = item->getType();
    return type == ItemType::Unknown || type == ItemType::DeviceChannel || type == ItemType::ViewChannel ||
           type == ItemType::ViewChannelExt;
}

} // namespace

FilterProxyModel::FilterProxyModel(Model* model, QObject* parent) : ProxyModel(model, parent)
{
    // A change below or above a row can change whether the row matches; the base class only
    // looks at the changed row again.
    const auto refilter = [this] {
        if (!m_filter.isEmpty())
            invalidateFilter();
    };
    connect(model, &QAbstractItemModel::dataChanged, this, refilter);
    connect(model, &QAbstractItemModel::rowsInserted, this, refilter);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refilter);
}

void FilterProxyModel::setFilter(const QString& filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    invalidateFilter();
}

bool FilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex candidate = model()->index(sourceRow, 0, sourceParent);
    const Item* item = candidate.isValid() ? sourceItem(candidate) : nullptr;
    if (!item || isChannelOrPlaceholder(item))
        return false;
    if (m_filter.isEmpty())
        return true;
    return matchesFilter(item) || descendantMatchesFilter(item) || ancestorMatchesFilter(item);
}

bool FilterProxyModel::matchesFilter(const Item* item) const
{
    QString text = item->getName();
    if (text.isEmpty() && item->getType() == ItemType::Device) {
        const auto* device = static_cast<const Device*>(item);
        text = device->connectionType == ConnectionType::PID ? device->zentravoID : device->address;
    }
    return text.contains(m_filter, Qt::CaseInsensitive);
}

bool FilterProxyModel::descendantMatchesFilter(const Item* item) const
{
    for (int row = 0; row < item->childCount(); ++row) {
        const Item* child = item->child(row);
        if (matchesFilter(child) || descendantMatchesFilter(child))
            return true;
    }
    return false;
}

bool FilterProxyModel::ancestorMatchesFilter(const Item* item) const
{
    for (const Item* ancestor = item->parent(); ancestor && ancestor->parent();
         ancestor = ancestor->parent()) {
        if (matchesFilter(ancestor))
            return true;
    }
    return false;
}

bool FolderProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex candidate = model()->index(sourceRow, 0, sourceParent);
    const Item* item = candidate.isValid() ? sourceItem(candidate) : nullptr;
    return item && item->getType() == ItemType::Folder;
}

bool ViewProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return model()->index(sourceRow, 0, sourceParent).isValid();
}

} // namespace DeviceTree
