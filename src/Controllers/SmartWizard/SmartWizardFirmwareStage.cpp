/*
 * Brings devices through a firmware upgrade or a reset, one task per row. An upgrade task logs in,
 * finds and downloads the package and starts an upload, which then goes on in the device layer
 * after the task has returned. The layer's callbacks carry a token; the static registry maps it to
 * the upload's context, and the state is queued to the stage's own thread. Taking the token out of
 * the registry is what ends an upload, so a final state and the watchdog cannot both close it. A
 * finished upgrade and an accepted reset both hand the row to the reconnect wait.
 */
#include "SmartWizardFirmwareStage.h"

#include "FirmwareOffer.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardReconnectWait.h"
#include "SmartWizardStagePort.h"

#include <QDebug>
#include <QDir>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

// The port travels inside the connect string, joined to the ip by a colon.
ZSDK_LoginInfo loginRequest(const SmartWizardDeviceModelItem& row)
{
    ZSDK_LoginInfo info;
    info.protocol = row.protocol;
    info.connectString = QStringLiteral("%1:%2").arg(row.ip).arg(row.port).toStdString();
    info.user = row.login.toStdString();
    info.password = row.password.toStdString();
    info.connectionCount = 1;
    return info;
}

// The row status of an upload state, and the word the log shows for it; -1 for a state the layer
// does not report.
int statusOfState(int state, const char** word)
{
    // Several states share one row status: UPGRADE_FINISHED gives REBOOTING just like the
    // REBOOTING state, so a caller that must know whether the upload is over has to look at the
    // state and not at the status.
    switch (state) {
    case UPLOADING:
        *word = " UPLOADING";
        return Status::FIRMWARE_UPLOADING;
    case UPGRADING:
        *word = " UPGRADING";
        return Status::FIRMWARE_UPGRADING;
    case UPGRADE_ERROR:
    // 6 and 7 are handled as failures exactly like UPGRADE_ERROR, so they end the upload too.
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
    // A failure without a reason text is described by its number, for example "http status 404".
    return result.reason.isEmpty() ? QStringLiteral("http status %1").arg(result.httpStatus) : result.reason;
}

} // namespace

SmartWizardFirmwareStage::SmartWizardFirmwareStage(SmartWizardController& controller,
                                                   std::shared_ptr<SmartWizardStagePort> port,
                                                   SmartWizardReconnectWait& wait,
                                                   const SmartWizardStageOptions& options)
    : m_controller(controller), m_port(std::move(port)), m_wait(wait), m_fetch(options.fetch),
      m_waits(options.waits)
{}

SmartWizardFirmwareStage::~SmartWizardFirmwareStage()
{
    // Late callbacks of uploads still under way find nothing any more; their logins end with the layer.
    std::lock_guard<std::mutex> lock(m_tokensMutex);
    for (void* token : m_tokens) {
        if (const auto context = uploads().take(token)) {
            // A callback that has already found the context holds this mutex while it queues its
            // event, so the destructor waits for it here. One that gets the mutex afterwards sees
            // a null stage and returns.
            std::lock_guard<std::mutex> contextLock(context->mutex);
            context->stage = nullptr;
        }
    }
}

SmartWizardFirmwareStage::Registry& SmartWizardFirmwareStage::uploads()
{
    // Static, because the layer's callback has no object to ask, and a token must still be looked
    // up without harm after its stage is gone.
    static Registry registry;
    return registry;
}

int SmartWizardFirmwareStage::runningUploads() const
{
    // The set alone would count too many: a refused start takes its token out of the registry but
    // leaves it in m_tokens. Hence each token is looked up.
    std::lock_guard<std::mutex> lock(m_tokensMutex);
    int running = 0;
    for (void* token : m_tokens)
        running += uploads().find(token) ? 1 : 0;
    return running;
}

void SmartWizardFirmwareStage::upgradeFirmware()
{
    // The task works on its own copy of the row; changes reach the model through post() with the
    // generation the task was started with.
    m_controller.startRowTasks([this](SmartWizardDeviceModelItem row, quint64 generation) {
        upgradeFirmwareThread(row, generation);
    });
}

