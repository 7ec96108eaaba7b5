#pragma once

#include "DeviceInfo.h"
#include "DeviceTree/Items.h"
#include "DeviceTree/Manager.h"
#include "PTZController.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <functional>
#include <zsdk/types.h>

class DeviceWorker;

// Connects what the operator picks in the device tree (a device or a saved view) to a video window,
// starts the free-address search and the address application, answers whether the connected device
// has an archive, and owns the PTZ control of the main window. Lives on the GUI thread.
class DeviceController : public QObject, public DeviceTree::ItemConnector
{
    Q_OBJECT

public:
    explicit DeviceController(QObject* parent = nullptr);
    ~DeviceController() override;

    // The number of relay connections asked for a recorder (the page's channel limit).
    void setChannelLimit(std::function<int()> channelLimit) { m_channelLimit = std::move(channelLimit); }

    void startWorker();
    void stopAll();
    void connectView(const DeviceTree::View& view, int windowID) override;
    void connectDevice(const DeviceTree::Device& device, int windowID) override;
    void disconnectWindow(int windowID) override;
    void registerQml();

    PTZController* ptzController() { return &m_ptz; }
    // The login and device of the main window's last device connection (what settings work on).
    ZSDK_LoginId currentLogin() const { return m_currentLogin; }
    const DeviceTree::Device& currentDevice() const { return m_currentDevice; }
    const DeviceInfo& deviceInfo() const { return m_deviceInfo; }

    Q_INVOKABLE void findFreeIp(const QString& hostName, bool isWiFi = false);
    Q_INVOKABLE void applyIp(const DeviceTree::Device& device);
    Q_INVOKABLE void applyChannelCount(int channelCount);
    Q_INVOKABLE bool isArchiveAvailable();

signals:
    void itemConnected(bool success, DeviceTree::ItemType::Enum itemType, int windowID);
    void itemDisconnected(int windowID);
    void connectDeviceSignal(DeviceTree::Device device, int windowID);
    void foundFreeIp(QString ip, QString netmask, QString gateway, QString dns1, QString dns2,
                     QString hostName, bool isWiFi);
    void applyIpFinished(bool success, QString message);
    void initSettings(bool success);
    // For the popup channel and the device tree (connected by the application's root).
    void showMessage(QString text);
    void showDialog(QUrl source);
    void connectedDeviceUpdated(DeviceTree::Device device);
    // The main window's device changed (login null: none), for the settings pages.
    void currentDeviceChanged();

public slots:
    void onDeviceConnected(bool success, int windowID, ZSDK_LoginId loginId, DeviceTree::Device device,
                           DeviceInfo deviceInfo);
    void onFoundFreeIp(QString ip, QString netmask, QString gateway, QString hostName, bool isWiFi);
    void onInitDeviceSettings(bool success);
    void onCameraManagerInitFinished(int windowID);
    void setInitSlot(int windowID);

private:
    void clearCurrent();

    PTZController m_ptz;
    QPointer<DeviceWorker> m_worker;
    QPointer<QThread> m_workerThread;
    ZSDK_LoginId m_currentLogin = nullptr;
    DeviceTree::Device m_currentDevice;
    DeviceInfo m_deviceInfo;
    std::function<int()> m_channelLimit;
};
