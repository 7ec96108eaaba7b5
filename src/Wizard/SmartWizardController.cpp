#include "SmartWizardController.h"

#include "CredentialPairs.h"
#include "DevicePort.h"
#include "ProxySmartWizardDeviceModel.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardDigitChannelModel.h"
#include "SmartWizardRowLogin.h"
#include "SmartWizardSettingPort.h"
#include "SmartWizardSettingStages.h"
#include "SmartWizardStages.h"
#include "SmartWizardTreeStage.h"
#include "SwShowDeviceQrCode.h"
#include "Utils.h"

#include <QDebug>
#include <QThreadPool>
#include <zsdk/settings.h>

namespace {

// The previews of the wizard have one place of their own in its registry.
constexpr int kPreviewWindow = 0;
constexpr int kPreviewPlace = 0;

QList<SmartWizardController::Credentials> factoryPairs(const QString& user, const QString& password)
{
    return {{user, QString()}, {user, password}};
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

// What the layer's search threads get as user data: the search's generation and the credentials
// typed for it, fixed when the search starts.
struct SmartWizardController::SearchRun
{
    SmartWizardController* controller = nullptr;
    quint64 generation = 0;
    Credentials typed;
};

SmartWizardController::SmartWizardController(std::shared_ptr<SmartWizardDeviceModel> model,
                                             std::shared_ptr<ProxySmartWizardDeviceModel> proxy,
                                             Options options)
    : m_model(std::move(model)), m_proxy(std::move(proxy)), m_port(std::move(options.port)),
      m_credentials(factoryPairs(options.factoryUser, options.factoryPassword)),
      m_previews(options.previewPort ? options.previewPort : DevicePort::library()),
      m_settingStages(std::make_unique<SmartWizardSettingStages>(
          *this, options.settingPort ? options.settingPort : SmartWizardSettingPort::library())),
      m_tasks(nullptr, options.pool ? options.pool : QThreadPool::globalInstance())
{
    // Logins, camera stops and logouts of the previews in the order asked, never on this thread.
    connect(&m_previews, &PreviewRegistry::loginEnded, this, [this] { emit playSuccess(true); });
    m_closeTimer.setInterval(options.closePollMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &SmartWizardController::onClosePoll);
    m_stages = std::make_unique<SmartWizardStages>(*this, m_model, m_proxy, options.stages);
    emit searchingChanged();
}

SmartWizardController::~SmartWizardController()
{
    m_closeTimer.stop();
    m_previews.stopAll();
    // No search event comes after the stop has returned; the logins it started end by themselves.
    runInOrder([port = m_port] {
        ZSDK_Result result;
        port->stopScan(&result);
    });
    m_tasks.waitForIdle();
}

// --- properties ---

void SmartWizardController::setSearching(bool value)
{
    if (m_searching.exchange(value) != value)
        emit searchingChanged();
}

void SmartWizardController::setPending(bool value)
{
    if (m_pending.exchange(value) != value)
        emit pendingChanged();
}

void SmartWizardController::setHasChecked(bool value)
{
    if (m_hasChecked == value)
        return;
    m_hasChecked = value;
    emit hasCheckedChanged();
}

void SmartWizardController::setStageIndex(int value)
{
    m_stageIndex = value;
    emit stageIndexChanged();
}

bool SmartWizardController::isShowDVR() const
{
    return m_model->isShowDVR();
}

void SmartWizardController::setIsShowDVR(bool show)
{
    m_model->setIsShowDVR(show);
}

bool SmartWizardController::getShowDVR() const
{
    return m_model->dvrChecked();
}

void SmartWizardController::setShowDVR(bool checked)
{
    m_model->setDvrChecked(checked);
    emit showDVRChanged();
}

// --- search and background logins ---

void SmartWizardController::search(const QString& login, const QString& password)
{
    // Whatever the previous search and its logins still post belongs to the old table.
    const quint64 generation = ++m_generation;
    runInOrder([port = m_port] {
        ZSDK_Result result;
        port->stopScan(&result);
    });
    m_model->clear();
    // A pair the final page's QR text could not carry is not tried, so no row ever holds it.
    const bool fits = SwShowDeviceQrCode::fitsQrField(login) && SwShowDeviceQrCode::fitsQrField(password);
    if (!fits)
        qWarning() << "the typed login is refused: \";\" cannot stand in a QR text";
    const Credentials typed = fits ? Credentials{login, password} : Credentials{};
    {
        QMutexLocker lock(&m_typedMutex);
        m_typed = typed;
    }
    // A new table has nothing checked: Next must not stay enabled for rows that are gone.
    m_hasChecked = false;
    emit hasCheckedChanged();
    setShowDVR(false);

    m_runs.push_back(std::make_unique<SearchRun>(SearchRun{this, generation, typed}));
    ZSDK_Search_ScanInfo info;
    info.callback = &SmartWizardController::onSearchEvent;
    info.userData = m_runs.back().get();
    info.noLogin = true; // the wizard logs in itself, with its own candidates
    runInOrder([port = m_port, info] {
        ZSDK_Result stopped;
        port->stopScan(&stopped);
        ZSDK_Result started;
        port->startScan(&info, &started);
    });
}

void SmartWizardController::clean()
{
    ++m_generation;
    runInOrder([port = m_port] {
        ZSDK_Result result;
        port->stopScan(&result);
    });
    m_model->clear();
}

// On a search thread of the layer: copy and post, nothing else.
void SmartWizardController::onSearchEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device,
                                          void* userData)
{
    const auto* run = static_cast<const SearchRun*>(userData);
    if (!run)
        return;
    SmartWizardController* self = run->controller;
    const quint64 generation = run->generation;
    switch (event) {
    case ZENTRAVO_SEARCH_STARTED:
    case SDK_SEARCH_STARTED:
        qDebug() << (event == ZENTRAVO_SEARCH_STARTED ? "ZENTRAVO_SEARCH_STARTED" : "SDK_SEARCH_STARTED");
        QMetaObject::invokeMethod(
            self, [self, generation] { self->onSearchStarted(generation); }, Qt::QueuedConnection);
        break;
    case DEVICE_FOUND: {
        if (!device)
            return;
        SmartWizardDeviceModelItem row;
        row.ip = text(device->ip);
        row.mac = text(device->mac);
        row.netmask = text(device->netmask);
        row.gateway = text(device->gateway);
        row.dns1 = text(device->dns1);
        row.dns2 = text(device->dns2);
        row.deviceType = device->deviceType;
        row.port = device->port;
        row.protocol = device->udid;
        row.checked = false;
        row.status = SmartWizardDeviceModel::WAITING;
        self->postAddItem(row, generation);
        self->runTask([self, row, run] { self->tryLogins(row, *run); });
        break;
    }
    case FINISHED:
        qDebug() << "FINISHED";
        QMetaObject::invokeMethod(
            self, [self, generation] { self->onSearchFinished(generation); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void SmartWizardController::onSearchStarted(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_searching = true;
    emit searchingChanged();
}

void SmartWizardController::onSearchFinished(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_searching = false;
    emit searchingChanged();
    m_pending = m_model->isPending();
    emit pendingChanged();
}

void SmartWizardController::postAddItem(const SmartWizardDeviceModelItem& row, quint64 generation)
{
    QMetaObject::invokeMethod(
        this,
        [this, row, generation] {
            if (generation == m_generation)
                addItem(row);
        },
        Qt::QueuedConnection);
}

QList<SmartWizardController::Credentials>
SmartWizardController::loginCandidates(const Credentials& typed) const
{
    QList<Credentials> candidates;
    if (!typed.first.isEmpty())
        candidates << typed;
    // The search fields start with the factory account: one pair is not tried twice.
    return CredentialPairs::withoutRepeats(candidates + m_credentials);
}

QList<SmartWizardController::Credentials> SmartWizardController::loginPairs() const
{
    Credentials typed;
    {
        QMutexLocker lock(&m_typedMutex);
        typed = m_typed;
    }
    return loginCandidates(typed);
}

// A pool task per found device. The run's credentials were copied when its search started.
void SmartWizardController::tryLogins(SmartWizardDeviceModelItem row, const SearchRun& run)
{
    // A device of a search that was replaced meanwhile is not logged in to any more.
    if (run.generation != m_generation)
        return;
    qDebug() << "START";
    // The row keeps the pair tried last: the one that worked, or the last one refused.
    CredentialPairs::tryInOrder(loginCandidates(run.typed), [&](const Credentials& pair) {
        if (run.generation != m_generation)
            return -1; // the search was replaced: no further pair
        row.login = pair.first;
        row.password = pair.second;
        const int code = checkConnection(row);
        return row.status == SmartWizardDeviceModel::NO_ERRORS ? 0 : code;
    });
    if (run.generation != m_generation)
        return;
    qDebug().noquote() << "ADDITEM" << row.firmware;
    postAddItem(row, run.generation);
    qDebug() << "END";
}

int SmartWizardController::checkConnection(SmartWizardDeviceModelItem& row) const
{
    DeviceTasks::DeviceLogin login(*m_port, rowLoginRecord(row));
    qDebug() << "ZSDK_login Error" << login.ok() << login.result().code << login.result().vendorCode;
    if (!login.ok()) {
        row.status = login.result().code == CredentialPairs::kWrongCredentials
                         ? SmartWizardDeviceModel::WRONG_LOGIN_OR_PASSWORD
                         : SmartWizardDeviceModel::CONNECTION_TIMEOUT;
        return login.result().code;
    }
    row.status = SmartWizardDeviceModel::NO_ERRORS;

    bool dhcp = false;
    ZSDK_Result dhcpResult;
    m_port->getDhcpState(login.id(), &dhcp, &dhcpResult);
    row.dhcp = dhcpResult.code == ZSDK_OK && dhcp;

    // The cloud service knows the firmware of a device by its MAC address, without a login.
    ZSDK_LoginInfo byMac = login.info();
    byMac.connectString = row.mac.toStdString();
    byMac.protocol = 0;
    ZSDK_GeneralDeviceInfo general;
    ZSDK_Result generalResult;
    m_port->getGeneralDeviceInfo(&byMac, &general, &generalResult);
    if (generalResult.code == ZSDK_OK && general.cloudProtocol >= 2) {
        row.firmware = QStringLiteral("U.%1.B.%2.C.%3.S.%4.D.%5")
                           .arg(general.udid)
                           .arg(text(general.firmwareBoard), text(general.cloudModuleName),
                                text(general.firmwareStamp), text(general.firmwareDate));
    } else {
        row.firmware.clear();
    }
    return login.result().code;
}

// --- merging and selection ---

void SmartWizardController::addItem(const SmartWizardDeviceModelItem& item)
{
    if (m_model->contains(item))
        updateItem(item);
    else
        m_model->addItem(item);
}

void SmartWizardController::updateItem(const SmartWizardDeviceModelItem& item)
{
    m_model->updateItem(item);
    if (m_searching)
        return;
    m_pending = m_model->isPending();
    qDebug() << "m_pending =" << m_pending.load();
    if (!m_closing)
        emit pendingChanged();
}

void SmartWizardController::updateProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    qDebug() << "bytesReceived =" << bytesReceived;
    qDebug() << "bytesTotal =" << bytesTotal;
}

int SmartWizardController::modelRow(int proxyRow) const
{
    return m_proxy->sourceRow(proxyRow);
}

void SmartWizardController::updateDvrChecked()
{
    m_model->updateDvrChecked();
    emit showDVRChanged();
}

void SmartWizardController::select(int index, bool isSelected)
{
    m_model->select(modelRow(index), isSelected);
    m_hasChecked = m_model->hasChecked();
    updateDvrChecked();
    emit hasCheckedChanged();
}

void SmartWizardController::selectAll(bool isSelected)
{
    m_model->selectAll(isSelected);
    m_hasChecked = m_model->hasChecked();
    // Checking the cameras may complete a recorder-and-camera choice, and unchecking them undo it.
    updateDvrChecked();
    emit hasCheckedChanged();
}

QVariantList SmartWizardController::getNetworkConfig(int row) const
{
    return m_model->getNetworkConfig(modelRow(row));
}

void SmartWizardController::sort(int column, Qt::SortOrder order)
{
    m_proxy->sortByRole(column, order);
}

void SmartWizardController::showOnlyChecked(bool onlyChecked)
{
    m_proxy->setShowOnlyChecked(onlyChecked);
}

bool SmartWizardController::isAllItemStatusOk() const
{
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const SmartWizardDeviceModelItem row = m_model->item(i);
        if (row.checked && !SmartWizardDeviceModel::isPassingStatus(row.status))
            return false;
    }
    return true;
}

bool SmartWizardController::isItemNotSupported() const
{
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const SmartWizardDeviceModelItem row = m_model->item(i);
        if (row.checked && row.status == SmartWizardDeviceModel::NOT_SUPPORTED)
            return true;
    }
    return false;
}

bool SmartWizardController::isItemErrors() const
{
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const SmartWizardDeviceModelItem row = m_model->item(i);
        if (row.checked && SmartWizardDeviceModel::isErrorStatus(row.status))
            return true;
    }
    return false;
}

void SmartWizardController::setItemStatus(int status)
{
    for (int i = 0; i < m_model->rowCount(); ++i) {
        SmartWizardDeviceModelItem row = m_model->item(i);
        if (!row.checked)
            continue;
        row.status = status;
        updateItem(row);
    }
}

// --- the frame of the stage tasks ---
// The wizard's device work shows no wait of the floor: the stage page shows each row's state, and
// the close has a wait of its own.

// A row task hands its rows back itself (postUpdate, for its table's generation): the floor's
// answer only tells that it has ended.
void SmartWizardController::runTask(std::function<void()> work)
{
    m_tasks.run<bool>(
        [work = std::move(work)] {
            work();
            return true;
        },
        [](const bool&) {}, DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Pool));
}

