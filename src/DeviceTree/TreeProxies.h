#pragma once

#include "ProxyModel.h"

namespace DeviceTree {

// The shown tree without channel items, narrowed by a text that names, identifiers and addresses
// are matched against; an item stays visible when it, an item below it or a folder above it
// matches.
class FilterProxyModel : public ProxyModel
{
    Q_OBJECT

public:
    explicit FilterProxyModel(Model* model, QObject* parent = nullptr);

    Q_INVOKABLE void setFilter(const QString& filter);
    QString filter() const { return m_filter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matchesFilter(const Item* item) const;
    bool descendantMatchesFilter(const Item* item) const;
    bool ancestorMatchesFilter(const Item* item) const;

    QString m_filter;
};

// Only the folders of the shown tree.
class FolderProxyModel : public ProxyModel
{
    Q_OBJECT

public:
    using ProxyModel::ProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// Every item of the shown tree, channels and placeholders included.
class ViewProxyModel : public ProxyModel
{
    Q_OBJECT

public:
    using ProxyModel::ProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

} // namespace DeviceTree
