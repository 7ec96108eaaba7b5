/*
 * Serves the operating modes to QML with every table value addressed by role number rather than by
 * model column. setTable replaces the rows and both resolution lists in one reset, and sizes,
 * headers and cells are all worked out from those three members. Value columns run through the IP
 * list first and continue into the AHD list, so data and headerData must split the column number
 * in the same way. Checking a row through setData clears the others, and getCurrentMode finds the
 * checked row again by scanning.
 */
#include "OperatingModeModel.h"

#include "OperatingModeTable.h"

#include <QQmlEngine>
#include <array>

namespace {

// The role of value column c is HeaderNameRole + c; its name sits under this role number + c.
constexpr int kFirstColumnNameRole = 518;

} // namespace

OperatingModeModel::OperatingModeModel(QObject* parent) : QAbstractTableModel(parent) {}

OperatingModeModel::~OperatingModeModel() = default;

void OperatingModeModel::registerTypes()
{
    // The static is initialised once, so the lambda runs on the first call and later calls skip
    // it.
    static const bool registered = [] {
        qRegisterMetaType<OperatingModeModel::OperatingModeRoles>();
        qRegisterMetaType<OperatingModeModelItem>("OperatingModeModelItem");
        qmlRegisterUncreatableType<OperatingModeModel>(
            "OperatingModeModel", 1, 0, "OperatingModeRoles",
            QStringLiteral("Cannot create an instance of OperatingModeModel.OperatingModeModel"));
        return true;
    }();
    Q_UNUSED(registered)
}

QString OperatingModeModel::resolutionName(int code)
{
    static const std::array<const char*, 19> names = {"D1", "960H", "720P",  "1080P", "CIF", "HD1",  "960P",
                                                      "3M", "5M",   "WUXGA", "1080N", "4M",  "720N", "WSVGA",
                                                      "4K", "3M_N", "4M_N",  "5M_N",  "4K_N"};
    // A code outside the table gives a null string, so a header built from it shows just its
    // suffix, such as " (IP)".
    if (code < 0 || code >= static_cast<int>(names.size()))
        return {};
    return QString::fromLatin1(names[code]);
}

int OperatingModeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int OperatingModeModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_rows.isEmpty())
        return 0;
    // The extra one is the check column: two IP and three AHD codes give 6 here and 5 from
    // getColumnCount.
    return getColumnCount() + 1;
}

QVariant OperatingModeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const OperatingModeModelItem& row = m_rows.at(index.row());
    if (role == CheckedRole)
        return row.checked;
    if (role == MaxPlayChannelRole)
        return row.maxPlayChannels;
    // With two IP codes, HeaderNameRole + 3 gives column 3, which is entry 1 of the AHD list. The
    // column of the index itself plays no part.
    const int column = role - HeaderNameRole;
    if (column < 0 || column >= getColumnCount())
        return {};
    // A mode without a cell for this code reads as 0, not as an empty value.
    if (column < m_ipResolutions.size())
        return row.ipCells.value(m_ipResolutions.at(column), 0);
    return row.ahdCells.value(m_ahdResolutions.at(column - m_ipResolutions.size()), 0);
}

bool OperatingModeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(value)
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    if (role == CheckedRole) {
        // Writing all rows leaves exactly one checked, even if none or several were before.
        for (int i = 0; i < m_rows.size(); ++i)
            m_rows[i].checked = i == index.row();
        // The row that lost its check changed too: announce the whole check column.
        emit dataChanged(this->index(0, 0), this->index(m_rows.size() - 1, 0), {CheckedRole});
        return true;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QVariant OperatingModeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(section)
    const int column = role - HeaderNameRole;
    // Qt::DisplayRole is 0 and makes the column negative, so a call with the default role returns
    // nothing.
    if (orientation != Qt::Horizontal || column < 0 || column >= getColumnCount())
        return {};
    if (column < m_ipResolutions.size())
        return resolutionName(m_ipResolutions.at(column)) + QStringLiteral(" (IP)");
    return resolutionName(m_ahdResolutions.at(column - m_ipResolutions.size())) + QStringLiteral(" (AHD)");
}

QHash<int, QByteArray> OperatingModeModel::roleNames() const
{
    QHash<int, QByteArray> names{{CheckedRole, "checked"}, {HeaderNameRole, "headerName"}};
    // The name carries the role that data understands: column 0 sits under key 518 as "role_259".
    // Using 259 as the key would replace the "headerName" entry.
    for (int column = 0; column < getColumnCount(); ++column)
        names.insert(kFirstColumnNameRole + column, "role_" + QByteArray::number(HeaderNameRole + column));
    return names;
}

int OperatingModeModel::getColumnCount() const
{
    return m_ipResolutions.size() + m_ahdResolutions.size();
}

int OperatingModeModel::getCurrentMode() const
{
    // An empty table gives 0, so a result of 0 alone does not prove that a first row exists.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).checked)
            return i;
    }
    return m_rows.size();
}

void OperatingModeModel::setTable(const QList<OperatingModeModelItem>& rows, const QList<int>& ipResolutions,
                                  const QList<int>& ahdResolutions)
{
    // All three lists change inside one reset, because a column number has a meaning only against
    // the matching resolution lists.
    beginResetModel();
    m_rows = rows;
    m_ipResolutions = ipResolutions;
    m_ahdResolutions = ahdResolutions;
    endResetModel();
}

void OperatingModeModel::setTable(const OperatingModeTable& table)
{
    setTable(table.rows, table.ipResolutions, table.ahdResolutions);
}
