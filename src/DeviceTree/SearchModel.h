#pragma once

#include "Model.h"

#include <QPair>
#include <QPointer>
#include <QVector>
#include <functional>

namespace platform {
class Pinger;
}
class SearchWorker;

namespace DeviceTree {

// The devices one LAN search found, as a flat list under the model's own root, with a test of
// each for an answer on the network and for a working login. Nothing of it is stored.
class SearchModel : public Model
{
    Q_OBJECT

public:
    using Credentials = QVector<QPair<QString, QString>>;

    // searchTimeMs answers the search library's scan time when a search starts.
    SearchModel(Manager* manager, Root* root, const platform::Pinger& pinger,
                std::function<int()> searchTimeMs, QObject* parent = nullptr);
    ~SearchModel() override;

    const Credentials& credentials() const { return m_credentials; }
    // Asks a running search to stop and waits at most `msecs` for its worker to end.
    bool stopAndWait(int msecs);

    Q_INVOKABLE void startSearch(const QVariantList& credList);
    Q_INVOKABLE void stopSearch();
    Q_INVOKABLE void testConnection(const QModelIndex& index);
    Q_INVOKABLE void testConnectionAll();
    Q_INVOKABLE void testLogin(const QModelIndex& index);
    Q_INVOKABLE void testLoginAll();

signals:
    // deviceCount: the devices listed so far (a device that answered twice counts once).
    void deviceFound(const QModelIndex& index, int deviceCount);
    void searchFinished(bool complete, int deviceCount);

public slots:
    void onDeviceFound(const DeviceTree::Device& device, int deviceCount);
    void onSearchFinished(bool complete, int deviceCount);

private:
    Device* deviceAt(const QModelIndex& index) const;
    // The row of the device with this MAC address (in any letter case); invalid for none.
    QModelIndex indexOfMac(const QString& mac) const;

    const platform::Pinger& m_pinger;
    std::function<int()> m_searchTimeMs;
    Credentials m_credentials;
    // Results of a superseded search carry an older number and are dropped.
    quint64 m_generation = 0;
    QVector<QPointer<SearchWorker>> m_workers;
};

} // namespace DeviceTree
