#pragma once

#include "Alarms/AlarmSettingsManager.h"
#include "ConnectedDevice.h"
#include "DeviceReadout.h"
#include "DeviceRestart.h"
#include "DeviceTree/Items.h"
#include "Devices/CameraNames.h"
#include "Devices/OperatingModeSettings.h"
#include "Devices/StorageManager.h"
#include "Firmware/FirmwareUpgrade.h"
#include "Network/NetworkSettings.h"
#include "Network/TimeSettings.h"
#include "Network/WifiSettings.h"
#include "PasswordChange.h"
#include "PersonDatabase/SortFilterTable.h"
#include "Recording/RecordSettings.h"
#include "SettingsManager.h"
#include "SettingsMenuBuilder.h"

#include <QDebug>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <zsdk/types.h>

class QQmlEngine;

// The root of the device settings: the device connected to the main video window (ConnectedDevice,
// which every page reaches it through), the settings menu built from its features, its cloud
// information and QR text, the password change, and the reboot and reset. Its device calls run off
// the GUI thread; their results land here on the GUI thread, unless a newer device came since.
class SettingsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString cloudMacAddress READ cloudMacAddress NOTIFY cloudInfoChanged)
    Q_PROPERTY(QString cloudFirmware READ cloudFirmware NOTIFY cloudInfoChanged)
    Q_PROPERTY(QString cloudProtocolVersion READ cloudProtocolVersion NOTIFY cloudInfoChanged)
    Q_PROPERTY(QString cloudDriverSeries READ cloudDriverSeries NOTIFY cloudInfoChanged)
    Q_PROPERTY(DeviceTree::Device device READ device NOTIFY cloudInfoChanged)
    Q_PROPERTY(QString deviceModel READ deviceModel NOTIFY cloudInfoChanged)
    Q_PROPERTY(bool isLastestFw READ isLastestFw NOTIFY cloudInfoChanged)
    Q_PROPERTY(QString qrCode READ qrCode NOTIFY cloudInfoChanged)

public:
    // What the operator is asked to confirm first.
    enum class Confirmation
    {
        Reboot,
        Reset,
        FormatStorage
    };
    Q_ENUM(Confirmation)

    explicit SettingsController(QObject* parent = nullptr);
    ~SettingsController() override;

    // Driven by the device controller: a device connected to window 0, in this order. The
    // previous device's menu, cloud data and firmware stamp go at once; the new menu is shown when
    // the new device's features and information have both arrived.
    void setDevice(const DeviceTree::Device& device);
    void setLoginId(ZSDK_LoginId login);
    // The main window replaced the device's dropped login (see ConnectedDevice::replaceLogin).
    void replaceLogin(ZSDK_LoginId dropped, ZSDK_LoginId login) { m_connected.replaceLogin(dropped, login); }
    void buildSettingsTree();
    // Window 0 disconnected, or shutdown: the device's cloud data and login are forgotten.
    void clearDeviceInfo();
    // Window 0 took a saved view: a restarted device no longer comes back into it.
    void viewConnected() { m_connected.viewConnected(); }
    ZSDK_LoginId loginId() const { return m_connected.login(); }
    ConnectedDevice* connectedDevice() { return &m_connected; }

    void registerQml(QQmlEngine* engine);
    SettingsManager* settingsManager() { return &m_settingsManager; }
    // Whether the live video opens first after a connection (the first menu highlight).
    void setShowLiveView(std::function<bool()> showLiveView) { m_showLiveView = std::move(showLiveView); }
    // The restart time of a rebooted device and the pause after a reset (tests shorten them).
    void setWaits(int rebootMs, int resetMs);
    // How long a new password whose write stayed unanswered is tried (tests shorten it).
    void setPasswordCheck(int retryMs);
    // The devices' factory account: a reset device is logged in to with it again.
    void setFactoryAccount(const QString& user, const QString& password);
    // Returns once the device reads asked so far have run and their results arrived (tests).
    void waitForDeviceCalls();
    // Ends every restart and reset at once (no reconnection follows) and waits for the device calls
    // (shutdown, restart).
    void stopThreads();

    QString cloudMacAddress() const { return m_cloudInfo.cloudMacAddress; }
    QString cloudFirmware() const { return m_cloudInfo.cloudFirmware; }
    QString cloudProtocolVersion() const { return m_cloudInfo.cloudProtocolVersion; }
    QString cloudDriverSeries() const { return m_cloudInfo.cloudDriverSeries; }
    DeviceTree::Device device() const { return m_connected.device(); }
    QString deviceModel() const { return m_cloudInfo.deviceModel; }
    bool isLastestFw() const { return m_cloudInfo.isLastestFw; }
    QString qrCode() const { return m_qrCode; }

    Q_INVOKABLE void changePassword(const QString& newPassword);
    // The wired network page: its object, after starting a read of the device's values; the write
    // of the page's values.
    Q_INVOKABLE QObject* networkSettings();
    Q_INVOKABLE void setNetworkSettings();
    WifiSettings* wifiSettings() { return &m_wifiSettings; }
    ScanWifi* wifiScan() { return &m_wifiScan; }
    TimeSettings* timeSettings() { return &m_timeSettings; }

    // The service page's buttons: the operator confirms first (confirmationAsked), then the answer
    // Yes calls rebootDevice or resetDevice.
    Q_INVOKABLE void askReboot() { emit confirmationAsked(Confirmation::Reboot, device().getName()); }
    Q_INVOKABLE void askReset() { emit confirmationAsked(Confirmation::Reset, device().getName()); }
    // The storage page's format button: the operator confirms the checked disk first.
    Q_INVOKABLE void askFormat();

    // The storage, camera-name and operating-mode pages: reads and writes of the connected device
    // (their pages' "loaded" follows the reads).
    Q_INVOKABLE void getStorageInfo();
    Q_INVOKABLE void getChannelsNameInfo();
    Q_INVOKABLE void setChannelsNameInfo();
    Q_INVOKABLE void getOperatingModeSettings();
    // Writes the picked mode; the device restarts (once, with the reconnection) only when it
    // says it must.
    Q_INVOKABLE void setOperatingModeSettings();
    // The person database: the application root's "userDatabase" object shows the loaded page and
    // carries the changes; loads and changes run in order, off the GUI thread.
    void setUserDatabase(SortFilterTable* userDatabase);
    Q_INVOKABLE void getUserDatabase(uint pageNumber = 1, int personType = ZSDK_STD_PERSON_WHITE_LIST,
                                     uint usersPerPage = 20);
    Q_INVOKABLE void addPersonToUserDatabase();
    // True when the edit was sent (the page reloads then; a refused edit keeps its form).
    Q_INVOKABLE bool editPersonInUserDatabase();
    Q_INVOKABLE void deletePersonFromUserDatabase();
    StorageManager* storageManager() { return &m_storageManager; }
    VideoSettingsManager* videoSettingsManager() { return &m_videoSettingsManager; }
    OperatingModeSettingsManager* operatingModeSettingsManager() { return &m_operatingModeSettingsManager; }

    // The maintenance page: the newest firmware from the firmware service, or a package file the
    // operator chose (a file URL). True when the upload has started.
    Q_INVOKABLE bool autoUpdateFirmware();
    Q_INVOKABLE bool manualUpdateFirmware(const QString& fileUrl);
    FirmwareUpgrade* firmwareUpgrade() { return &m_firmwareUpgrade; }
    // The recording page: a read of the connected device, the write of what it read.
    Q_INVOKABLE void getRecordSettings();
    Q_INVOKABLE void setRecordSettings();
    RecordSettingsManager* recordSettingsManager() { return &m_recordSettingsManager; }
    // The motion pages: the same. The write is refused (false) unless the last read succeeded.
    Q_INVOKABLE bool getAlarmMotionSettings();
    Q_INVOKABLE bool setAlarmMotionSettings();
    AlarmSettingsManager* alarmSettingsManager() { return &m_alarmSettingsManager; }
    // The layer reports an upload's states here, on a thread of its own; the user data names the
    // upload, whose handler turns them into the wait's texts.
    static void upgradeCallback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result,
                                void* userData);

