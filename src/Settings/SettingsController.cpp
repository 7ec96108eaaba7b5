#include "SettingsController.h"

#include "FinalWait.h"
#include "FirmwareUpload.h"
#include "LoginRecord.h"
#include "PasswordChange.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <utility>
#include <zsdk/lifecycle.h>
#include <zsdk/settings.h>

SettingsController::SettingsController(QObject* parent) : QObject(parent)
{
    m_passwordCheck.stop = m_passwordStop;
    connect(&m_connected, &ConnectedDevice::showWait, this, &SettingsController::showWait);
    connect(&m_connected, &ConnectedDevice::closeWait, this, &SettingsController::closeWait);
    connect(&m_connected, &ConnectedDevice::showMessage, this, &SettingsController::showMessage);
    connect(this, &SettingsController::rebootDevice, this, &SettingsController::onReboot);
    connect(this, &SettingsController::resetDevice, this, &SettingsController::onReset);
    connect(&m_operatingModeSettingsManager, &OperatingModeSettingsManager::rebootRequired, this,
            [this] { startRestart()->restart(); });
    m_firmwareUpgrade.setStateCallback(&SettingsController::upgradeCallback);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::showWait, this, &SettingsController::showFirmwareWait);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::setWaitMessage, this, &SettingsController::setWaitMessage);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::closeWait, this, &SettingsController::closeWait);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::showMessage, this, &SettingsController::showMessage);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::disconnectDevice, this,
            &SettingsController::disconnectDevice);
}

SettingsController::~SettingsController()
{
    stopThreads(); // every page's call has run; the answers still queued go with the connected device
}

void SettingsController::setWaits(int rebootMs, int resetMs)
{
    m_rebootWaitMs = rebootMs;
    m_resetWaitMs = resetMs;
}

void SettingsController::setPasswordCheck(int retryMs)
{
    m_passwordCheck.retryMs = retryMs;
}

void SettingsController::setFactoryAccount(const QString& user, const QString& password)
{
    m_factoryUser = user;
    m_factoryPassword = password;
}

void SettingsController::waitForDeviceCalls()
{
    m_connected.waitForCalls();
}

void SettingsController::setDevice(const DeviceTree::Device& device)
{
    m_connected.setDevice(device);
}

void SettingsController::forgetCloudInfo()
{
    // All of it, the firmware stamp too: an upgrade must never take the previous device's.
    m_cloudInfo = CloudInfo();
    m_cloudInfoRead = false;
    m_features.reset();
    m_qrCode.clear();
    emit cloudInfoChanged();
}

void SettingsController::setLoginId(ZSDK_LoginId login)
{
    m_connected.setLogin(login);
    forgetCloudInfo();
    if (!login)
        return;
    // The previous device's menu goes at once: its pages belong to a device no longer connected.
    m_settingsManager.loadSettings(std::make_shared<SettingsRoot>());
    const QString address = device().address;
    m_connected.call<CloudInfo>([address](ZSDK_LoginId id) { return readCloudInfo(id, address); },
                                [this](const CloudInfo& info) {
                                    m_cloudInfo = info;
                                    m_cloudInfoRead = true;
                                    updateQrCode();
                                    emit cloudInfoChanged();
                                    showMenuWhenRead();
                                },
                                {DeviceTasks::Lane::Ordered, false, {}});
}

void SettingsController::buildSettingsTree()
{
    const int deviceType = device().deviceType;
    m_connected.call<DeviceFeatures>(
        [deviceType](ZSDK_LoginId id) { return DeviceFeatures::ask(id, deviceType); },
        [this](const DeviceFeatures& features) {
            m_features = features;
            showMenuWhenRead();
        },
        {DeviceTasks::Lane::Ordered, false, {}});
}

void SettingsController::showMenuWhenRead()
{
    if (!m_cloudInfoRead || !m_features)
        return;
    const bool liveFirst = m_showLiveView && m_showLiveView();
    m_settingsManager.loadSettings(buildSettingsMenu(*m_features, liveFirst));
    emit deviceChanged();
}

void SettingsController::clearDeviceInfo()
{
    m_connected.setLogin(nullptr);
    forgetCloudInfo();
}

void SettingsController::updateQrCode()
{
    m_qrCode = settingsQrText(device(), m_cloudInfo.cloudMacAddress);
}