void SmartWizardController::runInOrder(std::function<void()> call, std::function<void()> then)
{
    m_tasks.run<bool>(
        [call = std::move(call)] {
            call();
            return true;
        },
        [then = std::move(then)](const bool&) {
            if (then)
                then();
        },
        DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Ordered));
}

bool SmartWizardController::waitForTasks(int timeoutMs)
{
    return m_tasks.waitForIdle(timeoutMs);
}

void SmartWizardController::startRowTasks(const RowWork& work)
{
    const quint64 generation = m_generation;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const SmartWizardDeviceModelItem row = m_model->item(i);
        if (row.checked)
            runTask([work, row, generation] { work(row, generation); });
    }
}

void SmartWizardController::postUpdate(const SmartWizardDeviceModelItem& row, quint64 generation)
{
    QMetaObject::invokeMethod(
        this,
        [this, row, generation] {
            if (generation == m_generation)
                updateItem(row);
        },
        Qt::QueuedConnection);
}

void SmartWizardController::stageStarted(const QString& stage)
{
    emit setCurrentStateInprogress(stage);
}

void SmartWizardController::postOperatingModeDialog(quint64 generation)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            offerDialog(generation, SmartWizardDeviceModel::GET_OPERATION_MODE,
                        &SmartWizardController::showDialogOperationMode);
        },
        Qt::QueuedConnection);
}

