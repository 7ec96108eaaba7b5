#include "StorageManager.h"

#include <QDebug>
#include <chrono>
#include <zsdk/result.h>

int StorageTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int StorageTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant StorageTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case CheckedRole:
        return row.checked;
    case DiskNumberRole:
        return row.entry.diskNumber;
    case PartitionRole:
        return row.entry.partitionNumber;
    case StatusRole:
        return qtTrId(row.entry.error != 0 ? "devices.settings.storage.status.error"
                                           : "devices.settings.storage.status.ok");
    case TotalSizeRole:
        return row.entry.totalSize;
    case FreeSizeRole:
        return row.entry.freeSize;
    default:
        return {};
    }
}

bool StorageTableModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != CheckedRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    m_rows[index.row()].checked = true;
    emit dataChanged(index, index);
    return true;
}

QHash<int, QByteArray> StorageTableModel::roleNames() const
{
    return {{CheckedRole, "checked"}, {DiskNumberRole, "diskNumber"}, {PartitionRole, "partition"},
            {StatusRole, "status"},   {TotalSizeRole, "totalSize"},   {FreeSizeRole, "freeSize"}};
}

void StorageTableModel::cleanAllSelected()
{
    for (Row& row : m_rows)
        row.checked = false;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
    emit anySelected(false);
}

void StorageTableModel::selectStorage(int row, bool value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    cleanAllSelected();
    m_rows[row].checked = value;
    emit dataChanged(index(row, 0), index(row, 0));
    emit anySelected(value);
}

int StorageTableModel::getSelectedStorageIndex() const
{
    int found = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!m_rows.at(row).checked)
            continue;
        if (found >= 0)
            return -1;
        found = row;
    }
    return found;
}

void StorageTableModel::setEntries(const ZSDK_StorageList& entries)
{
    beginResetModel();
    m_rows.clear();
    for (const ZSDK_StorageInfo& entry : entries) {
        Row row;
        if (entry.diskNumber >= 0 && entry.partitionNumber >= 0)
            row.entry = entry; // else a row of zeros: nothing the device said is shown for it
        m_rows.append(row);
    }
    endResetModel();
}

void FormatThread::run()
{
    qDebug() << "started";
    emit showWait(qtTrId("devices.settings.storage.formatting"));
    ZSDK_Result result{};
    if (!ZSDK_formatStorage(m_login, &m_list, m_index, &result)) {
        emit closeWait();
        emit showMessage(qtTrId("devices.settings.storage.status.error"));
        qDebug() << "ZSDK_formatStorage() error:" << result.code << result.vendorCode;
        return;
    }
    const bool waited = m_wait.waitFor(std::chrono::milliseconds(m_waitMs));
    qDebug() << "finished";
    emit closeWait();
    if (waited)
        emit storageFormated();
}

StorageManager::StorageManager(ConnectedDevice& device, QObject* parent) : DevicePage(device, parent) {}

StorageManager::~StorageManager()
{
    stopThreads();
}

void StorageManager::getStorageInfo()
{
    read<ZSDK_StorageList>(
        "ZSDK_getStorageInfo()", &ZSDK_getStorageInfo,
        [this](const ZSDK_StorageList& list) {
            setOffered(true);
            setList(list);
        },
        // A device that does not offer storage management says so on the page; a failed read
        // leaves the page's list empty without a popup.
        [this](const ZSDK_Result& result) {
            setOffered(result.code != ZSDK_ERR_NOT_SUPPORTED);
            return true;
        });
}

void StorageManager::forget()
{
    setList({});
}

void StorageManager::setList(const ZSDK_StorageList& list)
{
    m_list = list;
    m_model.setEntries(m_list);
}

void StorageManager::setOffered(bool offered)
{
    if (offered == m_offered)
        return;
    m_offered = offered;
    emit offeredChanged();
}

QString StorageManager::selectedStorageName() const
{
    const int row = m_model.getSelectedStorageIndex();
    if (row < 0)
        return {};
    const ZSDK_StorageInfo& entry = m_model.entry(row);
    return QStringLiteral("%1 %2, %3 %4")
        .arg(qtTrId("devices.settings.storage.disk"))
        .arg(entry.diskNumber)
        .arg(qtTrId("devices.settings.storage.partition"))
        .arg(entry.partitionNumber);
}

bool StorageManager::formatStorage()
{
    const int row = m_model.getSelectedStorageIndex();
    if (row < 0 || !loaded())
        return false;
    auto* thread = new FormatThread(device().login(), m_list, static_cast<quint16>(row), m_formatWaitMs);
    qDebug() << "FormatThread" << row;
    connect(thread, &FormatThread::storageFormated, this, &StorageManager::storageFormated);
    connect(thread, &FormatThread::showWait, this, &StorageManager::showWait);
    connect(thread, &FormatThread::showMessage, this, &StorageManager::showMessage);
    connect(thread, &FormatThread::closeWait, this, &StorageManager::closeWait);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start(QThread::InheritPriority);
    return true;
}

void StorageManager::stopThreads()
{
    const auto threads = std::exchange(m_threads, {});
    for (const QPointer<FormatThread>& thread : threads)
        if (thread)
            thread->requestStop();
    for (const QPointer<FormatThread>& thread : threads) {
        if (!thread)
            continue;
        thread->wait();
        delete thread.data();
    }
}
