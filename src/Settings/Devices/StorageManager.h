#pragma once

#include "DevicePage.h"
#include "InterruptibleWait.h"

#include <QAbstractTableModel>
#include <QVector>
#include <memory>
#include <vector>
#include <zsdk/settings.h>
#include <zsdk/types.h>

// The device's disks and partitions; the operator checks one row to format it.
class StorageTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        CheckedRole = Qt::UserRole + 1,
        DiskNumberRole,
        PartitionRole,
        StatusRole,
        TotalSizeRole,
        FreeSizeRole
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void selectStorage(int index, bool value);
    Q_INVOKABLE void cleanAllSelected();
    // The checked row when exactly one is checked, else -1.
    Q_INVOKABLE int getSelectedStorageIndex() const;

    // One row per entry; an entry with a negative disk or partition number gives a row of zeros.
    void setEntries(const ZSDK_StorageList& entries);
    const ZSDK_StorageInfo& entry(int row) const { return m_rows.at(row).entry; }

signals:
    void anySelected(bool storageSelected);

private:
    struct Row
    {
        bool checked = false;
        ZSDK_StorageInfo entry;
    };
    QVector<Row> m_rows;
};

// The storage page's object: the disk list of the connected device's last read, and the format of
// one entry of it (behind the wait, which stays while the device takes a while to show the new
// state; the pause ends early on a stop).
class StorageManager : public DevicePage
{
    Q_OBJECT
    // False when the device answered that it does not offer storage management.
    Q_PROPERTY(bool offered READ offered NOTIFY offeredChanged)

public:
    explicit StorageManager(ConnectedDevice& device, QObject* parent = nullptr);
    ~StorageManager() override;

    void getStorageInfo();
    // Formats the checked entry (the page confirms first); false when none is checked or nothing of
    // the connected device is loaded.
    Q_INVOKABLE bool formatStorage();
    // "Disk n, partition p" of the checked row, for the confirmation; empty when none.
    Q_INVOKABLE QString selectedStorageName() const;
    StorageTableModel* model() { return &m_model; }
    bool offered() const { return m_offered; }
    void setFormatWait(int ms) { m_formatWaitMs = ms; }
    void stopThreads();

signals:
    void storageFormated();
    void offeredChanged();

private:
    void forget() override;
    void setList(const ZSDK_StorageList& list);
    void setOffered(bool offered);

    StorageTableModel m_model;
    ZSDK_StorageList m_list;
    bool m_offered = true;
    int m_formatWaitMs = 5000;
    // The pauses of the formats that run (each ends early on a stop).
    std::vector<std::weak_ptr<InterruptibleWait>> m_pauses;
};