void SmartWizardController::offerDialog(quint64 generation, int readStatus,
                                        void (SmartWizardController::*dialog)())
{
    if (generation != m_generation)
        return;
    if (!m_closing) {
        emit(this->*dialog)();
        return;
    }
    // Nobody answers a dialog any more, and the close waits until no row is busy.
    for (int i = 0; i < m_model->rowCount(); ++i) {
        SmartWizardDeviceModelItem row = m_model->item(i);
        if (!row.checked || row.status != readStatus)
            continue;
        row.status = SmartWizardDeviceModel::NO_ERRORS;
        updateItem(row);
    }
}

void SmartWizardController::postDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    QMetaObject::invokeMethod(
        this, [this, bytesReceived, bytesTotal] { updateProgress(bytesReceived, bytesTotal); },
        Qt::QueuedConnection);
}

// --- previews ---

void SmartWizardController::play(int row, const QVariantList& views, int videoType)
{
    Q_UNUSED(videoType) // both kinds of video item are fed through the same interface
    // The row is looked up here, on the GUI thread, where the table is sorted.
    const SmartWizardDeviceModelItem device = m_model->item(modelRow(row));
    const ConnectionInfo source = rowPreviewConnection(device, 0);
    QList<QObject*> items;
    for (const QVariant& view : views)
        items << view.value<QObject*>();
    items.removeAll(nullptr);
    if (items.isEmpty()) {
        stop();
        emit playSuccess(true);
        return;
    }
    // The registry stops the preview that plays now, and ends its login, before it logs in again.
    m_previews.play(kPreviewWindow, kPreviewPlace, source, items);
}

