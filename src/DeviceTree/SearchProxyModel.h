#pragma once

#include "ProxyModel.h"
#include "SearchModel.h"

namespace DeviceTree {

// The devices of a LAN search, sorted; optionally only the checked ones. Forwards the search
// and the tests to its search model.
class SearchProxyModel : public ProxyModel
{
    Q_OBJECT

public:
    explicit SearchProxyModel(SearchModel* model, QObject* parent = nullptr);

    SearchModel* searchModel() const { return m_searchModel; }

    Q_INVOKABLE void setFilterCheckedItems(bool enable);
    Q_INVOKABLE void startSearch(const QVariantList& credList);
    Q_INVOKABLE void stopSearch();
    Q_INVOKABLE void testConnection(const QModelIndex& index);
    Q_INVOKABLE void testLogin(const QModelIndex& index);
    Q_INVOKABLE void testConnectionAll();
    Q_INVOKABLE void testLoginAll();

signals:
    void deviceFound(const QModelIndex& index, int deviceCount);
    void searchFinished(bool complete, int deviceCount);

public slots:
    void onDeviceFound(const QModelIndex& index, int deviceCount);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    SearchModel* m_searchModel;
    bool m_filterCheckedItems = false;
};

} // namespace DeviceTree
