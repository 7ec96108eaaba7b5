/*
 * Holds one page of person records as a table, with the selection flags that go with them. The
 * column number ties the code together: it picks the header id, the value in cell() and the wanted
 * width in cellLength(), so a column that is moved or added must change in all three. Cell values
 * are built from the records at each data() call, and setData() writes the flags alone. After an
 * append the flag list may be shorter than the record list; a row without a flag counts as
 * unselected.
 */
#include "DatabaseUser.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>

namespace {

// Indexed by column number. The ids are translated at each headerData() call, so no translated
// text is kept here; the null entry gives the selection column an empty header.
const char* const kHeaderIds[DatabaseUser::kColumnCount] = {
    nullptr,
    "devices.settings.std.id",
    "devices.settings.std.ic",
    "devices.settings.std.type",
    "devices.settings.std.name",
    "devices.settings.std.accn",
    "devices.settings.std.gender",
    "devices.settings.std.photo",
    "devices.settings.std.reg_time",
    "devices.settings.std.birthday",
    "devices.settings.std.cert_type",
    "devices.settings.std.id_number",
    "devices.settings.std.phone_number",
    "devices.settings.std.nation",
    "devices.settings.std.city",
    "devices.settings.std.address",
    "devices.settings.std.note",
};

// The record's strings are read as UTF-8.
QString text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// A type other than these two gives an empty cell.
QString typeText(int type)
{
    switch (type) {
    case ZSDK_STD_PERSON_WHITE_LIST:
        return qtTrId("devices.settings.std.lists.white");
    case ZSDK_STD_PERSON_VIP:
        return qtTrId("devices.settings.std.lists.vip");
    default:
        return QString();
    }
}

QString genderText(int sex)
{
    switch (sex) {
    case 0:
        return qtTrId("user.gender.not_defined");
    case 1:
        return qtTrId("user.gender.male");
    case 2:
        return qtTrId("user.gender.female");
    default:
        return QString();
    }
}

// The selection flag is passed in because it lives beside the record, not in it. Column 10 has no
// field to read and shows an empty text.
QVariant cell(const ZSDK_STD_Person& person, int column, bool selected)
{
    const ZSDK_STD_PersonInfo& p = person.PersonInfo;
    switch (column) {
    case 0:
        return selected;
    case 1:
    case 5: // the access card number is the person's identifier
        return text(p.PersonId);
    case 2:
        return QString::number(p.PersonExtension.PersonParam5);
    case 3:
        return typeText(person.PersonType);
    case 4:
        return text(p.PersonName);
    case 6:
        return genderText(p.Sex);
    case 7:
        return text(p.PersonPhoto);
    case 8:
        return text(p.SaveTime);
    case 9:
        return text(p.Birthday);
    case 10:
        return QString();
    case 11:
        return text(p.IDCard);
    case 12:
        return text(p.Phone);
    case 13:
        return text(p.Nation);
    case 14:
        return text(p.PersonExtension.PersonData1);
    case 15:
        return text(p.Address);
    case 16:
        return text(p.PersonExtension.PersonData4);
    default:
        return QVariant();
    }
}

// The width a cell asks for, in characters of its 8-bit field.
int cellLength(const ZSDK_STD_Person& person, int column)
{
    const ZSDK_STD_PersonInfo& p = person.PersonInfo;
    const auto length = [](const std::string& field) { return static_cast<int>(field.size()); };
    // Texts count in bytes, so a character of two UTF-8 bytes counts twice. Type and gender cells
    // show translated texts and ask for fixed widths instead. A column that falls to the default
    // asks for 0, which leaves its width to the header.
    switch (column) {
    case 1:
    case 5:
        return length(p.PersonId);
    case 3:
        return person.PersonType == ZSDK_STD_PERSON_WHITE_LIST ? 9
               : person.PersonType == ZSDK_STD_PERSON_VIP      ? 7
                                                               : 0;
    case 4:
        return length(p.PersonName);
    case 6:
        return p.Sex == 0 ? 7 : p.Sex == 1 ? 4 : p.Sex == 2 ? 6 : 0;
    case 8:
        return length(p.SaveTime);
    case 9:
        return length(p.Birthday);
    case 11:
        return length(p.IDCard);
    case 12:
        return length(p.Phone);
    case 13:
        return length(p.Nation);
    case 15:
        return length(p.Address);
    case 16:
        return length(p.PersonExtension.PersonData4);
    default:
        return 0;
    }
}

} // namespace

