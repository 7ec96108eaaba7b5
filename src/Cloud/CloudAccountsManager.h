#pragma once

#include "CloudAccountsModel.h"
#include "ConfigSections.h"
#include "DeviceTaskRunner.h"
#include "DeviceTree/Items.h"

#include <QModelIndex>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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

public:
    CloudAccountsManager(Config* config, DeviceTree::Manager* trees, QObject* parent = nullptr);
    ~CloudAccountsManager() override;

    // The key that identifies the application to the cloud account service (a deployment setting).
    void setClientKey(const QString& key) { m_clientKey = key; }

    Q_INVOKABLE bool initCloudDeviceTree(int cloudAccountIndex) override;
    // Fetches the folder's content off this thread; it replaces what the folder held once the service
    // answered, unless the shown tree changed meanwhile.
    Q_INVOKABLE void initCloudFolder(const QModelIndex& index);
    bool openingFolder() const { return m_folderCalls.openWaits() > 0; }
    // The account whose tree is shown now, -1 when the shown tree is no account's.
    Q_INVOKABLE int shownAccount() const;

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

    // The calls off this thread (folder fetches, and the reads of account lists that a deletion waits
    // for): dropped, with their answers (the client's close); waited for at most `msecs` (false when
    // one still runs then; an answer that came meanwhile is applied once this thread's events are
    // processed).
    void abandonWork();
    // The client's next cycle (the settings' restart) begins: calls made from now on run again, those
    // abandoned before stay dropped. The layer's session went with the close: no account is signed in.
    void resumeWork();
    bool waitForWork(int msecs);

signals:
    // A text for the user (a refused sign-in).
    void showMessage(const QString& message);
    void folderOpened(int folderIndex);
    void openingFolderChanged();
    // A deleted account took these devices with it (no account of the list has them, and the local
    // tree has no entry of them): every window that shows one lets it go. The tree's windows have
    // been told already.
    void devicesWithdrawn(const QVector<DeviceTree::Device>& devices);

