#include "MainController.h"

#include "AppVersion.h"
#include "CommandLine.h"
#include "DeviceController.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "FactoryAccount.h"
#include "FinalWait.h"
#include "ProxySmartWizardDeviceModel.h"
#include "QrCodeMatrix.h"
#include "SmartWizardAddressChecks.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardDigitChannelModel.h"
#include "SmartWizardOperatingMode.h"
#include "VideoNotifier.h"
#include "VideoQmlTypes.h"
#include "VideoWindowsController.h"
#include "backend/TimeZoneIndex.h"
#include "integrator/LayerServices.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <mutex>
#include <utility>
#include <zsdk/lifecycle.h>
#include <zsdk/person.h>

namespace {

const char* const logPattern =
    "%{time HH:mm:ss.zzz} [%{threadid}]%{if-category} [%{category}]%{endif} %{function}() %{message}";

// The process-wide log file of "-log"; opened once, kept across the cycles of the restart loop.
std::ofstream logFile;
std::mutex logMutex;

// The cloud access text is a deployment setting; its default is the one the device-control
// layer is configured with out of the box.
QByteArray cloudAccessText()
{
    const QByteArray configured = qgetenv("ZSDK_CLOUD_ACCESS_TEXT");
    return configured.isEmpty() ? QByteArrayLiteral("zentravo-cloud-local") : configured;
}

// The out-of-the-box values of the deployment settings: the demo site's client key and the
// simulator's update server.
const char* const defaultCloudClientKey = "5a656e747261766f44656d6f436c6b31";
const char* const defaultUpdateInfoUrl = "http://127.0.0.1:18083/Zentravo/Win/Zentravo.info";

// A deployment setting read from the environment, with the out-of-the-box value as default.
QString setting(const char* name, const char* fallback)
{
    const QByteArray configured = qgetenv(name);
    return QString::fromUtf8(configured.isEmpty() ? QByteArray(fallback) : configured);
}

} // namespace

MainController* MainController::instance()
{
    static MainController controller;
    return &controller;
}

MainController::MainController()
    : m_version(appVersion()), m_videoPopups(*this, VideoNotifier::instance()),
      m_configSaver([this] { return m_config.saveToFile(configPath()); }),
      m_cloudAccounts(&m_config, &m_deviceTreeManager), m_updater(&m_config, appVersion())
{
    m_config.setCloudAccounts(&m_cloudAccounts);
    connect(&m_cloudAccounts, &CloudAccountsManager::showMessage, this,
            [this](const QString& text) { emit showMessage(text, Dialog::Context()); });
    connect(&m_updater, &AppUpdater::checkFinished, this, &MainController::updateCheckerHandle);
    connect(&m_updater, &AppUpdater::updateOffered, this, &MainController::offerUpdate);
    connect(&m_firmwareTool, &FirmwareToolLauncher::finished, this, &MainController::onFirmwareToolFinished);
    m_config.setDefaultSnapshotsPath([this] { return snapshotsPath(); });
    m_config.setTreeStore(&m_deviceTreeManager);
    connect(&m_deviceTreeManager, &DeviceTree::Manager::saveRequested, &m_configSaver,
            &ConfigSaver::requestSave);
    // The extra video windows keep their layout in the configuration.
    m_config.setVideoWindows(&VideoWindowsController::instance());
    connect(&VideoWindowsController::instance(), &VideoWindowsController::saveRequested, &m_configSaver,
            &ConfigSaver::requestSave);
    // A deleted cloud account's devices leave the extra windows too (the tree's windows are told by
    // the accounts themselves).
    connect(&m_cloudAccounts, &CloudAccountsManager::devicesWithdrawn, &VideoWindowsController::instance(),
            &VideoWindowsController::withdrawDevices);
    // Every login of a window's device, and the saved windows, read the device's account from the
    // tree: no copy of it logs in with a password changed since.
    VideoWindowsController::instance().setAccountLookup(m_deviceTreeManager.accountLookup());
    FFmpegCameraManagerWindowsList::instance().setAccountLookup(m_deviceTreeManager.accountLookup());
    connectSettings();
}