DatabaseUser::DatabaseUser(QObject* parent) : QAbstractTableModel(parent) {}

DatabaseUser::~DatabaseUser() = default;

int DatabaseUser::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_persons.size();
}

int DatabaseUser::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DatabaseUser::data(const QModelIndex& index, int role) const
{
    // Refuses an index from another model or outside the page, which keeps the at() below in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == TypeRole)
        return index.column() == kSelectionColumn ? QStringLiteral("bool")
               : index.column() == kPhotoColumn   ? QStringLiteral("image")
                                                  : QStringLiteral("string");
    // The selection flag is read through the display role as well; the edit role only writes it.
    if (role != Qt::DisplayRole)
        return QVariant();
    return cell(m_persons.at(index.row()), index.column(), isSelected(index.row()));
}

// Stores the given value as the flag of the index's row, whatever the index's column. A caller
// that wants a toggle passes the negated flag, as SortFilterTable::selectItem() does.
bool DatabaseUser::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // appendPersons() adds no flags, so the list is filled up first: with 3 flags and 5 records,
    // two false ones are added and row 4 can be written.
    while (m_selected.size() < m_persons.size())
        m_selected.append(false);
    m_selected[index.row()] = value.toBool();
    // Names both roles because the flag is written by one and read by the other.
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    return true;
}

QVariant DatabaseUser::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QVariant();
    return kHeaderIds[section] ? qtTrId(kHeaderIds[section]) : QString();
}

Qt::ItemFlags DatabaseUser::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    if (index.column() == kSelectionColumn)
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    // Without the base flags these cells cannot be selected by a view; a row is chosen through its
    // flag in the selection column.
    return Qt::ItemIsEnabled;
}

QHash<int, QByteArray> DatabaseUser::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(TypeRole, "type");
    return names;
}

int DatabaseUser::columnWidth(int column, const QFont* font)
{
    if (column < 0 || column >= kColumnCount)
        return 0;
    const QFontMetrics metrics(font ? *font : QGuiApplication::font());
    const QString header = headerData(column, Qt::Horizontal).toString() + QStringLiteral(" ^");
    int width = metrics.horizontalAdvance(header) + 8;
    // A header of 50 pixels starts the width at 58; a longest cell of 80 then makes it 80, and one
    // of 130 is held at 100.
    for (const ZSDK_STD_Person& person : qAsConst(m_persons))
        width = std::min(std::max(width, cellLength(person, column)), 100);
    m_columnWidths[column] = width;
    return width;
}

void DatabaseUser::clear()
{
    // A reset, not a bare change note: views must not keep rows that are gone.
    beginResetModel();
    m_persons.clear();
    m_selected.clear();
    endResetModel();
}

void DatabaseUser::appendPersons(const QVector<ZSDK_STD_Person>& persons)
{
    if (persons.isEmpty())
        return;
    // The last row is part of the range: 3 records added to 10 become rows 10 to 12. An empty list
    // would put the last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), m_persons.size(), m_persons.size() + persons.size() - 1);
    m_persons += persons;
    endInsertRows();
}

void DatabaseUser::replacePersons(const QVector<ZSDK_STD_Person>& persons)
{
    beginResetModel();
    m_selected.clear();
    m_persons = persons;
    for (int i = 0; i < m_persons.size(); ++i)
        m_selected.append(false);
    endResetModel();
}

void DatabaseUser::clearSelection()
{
    for (bool& flag : m_selected)
        flag = false;
    // An empty page has no last row to build the index from.
    if (!m_persons.isEmpty())
        emit dataChanged(index(0, kSelectionColumn), index(m_persons.size() - 1, kSelectionColumn),
                         {Qt::EditRole, Qt::DisplayRole});
}

int DatabaseUser::selectedCount() const
{
    return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), true));
}
