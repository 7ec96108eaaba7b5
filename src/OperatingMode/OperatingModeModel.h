#pragma once

#include "OperatingModeModelItem.h"

#include <QAbstractTableModel>
#include <QList>

struct OperatingModeTable;

// The operating modes of a hybrid recorder as a table for QML: column 0 the check column, then
// one value column per IP resolution and one per AHD resolution. The table documents build their
// columns once, from getColumnCount and the header names, and ask value column c with role
// HeaderNameRole + c; the role names only carry that number to the cell delegates.
class OperatingModeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum OperatingModeRoles
    {
        CheckedRole = Qt::UserRole + 1,
        MaxPlayChannelRole,
        HeaderNameRole,
    };
    Q_ENUM(OperatingModeRoles)

    explicit OperatingModeModel(QObject* parent = nullptr);
    ~OperatingModeModel() override;

    // Registers the roles as the uncreatable QML type OperatingModeRoles of module
    // "OperatingModeModel" 1.0. Repeated calls keep the first registration.
    static void registerTypes();
    // "D1" for 0 ... "4K_N" for 18; empty for any other code.
    static QString resolutionName(int code);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // CheckedRole checks the index's row and clears every other row, whatever the value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The value columns only (IP and AHD).
    Q_INVOKABLE int getColumnCount() const;
    // The first checked row; the row count when none is checked.
    Q_INVOKABLE int getCurrentMode() const;

    // Replaces the table inside a model reset. GUI thread only.
    void setTable(const QList<OperatingModeModelItem>& rows, const QList<int>& ipResolutions,
                  const QList<int>& ahdResolutions);
    void setTable(const OperatingModeTable& table);

    const QList<OperatingModeModelItem>& rows() const { return m_rows; }

private:
    QList<OperatingModeModelItem> m_rows;
    QList<int> m_ipResolutions;
    QList<int> m_ahdResolutions;
};