MainController::~MainController()
{
    // The windows' lists outlive this object and its tree.
    VideoWindowsController::instance().setAccountLookup({});
    FFmpegCameraManagerWindowsList::instance().setAccountLookup({});
}

// The device settings reach the operator through this object's popups, and the device tree through
// its manager.
void MainController::connectSettings()
{
    SettingsController* settings = &m_settingsController;
    settings->setShowLiveView([this] { return m_config.showLiveView(); });
    settings->setUserDatabase(&m_userDatabase);
    connect(settings, &SettingsController::showMessage, this,
            [this](const QString& text) { emit showMessage(text, Dialog::Context()); });
    connect(settings, &SettingsController::showWait, this, [this](const QString& text) {
        emit showUncanceledWait(text, QString(), Dialog::WaitOwner::settings());
    });
    connect(settings, &SettingsController::closeWait, this,
            [this] { emit closeWait(Dialog::WaitOwner::settings()); });
    connect(settings, &SettingsController::showFirmwareWait, this,
            [this](const QString& text, const QString& color) {
                emit showWait(text, Dialog::Context(Dialog::ContextId::Downloading), color, false,
                              Dialog::WaitOwner::settings());
            });
    connect(settings, &SettingsController::setWaitMessage, this,
            [this](const QString& text) { emit setWaitMessage(text, Dialog::WaitOwner::settings()); });
    settings->firmwareUpgrade()->setTemporaryFolder([this] { return m_temporaryDir.path(); });
    connect(settings, &SettingsController::relogin, this, &MainController::relogin);
    settings->setFactoryAccount(factoryUser(), factoryPassword());
    connect(settings, &SettingsController::disconnectDevice, this, &MainController::logoutDevice);
    connect(settings, &SettingsController::deviceAccountChanged, this,
            [this](const DeviceTree::Device& device) { m_deviceTreeManager.updateDeviceAccount(device); });
    connect(settings, &SettingsController::confirmationAsked, this,
            [this](SettingsController::Confirmation what, const QString& deviceName) {
                if (what == SettingsController::Confirmation::FormatStorage) {
                    emit showChoice(
                        qtTrId("devices.settings.storage.format_confirmation") + QStringLiteral("<br>") +
                            deviceName.toHtmlEscaped(),
                        Dialog::Context(Dialog::ContextId::Settings_FormatStorage),
                        {QVariant::fromValue(Dialog::Choice(Dialog::ChoiceId::Cancel, QString(), true)),
                         QVariant::fromValue(Dialog::Choice(Dialog::ChoiceId::Yes, QStringLiteral("red")))});
                    return;
                }
                const bool reboot = what == SettingsController::Confirmation::Reboot;
                const QString question =
                    qtTrId(reboot ? "devices.settings.maintenance.service.reboot.confirmation"
                                  : "devices.settings.maintenance.service.restore_defaults.confirmation");
                emit showChoice(
                    question + QStringLiteral("<br>") + deviceName.toHtmlEscaped(),
                    Dialog::Context(reboot ? Dialog::ContextId::Settings_Reboot
                                           : Dialog::ContextId::Settings_Reset),
                    {QVariant::fromValue(Dialog::Choice(Dialog::ChoiceId::No, QString(), true)),
                     QVariant::fromValue(Dialog::Choice(
                         Dialog::ChoiceId::Yes, reboot ? QStringLiteral("green") : QStringLiteral("red")))});
            });
}

void MainController::startDeviceController()
{
    m_deviceController = std::make_unique<DeviceController>();
    m_deviceController->setChannelLimit([this] { return m_config.videoPageChannelLimit(); });
    m_deviceController->setSettingsController(&m_settingsController);
    connect(m_deviceController.get(), &DeviceController::showMessage, this,
            [this](const QString& text) { emit showMessage(text, Dialog::Context()); });
    connect(m_deviceController.get(), &DeviceController::showDialog, this,
            [this](const QUrl& source) { emit showDialog(source, Dialog::Context()); });
    // The tree's connections go to the video windows; the updated device goes back to the tree.
    m_deviceTreeManager.setItemConnector(m_deviceController.get());
    VideoWindowsController::instance().setConnector(m_deviceController.get());
    connect(m_deviceController.get(), &DeviceController::connectedDeviceUpdated, &m_deviceTreeManager,
            &DeviceTree::Manager::updateConnectedDevice);
    m_deviceController->startWorker();
}