void SmartWizardController::stop()
{
    const bool starting = m_previews.isStarting(kPreviewWindow, kPreviewPlace);
    m_previews.stop(kPreviewWindow, kPreviewPlace);
    // A preview stopped during its login never reports: its button comes back now.
    if (starting)
        emit playSuccess(true);
}

// --- closing ---

void SmartWizardController::closeSmartWizard()
{
    if (m_closing.exchange(true))
        return;
    emit closingChanged();
    emit showUncanceledWait(qtTrId("wizards.common.awaiting_wizard_interrupt"), QString());
    stop();
    runInOrder(
        [port = m_port] {
            ZSDK_Result result;
            port->stopScan(&result);
        },
        [this] { onCloseScanStopped(); });
}

void SmartWizardController::onCloseScanStopped()
{
    // Running tasks are not cancelled: the close waits until no row is busy any more.
    if (m_pending)
        m_closeTimer.start();
    else
        finishClose();
}

void SmartWizardController::onClosePoll()
{
    m_pending = m_model->isPending();
    emit pendingChanged();
    if (!m_pending) {
        m_closeTimer.stop();
        finishClose();
    }
}

void SmartWizardController::finishClose()
{
    ++m_generation;
    m_model->clear();
    m_searching = true;
    m_pending = true;
    m_hasChecked = false;
    m_stageIndex = 0;
    m_model->setDvrChecked(false);
    m_proxy->setShowOnlyChecked(false);
    m_previews.stopAll();
    m_closing = false;
    emit closingChanged();
    emit closeWait();
}