void SmartWizardFirmwareStage::resetDevice()
{
    // Uploads of the firmware stage that have not ended keep their contexts until they end: the
    // layer may still call back for them.
    m_controller.startRowTasks(
        [this](SmartWizardDeviceModelItem row, quint64 generation) { resetDeviceThread(row, generation); });
}

void SmartWizardFirmwareStage::post(const SmartWizardDeviceModelItem& row, quint64 generation)
{
    m_controller.postUpdate(row, generation);
}

void SmartWizardFirmwareStage::logout(ZSDK_LoginId id)
{
    // The result is dropped: a failed logout changes nothing in how the row ends.
    ZSDK_Result result;
    m_port->logout(id, &result);
}

FirmwarePackageResult SmartWizardFirmwareStage::fetch(const QString& md5, const QString& address)
{
    // Progress is reported on the downloading task's thread, so it is queued to the controller's
    // thread instead of touching the controller here.
    SmartWizardController* controller = &m_controller;
    const auto progress = [controller](qint64 received, qint64 total) {
        QMetaObject::invokeMethod(
            controller, [controller, received, total] { controller->updateProgress(received, total); },
            Qt::QueuedConnection);
    };
    // A fetch function given in the options replaces the built-in download and gets the same stall
    // limit and progress callback.
    if (m_fetch)
        return m_fetch(md5, address, m_waits.downloadStallMs, progress);
    FirmwarePackageDownload download;
    download.setTransferTimeout(m_waits.downloadStallMs);
    QObject::connect(&download, &FirmwarePackageDownload::downloadProgress, progress);
    return download.fetch(md5, address);
}

// Blocks for the login, the query and the whole download, so it belongs on a task and not on the
// GUI thread. The row is a private copy, and each step shows only once it is posted. The login
// made at the start is kept through the download and passed on to the upload.
void SmartWizardFirmwareStage::upgradeFirmwareThread(SmartWizardDeviceModelItem row, quint64 generation)
{
    row.status = Status::FIRMWARE_DOWNLOADING;
    post(row, generation);

    ZSDK_LoginInfo login = loginRequest(row);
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
    // Preset so that firmwareOffer() gets a known value even when the query leaves the field
    // alone.
    latest.status = kFirmwareQueryPreset;
    ZSDK_Result queried;
    const bool answered = m_port->getLastFirmwareVersion(&device, &latest, &queried);
    const QString address = QString::fromStdString(latest.url);
    switch (firmwareOffer(answered, latest.status, address)) {
    case FirmwareOffer::NotFound:
        return fail(Status::FIRMWARE_NOT_FOUND);
    case FirmwareOffer::ServiceUnreachable:
        return fail(Status::FIRMWARE_SERVICE_IS_NOT_REACHABLE);
    case FirmwareOffer::Package:
        break;
    }

    FirmwarePackageResult package;
    {
        // One download at a time for this stage; other rows wait here. The lock ends with the
        // fetch, so the uploads themselves may overlap.
        std::lock_guard<std::mutex> lock(m_downloadMutex);
        package = fetch(QString::fromStdString(latest.hash), address);
    }
    if (!package.ok()) {
        qWarning().noquote() << "firmware download failed:" << reasonText(package);
        return fail(Status::FIRMWARE_FAILED);
    }
    row.status = Status::FIRMWARE_UPLOADING;
    post(row, generation);

    // The layer keeps using info and result after this method returns, so they live in a shared
    // context and not on the stack. info.result points into that same context, which therefore
    // must not be copied or moved.
    auto context = std::make_shared<SmartWizardFirmwareContext>();
    context->stage = this;
    context->row = row;
    context->generation = generation;
    context->loginId = login.loginId;
    // Each upload unpacks into a folder of its own: two devices that get one package must not
    // overwrite what the other's upload still reads.
    context->workFolder =
        QDir(package.folder).filePath(QStringLiteral("upload-%1").arg(row.mac).remove(QLatin1Char(':')));
    // Clears what an earlier attempt for the same mac left behind. The colons are taken out since
    // Windows does not allow them in folder names: AA:BB would give upload-AABB.
    QDir(context->workFolder).removeRecursively();
    QDir().mkpath(context->workFolder);
    ZSDK_FirmwareUpgradeInfo& info = context->info;
    info.result = &context->result;
    info.stateCallback = &SmartWizardFirmwareStage::firmwareUpgradeCallback;
    info.firmwareFile = package.path.toStdString();
    info.workFolder = context->workFolder.toStdString();
    info.login = login;
    // The token must be registered before the upload starts: the layer may call back before
    // firmwareStartUpgrade() returns, and a state with an unknown token is dropped.
    void* const token = uploads().add(context);
    info.userData = token;
    {
        std::lock_guard<std::mutex> lock(m_tokensMutex);
        m_tokens.insert(token);
    }

    ZSDK_Result started;
    if (!m_port->firmwareStartUpgrade(login.loginId, &info, &started)) {
        qDebug() << "ZSDK_firmwareStartUpgrade() error:" << started.code << started.vendorCode;
        // The token goes first, so a state reported for the refused upload finds no context and
        // cannot overwrite the status that fail() posts.
        uploads().take(token);
        QDir(context->workFolder).removeRecursively();
        return fail(started.code == ZSDK_ERR_NOT_SUPPORTED ? Status::NOT_SUPPORTED : Status::FIRMWARE_FAILED);
    }
    // The upload goes on in the layer on this login; its final state (or the watchdog) closes it.
    QMetaObject::invokeMethod(
        this, [this, token] { startWatchdog(token); }, Qt::QueuedConnection);
}