void MainController::createSmartWizard()
{
    m_smartWizardController.reset();
    m_smartWizardDigitChannelModel.reset();
    m_smartWizardDeviceModel = std::make_shared<SmartWizardDeviceModel>();
    m_proxySmartWizardDeviceModel = std::make_shared<ProxySmartWizardDeviceModel>();
    m_proxySmartWizardDeviceModel->setSourceModel(m_smartWizardDeviceModel.get());
    m_proxySmartWizardDeviceModel->setDynamicSortFilter(true);
    m_proxySmartWizardDeviceModel->setSortRole(SmartWizardDeviceModel::MacRole);
    SmartWizardController::Options options;
    options.factoryUser = factoryUser();
    options.factoryPassword = factoryPassword();
    if (!m_smartWizardOperatingMode)
        m_smartWizardOperatingMode = std::make_unique<SmartWizardOperatingMode>();
    options.stages = SmartWizardStageOptions::fromEnvironment();
    options.stages.operatingMode = m_smartWizardOperatingMode.get();
    m_smartWizardController = std::make_unique<SmartWizardController>(
        m_smartWizardDeviceModel, m_proxySmartWizardDeviceModel, std::move(options));
    // The channel dialog's model; the controller's tasks that use it end before it goes.
    m_smartWizardDigitChannelModel =
        std::make_unique<SmartWizardDigitChannelModel>(SmartWizardDigitChannelModel::Options());
    m_smartWizardController->setDigitChannelModel(m_smartWizardDigitChannelModel.get());
    m_smartWizardController->setTreeTargets(&m_deviceTreeManager, &m_swShowDeviceQrCode);
    connect(m_smartWizardController.get(), &SmartWizardController::showUncanceledWait, this,
            [this](const QString& message, const QString& textColor) {
                emit showUncanceledWait(message, textColor, Dialog::WaitOwner::wizard());
            });
    connect(m_smartWizardController.get(), &SmartWizardController::closeWait, this,
            [this] { emit closeWait(Dialog::WaitOwner::wizard()); });
}

void MainController::initSmartWizard()
{
    m_smartWizardDeviceModel = std::make_shared<SmartWizardDeviceModel>();
    m_proxySmartWizardDeviceModel = std::make_shared<ProxySmartWizardDeviceModel>();
}

void MainController::parseCommandLine(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        m_arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOptions options = ::parseCommandLine(m_arguments);
    if (options.renderType != 0) {
        m_renderType = options.renderType;
        applyRenderType(m_renderType);
    }
    m_commandLineLanguage = options.language;
    m_portable = options.portable;
    m_logToFile = options.logToFile;
}

void MainController::init()
{
    ++m_cycle;
    QCoreApplication::setOrganizationName(QStringLiteral("Zentravo"));
    initLogging();
    QThreadPool::globalInstance()->setMaxThreadCount(16);

    qDebug() << "----------------------------------------------------------";
    qDebug() << "Application started";
    qDebug() << "Command line:" << m_arguments;
    qDebug() << "Application data directory:" << dataDir();
    qDebug() << "Temporary directory:" << m_temporaryDir.path();

    zsdk::setTimeZoneIndexProvider([] { return static_cast<int32_t>(Utils::currentTimeZoneIndex()); });
    ZSDK_init(nullptr);
    ZSDK_InitCloud(cloudAccessText().constData());

    createApplicationDataDir();
    // Each cycle's video windows come from the file alone (a file may be missing or unreadable).
    VideoWindowsController::instance().load(QJsonArray());
    // The configuration may sign in to a cloud account while it is read: the cloud work the last
    // cycle's close abandoned runs again first.
    m_cloudAccounts.setClientKey(setting("ZSDK_CLOUD_CLIENT_KEY", defaultCloudClientKey));
    m_cloudAccounts.resumeWork();
    m_config.loadFromFile(configPath());
    m_storedLanguage = m_config.language();
    // The command line chooses the language of the first cycle only, and is not stored: a
    // language chosen in the settings takes over after the restart it asks for.
    if (m_cycle == 1 && !m_commandLineLanguage.isEmpty())
        m_config.setLanguage(m_commandLineLanguage);

    installTranslator();
    startDeviceController();
    createSmartWizard();
    populateAppLanguageModel();
    scheduleUpdateCheck();
}

