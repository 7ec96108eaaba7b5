#pragma once

#include "AppLanguageModel.h"
#include "AppUpdater.h"
#include "CloudAccountsManager.h"
#include "Config.h"
#include "ConfigSaver.h"
#include "DeviceTree/Manager.h"
#include "Dialog.h"
#include "DigitalChannels/DigitSearchDeviceList.h"
#include "DigitalChannels/DigitlChannelList.h"
#include "FirmwareToolLauncher.h"
#include "SettingsController.h"
#include "SwShowDeviceQrCode.h"
#include "Utils.h"
#include "VideoPopupRouter.h"

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTranslator>
#include <functional>
#include <memory>

class QQmlEngine;
class DeviceController;
class ProxySmartWizardDeviceModel;
class SmartWizardController;
class SmartWizardDeviceModel;
class SmartWizardDigitChannelModel;
class SmartWizardOperatingMode;

// The process's root: start-up of each cycle of the restart loop, the orderly shutdown, the
// command line, the log, the data folder, and the QML face of the application (the popup
// channel, small services for QML, the registration of the QML types and context objects).
class MainController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(int renderType READ renderType CONSTANT)
    Q_PROPERTY(bool appIsUpgradable READ appIsUpgradable WRITE setAppIsUpgradable NOTIFY appUpgradableChanged)
    // The devices' factory account, shared by the search panel, the add pages and the wizard.
    Q_PROPERTY(QString factoryUser READ factoryUser CONSTANT)
    Q_PROPERTY(QString factoryPassword READ factoryPassword CONSTANT)

public:
    static MainController* instance();

    void parseCommandLine(int argc, char** argv);
    void init();
    void setEngine(QQmlEngine* engine) { m_engine = engine; }
    QQmlEngine* engine() const { return m_engine; }
    void registerQmlTypes();
    void shutdown();
    // The shutdown of one cycle and its closing log line.
    void shutdownGuard(int result);

    QString dataDir() const;
    QString configPath() const;
    QString snapshotsPath() const;
    void createApplicationDataDir() const;
    void initLogging();
    static void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void installTranslator();
    void populateAppLanguageModel();

    // Tests only: ZENTRAVO_TEST_EXIT_AFTER_MS closes the main window after that many
    // milliseconds; ZENTRAVO_TEST_RESTARTS makes that many cycles end with the restart code.
    void armTestExit(QObject* rootWindow);

    Config* config() { return &m_config; }
    DeviceTree::Manager* deviceTreeManager() { return &m_deviceTreeManager; }
    // Saves config.dat once per event-loop turn after the trees report changes.
    ConfigSaver* configSaver() { return &m_configSaver; }
    AppLanguageModel* appLanguageModel() { return &m_appLanguageModel; }
    VideoPopupRouter* videoPopups() { return &m_videoPopups; }
    // Connects tree items to video windows; made by init, stopped by shutdown.
    DeviceController* deviceController() { return m_deviceController.get(); }
    const QTemporaryDir* temporaryDir() const { return &m_temporaryDir; }
    CloudAccountsManager* cloudAccountsManager() { return &m_cloudAccounts; }
    AppUpdater* appUpdater() { return &m_updater; }
    FirmwareToolLauncher* firmwareTool() { return &m_firmwareTool; }
    // The setup wizard's controller of this cycle (made by init, gone after shutdown).
    SmartWizardController* smartWizardController() { return m_smartWizardController.get(); }
    SwShowDeviceQrCode* swShowDeviceQrCode() { return &m_swShowDeviceQrCode; }
    // The wizard's digital-channel dialog model of this cycle.
    SmartWizardDigitChannelModel* smartWizardDigitChannelModel()
    {
        return m_smartWizardDigitChannelModel.get();
    }
    // The operating modes of the wizard's recorder ("smartWizardOperatingModeModel").
    SmartWizardOperatingMode* smartWizardOperatingMode() { return m_smartWizardOperatingMode.get(); }
    // The device settings of the main window's device.
    SettingsController* settingsController() { return &m_settingsController; }
    // The digital channels of the configured recorder and the cameras it finds.
    DigitlChannelList* digitlChannelList() { return &m_digitlChannelList; }
    DigitSearchDeviceList* digitSearchDeviceList() { return &m_digitSearchDeviceList; }
    // The person database page's table and edit record ("userDatabase").
    SortFilterTable* userDatabase() { return &m_userDatabase; }
    QString version() const { return m_version; }
    int renderType() const { return m_renderType; }
    bool portable() const { return m_portable; }
    bool appIsUpgradable() const { return m_appIsUpgradable; }
    QString factoryUser() const;
    QString factoryPassword() const;
    void setAppIsUpgradable(bool value);

    Q_INVOKABLE bool validateIPv4(const QString& text, bool withPort = false) const;
    Q_INVOKABLE bool validateUrl(const QString& text, bool withPort = false) const;
    Q_INVOKABLE bool validatePort(const QString& text) const;
    Q_INVOKABLE bool validateAddress(const QString& text) const;
    Q_INVOKABLE bool validateMac(const QString& text) const;
    Q_INVOKABLE AddressAndPort splitAddress(const QString& text) const;
    Q_INVOKABLE QString normalizeMac(const QString& text) const;
    Q_INVOKABLE QString toNativeSeparators(const QString& path) const;
    Q_INVOKABLE QString fromNativeSeparators(const QString& path) const;
    Q_INVOKABLE void waitCursor(bool show);
    Q_INVOKABLE void openSnapshotsDir();
    Q_INVOKABLE QString chooseDir(const QString& startDir);
    // An extra video window's own popups (null: none any more).
    Q_INVOKABLE void setWindowPopupChannel(int windowId, QObject* channel);
    // The update offer: the title bar's button, and the answers Yes and No to the popup.
    Q_INVOKABLE void upgradeApp();
    Q_INVOKABLE void updateApp();
    Q_INVOKABLE void dontUpdateApp();
    Q_INVOKABLE void startFwtool();
    // The wizard window calls it when it opens: the root gets a new, empty row model and proxy of
    // its own; the controller and QML keep working on the pair that init made.
    Q_INVOKABLE void initSmartWizard();
    // Shows the upgrade button when the stored published version differs from this build's.
    void updateCheckerHandle();
    // The main window of this cycle is loaded (or gone): popups of the start can be shown.
    void setMainWindowLoaded(bool loaded);

