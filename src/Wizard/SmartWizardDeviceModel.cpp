/*
 * Keeps the wizard's device rows and hands them to QML by role. Work on a row is followed through
 * its status: the setters derive a busy flag from it, and isPending() reads those flags. Selection
 * goes through select() and selectAll(), which then recompute the recorder-with-cameras flag. A
 * changing method edits the list inside a short locked scope and emits after it, because a view
 * may answer a signal by calling data() or rowCount(), and these take the same non-recursive lock.
 */
#include "SmartWizardDeviceModel.h"

#include <QQmlEngine>
#include <algorithm>
#include <mutex>

namespace {

// data() looks at the role alone, so all columns of a row give the same values. The count also
// sets the range updateRow() reports, columns 0 to 6.
constexpr int kColumnCount = 7;

// Decides which rows select() treats as exclusive and selectAll() leaves alone. updateDvrChecked()
// does not use it and counts type 1 only.
bool isRecorder(int deviceType)
{
    return deviceType == 1 || deviceType == 5;
}

bool sameMac(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

SmartWizardDeviceModel::SmartWizardDeviceModel(QObject* parent) : QAbstractTableModel(parent) {}

SmartWizardDeviceModel::~SmartWizardDeviceModel() = default;

void SmartWizardDeviceModel::registerTypes()
{
    // The initialiser of a function-local static runs once, even with concurrent callers, so later
    // calls register nothing again.
    static const bool registered = [] {
        qRegisterMetaType<SmartWizardDeviceModelItem>("SmartWizardDeviceModelItem");
        qmlRegisterUncreatableType<SmartWizardDeviceModel>(
            "SmartWizardDeviceEnum", 1, 0, "SmartWizardDeviceEnum",
            QStringLiteral("SmartWizardDeviceEnum holds enumerations only"));
        return true;
    }();
    Q_UNUSED(registered)
}

bool SmartWizardDeviceModel::isSettledStatus(int status)
{
    // A new status code that ends the work must be added to this list. Otherwise its rows stay
    // busy and isPending() keeps returning true.
    switch (status) {
    case NO_ERRORS:
    case CONNECTION_TIMEOUT:
    case FILE_NOT_FOUND:
    case STORAGE_NOT_FOUND:
    case WRONG_LOGIN_OR_PASSWORD:
    case FIRMWARE_NOT_FOUND:
    case FIRMWARE_SERVICE_IS_NOT_REACHABLE:
    case FIRMWARE_FAILED:
    case WRITE_CONFIG_ERROR:
    case NOT_SUPPORTED:
        return true;
    default:
        return false;
    }
}

bool SmartWizardDeviceModel::isErrorStatus(int status)
{
    // For example, 2 is settled and not passing, so it is an error; 900 is passing and 202 is not
    // settled, so neither is.
    return !isPassingStatus(status) && isSettledStatus(status);
}

int SmartWizardDeviceModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: rows of a valid parent would make every row look like a subtree to views.
    if (parent.isValid())
        return 0;
    std::shared_lock locker(m_lock);
    return m_rows.size();
}

int SmartWizardDeviceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SmartWizardDeviceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    std::shared_lock locker(m_lock);
    // The index may be older than the last change of the list, so the range is checked under the
    // same lock that covers the read.
    if (index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SmartWizardDeviceModelItem& row = m_rows.at(index.row());
    switch (role) {
    case CheckedRole:
        return row.checked;
    case IpRole:
        return row.ip;
    case MacRole:
        return row.mac;
    case StatusRole:
        return row.status;
    case DHCPRole:
        return row.dhcp;
    case TypeRole:
        return row.deviceType;
    case isVisible:
        return true;
    default:
        return {};
    }
}

QVariant SmartWizardDeviceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(section)
    Q_UNUSED(orientation)
    // Qt's own roles (size hint, alignment, ...) expect values of their own types, not a text.
    if (role < Qt::UserRole)
        return {};
    switch (role) {
    case CheckedRole:
        return QStringLiteral("Checked untr");
    case IpRole:
        return QStringLiteral("IP untr");
    case MacRole:
        return QStringLiteral("MAC untr");
    case StatusRole:
        return QStringLiteral("Status untr");
    case DHCPRole:
        return QStringLiteral("DHCP untr");
    case TypeRole:
        return QStringLiteral("Type untr");
    default:
        return QStringLiteral("unknown");
    }
}

QHash<int, QByteArray> SmartWizardDeviceModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks the bindings without a compile
    // error.
    return {{CheckedRole, "checked"}, {IpRole, "ip"},     {MacRole, "mac"},
            {StatusRole, "status"},   {DHCPRole, "dhcp"}, {TypeRole, "deviceType"},
            {isVisible, "isVisible"}};
}

int SmartWizardDeviceModel::addItem(const SmartWizardDeviceModelItem& item)
{
    // The count is read before the exclusive lock is taken, which holds only while a single thread
    // adds and removes rows. Duplicates are not refused: of two rows with one MAC, findMac() would
    // reach only the first, so callers test with contains() beforehand if they need unique rows.
    const int index = rowCount();
    beginInsertRows(QModelIndex(), index, index);
    {
        std::unique_lock locker(m_lock);
        m_rows.append(item);
    }
    endInsertRows();
    return index;
}

