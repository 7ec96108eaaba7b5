#include "SettingsController.h"

#include "DeviceCallQueue.h"
#include "FirmwareUpload.h"
#include "MaintenanceThreads.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <utility>
#include <zsdk/lifecycle.h>
#include <zsdk/settings.h>

SettingsController::SettingsController(QObject* parent)
    : QObject(parent), m_calls(std::make_unique<DeviceCallQueue>())
{
    connect(this, &SettingsController::rebootDevice, this, &SettingsController::onReboot);
    connect(this, &SettingsController::resetDevice, this, &SettingsController::onReset);
    connect(&m_storageManager, &StorageManager::showWait, this, &SettingsController::showWait);
    connect(&m_storageManager, &StorageManager::showMessage, this, &SettingsController::showMessage);
    connect(&m_storageManager, &StorageManager::closeWait, this, &SettingsController::closeWait);
    connect(&m_videoSettingsManager, &VideoSettingsManager::showMessage, this,
            &SettingsController::showMessage);
    connect(&m_operatingModeSettingsManager, &OperatingModeSettingsManager::showMessage, this,
            &SettingsController::showMessage);
    m_firmwareUpgrade.setStateCallback(&SettingsController::upgradeCallback);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::showWait, this, &SettingsController::showFirmwareWait);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::setWaitMessage, this, &SettingsController::setWaitMessage);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::closeWait, this, &SettingsController::closeWait);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::showMessage, this, &SettingsController::showMessage);
    connect(&m_firmwareUpgrade, &FirmwareUpgrade::disconnectDevice, this,
            &SettingsController::disconnectDevice);
    connect(&m_recordSettingsManager, &RecordSettingsManager::showMessage, this,
            &SettingsController::showMessage);
    connect(&m_alarmSettingsManager, &AlarmSettingsManager::showWait, this, &SettingsController::showWait);
    connect(&m_alarmSettingsManager, &AlarmSettingsManager::showMessage, this,
            &SettingsController::showMessage);
    connect(&m_alarmSettingsManager, &AlarmSettingsManager::closeWait, this, &SettingsController::closeWait);
}

SettingsController::~SettingsController()
{
    stopThreads();
    ++m_generation;
    m_calls.reset(); // the reads still queued run now; their answers find a newer generation
}

void SettingsController::setWaits(int rebootMs, int resetMs)
{
    m_rebootWaitMs = rebootMs;
    m_resetWaitMs = resetMs;
}

void SettingsController::setFactoryAccount(const QString& user, const QString& password)
{
    m_factoryUser = user;
    m_factoryPassword = password;
}

void SettingsController::postDeviceCall(std::function<void()> call)
{
    m_calls->post(std::move(call));
}

void SettingsController::waitForDeviceCalls()
{
    m_calls->waitForIdle();
}

void SettingsController::setDevice(const DeviceTree::Device& device)
{
    m_device.copyProperties(device);
}

void SettingsController::setLoginId(ZSDK_LoginId login)
{
    m_loginId = login;
    ++m_generation;
    // The previous device's cloud data goes first, whatever this device answers.
    const QString keptModel = m_cloudInfo.deviceModel;
    m_cloudInfo = CloudInfo();
    m_cloudInfo.deviceModel = keptModel;
    m_qrCode.clear();
    emit cloudInfoChanged();
    if (!login)
        return;
    const QString address = m_device.address;
    deviceCall<CloudInfo>([login, address] { return readCloudInfo(login, address); },
                          [this](const CloudInfo& info) {
                              m_cloudInfo = info;
                              updateQrCode();
                              emit cloudInfoChanged();
                          });
}

void SettingsController::buildSettingsTree()
{
    const ZSDK_LoginId login = m_loginId;
    const int deviceType = m_device.deviceType;
    deviceCall<DeviceFeatures>([login, deviceType] { return DeviceFeatures::ask(login, deviceType); },
                               [this](const DeviceFeatures& features) {
                                   const bool liveFirst = m_showLiveView && m_showLiveView();
                                   m_settingsManager.loadSettings(buildSettingsMenu(features, liveFirst));
                                   emit deviceChanged();
                               });
}

void SettingsController::clearDeviceInfo()
{
    ++m_generation;
    const QString keptModel = m_cloudInfo.deviceModel;
    m_cloudInfo = CloudInfo();
    m_cloudInfo.deviceModel = keptModel;
    m_qrCode.clear();
    m_loginId = nullptr;
    emit cloudInfoChanged();
}