signals:
    void showMessage(const QString& message, const Dialog::Context& context = Dialog::Context());
    void showChoice(const QString& message, const Dialog::Context& context, const QVariantList& choices);
    void showDialog(const QUrl& source, const Dialog::Context& context = Dialog::Context());
    // The waits carry their owner (Dialog::WaitOwner): a close or a new text reaches only its wait.
    void showWait(const QString& message, const Dialog::Context& context,
                  const QString& textColor = QString(), bool isCanselEnable = false,
                  const QString& owner = QString());
    void showUncanceledWait(const QString& message, const QString& textColor = QString(),
                            const QString& owner = QString());
    void closeWait(const QString& owner = QString());
    void setWaitMessage(const QString& message, const QString& owner = QString());
    // A restarted device comes back into window 0 (its record carries the account it has now).
    void relogin(const DeviceTree::Device& device);
    void logoutDevice();
    void resumeArchivePlayback();
    void appUpgradableChanged();

private:
    MainController();
    ~MainController() override;
    void startDeviceController();
    void createSmartWizard();
    void scheduleUpdateCheck();
    void onFirmwareToolFinished(FirmwareToolLauncher::Outcome outcome);
    void offerUpdate(const QString& url);
    void connectSettings();

    bool m_appIsUpgradable = false;
    QQmlEngine* m_engine = nullptr;
    const QString m_version;
    int m_renderType = 0;
    QTemporaryDir m_temporaryDir;
    bool m_portable = false;
    bool m_logToFile = false;
    QString m_commandLineLanguage;
    QString m_storedLanguage;
    QStringList m_arguments;
    int m_cycle = 0;
    bool m_waitCursorSet = false;
    bool m_mainWindowLoaded = false;
    QString m_pendingOffer;
    QTranslator m_translator;
    Config m_config;
    AppLanguageModel m_appLanguageModel;
    VideoPopupRouter m_videoPopups;
    DeviceTree::Manager m_deviceTreeManager{&m_config};
    ConfigSaver m_configSaver;
    CloudAccountsManager m_cloudAccounts;
    AppUpdater m_updater;
    FirmwareToolLauncher m_firmwareTool;
    SortFilterTable m_userDatabase;
    SettingsController m_settingsController;
    DigitlChannelList m_digitlChannelList{*m_settingsController.connectedDevice()};
    DigitSearchDeviceList m_digitSearchDeviceList{*m_settingsController.connectedDevice()};
    std::unique_ptr<DeviceController> m_deviceController;
    SwShowDeviceQrCode m_swShowDeviceQrCode;
    std::shared_ptr<SmartWizardDeviceModel> m_smartWizardDeviceModel;
    std::shared_ptr<ProxySmartWizardDeviceModel> m_proxySmartWizardDeviceModel;
    std::unique_ptr<SmartWizardOperatingMode> m_smartWizardOperatingMode;
    std::unique_ptr<SmartWizardController> m_smartWizardController;
    std::unique_ptr<SmartWizardDigitChannelModel> m_smartWizardDigitChannelModel;
};