void MainController::scheduleUpdateCheck()
{
    m_updater.setInfoUrl(QUrl(setting("ZENTRAVO_UPDATE_URL", defaultUpdateInfoUrl)));
    if (m_updater.scheduleCheck(QDate::currentDate()))
        updateCheckerHandle();
}

void MainController::offerUpdate(const QString& url)
{
    // An answer that comes before the main window exists waits for it.
    if (!m_engine || !m_mainWindowLoaded) {
        m_pendingOffer = url;
        return;
    }
    m_pendingOffer.clear();
    emit showChoice(qtTrId("common.messages.upgrade_available_notifications"),
                    Dialog::Context(Dialog::ContextId::UpdateApp, QUrl(url)),
                    {QVariant::fromValue(Dialog::Choice(Dialog::ChoiceId::Yes, QString(), false)),
                     QVariant::fromValue(Dialog::Choice(Dialog::ChoiceId::No, QString(), true))});
}

void MainController::setMainWindowLoaded(bool loaded)
{
    m_mainWindowLoaded = loaded;
    if (loaded && !m_pendingOffer.isEmpty())
        offerUpdate(m_pendingOffer);
}

void MainController::updateCheckerHandle()
{
    qDebug() << "currentAppVersion " << m_version;
    qDebug() << "configAppVersion " << m_config.serverVersion();
    if (m_updater.newerVersionStored())
        setAppIsUpgradable(true);
}

void MainController::upgradeApp()
{
    const QUrl url = m_updater.trustedDownloadUrl();
    if (url.isValid())
        QDesktopServices::openUrl(url);
    else
        qWarning() << "Download address not opened:" << m_config.urlUpdate();
    setAppIsUpgradable(false);
    m_configSaver.saveNow();
}

void MainController::updateApp()
{
    m_config.setNextUpdate(QDate::currentDate().addDays(7));
    setAppIsUpgradable(false);
    m_configSaver.saveNow();
}

void MainController::dontUpdateApp()
{
    m_config.setNextUpdate(QDate::currentDate().addDays(7));
    m_configSaver.saveNow();
}

void MainController::startFwtool()
{
    m_firmwareTool.setProgram(
        setting("ZENTRAVO_FWTOOL",
                (QCoreApplication::applicationDirPath() + QStringLiteral("/Vantorel")).toUtf8().constData()));
    m_firmwareTool.setOutputFolder(m_temporaryDir.path());
    switch (m_firmwareTool.start(m_config.language())) {
    case FirmwareToolLauncher::Outcome::Started:
        waitCursor(true);
        break;
    case FirmwareToolLauncher::Outcome::Missing:
        emit showMessage(qtTrId("common.messages.fwtool_missing").arg(m_firmwareTool.program()));
        break;
    default:
        break;
    }
}

void MainController::onFirmwareToolFinished(FirmwareToolLauncher::Outcome)
{
    waitCursor(false);
}