bool SmartWizardDeviceModel::contains(const SmartWizardDeviceModelItem& item) const
{
    std::shared_lock locker(m_lock);
    return findMac(item.mac) >= 0;
}

void SmartWizardDeviceModel::updateItem(const SmartWizardDeviceModelItem& item)
{
    // The shared lock must be gone before updateRow() takes the exclusive one, since a
    // shared_mutex cannot be upgraded. An item whose MAC is not in the list is dropped silently.
    int index = -1;
    {
        std::shared_lock locker(m_lock);
        index = findMac(item.mac);
    }
    if (index >= 0)
        updateRow(index, item);
}

void SmartWizardDeviceModel::updateRow(int index, const SmartWizardDeviceModelItem& item)
{
    {
        std::unique_lock locker(m_lock);
        if (index < 0 || index >= m_rows.size())
            return;
        SmartWizardDeviceModelItem& row = m_rows[index];
        // The whole row is replaced, checked and mac included, so the item has to be a full copy
        // of the row. Its busy value is ignored and derived again from the status.
        row = item;
        row.busy = !isSettledStatus(row.status);
    }
    emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

void SmartWizardDeviceModel::setItemStatus(int index, int status)
{
    {
        std::unique_lock locker(m_lock);
        if (index < 0 || index >= m_rows.size())
            return;
        SmartWizardDeviceModelItem& row = m_rows[index];
        row.status = status;
        row.busy = !isSettledStatus(status);
    }
    // The busy flag has no role, so StatusRole is the only one to report.
    const QModelIndex changed = this->index(index, 0);
    emit dataChanged(changed, changed, {StatusRole});
}

void SmartWizardDeviceModel::select(int index, bool checked)
{
    int count = 0;
    {
        std::unique_lock locker(m_lock);
        count = m_rows.size();
        if (index < 0 || index >= count)
            return;
        // The loop also clears the row being checked; the assignment after it sets that one again.
        // With rows of type 1, 2 and 5 and the first two checked, select(2, true) leaves the
        // camera and the type 5 row checked.
        if (checked && isRecorder(m_rows.at(index).deviceType)) {
            for (SmartWizardDeviceModelItem& row : m_rows) {
                if (isRecorder(row.deviceType))
                    row.checked = false;
            }
        }
        m_rows[index].checked = checked;
    }
    // Must stay outside the locked scope, because checkedCount() locks again. It precedes the
    // signal so that listeners read the new flag.
    updateDvrChecked();
    // Other recorders may have been unchecked too, so the whole list is reported.
    emit dataChanged(this->index(0, 0), this->index(count - 1, 0), {CheckedRole});
}

void SmartWizardDeviceModel::selectAll(bool checked)
{
    int count = 0;
    {
        std::unique_lock locker(m_lock);
        count = m_rows.size();
        for (SmartWizardDeviceModelItem& row : m_rows) {
            if (!isRecorder(row.deviceType))
                row.checked = checked;
        }
    }
    // Checking every camera beside a checked recorder is as much a "recorder and camera" choice
    // as checking them one by one.
    updateDvrChecked();
    // An empty list has no last row to name in the signal.
    if (count > 0)
        emit dataChanged(this->index(0, 0), this->index(count - 1, 0), {CheckedRole});
}

void SmartWizardDeviceModel::clear()
{
    beginResetModel();
    {
        std::unique_lock locker(m_lock);
        m_rows.clear();
    }
    m_dvrChecked = false;
    endResetModel();
}

SmartWizardDeviceModelItem SmartWizardDeviceModel::item(int index) const
{
    // Returns a copy that stays valid when the list changes. An index out of range gives a default
    // item, which is unchecked and of type 0.
    std::shared_lock locker(m_lock);
    if (index < 0 || index >= m_rows.size())
        return {};
    return m_rows.at(index);
}

QVariantList SmartWizardDeviceModel::getNetworkConfig(int index) const
{
    std::shared_lock locker(m_lock);
    if (index < 0 || index >= m_rows.size())
        return {};
    const SmartWizardDeviceModelItem& row = m_rows.at(index);
    // Callers read these values by position, so the order is part of the interface.
    return {row.ip, row.netmask, row.gateway, row.dns1, row.dns2, row.login, row.password};
}

bool SmartWizardDeviceModel::hasChecked() const
{
    std::shared_lock locker(m_lock);
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const auto& row) { return row.checked; });
}

bool SmartWizardDeviceModel::isPending() const
{
    std::shared_lock locker(m_lock);
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const auto& row) { return row.busy; });
}

int SmartWizardDeviceModel::checkedCount(int deviceType) const
{
    std::shared_lock locker(m_lock);
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(), [deviceType](const auto& row) {
        return row.checked && row.deviceType == deviceType;
    }));
}

bool SmartWizardDeviceModel::updateDvrChecked()
{
    // One checked type 1 row and two checked cameras give true; a type 5 row with the same cameras
    // gives false.
    m_dvrChecked = m_isShowDVR && checkedCount(1) > 0 && checkedCount(2) > 0;
    return m_dvrChecked;
}

// The caller must hold the lock. Returns the first match or -1.
int SmartWizardDeviceModel::findMac(const QString& mac) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (sameMac(m_rows.at(i).mac, mac))
            return i;
    }
    return -1;
}
