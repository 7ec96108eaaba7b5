#pragma once

#include <QSortFilterProxyModel>

class SmartWizardDeviceModel;

// The search page's view of the wizard's rows: recorders hidden in cameras-only mode, optionally
// only the checked rows, sorted by addresses as numbers. Nothing is sorted before the first
// sortByRole, so rows keep their order of arrival until the user asks.
class ProxySmartWizardDeviceModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // Dynamic sort and filter on, sort role MAC; the source is set with setSourceModel.
    explicit ProxySmartWizardDeviceModel(QObject* parent = nullptr);
    ~ProxySmartWizardDeviceModel() override;

    bool showOnlyChecked() const { return m_showOnlyChecked; }
    void setShowOnlyChecked(bool show);
    void sortByRole(int role, Qt::SortOrder order);
    // The device model's row behind a proxy row; -1 when there is none.
    int sourceRow(int proxyRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool m_showOnlyChecked = false;
};
