#pragma once

#include "CloudAccountsModel.h"
#include "CloudCalls.h"
#include "ConfigSections.h"
#include "DeviceTree/Items.h"

#include <QModelIndex>
#include <QObject>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zsdk/cloud.h>

class Config;
class QQmlEngine;

namespace DeviceTree {
class Manager;
}

// Signs in to the user's cloud accounts through the device-control layer and shows an account's
// folders and devices as the device tree, filled folder by folder as the user opens them. It is
// also the configuration file's section of the accounts ("cloudAccounts").
class CloudAccountsManager : public QObject, public CloudAccountsSection
{
    Q_OBJECT
    // A folder of the shown tree is being fetched; its content comes once the service answered.
    Q_PROPERTY(bool openingFolder READ openingFolder NOTIFY openingFolderChanged)
    // An account's sign-in and its top folder are on their way; its tree comes once they answered.
    Q_PROPERTY(bool openingAccount READ openingAccount NOTIFY openingAccountChanged)

public:
    CloudAccountsManager(Config* config, DeviceTree::Manager* trees, QObject* parent = nullptr);
    // Waits for no request: one under way ends on its own, and its answer goes unseen.
    ~CloudAccountsManager() override;

    // The key that identifies the application to the cloud account service (a deployment setting).
    void setClientKey(const QString& key) { m_clientKey = key; }

    // Signs in to the account of that row off this thread and shows its tree once its top folder
    // came, unless another tree was asked for meanwhile (accountShown tells of it). A failure says
    // so and leaves the shown tree. False for no such row.
    Q_INVOKABLE bool initCloudDeviceTree(int cloudAccountIndex) override;
    // Fetches the folder's content off this thread; it replaces what the folder held once the service
    // answered, unless the shown tree changed meanwhile. A failure says so and leaves the folder as it
    // was, its placeholder with it: opening it again fetches it again.
    Q_INVOKABLE void initCloudFolder(const QModelIndex& index);
    bool openingFolder() const { return m_openingFolders > 0; }
    bool openingAccount() const { return m_openingAccounts > 0; }
    // The account whose tree is shown now, -1 when the shown tree is no account's.
    Q_INVOKABLE int shownAccount() const;
    // The account whose tree was asked for last and is still on its way, -1 for none.
    Q_INVOKABLE int accountOnItsWay() const;

    bool load(const QJsonArray& accounts) override;
    QJsonArray save() const override;

    // The items of a folder's content of that account: its sub-folders (each with one placeholder
    // device, so that it can be opened) first, then its devices, each naming the account.
    static std::unique_ptr<DeviceTree::Item> parseZSDkCloudUserDevice(const ZSDK_CloudUserDeviceList& content,
                                                                      const QString& account);
    void initFolderContent(const DeviceTree::Item& container, QModelIndex index, const QString& folderName);

    // Publishes the account list to QML as "cloudAccountsModel" and the manager as "cirrodesk".
    void registerQml(QQmlEngine* engine);

    CloudAccountsModel* model() { return &m_model; }
    const ZSDK_CloudUserInfo& userInfo() const { return m_userInfo; }

    // The calls off this thread (sign-ins, folder fetches, and the reads of account lists that a
    // deletion waits for): dropped, with their answers (the client's close); waited for at most
    // `msecs` (false when one still runs then; an answer that came meanwhile is applied once this
    // thread's events are processed).
    void abandonWork();
    // The client's next cycle (the settings' restart) begins: calls made from now on run again, those
    // abandoned before stay dropped. The layer's session went with the close: no account is signed in.
    void resumeWork();
    bool waitForWork(int msecs);

signals:
    // A text for the user (a refused or failed sign-in, a folder that could not be fetched).
    void showMessage(const QString& message);
    // The tree of the account of that row is shown now.
    void accountShown(int row);
    void folderOpened(int folderIndex);
    void openingFolderChanged();
    void openingAccountChanged();
    // A deleted account took these devices with it (no account of the list has them, and the local
    // tree has no entry of them): every window that shows one lets it go. The tree's windows have
    // been told already.
    void devicesWithdrawn(const QVector<DeviceTree::Device>& devices);

private:
    // The layer's cloud session and what the calls off this thread share with this object.
    class Session;
    struct ListRead;
    struct ShowAnswer;
    struct FolderAnswer;

    void onAccountDeleted(int index, const CloudAccount& account);
    // The shown account's new password is the one its next calls sign in with.
    void onAccountEdited(int index, const CloudAccount& before);
    // The list's sign-ins: e-mail address and password of every account.
    std::vector<std::pair<std::string, std::string>> listedLogins() const;
    // Copies the list's sign-ins for the calls' threads.
    void noteListedAccounts();
    void onAccountAnswered(const ZSDK_CloudLoginInfo& request, quint64 generation, const ShowAnswer& answer);
    ZSDK_CloudLoginInfo loginRequest(const CloudAccount& account) const;
    // Withdraws those of the devices that no account of the list and no local entry holds; reads
    // the lists not read yet first when one of them may list a device.
    void withdrawUnheld(const QVector<DeviceTree::Device>& devices);
    void withdraw(const QVector<DeviceTree::Device>& devices);
    bool isHeld(const DeviceTree::Device& device) const;
    // Back on this thread: the lists read are whole; the devices none holds go.
    void onListsRead(const QVector<DeviceTree::Device>& undecided,
                     const std::vector<std::pair<QString, ZSDK_CloudLoginInfo>>& asked,
                     const QVector<ListRead>& answers);

    Config* m_config;
    DeviceTree::Manager* m_trees;
    QString m_clientKey;
    CloudAccountsModel m_model;
    DeviceTree::Root m_accountTreeRoot;
    ZSDK_CloudUserInfo m_userInfo;
    // The sign-in of the account whose tree is shown; no login: none.
    ZSDK_CloudLoginInfo m_displayed;
    // The row asked for last, while its answer is on its way; -1 when none is, or it was deleted.
    int m_askedRow = -1;
    int m_openingFolders = 0;
    int m_openingAccounts = 0;
    std::shared_ptr<Session> m_session;
    // Last: the answers stop reaching this object before its members go.
    CloudCalls m_calls{this};
};