// Called by the layer on a thread of its choosing, so it touches no row and only forwards the
// state number. The context's mutex is held until the event is queued, which keeps the stage from
// being destroyed in between. The progress value goes to the log alone.
void SmartWizardFirmwareStage::firmwareUpgradeCallback(ZSDK_FirmwareStates state, uint8_t progress,
                                                       ZSDK_Result* result, void* userData)
{
    Q_UNUSED(result)
    const auto context = uploads().find(userData);
    if (!context)
        return; // an upload that ended already, or nobody's
    std::lock_guard<std::mutex> lock(context->mutex);
    SmartWizardFirmwareStage* stage = context->stage;
    if (!stage)
        return;
    qDebug().noquote() << "firmaware progress " << progress << "state" << int(state);
    const int number = state;
    QMetaObject::invokeMethod(
        stage, [stage, userData, number] { stage->onUploadState(userData, number); }, Qt::QueuedConnection);
}

// Runs on the stage's thread, one state after another. UPGRADING, for instance, just changes the
// row; UPGRADE_ERROR ends the upload with FIRMWARE_FAILED; UPGRADE_FINISHED ends it with REBOOTING
// and starts the reconnect wait. States still queued behind a final one find no token and are
// ignored.
void SmartWizardFirmwareStage::onUploadState(void* token, int state)
{
    const auto context = uploads().find(token);
    if (!context)
        return;
    const char* word = "";
    const int status = statusOfState(state, &word);
    qDebug().noquote() << "Device ip " << context->row.ip << " mac " << context->row.mac;
    qDebug().noquote() << "firmaware state " << state << word;
    // An unknown state leaves the row and the upload as they are; the watchdog still limits how
    // long the upload may go on.
    if (status < 0)
        return;
    context->row.status = status;
    if (state == UPGRADE_FINISHED)
        qDebug().noquote() << "firmaware status " << Status::REBOOTING << " REBOOTING";
    const bool finished = state == UPGRADE_FINISHED;
    const bool failed = status == Status::FIRMWARE_FAILED;
    if (finished || failed)
        endUpload(token, context);
    // A changed generation means the context's row belongs to an earlier run, so it must not be
    // written into the model.
    if (context->generation == m_controller.generation())
        m_controller.updateItem(context->row);
    if (finished && !context->rebootStarted) {
        context->rebootStarted = true;
        m_wait.start(context->row, context->generation);
    }
}

