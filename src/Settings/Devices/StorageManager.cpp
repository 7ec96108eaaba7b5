/*
 * Shows the storage entries of a device in a table with one checkable row and formats the checked
 * entry. A read passes through setList(), which fills both m_list and the model, so a row number
 * is also the index of the entry in m_list; formatStorage() relies on that. A format is followed
 * by a pause before its result is announced, and stopThreads() cuts such pauses short.
 */
#include "StorageManager.h"

#include <QDebug>
#include <algorithm>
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
    // The values depend on row and role; the column is not looked at.
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case CheckedRole:
        return row.checked;
    case DiskNumberRole:
        return row.entry.diskNumber;
    case PartitionRole:
        return row.entry.partitionNumber;
    case StatusRole:
        // An error value other than 0 gives the error text, whatever the number.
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
    // The passed value is not read: an accepted call checks the row. Rows are unchecked through
    // selectStorage() or cleanAllSelected().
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
    // An empty table has no last row: the range would end at row -1.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
    emit anySelected(false);
}

void StorageTableModel::selectStorage(int row, bool value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Clearing first keeps one checked row at most. It also emits anySelected(false), so listeners
    // get false and then the final value.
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
        // A second checked row makes the choice ambiguous. With rows 1 and 3 checked, found
        // becomes 1 and the loop returns -1 at row 3. This can happen because setData() checks a
        // row without clearing the others.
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
    // Each entry gets a row, even one with negative numbers. Leaving one out would shift the rows
    // after it, and formatStorage() would pass the index of another entry.
    for (const ZSDK_StorageInfo& entry : entries) {
        Row row;
        if (entry.diskNumber >= 0 && entry.partitionNumber >= 0)
            row.entry = entry; // else a row of zeros: nothing the device said is shown for it
        m_rows.append(row);
    }
    endResetModel();
}

StorageManager::StorageManager(ConnectedDevice& device, QObject* parent) : DevicePage(device, parent) {}

StorageManager::~StorageManager()
{
    // Ends the pauses still running, so a format waiting for its time to pass does not hold on for
    // the rest of it.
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
    // List and model change together, here and nowhere else, which keeps their indexes equal.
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
    // Covers both no checked row and several, so entry() below gets a row that exists.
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
    qDebug() << "format" << row;
    // The task owns the pause and m_pauses has a weak reference to it, so the pause disappears
    // with its task and stopThreads() can still reach it while it runs.
    auto pause = std::make_shared<InterruptibleWait>();
    // Pauses of finished formats are dropped here, otherwise the vector would grow with each
    // format.
    m_pauses.erase(
        std::remove_if(m_pauses.begin(), m_pauses.end(), [](const auto& p) { return p.expired(); }),
        m_pauses.end());
    m_pauses.push_back(pause);
    const auto index = static_cast<quint16>(row);
    // The task takes copies of the list, the index and the wait time, so a later read or
    // setFormatWait() does not change a format already requested.
    const std::chrono::milliseconds pauseTime(m_formatWaitMs);
    // Formatted and shown: the format went through and the pause ran to its end.
    device().call<std::pair<bool, bool>>(
        [list = m_list, index, pause, pauseTime](ZSDK_LoginId login) {
            ZSDK_Result result{};
            if (!ZSDK_formatStorage(login, &list, index, &result)) {
                qDebug() << "ZSDK_formatStorage() error:" << result.code << result.vendorCode;
                return std::make_pair(false, false);
            }
            // The pause starts after a successful format; a failed one returns above without
            // waiting.
            return std::make_pair(true, pause->waitFor(pauseTime));
        },
        [this](const std::pair<bool, bool>& outcome) {
            // Three outcomes: a failed format shows the error, a format with its full pause emits
            // the signal, and a format whose pause was stopped says nothing.
            if (!outcome.first)
                emit device().showMessage(qtTrId("devices.settings.storage.status.error"));
            else if (outcome.second)
                emit storageFormated();
        },
        {DeviceTasks::Lane::Ordered, true, qtTrId("devices.settings.storage.formatting")});
    return true;
}

void StorageManager::stopThreads()
{
    // The list is emptied before the loop, so a second call finds nothing to stop. A pause whose
    // task has ended gives a null lock and is passed over.
    for (const std::weak_ptr<InterruptibleWait>& pause : std::exchange(m_pauses, {}))
        if (const auto running = pause.lock())
            running->stop();
}
