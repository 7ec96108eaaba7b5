#include "SearchModel.h"

#include "CredentialPairs.h"
#include "DeviceCalls.h"
#include "SearchWorker.h"
#include "platform/Pinger.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QJSValue>
#include <QThreadPool>
#include <algorithm>

namespace DeviceTree {
namespace {

constexpr int pingTimeoutMs = 2000;

struct LoginOutcome
{
    bool success = false;
    QString user;
    QString password;
    bool tried = false;
};

} // namespace

SearchModel::SearchModel(Manager* manager, Root* root, const platform::Pinger& pinger,
                         std::function<int()> searchTimeMs, QObject* parent)
    : Model(manager, root, parent), m_pinger(pinger), m_searchTimeMs(std::move(searchTimeMs))
{
    qRegisterMetaType<DeviceTree::Device>();
}

SearchModel::~SearchModel()
{
    stopAndWait(10000);
    waitForWork(-1);
}

void SearchModel::startSearch(const QVariantList& credList)
{
    m_credentials.clear();
    for (const QVariant& element : credList) {
        QVariantList pair;
        if (element.userType() == qMetaTypeId<QJSValue>())
            pair = element.value<QJSValue>().toVariant().toList(); // an array inside a script array
        else if (element.userType() == QMetaType::QVariantList ||
                 element.userType() == QMetaType::QStringList)
            pair = element.toList();
        else
            continue;
        if (pair.size() == 2)
            m_credentials.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    // The rows found before go, and nobody waits for their tests any more.
    abandonWork();
    resetRoot();
    endResetModel();

    const quint64 generation = ++m_generation;
    const QString user = m_credentials.isEmpty() ? QString() : m_credentials.first().first;
    const QString password = m_credentials.isEmpty() ? QString() : m_credentials.first().second;
    auto* worker = new SearchWorker(user, password, m_searchTimeMs ? m_searchTimeMs() : 3000);
    connect(worker, &SearchWorker::deviceFound, this,
            [this, generation](const DeviceTree::Device& device, int deviceCount) {
                if (generation == m_generation)
                    onDeviceFound(device, deviceCount);
            });
    connect(worker, &SearchWorker::searchFinished, this, [this, generation](bool complete, int deviceCount) {
        if (generation == m_generation)
            onSearchFinished(complete, deviceCount);
    });
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start(QThread::InheritPriority);
}

void SearchModel::stopSearch()
{
    // The layer's stop waits for whatever request another thread has under way.
    const quint64 search = SearchWorker::newestSearch();
    QThreadPool::globalInstance()->start([search] { SearchWorker::stopSearch(search); });
}

bool SearchModel::stopAndWait(int msecs)
{
    m_workers.erase(
        std::remove_if(m_workers.begin(), m_workers.end(),
                       [](const QPointer<SearchWorker>& worker) { return !worker || worker->isFinished(); }),
        m_workers.end());
    if (m_workers.isEmpty())
        return true;
    stopSearch();
    const QDeadlineTimer deadline(msecs);
    bool ended = true;
    for (const QPointer<SearchWorker>& worker : m_workers) {
        if (worker)
            ended = worker->wait(deadline) && ended;
    }
    return ended;
}

void SearchModel::onDeviceFound(const Device& device, int)
{
    // A device may answer one search more than once: it keeps its one row (and the user's check on
    // it) with the newest answer's data. The count is of devices, not of answers.
    const QModelIndex known = indexOfMac(device.mac);
    if (known.isValid()) {
        deviceAt(known)->copyDeviceFields(device);
        changed(known);
        emit deviceFound(known, rowCount());
        return;
    }
    // Found devices are not stored: appending here must not save the configuration.
    const QModelIndex index = appendDevice(device);
    emit deviceFound(index, rowCount());
}

void SearchModel::onSearchFinished(bool complete, int)
{
    emit searchFinished(complete, rowCount());
}

QModelIndex SearchModel::indexOfMac(const QString& mac) const
{
    if (mac.isEmpty())
        return {};
    for (int row = 0; row < rowCount(); ++row) {
        const auto* device = dynamic_cast<const Device*>(itemFromIndex(index(row, 0)));
        if (device && device->mac.compare(mac, Qt::CaseInsensitive) == 0)
            return index(row, 0);
    }
    return {};
}

Device* SearchModel::deviceAt(const QModelIndex& index) const
{
    if (!index.isValid()) {
        qDebug() << "Invalid index";
        return nullptr;
    }
    auto* device = dynamic_cast<Device*>(itemFromIndex(index));
    if (!device || device->getType() != ItemType::Device) {
        qDebug() << "Invalid device." << index;
        return nullptr;
    }
    return device;
}

void SearchModel::testConnection(const QModelIndex& index)
{
    const Device* device = deviceAt(index);
    if (!device)
        return;
    const std::string address = device->address.toStdString();
    const platform::Pinger* pinger = &m_pinger;
    const QPersistentModelIndex target(index);
    runInBackground<bool>([pinger, address]() { return pinger->ping(address, pingTimeoutMs); },
                          [this, target](const bool& answered) {
                              Device* found = target.isValid() ? deviceAt(target) : nullptr;
                              if (!found)
                                  return;
                              found->connValid = answered;
                              changed(target);
                          });
}

void SearchModel::testConnectionAll()
{
    for (int row = 0; row < rowCount(); ++row)
        testConnection(index(row, 0));
}

void SearchModel::testLogin(const QModelIndex& index)
{
    const Device* device = deviceAt(index);
    if (!device)
        return;
    Credentials pairs;
    if (device->login.isEmpty() && device->password.isEmpty())
        pairs = m_credentials;
    else
        pairs.append({device->login, device->password});
    Device copy;
    copy.copyProperties(*device);
    const QPersistentModelIndex target(index);
    runInBackground<LoginOutcome>(
        [copy, pairs, turns = loginTurns()]() {
            // A device that does not answer (or is starting) would refuse every other pair alike;
            // so does one whose test was abandoned before its login's turn came.
            const CredentialPairs::Outcome walked = CredentialPairs::tryInOrder(
                QList<CredentialPairs::Pair>(pairs.cbegin(), pairs.cend()),
                [&copy, &turns](const CredentialPairs::Pair& pair) {
                    int code = ZSDK_ERR_FAILED;
                    turns->take([&] { code = tryDeviceLogin(copy, pair.first, pair.second); });
                    return code;
                });
            LoginOutcome outcome;
            outcome.tried = walked.code != -1;
            outcome.user = walked.last.first;
            outcome.password = walked.last.second;
            outcome.success = walked.loggedIn();
            return outcome;
        },
        [this, target](const LoginOutcome& outcome) {
            Device* found = target.isValid() ? deviceAt(target) : nullptr;
            if (!found)
                return;
            if (outcome.tried) {
                // The device keeps the pair tried last, whether it worked or not.
                found->login = outcome.user;
                found->password = outcome.password;
                found->loginValid = outcome.success;
            }
            changed(target);
        });
}

void SearchModel::testLoginAll()
{
    for (int row = 0; row < rowCount(); ++row)
        testLogin(index(row, 0));
}

} // namespace DeviceTree
