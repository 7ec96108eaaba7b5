#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVector>
#include <zsdk/person.h>

class QFont;

// One page of the person database of the connected device: a selection column and sixteen person
// fields per record, one selection flag per record. Rows keep the device's order; sorting is the
// proxy's (SortFilterTable).
class DatabaseUser : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TableRoles
    {
        TypeRole = Qt::UserRole + 1,
        TableRolesSize
    };
    Q_ENUM(TableRoles)

    static constexpr int kColumnCount = 17;
    static constexpr int kSelectionColumn = 0;
    static constexpr int kPhotoColumn = 7;

    explicit DatabaseUser(QObject* parent = nullptr);
    ~DatabaseUser() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The edit role toggles a row's selection flag.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The initial pixel width of a column: its header text, widened by the longest cell up to 100.
    int columnWidth(int column, const QFont* font = nullptr);
    // Empties the page and the selection.
    void clear();
    // Appends records without touching the selection (a worker's own page).
    void appendPersons(const QVector<ZSDK_STD_Person>& persons);
    // Replaces the page, every row unselected, inside one model reset.
    void replacePersons(const QVector<ZSDK_STD_Person>& persons);
    // Unselects every row.
    void clearSelection();

    const QVector<ZSDK_STD_Person>& persons() const { return m_persons; }
    const QList<bool>& selected() const { return m_selected; }
    int selectedCount() const;
    bool isSelected(int row) const { return row >= 0 && row < m_selected.size() && m_selected.at(row); }

private:
    QVector<ZSDK_STD_Person> m_persons;
    QVector<int> m_columnWidths = QVector<int>(kColumnCount, 0);
    QList<bool> m_selected;
};
