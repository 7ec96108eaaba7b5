#pragma once

#include "DeviceCallQueue.h"
#include "DeviceInfo.h"
#include "DeviceTree/Items.h"
#include "DeviceTree/Manager.h"
#include "PTZController.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <zsdk/types.h>

class DeviceWorker;
class SettingsController;

// Connects what the operator picks in the device tree (a device or a saved view) to a video window,
// starts the free-address search and the address application, answers whether the connected device
// has an archive, and owns the PTZ control of the main window. Lives on the GUI thread; its device
// calls (PTZ, the archive check) run on a call queue of their own.
class DeviceController : public QObject, public DeviceTree::ItemConnector
{
    Q_OBJECT
    Q_PROPERTY(bool archiveAvailable READ isArchiveAvailable NOTIFY archiveAvailableChanged)

public:
    explicit DeviceController(QObject* parent = nullptr);
    ~DeviceController() override;

    // The number of relay connections asked for a recorder (the page's channel limit).
    void setChannelLimit(std::function<int()> channelLimit) { m_channelLimit = std::move(channelLimit); }

    void startWorker();
    // Ends the device worker: a connection under way runs to its end (within the layer's time-outs),
    // those still queued return at once. The wait is bounded by the stop limit; past it a line is
    // logged and the worker's thread is left to end by itself.
    void stopAll();
    static constexpr std::chrono::milliseconds kWorkerStopLimit{60000};
    void setWorkerStopLimit(std::chrono::milliseconds limit) { m_workerStopLimit = limit; }
    void connectView(const DeviceTree::View& view, int windowID) override;
    void connectDevice(const DeviceTree::Device& device, int windowID) override;
    void disconnectWindow(int windowID) override;
    // The PTZ control's QML type; the video page needs it whether or not a controller runs.
    static void registerQml();

    PTZController* ptzController() { return &m_ptz; }
    // The PTZ control of a video window's current camera (window 0: the main window's).
    Q_INVOKABLE PTZController* ptzControllerOf(int windowID);
    // The device settings follow the main window's device (null: none).
    // A new account of a device (its password changed through the settings) reaches the video
    // windows' sources of it too.
    void setSettingsController(SettingsController* settings);
    // The login and device of the main window's last device connection (what settings work on).
    ZSDK_LoginId currentLogin() const { return m_currentLogin; }
    const DeviceTree::Device& currentDevice() const { return m_currentDevice; }
    const DeviceInfo& deviceInfo() const { return m_deviceInfo; }

    Q_INVOKABLE void findFreeIp(const QString& hostName, bool isWiFi = false);
    Q_INVOKABLE void applyIp(const DeviceTree::Device& device);
    Q_INVOKABLE void applyChannelCount(int channelCount);
    // The last answer for the main window's device: false without one, true when the device could not
    // tell. Asked again, off the GUI thread, at each device connection and by checkArchiveAvailable.
    Q_INVOKABLE bool isArchiveAvailable() const { return m_archiveAvailable; }
    Q_INVOKABLE void checkArchiveAvailable();
    // Returns once the device calls asked so far have run (tests, shutdown).
    void waitForDeviceCalls();

signals:
    void itemConnected(bool success, DeviceTree::ItemType::Enum itemType, int windowID);
    void itemDisconnected(int windowID);
    // windowGeneration: the window's state when the connection was asked (FFmpegCameraManager::generation).
    void connectDeviceSignal(DeviceTree::Device device, int windowID, int windowGeneration);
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
    void archiveAvailableChanged(bool available);

public slots:
    void onDeviceConnected(bool success, int windowID, ZSDK_LoginId loginId, DeviceTree::Device device,
                           DeviceInfo deviceInfo);
    void onFoundFreeIp(QString ip, QString netmask, QString gateway, QString hostName, bool isWiFi);
    void onInitDeviceSettings(bool success);
    void onCameraManagerInitFinished(int windowID);
    void setInitSlot(int windowID);

private:
    // The worker's report, unless the window has changed since the state it belongs to.
    void onWorkerReport(bool success, int windowID, ZSDK_LoginId loginId, const DeviceTree::Device& device,
                        const DeviceInfo& deviceInfo, int windowGeneration);
    void clearCurrent();
    // The main window replaced a login its device no longer took: the settings and the archive check
    // move to the new one before the old one is logged out.
    void onLoginReplaced(ZSDK_LoginId dropped, ZSDK_LoginId login);
    void setArchiveAvailable(bool available);

    // First: the PTZ control posts to it; reset first in the destructor, so that no call runs on
    // without the objects it answers to.
    std::unique_ptr<DeviceCallQueue> m_calls = std::make_unique<DeviceCallQueue>();
    PTZController m_ptz;
    std::map<int, std::unique_ptr<PTZController>> m_windowPtz; // the extra windows', made when asked
    QPointer<DeviceWorker> m_worker;
    QPointer<QThread> m_workerThread;
    std::chrono::milliseconds m_workerStopLimit = kWorkerStopLimit;
    ZSDK_LoginId m_currentLogin = nullptr;
    DeviceTree::Device m_currentDevice;
    DeviceInfo m_deviceInfo;
    bool m_archiveAvailable = false;
    std::function<int()> m_channelLimit;
    SettingsController* m_settings = nullptr; // not owned; outlives this object
};