void SettingsController::updateQrCode()
{
    m_qrCode = settingsQrText(m_device, m_cloudInfo.cloudMacAddress);
    qDebug() << "QString SettingsController::QRInfo() = ";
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
}

void SettingsController::changePassword(const QString& newPassword)
{
    if (!m_loginId) {
        emit showMessage(qtTrId("devices.settings.config.general_error"));
        return;
    }
    ZSDK_LoginInfo login;
    login.loginId = m_loginId;
    login.protocol = m_device.udid;
    login.connectString = m_device.address.toStdString();
    login.user = m_device.login.toStdString();
    login.password = m_device.password.toStdString();
    ZSDK_Result result{};
    if (!ZSDK_changePassword(&login, newPassword.toStdString(), &result)) {
        emit showMessage(qtTrId("devices.settings.config.general_error"));
        qDebug() << "ZSDK_changePassword() error:" << result.code << result.vendorCode;
        return;
    }
    takeAccount(m_device.login, newPassword);
    emit showMessage(qtTrId("devices.settings.config.write_config_success"));
}

void SettingsController::takeAccount(const QString& user, const QString& password)
{
    // The next login (a reconnection after a reboot) and the QR code need the new account.
    m_device.login = user;
    m_device.password = password;
    updateQrCode();
    emit cloudInfoChanged();
    emit connectedDeviceUpdated(m_device);
}

void SettingsController::track(MaintenanceThread* thread)
{
    connect(thread, &MaintenanceThread::showWait, this, &SettingsController::showWait);
    connect(thread, &MaintenanceThread::showMessage, this, &SettingsController::showMessage);
    connect(thread, &MaintenanceThread::closeWait, this, &SettingsController::closeWait);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start(QThread::InheritPriority);
}

void SettingsController::onReboot()
{
    startReboot(m_loginId, false);
}

void SettingsController::startReboot(ZSDK_LoginId login, bool afterReset)
{
    auto* thread = new RebootThread(login, m_rebootWaitMs, afterReset);
    connect(thread, &RebootThread::disconnectDevice, this, &SettingsController::disconnectDevice);
    connect(thread, &RebootThread::deviceReboted, this, &SettingsController::relogin);
    track(thread);
}

void SettingsController::onReset()
{
    // The reset restores the factory account: the thread finds out which one the device took.
    ZSDK_LoginInfo request;
    request.protocol = m_device.udid;
    request.connectString =
        (m_device.mediaPort > 0 ? m_device.address + QLatin1Char(':') + QString::number(m_device.mediaPort)
                                : m_device.address)
            .toStdString();
    auto* thread =
        new ResetThread(m_loginId, m_resetWaitMs, request, factoryAccounts(m_factoryUser, m_factoryPassword));
    // The reboot that follows a reset runs on the login the reset ran on.
    const ZSDK_LoginId login = m_loginId;
    const quint64 generation = m_generation;
    connect(thread, &ResetThread::accountRestored, this,
            [this, generation](const QString& user, const QString& password) {
                if (generation == m_generation) // still the device that was reset
                    takeAccount(user, password);
            });
    connect(thread, &ResetThread::deviceReseted, this, [this, login] { startReboot(login, true); });
    track(thread);
}

void SettingsController::stopThreads()
{
    m_storageManager.stopThreads();
    stopPersonLoads();
    // A motion read or write is one device call: it ends by itself, before the layer goes.
    m_alarmSettingsManager.waitForTasks();
    // A network write is one device call each way: it ends by itself.
    for (const QPointer<NetworkSettings>& thread : std::exchange(m_networkThreads, {}))
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    const auto threads = m_threads;
    m_threads.clear();
    for (const QPointer<MaintenanceThread>& thread : threads)
        if (thread)
            thread->requestStop();
    for (const QPointer<MaintenanceThread>& thread : threads) {
        if (!thread)
            continue;
        thread->wait();
        delete thread.data();
    }
}