private:
    // What one read of an account's whole list found.
    struct ListRead
    {
        QString email;
        bool read = false;
        QVector<DeviceTree::Device> devices;
    };
    // How one account's walk through its folders ended.
    enum class WalkEnd
    {
        Read,     // every folder was read
        Failed,   // a request failed (or the reads were abandoned)
        Unlisted, // the account left the list (or changed its sign-in) before the walk ended
    };
    // Accounts to read, by e-mail address, each with its sign-in.
    using AccountLogins = std::vector<std::pair<QString, ZSDK_CloudLoginInfo>>;

    void onAccountDeleted(int index, const CloudAccount& account);
    // Copies the list's sign-ins for the reads' threads (see m_listedLogins).
    void noteListedAccounts();
    // Whether the list still holds an account with that sign-in (any thread).
    bool isListed(const ZSDK_CloudLoginInfo& request) const;
    // Whether work started in that cycle of the client was abandoned since (any thread).
    bool abandoned(quint64 cycle) const { return m_abandoned || cycle != m_workCycle; }
    // The shown tree's account's sign-in (any thread).
    ZSDK_CloudLoginInfo shownLogin() const;
    void setShownLogin(const ZSDK_CloudLoginInfo& login);
    // Whether the layer's session is that shown account's. Under m_sessionMutex.
    bool sessionIsShown(const ZSDK_CloudLoginInfo& shown) const
    {
        return !shown.login.empty() && m_sessionLogin == shown.login;
    }
    // Signs the shown account in again after another account's; when refused, ends the session
    // rather than leave it to another account. Under m_sessionMutex.
    void signInShown(const ZSDK_CloudLoginInfo& shown);
    // Off this thread, after a deletion: ends the session if it is still the deleted account's (a
    // sign-in of it under way at the deletion may have finished since), signed in before the deletion
    // (`signInsBefore`: sign-ins begun by then), in the client's cycle of the deletion.
    void endDeletedSession(const std::string& deleted, quint64 cycle, quint64 signInsBefore);
    // A sign-in of the session (under m_sessionMutex): on success the session is the request's.
    bool signIn(const ZSDK_CloudLoginInfo& request, ZSDK_CloudUserInfo* user, ZSDK_Result* result);
    // Leaves the layer's session to no account. Under m_sessionMutex.
    void endSession();
    ZSDK_CloudLoginInfo loginRequest(const CloudAccount& account) const;
    // Withdraws those of the devices that no account of the list and no local entry holds; reads
    // the lists not read yet first when one of them may list a device.
    void withdrawUnheld(const QVector<DeviceTree::Device>& devices);
    void withdraw(const QVector<DeviceTree::Device>& devices);
    bool isHeld(const DeviceTree::Device& device) const;
    // On the folder calls' thread: the content of a folder of the shown account.
    ZSDK_CloudUserDeviceList fetchShownFolder(const ZSDK_CloudUserInfo& folder, quint64 cycle);
    // On the runner's thread: every account's whole list, each from its top folder down.
    QVector<ListRead> readWholeLists(const AccountLogins& accounts, quint64 cycle);
    // Back on this thread: the lists read are whole; the devices none holds go.
    void onListsRead(const QVector<DeviceTree::Device>& undecided, const AccountLogins& asked,
                     const QVector<ListRead>& answers);
    // One account's walk, from its top folder down; the session is taken for one request at a time.
    WalkEnd readWholeList(const ZSDK_CloudLoginInfo& request, QVector<DeviceTree::Device>& devices,
                          quint64 cycle);

    Config* m_config;
    DeviceTree::Manager* m_trees;
    QString m_clientKey;
    CloudAccountsModel m_model;
    DeviceTree::Root m_accountTreeRoot;
    ZSDK_CloudUserInfo m_userInfo;
    ZSDK_CloudUserDeviceList m_deviceList;

    // The layer keeps one cloud session, the last sign-in's. A call of the shown tree (a sign-in and
    // its top folder, a folder fetch, the end of a deleted account's session) holds this lock; a read of
    // another account's list holds it for one request at a time, and signs its account in again when the
    // shown tree took the session meanwhile. The reads sign the shown account in again when done, and a call
    // of the shown tree between two requests of a read signs it in itself, so that its folders still open.
    std::mutex m_sessionMutex;
    // Takes the lock for a call of the shown tree, ahead of the reads of other accounts.
    std::unique_lock<std::mutex> shownSessionLock();
    // Takes the lock for one read of another account, or its final sign-in of the shown one, once
    // no call of the shown tree waits for it.
    std::unique_lock<std::mutex> backgroundSessionLock();
    std::atomic<int> m_shownWaiting{0};
    std::condition_variable m_shownTurn;
    // The e-mail address and password of every account of the list, for the reads: a read queued
    // for an account deleted (or given another sign-in) since is dropped. The reads check it under
    // m_sessionMutex before each sign-in; a deletion (on the GUI thread, which never waits for the
    // session) changes it without that lock: a sign-in already under way then may finish, and the
    // deletion's end of the session comes after it.
    mutable std::mutex m_listedMutex;
    std::vector<std::pair<std::string, std::string>> m_listedLogins; // under m_listedMutex
    // Written on this thread only (a sign-in under m_sessionMutex too, a deletion without it); read
    // by the workers.
    mutable std::mutex m_shownMutex;
    ZSDK_CloudLoginInfo m_shownLogin; // the shown tree's account; no login: none. Under m_shownMutex
    // The e-mail address of the account the layer's session is (its last sign-in that answered);
    // empty: none. A refused sign-in leaves the session that was.
    std::string m_sessionLogin;
    quint64 m_sessionSignIn = 0;            // the number of the sign-in the session is
    std::atomic<quint64> m_signInsBegun{0}; // sign-ins begun, each numbered
    std::atomic<bool> m_abandoned{false};
    std::atomic<quint64> m_workCycle{0}; // one per resumeWork: work of an earlier cycle stays dropped
    // Last: their calls end before the members they use go.
    DeviceTasks::DeviceTaskRunner m_folderCalls; // a change of the shown tree drops their answers
    DeviceTasks::DeviceTaskRunner m_reads;
};