void SmartWizardController::closeSmartWizardWindow()
{
    emit closeSmartWizardWindowSignal();
}

// --- the setting stages ---

void SmartWizardController::changePassword(const QString& newPassword)
{
    if (!m_closing)
        m_settingStages->changePassword(newPassword);
}

QVariantList SmartWizardController::getLocalSystemTime() const
{
    return m_settingStages->getLocalSystemTime();
}

QStringList SmartWizardController::timeZoneNames() const
{
    return Utils::timeZoneTextIds();
}

QStringList SmartWizardController::ntpServers() const
{
    return Utils::ntpServerNames();
}

void SmartWizardController::setTimeSettings(const QVariantList& config)
{
    if (!m_closing)
        m_settingStages->setTimeSettings(config);
}

void SmartWizardController::formatStorage()
{
    if (!m_closing)
        m_settingStages->formatStorage();
}

void SmartWizardController::setWriteMode(bool isAlwaysWrite)
{
    if (!m_closing)
        m_settingStages->setWriteMode(isAlwaysWrite);
}

void SmartWizardController::setMotionSettings()
{
    if (!m_closing)
        m_settingStages->setMotionSettings();
}

// --- the digital-channel stage ---

void SmartWizardController::getDigitalChannels()
{
    if (m_closing)
        return;
    setItemStatus(SmartWizardDeviceModel::GET_DIGITAL_SETTINGS);
    if (!m_digitChannels) {
        setItemStatus(SmartWizardDeviceModel::WRITE_CONFIG_ERROR);
        return;
    }
    m_digitChannels->setDeviceModel(m_model.get());
    const quint64 generation = m_generation;
    runTask([this, generation, channels = m_digitChannels] {
        using Outcome = SmartWizardDigitChannelModel::ReadOutcome;
        const Outcome outcome = channels->getDigitalChannelSettings(this, generation);
        if (outcome == Outcome::ShowDialog) {
            qDebug() << "getDigitalChannelSettings true";
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    offerDialog(generation, SmartWizardDeviceModel::GET_DIGITAL_SETTINGS,
                                &SmartWizardController::showDialogDigitalChannels);
                },
                Qt::QueuedConnection);
            return;
        }
        if (outcome == Outcome::Failed)
            qDebug() << "swDigitChannelModel->getDigitalChannelSettings error";
        // Nothing to assign passes the stage; a failed read fails it on every checked row.
        const int status = outcome == Outcome::NothingToDo ? SmartWizardDeviceModel::NO_ERRORS
                                                           : SmartWizardDeviceModel::WRITE_CONFIG_ERROR;
        for (int i = 0; i < m_model->rowCount(); ++i) {
            SmartWizardDeviceModelItem row = m_model->item(i);
            if (!row.checked)
                continue;
            row.status = status;
            postUpdate(row, generation);
        }
    });
}

