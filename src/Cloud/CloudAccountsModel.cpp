/*
 * Keeps the user's cloud accounts in one vector and shows them to QML as a flat list model.
 * Changes to the rows or to shown values go out with the matching model signals, while
 * accountEdited, accountDeleted and cleanAll tell listeners what happened to the accounts. Beside
 * the shown values each account gathers the devices listed for it; no role gives these out, so
 * changing them emits nothing. Methods that take a row check it with isRow and ignore one out of
 * range.
 */
#include "CloudAccountsModel.h"

#include <QDebug>
#include <algorithm>
#include <iterator>

int CloudAccountsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_accounts.size();
}

QVariant CloudAccountsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row()))
        return {};
    const CloudAccount& account = m_accounts.at(index.row());
    switch (role) {
    case HighlightedRole:
        return account.highlighted;
    case CheckedRole:
        return account.checked;
    case EmailRole:
        return account.email;
    case PasswordRole:
        return account.password;
    default:
        return {};
    }
}

QHash<int, QByteArray> CloudAccountsModel::roleNames() const
{
    return {{HighlightedRole, "accountHighlighted"},
            {CheckedRole, "accountChecked"},
            {EmailRole, "accountEmail"},
            {PasswordRole, "accountPassword"}};
}

void CloudAccountsModel::setHighlighted(int index)
{
    // A row that is highlighted already ends here, so choosing it again does not emit cleanAll.
    if (!isRow(index) || m_accounts.at(index).highlighted)
        return;
    // Clearing first keeps at most one account highlighted. Listeners get cleanAll while no row is
    // highlighted yet, before the new row's dataChanged.
    clearHighlighted();
    m_accounts[index].highlighted = true;
    qDebug() << "item->highlighted " << m_accounts.at(index).highlighted;
    qDebug() << "this->accountsList->highlighted " << m_accounts.at(index).highlighted;
    emit dataChanged(this->index(index), this->index(index));
}

void CloudAccountsModel::clearHighlighted()
{
    for (CloudAccount& account : m_accounts)
        account.highlighted = false;
    // With no accounts the last row would be -1, which is no valid index; cleanAll still goes out.
    if (!m_accounts.isEmpty())
        emit dataChanged(index(0), index(m_accounts.size() - 1));
    emit cleanAll();
}

void CloudAccountsModel::addNewAccount(const QString& email, const QString& password)
{
    const int row = m_accounts.size();
    qDebug() << "rowCount" << row;
    beginInsertRows(QModelIndex(), row, row);
    CloudAccount account;
    account.email = email;
    account.password = password;
    m_accounts.append(account);
    endInsertRows();
}

void CloudAccountsModel::editAccount(int index, const QString& email, const QString& password)
{
    if (!isRow(index))
        return;
    CloudAccount& account = m_accounts[index];
    // Copied before the e-mail check, so accountEdited still carries the old device list and its
    // wholeListRead. A change of the password alone leaves both in the account.
    const CloudAccount before = account;
    if (account.email != email) {
        // Another account: what the former one listed is not its list.
        account.listedDevices.clear();
        account.wholeListRead = false;
    }
    account.email = email;
    account.password = password;
    emit accountEdited(index, before);
    emit dataChanged(this->index(index), this->index(index));
}

void CloudAccountsModel::deleteAccount(int index)
{
    if (!isRow(index))
        return;
    beginRemoveRows(QModelIndex(), index, index);
    const CloudAccount removed = m_accounts.takeAt(index);
    endRemoveRows();
    emit accountDeleted(index, removed);
    // Removing a row above the highlighted one moves it up: with row 3 highlighted, deleting row 1
    // leaves it at row 2, which is announced here. When the highlighted account itself was
    // deleted, the result is -1 and nothing follows.
    const int highlighted = highlightedRow();
    if (highlighted >= 0)
        emit dataChanged(this->index(highlighted), this->index(highlighted));
}

int CloudAccountsModel::highlightedRow() const
{
    for (int row = 0; row < m_accounts.size(); ++row) {
        if (m_accounts.at(row).highlighted)
            return row;
    }
    return -1;
}

void CloudAccountsModel::addListedDevices(int index, const QVector<DeviceTree::Device>& devices)
{
    if (!isRow(index))
        return;
    QVector<DeviceTree::Device>& listed = m_accounts[index].listedDevices;
    for (const DeviceTree::Device& device : devices) {
        // Checked against the growing list, so a device that comes twice within one call is added
        // once.
        if (!DeviceTree::containsSame(listed, device))
            listed.append(device);
    }
}

void CloudAccountsModel::setWholeList(const QString& email, const QVector<DeviceTree::Device>& devices)
{
    for (CloudAccount& account : m_accounts) {
        // The loop goes on after a match, because addNewAccount accepts an address that is already
        // in the list.
        if (account.email != email)
            continue;
        account.listedDevices = devices;
        account.wholeListRead = true;
    }
}

QVector<CloudAccount> CloudAccountsModel::accountsWithUnreadLists() const
{
    QVector<CloudAccount> unread;
    std::copy_if(m_accounts.begin(), m_accounts.end(), std::back_inserter(unread),
                 [](const CloudAccount& account) { return !account.wholeListRead; });
    return unread;
}

bool CloudAccountsModel::isListed(const DeviceTree::Device& device) const
{
    return std::any_of(m_accounts.begin(), m_accounts.end(), [&device](const CloudAccount& account) {
        return DeviceTree::containsSame(account.listedDevices, device);
    });
}

void CloudAccountsModel::setAccounts(const QVector<CloudAccount>& accounts)
{
    beginResetModel();
    m_accounts = accounts;
    endResetModel();
}
