#include "SmartWizardFirmwareStage.h"

#include "FirmwareUpload.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardReconnectWait.h"
#include "SmartWizardRowLogin.h"
#include "SmartWizardStagePort.h"
#include "SmartWizardTaskFrame.h"
#include "Utils.h"

#include <QDebug>
#include <QDir>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

// The row status of an upload state, and the word the log shows for it; -1 for a state the layer
// does not report.
int statusOfState(int state, const char** word)
{
    switch (state) {
    case UPLOADING:
        *word = " UPLOADING";
        return Status::FIRMWARE_UPLOADING;
    case UPGRADING:
        *word = " UPGRADING";
        return Status::FIRMWARE_UPGRADING;
    case UPGRADE_ERROR:
    case 6:
    case 7:
        *word = " UPGRADE_ERROR";
        return Status::FIRMWARE_FAILED;
    case REBOOTING:
        *word = " REBOOTING";
        return Status::REBOOTING;
    case UPGRADE_FINISHED:
        *word = " UPGRADE_FINISHED";
        return Status::REBOOTING;
    default:
        *word = " UNKNOWN";
        return -1;
    }
}

QString reasonText(const FirmwarePackageResult& result)
{
    return result.reason.isEmpty() ? QStringLiteral("http status %1").arg(result.httpStatus) : result.reason;
}

} // namespace

SmartWizardFirmwareStage::SmartWizardFirmwareStage(SmartWizardTaskFrame& frame,
                                                   std::shared_ptr<SmartWizardStagePort> port,
                                                   SmartWizardReconnectWait& wait,
                                                   const SmartWizardStageOptions& options)
    : m_frame(frame), m_port(std::move(port)), m_wait(wait), m_fetch(options.fetch), m_waits(options.waits)
{}

SmartWizardFirmwareStage::~SmartWizardFirmwareStage()
{
    // Late callbacks of uploads still under way find nothing any more (a call running now is waited
    // for); their logins end with the layer.
    std::lock_guard<std::mutex> lock(m_uploadsMutex);
    for (const auto& upload : m_uploads)
        FirmwareUploadRegistry::remove(upload.first);
}

int SmartWizardFirmwareStage::runningUploads() const
{
    std::lock_guard<std::mutex> lock(m_uploadsMutex);
    return int(m_uploads.size());
}

std::shared_ptr<SmartWizardFirmwareContext> SmartWizardFirmwareStage::findUpload(void* token) const
{
    std::lock_guard<std::mutex> lock(m_uploadsMutex);
    const auto found = m_uploads.find(token);
    return found == m_uploads.end() ? nullptr : found->second;
}

std::shared_ptr<SmartWizardFirmwareContext> SmartWizardFirmwareStage::takeUpload(void* token)
{
    std::lock_guard<std::mutex> lock(m_uploadsMutex);
    const auto found = m_uploads.find(token);
    if (found == m_uploads.end())
        return nullptr;
    FirmwareUploadRegistry::remove(token);
    std::shared_ptr<SmartWizardFirmwareContext> context = std::move(found->second);
    m_uploads.erase(found);
    return context;
}

void SmartWizardFirmwareStage::upgradeFirmware()
{
    m_frame.startRowTasks([this](SmartWizardDeviceModelItem row, quint64 generation) {
        upgradeFirmwareThread(row, generation);
    });
}

void SmartWizardFirmwareStage::resetDevice()
{
    // Uploads of the firmware stage that have not ended keep their contexts until they end: the
    // layer may still call back for them.
    m_frame.startRowTasks(
        [this](SmartWizardDeviceModelItem row, quint64 generation) { resetDeviceThread(row, generation); });
}

void SmartWizardFirmwareStage::post(const SmartWizardDeviceModelItem& row, quint64 generation)
{
    m_frame.postUpdate(row, generation);
}

void SmartWizardFirmwareStage::logout(ZSDK_LoginId id)
{
    ZSDK_Result result;
    m_port->logout(id, &result);
}

FirmwarePackageResult SmartWizardFirmwareStage::fetch(const QString& md5, const QString& address)
{
    SmartWizardTaskFrame* frame = &m_frame;
    const auto progress = [frame](qint64 received, qint64 total) {
        frame->postDownloadProgress(received, total);
    };
    if (m_fetch)
        return m_fetch(md5, address, m_waits.downloadStallMs, progress);
    FirmwarePackageDownload download;
    download.setTransferTimeout(m_waits.downloadStallMs);
    QObject::connect(&download, &FirmwarePackageDownload::downloadProgress, progress);
    return download.fetch(md5, address);
}