// The limit covers the whole upload: the single-shot timer is not restarted when a state comes in,
// so uploadWatchdogMs has to exceed the longest upload that is to succeed.
void SmartWizardFirmwareStage::startWatchdog(void* token)
{
    if (!uploads().find(token))
        return; // ended before its watchdog was set
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_waits.uploadWatchdogMs);
    connect(timer, &QTimer::timeout, this, [this, token] {
        const auto context = uploads().find(token);
        if (!context)
            return;
        qWarning().noquote() << "firmware upload of" << context->row.mac << "reported no final state";
        // An upload given up may still be under way in the layer: its records stay while the stage does.
        m_abandoned.push_back(context);
        // Ending it takes the token away, so even a success reported after this point no longer
        // changes the FIRMWARE_FAILED row.
        endUpload(token, context);
        context->row.status = Status::FIRMWARE_FAILED;
        if (context->generation == m_controller.generation())
            m_controller.updateItem(context->row);
    });
    m_watchdogs[token] = timer;
    timer->start();
}

// GUI thread: the upload is over; its login is closed on a task, since the layer may block.
void SmartWizardFirmwareStage::endUpload(void* token,
                                         const std::shared_ptr<SmartWizardFirmwareContext>& context)
{
    // The gate for closing: the first caller takes the token, a second one gets nothing and
    // returns, so the login is closed once.
    if (!uploads().take(token))
        return;
    // The lookup adds a null entry when the watchdog was not set yet; the erase below removes it
    // again. deleteLater() is needed because this may run inside the timer's own timeout.
    if (QTimer* timer = m_watchdogs[token])
        timer->deleteLater();
    m_watchdogs.erase(token);
    {
        std::lock_guard<std::mutex> lock(m_tokensMutex);
        m_tokens.erase(token);
    }
    // The layer may write into the context's records until the login has ended.
    m_controller.runTask([this, context] {
        // The task's copy of the context keeps the records alive until the logout returns. The
        // folder goes after the logout, as the upload may read from it until then.
        logout(context->loginId);
        QDir(context->workFolder).removeRecursively();
    });
}

// Reset and reboot share one login, in that order, and the reconnect wait starts after the logout.
// A refused reset ends the row at once, as NOT_SUPPORTED or WRITE_CONFIG_ERROR.
void SmartWizardFirmwareStage::resetDeviceThread(SmartWizardDeviceModelItem row, quint64 generation)
{
    row.status = Status::RESETTING;
    post(row, generation);
    ZSDK_LoginInfo login = loginRequest(row);
    ZSDK_Result loggedIn;
    m_port->login(&login, &loggedIn);
    if (loggedIn.code != ZSDK_OK) {
        row.status = Status::CONNECTION_TIMEOUT;
        post(row, generation);
        return;
    }
    ZSDK_Result reset;
    m_port->resetDevice(login.loginId, &reset);
    if (reset.code != ZSDK_OK) {
        // Nothing was reset: no restart to wait for, and the row says so now.
        qDebug() << "ZSDK_resetDevice() error:" << reset.code << reset.vendorCode;
        logout(login.loginId);
        row.status =
            reset.code == ZSDK_ERR_NOT_SUPPORTED ? Status::NOT_SUPPORTED : Status::WRITE_CONFIG_ERROR;
        post(row, generation);
        return;
    }
    row.status = Status::REBOOTING;
    post(row, generation);
    ZSDK_Result rebooted;
    // The reboot's result is not examined: once the reset is accepted, the row goes on to the
    // reconnect wait either way.
    m_port->rebootDevice(login.loginId, &rebooted);
    qDebug().noquote() << "Start rebooting " << row.mac;
    logout(login.loginId);
    m_wait.start(row, generation);
}
