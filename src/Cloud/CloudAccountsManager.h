#pragma once

#include "CloudAccountsModel.h"
#include "ConfigSections.h"
#include "DeviceTree/Items.h"

#include <QModelIndex>
#include <QObject>
#include <memory>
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

public:
    CloudAccountsManager(Config* config, DeviceTree::Manager* trees, QObject* parent = nullptr);
    ~CloudAccountsManager() override;

    // The key that identifies the application to the cloud account service (a deployment setting).
    void setClientKey(const QString& key) { m_clientKey = key; }

    Q_INVOKABLE bool initCloudDeviceTree(int cloudAccountIndex) override;
    Q_INVOKABLE void initCloudFolder(const QModelIndex& index);
    // The account whose tree is shown now, -1 when the shown tree is no account's.
    Q_INVOKABLE int shownAccount() const;

    bool load(const QJsonArray& accounts) override;
    QJsonArray save() const override;

    // The items of a folder's content: its sub-folders (each with one placeholder device, so that
    // it can be opened) first, then its devices.
    static std::unique_ptr<DeviceTree::Item>
    parseZSDkCloudUserDevice(const ZSDK_CloudUserDeviceList& content);
    void initFolderContent(const DeviceTree::Item& container, QModelIndex index, const QString& folderName);

    // Publishes the account list to QML as "cloudAccountsModel" and the manager as "cirrodesk".
    void registerQml(QQmlEngine* engine);

    CloudAccountsModel* model() { return &m_model; }
    const ZSDK_CloudUserInfo& userInfo() const { return m_userInfo; }

signals:
    // A text for the user (a refused sign-in).
    void showMessage(const QString& message);
    void folderOpened(int folderIndex);
    // A deleted account took these devices with it (no account of the list has them): every window
    // that shows one lets it go. The tree's windows have been told already.
    void devicesWithdrawn(const QVector<DeviceTree::Device>& devices);

private:
    void onAccountDeleted(int index, const CloudAccount& account);

    Config* m_config;
    DeviceTree::Manager* m_trees;
    QString m_clientKey;
    CloudAccountsModel m_model;
    DeviceTree::Root m_accountTreeRoot;
    ZSDK_CloudUserInfo m_userInfo;
    ZSDK_CloudUserDeviceList m_deviceList;
};