void MainController::shutdown()
{
    if (m_cycle == 1 && !m_commandLineLanguage.isEmpty() && m_config.language() == m_commandLineLanguage)
        m_config.setLanguage(m_storedLanguage);
    m_deviceTreeManager.saveRoot();
    m_configSaver.saveNow();
    // Nobody waits for the answers of work still queued any more: the trees' device calls not yet
    // begun are dropped, the service requests under way (a firmware query) end now, and so do the
    // device connects and reads under way (a login to a device that does not answer holds the
    // layer, and every wait below would wait for it); later logins are refused at once.
    m_deviceTreeManager.abandonWork();
    m_cloudAccounts.abandonWork();
    zsdk::abortServiceRequests();
    zsdk::abortDeviceCalls();
    VideoWindowsController::instance().previews().stopAll();
    FFmpegCameraManagerWindowsList::instance().cleanWindows();
    // The wizard's search, logins and preview end before the layer goes.
    // The controller waits for its tasks, the channel model's among them, before the model goes.
    m_smartWizardController.reset();
    m_smartWizardDigitChannelModel.reset();
    m_proxySmartWizardDeviceModel.reset();
    m_smartWizardDeviceModel.reset();
    // The network objects of a check go while the application object still exists.
    m_updater.cancelCheck();
    if (m_firmwareTool.isWaiting()) {
        m_firmwareTool.abandonWait();
        waitCursor(false);
    }
    if (m_deviceController) {
        m_deviceTreeManager.setItemConnector(nullptr);
        VideoWindowsController::instance().setConnector(nullptr);
        m_deviceController->stopAll();
        m_deviceController.reset();
    }
    m_settingsController.stopThreads();
    // Device calls of the windows, the trees and the previews still running end before the layer
    // goes: the connects and reads they wait for were ended above, and one cut off by the cleanup
    // would run on a layer that is gone. Only what had begun is waited for.
    DeviceTasks::finalWait("Video windows' device calls",
                           [](int ms) { return FFmpegCameraManagerWindowsList::instance().waitForAll(ms); });
    DeviceTasks::finalWait("Device tree calls",
                           [this](int ms) { return m_deviceTreeManager.waitForWork(ms); });
    DeviceTasks::finalWait("Preview device calls", [](int ms) {
        return VideoWindowsController::instance().previews().waitForDeviceWork(ms);
    });
    DeviceTasks::finalWait("Cloud folder fetches and account list reads",
                           [this](int ms) { return m_cloudAccounts.waitForWork(ms); });
    ZSDK_cleanup(nullptr);
}

void MainController::shutdownGuard(int result)
{
    shutdown();
    qDebug() << "Application terminated. Return code:" << result;
}

