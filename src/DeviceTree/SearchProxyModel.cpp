#include "SearchProxyModel.h"

namespace DeviceTree {

SearchProxyModel::SearchProxyModel(SearchModel* model, QObject* parent)
    : ProxyModel(model, parent), m_searchModel(model)
{
    connect(model, &SearchModel::deviceFound, this, &SearchProxyModel::onDeviceFound);
    connect(model, &SearchModel::searchFinished, this, &SearchProxyModel::searchFinished);
}

void SearchProxyModel::onDeviceFound(const QModelIndex& index, int deviceCount)
{
    emit deviceFound(mapFromSource(index), deviceCount);
}

void SearchProxyModel::setFilterCheckedItems(bool enable)
{
    m_filterCheckedItems = enable;
    invalidateFilter();
}

void SearchProxyModel::startSearch(const QVariantList& credList)
{
    m_searchModel->startSearch(credList);
}

void SearchProxyModel::stopSearch()
{
    m_searchModel->stopSearch();
}

void SearchProxyModel::testConnection(const QModelIndex& index)
{
    m_searchModel->testConnection(toSource(index));
}

void SearchProxyModel::testLogin(const QModelIndex& index)
{
    m_searchModel->testLogin(toSource(index));
}

void SearchProxyModel::testConnectionAll()
{
    for (int row = 0; row < m_searchModel->rowCount(); ++row) {
        const QModelIndex source = m_searchModel->index(row, 0);
        if (mapFromSource(source).isValid())
            m_searchModel->testConnection(source);
    }
}

void SearchProxyModel::testLoginAll()
{
    for (int row = 0; row < m_searchModel->rowCount(); ++row) {
        const QModelIndex source = m_searchModel->index(row, 0);
        if (mapFromSource(source).isValid())
            m_searchModel->testLogin(source);
    }
}

bool SearchProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex candidate = m_searchModel->index(sourceRow, 0, sourceParent);
    const Item* item = candidate.isValid() ? sourceItem(candidate) : nullptr;
    if (!item || item->getType() != ItemType::Device)
        return false;
    return !m_filterCheckedItems || item->isChecked();
}

} // namespace DeviceTree