void SmartWizardController::setDigitalChannelSettings()
{
    if (m_closing)
        return;
    stageStarted(QStringLiteral("GET DIGITAL SETTINGS"));
    if (!m_digitChannels)
        return;
    const SmartWizardDigitChannelModel::Assignment assignment = m_digitChannels->assignment();
    const quint64 generation = m_generation;
    runTask([this, generation, assignment, channels = m_digitChannels] {
        channels->setDigitalChannelSettingsThread(this, generation, assignment);
    });
}

// --- adding to the tree ---

void SmartWizardController::addDeviceToTree()
{
    QVector<SmartWizardDeviceModelItem> rows;
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows << m_model->item(i);
    const QVector<SmartWizardDeviceModelItem> devices = SmartWizardTreeStage::devicesToAdd(rows);
    // The final page lists every device set up, also one the tree held already.
    if (m_qrCodes)
        m_qrCodes->setItems(devices);
    if (!m_tree)
        return;
    for (const QModelIndex& index : SmartWizardTreeStage::addToTree(*m_tree, devices))
        emit addNewDevice(index);
}

// --- the restart-type stages ---

void SmartWizardController::upgradeFirmware()
{
    if (!m_closing)
        m_stages->firmware.upgradeFirmware();
}

void SmartWizardController::resetDevice()
{
    if (!m_closing)
        m_stages->firmware.resetDevice();
}

void SmartWizardController::getOperatingMode()
{
    if (!m_closing)
        m_stages->operatingMode.getOperatingMode();
}

void SmartWizardController::setOperatingMode()
{
    if (!m_closing)
        m_stages->operatingMode.setOperatingMode();
}

QVariantList SmartWizardController::getSystemConfig() const
{
    return m_stages->network.getSystemConfig();
}

void SmartWizardController::setStaticIP(const QVariantList& config)
{
    if (!m_closing)
        m_stages->network.setStaticIP(config);
}

void SmartWizardController::setNetworkConfig(int row, const QVariantList& config)
{
    if (!m_closing)
        m_stages->network.setNetworkConfig(row, config);
}