signals:
    void deviceChanged();
    void cloudInfoChanged();
    void rebootDevice();
    void resetDevice();
    // Popups and requests for the application root.
    void showMessage(const QString& text);
    void showWait(const QString& text);
    void closeWait();
    void confirmationAsked(SettingsController::Confirmation what, const QString& deviceName);
    // A restarted device comes back into window 0: its record, with the account it has now.
    void relogin(const DeviceTree::Device& device);
    void disconnectDevice();
    // A device took a new account (a new password, the factory account after a reset): every tree
    // entry of that device follows, and is saved, whether or not it is still the connected one.
    void deviceAccountChanged(const DeviceTree::Device& device);
    // The firmware upgrade's wait, in its text colour, and the changes of its text.
    void showFirmwareWait(const QString& text, const QString& textColor);
    void setWaitMessage(const QString& text);
    // A person-database load has ended and its page is shown.
    void stdDataFilled();

public slots:
    void onReboot();
    void onReset();

private:
    // A restart (or reset) of the connected device, with its popups and window requests.
    DeviceRestart* startRestart();
    void forgetCloudInfo();
    void showMenuWhenRead();
    void updateQrCode();
    // The device's account changed: the QR text, the next login, the tree entries and the
    // reconnection of a restart of that device follow.
    void takeAccount(const DeviceTree::Device& changed);
    void passwordChangeAnswered(const DeviceTree::Device& changed, const PasswordChangeAnswer& answer);

    // First: the pages below and the calls of this object use it until they go.
    ConnectedDevice m_connected;
    SettingsManager m_settingsManager;
    CloudInfo m_cloudInfo;
    // The current device's information and features, once they arrived.
    bool m_cloudInfoRead = false;
    std::optional<DeviceFeatures> m_features;
    QString m_qrCode;
    std::function<bool()> m_showLiveView;
    int m_rebootWaitMs = 120000;
    int m_resetWaitMs = 5000;
    QString m_factoryUser;
    QString m_factoryPassword;
    std::shared_ptr<std::atomic<bool>> m_passwordStop = std::make_shared<std::atomic<bool>>(false);
    PasswordCheck m_passwordCheck;
    QList<QPointer<DeviceRestart>> m_restarts;
    NetworkSettings m_networkSettings{m_connected};
    WifiSettings m_wifiSettings{m_connected};
    ScanWifi m_wifiScan{m_wifiSettings};
    TimeSettings m_timeSettings{m_connected};
    StorageManager m_storageManager{m_connected};
    VideoSettingsManager m_videoSettingsManager{m_connected};
    OperatingModeSettingsManager m_operatingModeSettingsManager{m_connected};
    FirmwareUpgrade m_firmwareUpgrade;
    RecordSettingsManager m_recordSettingsManager{m_connected};
    AlarmSettingsManager m_alarmSettingsManager{m_connected};
    QPointer<SortFilterTable> m_userDatabase;
    // The newest load: an older one's page is dropped.
    quint64 m_lastPersonLoad = 0;
};