QString SmartWizardFirmwareStage::uploadWorkFolder(const QString& cacheFolder, const QString& mac)
{
    // The MAC comes from a device's answer to the LAN search: only its hex digits name a folder.
    if (!Utils::validateMac(mac))
        return {};
    return QDir(cacheFolder)
        .filePath(QStringLiteral("upload-") + Utils::splitMac(mac).join(QString()).toUpper());
}

void SmartWizardFirmwareStage::upgradeFirmwareThread(SmartWizardDeviceModelItem row, quint64 generation)
{
    if (!Utils::validateMac(row.mac)) {
        qWarning() << "firmware refused: the device's MAC address is not one";
        row.status = Status::FIRMWARE_FAILED;
        post(row, generation);
        return;
    }
    row.status = Status::FIRMWARE_DOWNLOADING;
    post(row, generation);

    // The login outlives this task when an upload runs on it: it is closed by hand, not by scope.
    ZSDK_LoginInfo login = rowLoginRecord(row);
    ZSDK_Result loggedIn;
    m_port->login(&login, &loggedIn);
    if (loggedIn.code != ZSDK_OK) {
        row.status = Status::CONNECTION_TIMEOUT;
        post(row, generation);
        return;
    }
    // From here every way out that does not hand the login to a running upload closes it.
    const auto fail = [&](int status) {
        logout(login.loginId);
        row.status = status;
        post(row, generation);
    };

    ZSDK_GeneralDeviceInfo device;
    device.udid = row.protocol;
    device.firmwareBoard = row.firmware.toStdString();
    qDebug().noquote() << "FIRMWARE : " << row.firmware;
    ZSDK_FirmwareVersionInfo latest;
    latest.status = kFirmwareQueryPreset;
    ZSDK_Result queried;
    const bool answered = m_port->getLastFirmwareVersion(&device, &latest, &queried);
    switch (firmwareCatalogueAnswer(latest, answered)) {
    case FirmwareCatalogueAnswer::NotFound:
        return fail(Status::FIRMWARE_NOT_FOUND);
    case FirmwareCatalogueAnswer::NotReachable:
        return fail(Status::FIRMWARE_SERVICE_IS_NOT_REACHABLE);
    case FirmwareCatalogueAnswer::Available:
        break;
    }
    const QString address = QString::fromStdString(latest.url);

    FirmwarePackageResult package;
    {
        std::lock_guard<std::mutex> lock(m_downloadMutex);
        package = fetch(QString::fromStdString(latest.hash), address);
    }
    if (!package.ok()) {
        qWarning().noquote() << "firmware download failed:" << reasonText(package);
        return fail(Status::FIRMWARE_FAILED);
    }
    row.status = Status::FIRMWARE_UPLOADING;
    post(row, generation);

    auto context = std::make_shared<SmartWizardFirmwareContext>();
    context->row = row;
    context->generation = generation;
    context->loginId = login.loginId;
    // Each upload unpacks into a folder of its own: two devices that get one package must not
    // overwrite what the other's upload still reads.
    context->workFolder = uploadWorkFolder(package.folder, row.mac);
    QDir(context->workFolder).removeRecursively();
    QDir().mkpath(context->workFolder);
    ZSDK_FirmwareUpgradeInfo& info = context->info;
    info.result = &context->result;
    info.stateCallback = &FirmwareUploadRegistry::callback;
    info.firmwareFile = package.path.toStdString();
    info.workFolder = context->workFolder.toStdString();
    info.login = login;
    // On a thread of the layer: posts the state, nothing else.
    void* const token = FirmwareUploadRegistry::add(
        [this, context](ZSDK_FirmwareStates state, uint8_t progress, const ZSDK_Result*) {
            qDebug().noquote() << "firmaware progress " << progress << "state" << int(state);
            const int number = state;
            void* const token = context->token;
            QMetaObject::invokeMethod(
                this, [this, token, number] { onUploadState(token, number); }, Qt::QueuedConnection);
        });
    context->token = token;
    info.userData = token;
    {
        std::lock_guard<std::mutex> lock(m_uploadsMutex);
        m_uploads.emplace(token, context);
    }

    ZSDK_Result started;
    if (!m_port->firmwareStartUpgrade(login.loginId, &info, &started)) {
        qDebug() << "ZSDK_firmwareStartUpgrade() error:" << started.code << started.vendorCode;
        takeUpload(token);
        QDir(context->workFolder).removeRecursively();
        return fail(started.code == ZSDK_ERR_NOT_SUPPORTED ? Status::NOT_SUPPORTED : Status::FIRMWARE_FAILED);
    }
    // The upload goes on in the layer on this login; its final state (or the watchdog) closes it.
    QMetaObject::invokeMethod(
        this, [this, token] { startWatchdog(token); }, Qt::QueuedConnection);
}