void SettingsController::registerQml(QQmlEngine* engine)
{
    m_settingsManager.registerQml(engine);
    SortFilterTable::registerQml();
    qRegisterMetaType<SettingsController::Confirmation>();
    qmlRegisterUncreatableType<HVRModeModel>(
        "HVRModeModel", 1, 0, "HVRModeRoles",
        QStringLiteral("Cannot create an instance of HVRModeModel.HVRModeRoles"));
    QQmlEngine::setObjectOwnership(&m_networkSettings, QQmlEngine::CppOwnership);
    m_recordSettingsManager.registerQml(engine);
    m_alarmSettingsManager.registerQml(engine);
    if (!engine)
        return;
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("settingsController"), this);
    context->setContextProperty(QStringLiteral("wifiSettings"), &m_wifiSettings);
    context->setContextProperty(QStringLiteral("wifiScan"), &m_wifiScan);
    context->setContextProperty(QStringLiteral("timeSettings"), &m_timeSettings);
    context->setContextProperty(QStringLiteral("storageTableModel"), m_storageManager.model());
    context->setContextProperty(QStringLiteral("storageManager"), &m_storageManager);
    context->setContextProperty(QStringLiteral("channelsNameModel"), m_videoSettingsManager.model());
    context->setContextProperty(QStringLiteral("videoSettingsManager"), &m_videoSettingsManager);
    context->setContextProperty(QStringLiteral("hvrModel"), m_operatingModeSettingsManager.model());
    context->setContextProperty(QStringLiteral("operatingModeSettingsManager"),
                                &m_operatingModeSettingsManager);
}

void SettingsController::changePassword(const QString& newPassword)
{
    if (!m_connected.login()) {
        emit showMessage(qtTrId("devices.settings.config.general_error"));
        return;
    }
    // The device as it is now: the answer belongs to it, whatever is connected when it comes.
    const DeviceTree::Device target = device();
    DeviceTree::Device changed = target;
    changed.password = newPassword;
    const ZSDK_LoginInfo account = DeviceTasks::loginRecord(target, DeviceTasks::PortRule::MediaPort);
    const std::string password = newPassword.toUtf8().toStdString();
    DeviceTasks::TaskOptions options;
    options.answerAfterDeviceChange = true;
    // Beside the page calls: its own login, and its check may take a while, which the next device's
    // reads must not wait for.
    options.lane = DeviceTasks::Lane::Pool;
    m_connected.call<PasswordChangeAnswer>(
        [account, password, check = m_passwordCheck](ZSDK_LoginId connected) {
            return changeDevicePassword(account, connected, password, check);
        },
        [this, changed](const PasswordChangeAnswer& answer) { passwordChangeAnswered(changed, answer); },
        options);
}

void SettingsController::passwordChangeAnswered(const DeviceTree::Device& changed,
                                                const PasswordChangeAnswer& answer)
{
    const char* textId = "devices.settings.config.write_config_success";
    switch (answer.outcome) {
    case PasswordOutcome::Changed:
        break;
    case PasswordOutcome::Taken:
        qDebug() << "ZSDK_changePassword() failed with" << answer.result.code
                 << "but the device takes the new password";
        break;
    case PasswordOutcome::Kept:
        textId = "devices.settings.config.general_error";
        break;
    case PasswordOutcome::Unconfirmed:
        textId = "devices.settings.users.password_unconfirmed";
        break;
    case PasswordOutcome::NoLoginLeft:
        textId = "devices.settings.users.no_further_login";
        break;
    }
    if (answer.outcome == PasswordOutcome::Changed || answer.outcome == PasswordOutcome::Taken)
        takeAccount(changed);
    else
        qDebug() << "ZSDK_changePassword() error:" << answer.result.code << answer.result.vendorCode;
    emit showMessage(qtTrId(textId));
}

void SettingsController::takeAccount(const DeviceTree::Device& changed)
{
    // The changed device's entries follow, whichever device is connected now; the connected
    // device's record (the next login, a reconnection after a restart) and pairing code only when
    // it is that device.
    emit deviceAccountChanged(changed);
    for (const QPointer<DeviceRestart>& restart : qAsConst(m_restarts))
        if (restart)
            restart->takeAccount(changed);
    if (!device().isSame(changed))
        return;
    m_connected.setAccount(changed.login, changed.password);
    if (m_cloudInfoRead)
        updateQrCode();
    emit cloudInfoChanged();
}