QObject* SettingsController::networkSettings()
{
    // No device, no read: a read with no login only fails.
    if (!m_loginId)
        return &m_networkSettings;
    const ZSDK_LoginId login = m_loginId;
    using Answer = std::pair<bool, std::pair<bool, ZSDK_DeviceIpInfo>>;
    deviceCall<Answer>(
        [this, login] {
            Answer answer{true, {false, ZSDK_DeviceIpInfo()}};
            ZSDK_Result result{};
            if (!ZSDK_getDhcpState(login, &answer.second.first, &result)) {
                emit showMessage(qtTrId("devices.settings.config.read_config_error"));
                qDebug() << "ZSDK_getDhcpState() error:" << result.code << result.vendorCode;
                answer.first = false;
            }
            result = ZSDK_Result{};
            if (!ZSDK_getDeviceIpInfo(login, &answer.second.second, &result)) {
                emit showMessage(qtTrId("devices.settings.config.read_config_error"));
                qDebug() << "ZSDK_getDeviceIpInfo() error:" << result.code << result.vendorCode;
                answer.first = false;
            }
            return answer;
        },
        [this](const Answer& answer) {
            if (answer.first)
                m_networkSettings.setRecord(answer.second.first, answer.second.second);
        });
    return &m_networkSettings;
}

void SettingsController::setNetworkSettings()
{
    if (!m_networkSettings.valid()) {
        emit showMessage(qtTrId("devices.settings.config.write_config_error"));
        return;
    }
    auto* thread = new NetworkSettings(m_networkSettings.dhcp(), m_networkSettings.ipInfo(), m_loginId);
    connect(thread, &NetworkSettings::showWait, this, &SettingsController::showWait);
    connect(thread, &NetworkSettings::showMessage, this, &SettingsController::showMessage);
    connect(thread, &NetworkSettings::closeWait, this, &SettingsController::closeWait);
    connect(thread, &NetworkSettings::resultReady, this, &SettingsController::networkSettingsHandleResults);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_networkThreads.removeAll(nullptr);
    m_networkThreads.append(thread);
    thread->start(QThread::InheritPriority);
}

void SettingsController::networkSettingsHandleResults()
{
    emit closeWait();
    emit showMessage(qtTrId("devices.settings.config.write_config_success"));
}

void SettingsController::askFormat()
{
    const QString name = m_storageManager.selectedStorageName();
    if (!name.isEmpty())
        emit confirmationAsked(Confirmation::FormatStorage, m_device.getName() + QStringLiteral(": ") + name);
}

void SettingsController::getStorageInfo()
{
    m_storageManager.getStorageInfo(m_loginId);
}

void SettingsController::getChannelsNameInfo()
{
    m_videoSettingsManager.getSettings(m_loginId);
}

void SettingsController::setChannelsNameInfo()
{
    m_videoSettingsManager.setSettings();
}

bool SettingsController::getOperatingModeSettings()
{
    return m_operatingModeSettingsManager.getSettings(m_loginId);
}

bool SettingsController::setOperatingModeSettings()
{
    using Outcome = OperatingModeSettingsManager::Outcome;
    const Outcome outcome = m_operatingModeSettingsManager.setSettings();
    if (outcome == Outcome::RebootRequired)
        startReboot(m_operatingModeSettingsManager.login(), false);
    return outcome != Outcome::Failed;
}

void SettingsController::upgradeCallback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result,
                                         void* userData)
{
    FirmwareUploadRegistry::dispatch(state, progress, result, userData);
}

bool SettingsController::autoUpdateFirmware()
{
    if (!m_loginId) {
        emit showMessage(qtTrId("devices.firmware.errors.upgrade_failed"));
        return false;
    }
    return m_firmwareUpgrade.startAutomatic(m_loginId, m_device, m_cloudInfo.deviceModel);
}

bool SettingsController::manualUpdateFirmware(const QString& fileUrl)
{
    if (!m_loginId && !fileUrl.isEmpty()) {
        emit showMessage(qtTrId("devices.firmware.errors.upgrade_failed"));
        return false;
    }
    return m_firmwareUpgrade.startManual(m_loginId, fileUrl);
}

bool SettingsController::getRecordSettings()
{
    // Without a connected device there is nothing to read (and no error to show).
    if (!m_loginId)
        return false;
    return m_recordSettingsManager.getSettings(m_loginId);
}

bool SettingsController::setRecordSettings()
{
    return m_recordSettingsManager.setSettings();
}

bool SettingsController::getAlarmMotionSettings()
{
    // Without a connected device there is nothing to read (and no error to show).
    if (!m_loginId)
        return false;
    return m_alarmSettingsManager.getSettings(m_loginId);
}

bool SettingsController::setAlarmMotionSettings()
{
    return m_alarmSettingsManager.setSettings();
}
