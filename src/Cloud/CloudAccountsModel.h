#pragma once

#include "DeviceTree/Items.h"

#include <QAbstractListModel>
#include <QString>
#include <QVector>

// One account of the cloud account service.
struct CloudAccount
{
    QString email;
    QString password;
    // The account whose tree is shown; at most one is.
    bool highlighted = false;
    bool checked = false;
    // The devices the service listed for the account since the list was read (its top folder and
    // each folder opened), one entry per device: what the operator no longer watches once the
    // account is deleted. Not stored.
    QVector<DeviceTree::Device> listedDevices;
    // Whether listedDevices is the whole list: every folder of the account was read. Otherwise the
    // account may list devices nobody has seen yet.
    bool wholeListRead = false;
};

// The list of the user's cloud accounts, as QML's account list shows it.
class CloudAccountsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        HighlightedRole = 257,
        CheckedRole,
        EmailRole,
        PasswordRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void setHighlighted(int index);
    Q_INVOKABLE void clearHighlighted();
    Q_INVOKABLE void addNewAccount(const QString& email, const QString& password);
    Q_INVOKABLE void editAccount(int index, const QString& email, const QString& password);
    Q_INVOKABLE void deleteAccount(int index);
    // The row of the highlighted account, -1 when none is.
    Q_INVOKABLE int highlightedRow() const;

    // Adds the devices the service listed for the account at that row (see CloudAccount::listedDevices).
    void addListedDevices(int index, const QVector<DeviceTree::Device>& devices);
    // The whole list of the accounts signed in with that e-mail address (every folder read).
    void setWholeList(const QString& email, const QVector<DeviceTree::Device>& devices);
    // Whether an account of the list had that device (by its identity) listed.
    bool isListed(const DeviceTree::Device& device) const;
    // The accounts whose whole list was not read: any of them may list a device no list shows.
    QVector<CloudAccount> accountsWithUnreadLists() const;

    void setAccounts(const QVector<CloudAccount>& accounts);
    const QVector<CloudAccount>& accounts() const { return m_accounts; }

signals:
    void cleanAll();
    // A row left the list (after the removal), with the account it held, so that whoever keeps a row
    // number or shows the account's devices can follow.
    void accountDeleted(int index, const CloudAccount& account);
    // The account at that row was edited, with what it was before; emitted before dataChanged, so
    // that whoever signs it in follows the new sign-in before anything else sees it.
    void accountEdited(int index, const CloudAccount& before);

private:
    bool isRow(int index) const { return index >= 0 && index < m_accounts.size(); }

    QVector<CloudAccount> m_accounts;
};
