/*
 * Filters and sorts the wizard's device rows on top of their source model. Each row passes through
 * filterAcceptsRow, and lessThan compares two rows by the current sort role. Both read the source
 * model's roles, so the indexes they get belong to the source, not to the proxy.
 */
#include "ProxySmartWizardDeviceModel.h"

#include "SmartWizardDeviceModel.h"

#include <Utils.h>

ProxySmartWizardDeviceModel::ProxySmartWizardDeviceModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setSortRole(SmartWizardDeviceModel::MacRole);
}

ProxySmartWizardDeviceModel::~ProxySmartWizardDeviceModel() = default;

void ProxySmartWizardDeviceModel::setShowOnlyChecked(bool show)
{
    m_showOnlyChecked = show;
    invalidateFilter();
}

// The role is set before sort(), because lessThan picks its comparison by sortRole().
void ProxySmartWizardDeviceModel::sortByRole(int role, Qt::SortOrder order)
{
    setSortRole(role);
    sort(0, order);
}

int ProxySmartWizardDeviceModel::sourceRow(int proxyRow) const
{
    // A proxy row out of range gives an invalid index, which maps to an invalid source index and
    // so to -1.
    const QModelIndex source = mapToSource(index(proxyRow, 0));
    return source.isValid() ? source.row() : -1;
}

bool ProxySmartWizardDeviceModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    const auto* devices = qobject_cast<const SmartWizardDeviceModel*>(sourceModel());
    const int type = row.data(SmartWizardDeviceModel::TypeRole).toInt();
    // Tested before the checked state, so a checked row of type 1 or 5 stays hidden too. With
    // another kind of source model the cast gives null and this test is skipped.
    if (devices && !devices->isShowDVR() && (type == 1 || type == 5))
        return false;
    return !m_showOnlyChecked || row.data(SmartWizardDeviceModel::CheckedRole).toBool();
}

bool ProxySmartWizardDeviceModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    switch (sortRole()) {
    case SmartWizardDeviceModel::IpRole:
        return Utils::ipFromString(a.toString()) < Utils::ipFromString(b.toString());
    case SmartWizardDeviceModel::MacRole:
        return Utils::macToNumber(a.toString()) < Utils::macToNumber(b.toString());
    case SmartWizardDeviceModel::StatusRole:
    case SmartWizardDeviceModel::TypeRole:
        return a.toInt() < b.toInt();
    default:
        // No order: sorting keeps the rows where they are.
        return false;
    }
}