QString MainController::dataDir() const
{
    if (m_portable)
        return QCoreApplication::applicationDirPath();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString MainController::configPath() const
{
    const QString folder = dataDir();
    std::fputs(qPrintable(QStringLiteral("\napp dir ") + folder + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
    const QString path = folder + QStringLiteral("/config.dat");
    const QString predecessor = folder + QStringLiteral("/../Cirrodesk/config.dat");
    if (!QFile::exists(path) && QFile::exists(predecessor)) {
        if (QFile::copy(predecessor, path))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return path;
}

QString MainController::snapshotsPath() const
{
    if (m_portable)
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Snapshots");
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/') +
           QCoreApplication::applicationName() + QStringLiteral("_Snapshots");
}

void MainController::createApplicationDataDir() const
{
    const QString folder = dataDir();
    if (QDir(folder).exists())
        return;
    if (!QDir().mkpath(folder)) {
        qDebug() << "Error creating application data directory:" << folder;
        return;
    }
    // It holds the configuration with the device passwords.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void MainController::initLogging()
{
    qSetMessagePattern(QString::fromLatin1(logPattern));
    if (!m_logToFile)
        return;
    if (!logFile.is_open()) {
        const QString name = QCoreApplication::applicationName() + QStringLiteral(".log");
        logFile.open(name.toLocal8Bit().constData(), std::ios::out | std::ios::app);
    }
    qInstallMessageHandler(&MainController::logMessageHandler);
}

void MainController::logMessageHandler(QtMsgType type, const QMessageLogContext& context,
                                       const QString& message)
{
    // Stamped and written under one lock, so that the file's lines keep the order of their time
    // stamps whatever threads log.
    std::lock_guard<std::mutex> lock(logMutex);
    if (!logFile.is_open())
        return;
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    logFile << line.constData() << '\n';
    logFile.flush();
}

void MainController::installTranslator()
{
    if (m_config.language().isEmpty()) {
        const QString locale = QLocale::system().name();
        const int cut = locale.lastIndexOf(QLatin1Char('_'));
        m_config.setLanguage(cut < 0 ? QString() : locale.left(cut));
    }
    qDebug() << "Language:" << m_config.language();
    QString file = AppLanguageModel::translationFilePath(m_config.language());
    qDebug() << "Language file:" << file;
    QCoreApplication::removeTranslator(&m_translator);
    if (!m_translator.load(file)) {
        file = AppLanguageModel::translationFilePath(QStringLiteral("en"));
        qDebug() << "EN language file:" << file;
        m_translator.load(file);
    }
    if (!QCoreApplication::installTranslator(&m_translator))
        qDebug() << "Error load translator for language:" << m_config.language();
}

void MainController::populateAppLanguageModel()
{
    QFile list(QStringLiteral(":/res/lang.dat"));
    if (!list.open(QIODevice::ReadOnly)) {
        m_appLanguageModel.clearItems();
        qDebug().noquote() << "lang.dat not found";
        return;
    }
    m_appLanguageModel.populate(list);
}

// The one place where every subsystem's QML types and the root's context objects are
// registered, in the order the subsystems rely on. A subsystem that is not part of the build yet
// has no line here; its issue adds it at its step.
void MainController::registerQmlTypes()
{
    // Value types and enumerations of the popup channel and the page stack.
    qRegisterMetaType<Dialog::ContextId::Enum>();
    qmlRegisterUncreatableMetaObject(Dialog::ContextId::staticMetaObject, "Dialog", 1, 0, "ContextId",
                                     QStringLiteral("Cannot create an instance of Dialog.ContextId"));
    qRegisterMetaType<Dialog::ChoiceId::Enum>();
    qmlRegisterUncreatableMetaObject(Dialog::ChoiceId::staticMetaObject, "Dialog", 1, 0, "ChoiceId",
                                     QStringLiteral("Cannot create an instance of Dialog.ChoiceId"));
    qRegisterMetaType<Dialog::Context>();
    qRegisterMetaType<Dialog::Choice>();
    qRegisterMetaType<PageId::Enum>();
    qmlRegisterUncreatableMetaObject(PageId::staticMetaObject, "Main", 1, 0, "PageId",
                                     QStringLiteral("Cannot create an instance of Main.PageId"));
    qRegisterMetaType<AppLanguage>();
    qmlRegisterType<QrCodeMatrix>("ZentravoQr", 1, 0, "QrCodeMatrix");
    Utils::registerMetaTypes();
    // The subsystems' own types: the device tree, then the video pipeline.
    m_deviceTreeManager.registerQml(m_engine);
    registerVideoQmlTypes(m_engine);
    VideoWindowsController::registerWindowItemQmlType();
    VideoWindowsController::instance().setEngine(m_engine);
    qmlRegisterType<WindowPopupChannel>("WindowPopupChannel", 1, 0, "WindowPopupChannel");
    qRegisterMetaType<QVector<ZSDK_STD_Person>>("QVector<ZSDK_STD_Person>");
    qRegisterMetaType<ZSDK_STD_PersonType>("ZSDK_STD_PersonType");
    qRegisterMetaType<ZSDK_LoginId>("ZSDK_LoginId");
    SmartWizardDeviceModel::registerTypes();
    SmartWizardAddressChecks::registerTypes();
    DeviceController::registerQml();
    m_settingsController.registerQml(m_engine);

    if (!m_engine)
        return;
    // The context objects, in their published order.
    const std::pair<const char*, QObject*> contextObjects[] = {
        {"mainController", this},
        {"mainConfig", &m_config},
        {"deviceTreeManager", &m_deviceTreeManager},
        {"ffmpegCameraManagerWindowsList", &FFmpegCameraManagerWindowsList::instance()},
        {"appLanguageModel", &m_appLanguageModel},
        {"videoWindowsController", &VideoWindowsController::instance()},
        {"modelChannelList", &m_digitlChannelList},
        {"digitSearchDeviceList", &m_digitSearchDeviceList},
    };
    QQmlContext* context = m_engine->rootContext();
    for (const auto& [name, object] : contextObjects)
        context->setContextProperty(QString::fromLatin1(name), object);
    // The setup wizard: its controller, the proxy of its rows and the QR list of its final page.
    context->setContextProperty(QStringLiteral("smartWizardController"), m_smartWizardController.get());
    context->setContextProperty(QStringLiteral("proxySmartWizardDeviceModel"),
                                m_proxySmartWizardDeviceModel.get());
    context->setContextProperty(QStringLiteral("swShowDevicesQrcodeModel"), &m_swShowDeviceQrCode);
    context->setContextProperty(QStringLiteral("smartWizardDigitCannelsController"),
                                m_smartWizardDigitChannelModel.get());
    // The recorder's operating modes and their table (the table again on every registerTypes).
    if (m_smartWizardOperatingMode) {
        m_smartWizardOperatingMode->setEngine(m_engine);
        m_smartWizardOperatingMode->registerTypes();
        context->setContextProperty(QStringLiteral("smartWizardOperatingModeModel"),
                                    m_smartWizardOperatingMode.get());
    }
    if (m_deviceController) {
        context->setContextProperty(QStringLiteral("deviceController"), m_deviceController.get());
        context->setContextProperty(QStringLiteral("ptzController"), m_deviceController->ptzController());
    }
    m_cloudAccounts.registerQml(m_engine);
    context->setContextProperty(QStringLiteral("userDatabase"), &m_userDatabase);
}

void MainController::setWindowPopupChannel(int windowId, QObject* channel)
{
    m_videoPopups.setWindowChannel(windowId, qobject_cast<WindowPopupChannel*>(channel));
}

void MainController::armTestExit(QObject* rootWindow)
{
    bool ok = false;
    const int afterMs = qEnvironmentVariableIntValue("ZENTRAVO_TEST_EXIT_AFTER_MS", &ok);
    if (!ok || !rootWindow)
        return;
    const int restarts = qEnvironmentVariableIntValue("ZENTRAVO_TEST_RESTARTS");
    const int code = m_cycle <= restarts ? -100 : 0;
    QTimer::singleShot(afterMs, rootWindow, [rootWindow, code] {
        QMetaObject::invokeMethod(rootWindow, "closeApplication", Q_ARG(QVariant, code));
    });
}

void MainController::setAppIsUpgradable(bool value)
{
    if (m_appIsUpgradable == value)
        return;
    m_appIsUpgradable = value;
    emit appUpgradableChanged();
}

QString MainController::factoryUser() const
{
    return setting("ZENTRAVO_FACTORY_USER", FactoryAccount::defaultUser);
}

QString MainController::factoryPassword() const
{
    return setting("ZENTRAVO_FACTORY_PASSWORD", FactoryAccount::defaultPassword);
}

bool MainController::validateIPv4(const QString& text, bool withPort) const
{
    return Utils::validateIPv4(text, withPort);
}

bool MainController::validateUrl(const QString& text, bool withPort) const
{
    return Utils::validateUrl(text, withPort);
}

bool MainController::validatePort(const QString& text) const
{
    return Utils::validatePort(text);
}

bool MainController::validateAddress(const QString& text) const
{
    return Utils::validateAddress(text, true);
}

bool MainController::validateMac(const QString& text) const
{
    return Utils::validateMac(text);
}

AddressAndPort MainController::splitAddress(const QString& text) const
{
    return Utils::splitAddress(text);
}

QString MainController::normalizeMac(const QString& text) const
{
    return Utils::normalizeMac(text);
}

QString MainController::toNativeSeparators(const QString& path) const
{
    return QDir::toNativeSeparators(path);
}

QString MainController::fromNativeSeparators(const QString& path) const
{
    return QDir::fromNativeSeparators(path);
}

void MainController::waitCursor(bool show)
{
    if (show) {
        if (m_waitCursorSet)
            QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_waitCursorSet = true;
    } else if (m_waitCursorSet) {
        QGuiApplication::restoreOverrideCursor();
        m_waitCursorSet = false;
    }
}

void MainController::openSnapshotsDir()
{
    const QString folder = m_config.snapshotsPath();
    qDebug() << "config.snapshotsPath:" << folder;
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString MainController::chooseDir(const QString& startDir)
{
    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, qtTrId("Select folder"), startDir,
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder);
}
