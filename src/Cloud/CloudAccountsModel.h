#pragma once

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

    void setAccounts(const QVector<CloudAccount>& accounts);
    const QVector<CloudAccount>& accounts() const { return m_accounts; }

signals:
    void cleanAll();
    // A row left the list (after the removal), so that whoever keeps a row number can follow.
    void accountDeleted(int index);

private:
    bool isRow(int index) const { return index >= 0 && index < m_accounts.size(); }

    QVector<CloudAccount> m_accounts;
};