DeviceRestart* SettingsController::startRestart()
{
    auto* restart = new DeviceRestart(m_connected, {m_rebootWaitMs, m_resetWaitMs}, this);
    connect(restart, &DeviceRestart::showWait, this, &SettingsController::showWait);
    connect(restart, &DeviceRestart::showMessage, this, &SettingsController::showMessage);
    connect(restart, &DeviceRestart::closeWait, this, &SettingsController::closeWait);
    connect(restart, &DeviceRestart::disconnectDevice, this, &SettingsController::disconnectDevice);
    connect(restart, &DeviceRestart::reconnect, this, &SettingsController::relogin);
    connect(restart, &DeviceRestart::accountRestored, this, &SettingsController::takeAccount);
    connect(restart, &DeviceRestart::finished, restart, &QObject::deleteLater);
    m_restarts.removeAll(nullptr);
    m_restarts.append(restart);
    return restart;
}

void SettingsController::onReboot()
{
    startRestart()->restart();
}

void SettingsController::onReset()
{
    // The reset restores the factory account: the restart finds out which one the device took.
    startRestart()->reset(factoryAccounts(m_factoryUser, m_factoryPassword));
}

void SettingsController::stopThreads()
{
    *m_passwordStop = true; // a password check that waits for its device ends now
    m_storageManager.stopThreads();
    // Their pauses end here; what they still asked of the device is dropped when it answers.
    for (const QPointer<DeviceRestart>& restart : std::exchange(m_restarts, {}))
        delete restart.data();
    // Nobody waits for a firmware step's answer, nor for the rest of a package download, any more.
    m_firmwareUpgrade.abandonSteps();
    // Every call of the pages (and of the restarts) ends by itself, before the layer goes; so does
    // a firmware step (a running upload is the layer's own).
    DeviceTasks::finalWait("Settings device calls", [this](int ms) { return m_connected.waitForCalls(ms); });
    DeviceTasks::finalWait("Firmware steps", [this](int ms) { return m_firmwareUpgrade.waitForSteps(ms); });
    // The checks asked from now on get a flag of their own; a check that outlived the waits keeps
    // the stopped one.
    m_passwordStop = std::make_shared<std::atomic<bool>>(false);
    m_passwordCheck.stop = m_passwordStop;
}

QObject* SettingsController::networkSettings()
{
    m_networkSettings.read();
    return &m_networkSettings;
}

void SettingsController::setNetworkSettings()
{
    m_networkSettings.write();
}

void SettingsController::askFormat()
{
    const QString name = m_storageManager.selectedStorageName();
    if (!name.isEmpty())
        emit confirmationAsked(Confirmation::FormatStorage, device().getName() + QStringLiteral(": ") + name);
}

void SettingsController::getStorageInfo()
{
    m_storageManager.getStorageInfo();
}

void SettingsController::getChannelsNameInfo()
{
    m_videoSettingsManager.getSettings();
}

void SettingsController::setChannelsNameInfo()
{
    m_videoSettingsManager.setSettings();
}

void SettingsController::getOperatingModeSettings()
{
    m_operatingModeSettingsManager.getSettings();
}

void SettingsController::setOperatingModeSettings()
{
    m_operatingModeSettingsManager.setSettings();
}

void SettingsController::upgradeCallback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result,
                                         void* userData)
{
    FirmwareUploadRegistry::dispatch(state, progress, result, userData);
}

bool SettingsController::autoUpdateFirmware()
{
    if (!m_connected.login()) {
        emit showMessage(qtTrId("devices.firmware.errors.upgrade_failed"));
        return false;
    }
    // The package is chosen by this device's firmware stamp: none is known before its information.
    if (!m_cloudInfoRead) {
        emit showMessage(qtTrId("devices.firmware.errors.device_information_pending"));
        return false;
    }
    return m_firmwareUpgrade.startAutomatic(m_connected.login(), device(), m_cloudInfo.deviceModel);
}

bool SettingsController::manualUpdateFirmware(const QString& fileUrl)
{
    if (!m_connected.login() && !fileUrl.isEmpty()) {
        emit showMessage(qtTrId("devices.firmware.errors.upgrade_failed"));
        return false;
    }
    return m_firmwareUpgrade.startManual(m_connected.login(), fileUrl);
}

void SettingsController::getRecordSettings()
{
    m_recordSettingsManager.getSettings();
}

void SettingsController::setRecordSettings()
{
    m_recordSettingsManager.setSettings();
}

bool SettingsController::getAlarmMotionSettings()
{
    // Without a connected device there is nothing to read (and no error to show).
    if (!m_connected.login())
        return false;
    m_alarmSettingsManager.getSettings();
    return true;
}

bool SettingsController::setAlarmMotionSettings()
{
    return m_alarmSettingsManager.setSettings();
}