void SmartWizardFirmwareStage::onUploadState(void* token, int state)
{
    const auto context = findUpload(token);
    if (!context)
        return;
    const char* word = "";
    const int status = statusOfState(state, &word);
    qDebug().noquote() << "Device ip " << context->row.ip << " mac " << context->row.mac;
    qDebug().noquote() << "firmaware state " << state << word;
    if (status < 0)
        return;
    context->row.status = status;
    if (state == UPGRADE_FINISHED)
        qDebug().noquote() << "firmaware status " << Status::REBOOTING << " REBOOTING";
    const bool finished = state == UPGRADE_FINISHED;
    const bool failed = status == Status::FIRMWARE_FAILED;
    if (finished || failed)
        endUpload(token, context);
    if (context->generation == m_frame.generation())
        m_frame.updateItem(context->row);
    if (finished && !context->rebootStarted) {
        context->rebootStarted = true;
        m_wait.start(context->row, context->generation);
    }
}

void SmartWizardFirmwareStage::startWatchdog(void* token)
{
    if (!findUpload(token))
        return; // ended before its watchdog was set
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_waits.uploadWatchdogMs);
    connect(timer, &QTimer::timeout, this, [this, token] {
        const auto context = findUpload(token);
        if (!context)
            return;
        qWarning().noquote() << "firmware upload of" << context->row.mac << "reported no final state";
        // An upload given up may still be under way in the layer: its records stay while the stage does.
        m_abandoned.push_back(context);
        endUpload(token, context);
        context->row.status = Status::FIRMWARE_FAILED;
        if (context->generation == m_frame.generation())
            m_frame.updateItem(context->row);
    });
    m_watchdogs[token] = timer;
    timer->start();
}

// GUI thread: the upload is over; its login is closed on a task, since the layer may block.
void SmartWizardFirmwareStage::endUpload(void* token,
                                         const std::shared_ptr<SmartWizardFirmwareContext>& context)
{
    if (!takeUpload(token))
        return;
    if (QTimer* timer = m_watchdogs[token])
        timer->deleteLater();
    m_watchdogs.erase(token);
    // The layer may write into the context's records until the login has ended.
    m_frame.runTask([this, context] {
        logout(context->loginId);
        QDir(context->workFolder).removeRecursively();
    });
}

void SmartWizardFirmwareStage::resetDeviceThread(SmartWizardDeviceModelItem row, quint64 generation)
{
    row.status = Status::RESETTING;
    post(row, generation);
    DeviceTasks::DeviceLogin login(*m_port, rowLoginRecord(row));
    if (!login.ok()) {
        row.status = Status::CONNECTION_TIMEOUT;
        post(row, generation);
        return;
    }
    ZSDK_Result reset;
    m_port->resetDevice(login.id(), &reset);
    if (reset.code != ZSDK_OK) {
        // Nothing was reset: no restart to wait for, and the row says so now.
        qDebug() << "ZSDK_resetDevice() error:" << reset.code << reset.vendorCode;
        login.logout();
        row.status =
            reset.code == ZSDK_ERR_NOT_SUPPORTED ? Status::NOT_SUPPORTED : Status::WRITE_CONFIG_ERROR;
        post(row, generation);
        return;
    }
    row.status = Status::REBOOTING;
    post(row, generation);
    ZSDK_Result rebooted;
    m_port->rebootDevice(login.id(), &rebooted);
    qDebug().noquote() << "Start rebooting " << row.mac;
    login.logout();
    m_wait.start(row, generation);
}
