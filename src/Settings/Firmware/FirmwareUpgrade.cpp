#include "FirmwareUpgrade.h"

#include "FirmwarePackageDownload.h"
#include "FirmwareUpload.h"
#include "LoginRecord.h"

#include <QDebug>
#include <QDir>
#include <QUrl>
#include <mutex>
#include <zsdk/firmware.h>

// The steps of an upgrade run unwaited: the upgrade shows its own wait, with its progress.

namespace {

QString percentText(const char* textId, int percent)
{
    return qtTrId(textId) + QStringLiteral(" ") + QString::number(percent) + QStringLiteral("%");
}

const char* stageTextId(FirmwareUploadStage stage)
{
    switch (stage) {
    case FirmwareUploadStage::Uploading:
        return "devices.firmware.stages.uploading";
    case FirmwareUploadStage::Upgrading:
        return "devices.firmware.stages.upgrading";
    case FirmwareUploadStage::Rebooting:
        return "devices.firmware.stages.rebooting";
    case FirmwareUploadStage::Finished:
        return "devices.firmware.stages.complete";
    case FirmwareUploadStage::Failed:
        break;
    }
    return nullptr;
}

} // namespace

// What one upload has shown so far; its states come one at a time (the registry serialises them).
struct FirmwareUpgrade::Upload
{
    int lastState = -1;
    int lastProgress = -1;
    std::atomic<bool> ended{false};
    void* token = nullptr; // set before the start, read after the last state
    // On the GUI thread: the device it goes to, and whether its start has answered.
    ZSDK_LoginId login = nullptr;
    bool startAnswered = false;
};

// The firmware service's answer and the package it named.
struct FirmwareUpgrade::Package
{
    FirmwareCatalogueAnswer answer = FirmwareCatalogueAnswer::NotReachable;
    FirmwarePackageResult file;
};

// The layer's answer to an upload's start.
struct FirmwareUpgrade::Start
{
    bool started = false;
    ZSDK_Result result;
    int32_t handle = 0;
};

FirmwareUpgrade::FirmwareUpgrade(QObject* parent)
    : QObject(parent), m_transferTimeoutMs(FirmwarePackageDownload::kDefaultTransferTimeoutMs)
{
    connect(&m_silence, &SilenceWatch::silent, this, &FirmwareUpgrade::uploadWentSilent);
}

FirmwareUpgrade::~FirmwareUpgrade()
{
    // A state reported after this object is gone is dropped.
    if (m_uploadToken)
        FirmwareUploadRegistry::remove(m_uploadToken);
}

bool FirmwareUpgrade::fail(const char* textId, bool waitOpen)
{
    if (waitOpen)
        emit closeWait();
    emit showMessage(qtTrId(textId));
    m_running = false;
    return false;
}

bool FirmwareUpgrade::startAutomatic(ZSDK_LoginId login, const DeviceTree::Device& device,
                                     const QString& firmwareStamp)
{
    if (m_running.exchange(true)) {
        qDebug() << "autoUpdateFirmware: an upgrade is running already";
        return false;
    }
    emit showWait(percentText("devices.firmware.stages.downloading", 0), QStringLiteral("#4e5f68"));

    ZSDK_GeneralDeviceInfo query;
    query.udid = device.udid;
    query.firmwareBoard = (firmwareStamp + QStringLiteral("..")).toStdString();
    const int transferTimeoutMs = m_transferTimeoutMs;
    m_downloadAbort = std::make_shared<FirmwareDownloadAbort>();
    m_tasks.run<Package>(
        [this, query, transferTimeoutMs, abort = m_downloadAbort] {
            Package package;
            ZSDK_FirmwareVersionInfo answer;
            answer.status = kFirmwareQueryPreset;
            ZSDK_Result result{};
            const bool answered = ZSDK_getLastFirmwareVersion(&query, &answer, &result);
            package.answer = firmwareCatalogueAnswer(answer, answered);
            if (package.answer != FirmwareCatalogueAnswer::Available)
                return package;
            // The download runs its own event loop on this thread; its progress is queued to the
            // upgrade's.
            FirmwarePackageDownload download;
            download.setTransferTimeout(transferTimeoutMs);
            download.setAbort(abort);
            connect(&download, &FirmwarePackageDownload::downloadProgress, this,
                    &FirmwareUpgrade::downloadProgress);
            package.file =
                download.fetch(QString::fromStdString(answer.hash), QString::fromStdString(answer.url));
            return package;
        },
        [this, login, device](const Package& package) { packageFetched(login, device, package); },
        DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Pool));
    return true;
}

void FirmwareUpgrade::packageFetched(ZSDK_LoginId login, const DeviceTree::Device& device,
                                     const Package& package)
{
    switch (package.answer) {
    case FirmwareCatalogueAnswer::NotFound:
        fail("devices.firmware.errors.firmware_not_found", true);
        return;
    case FirmwareCatalogueAnswer::NotReachable:
        fail("devices.firmware.errors.service_is_not_reachable", true);
        return;
    case FirmwareCatalogueAnswer::Available:
        break;
    }
    qDebug() << "filepath " << package.file.path;
    if (!package.file.ok()) {
        qWarning().noquote() << "Firmware package refused:" << package.file.reason;
        fail("devices.firmware.errors.upgrade_failed", true);
        return;
    }
    ZSDK_FirmwareUpgradeInfo request;
    request.firmwareFile = QDir::toNativeSeparators(package.file.path).toStdString();
    request.workFolder = QDir::toNativeSeparators(package.file.folder).toStdString();
    request.login = DeviceTasks::loginRecord(device, DeviceTasks::PortRule::HostOnly);
    startUpload(login, std::move(request), true);
}

bool FirmwareUpgrade::startManual(ZSDK_LoginId login, const QString& fileUrl)
{
    qDebug() << "manualUpdateFirmware " << fileUrl;
    if (fileUrl.isEmpty()) {
        emit showMessage(qtTrId("devices.firmware.errors.upgrade_failed"));
        return false;
    }
    if (m_running.exchange(true)) {
        qDebug() << "manualUpdateFirmware: an upgrade is running already";
        return false;
    }
    // A file URL names a local path; a plain path stays as it is.
    const QUrl url(fileUrl);
    const QString path = QDir::toNativeSeparators(url.isLocalFile() ? url.toLocalFile() : fileUrl);
    qDebug() << "manualUpdateFirmware " << path;
    const QString folder = QDir::toNativeSeparators(m_temporaryFolder ? m_temporaryFolder() : QString());
    qDebug() << "tempDir " << folder;
    ZSDK_FirmwareUpgradeInfo request;
    request.firmwareFile = path.toStdString();
    request.workFolder = folder.toStdString();
    startUpload(login, std::move(request), false);
    return true;
}

void FirmwareUpgrade::startUpload(ZSDK_LoginId login, ZSDK_FirmwareUpgradeInfo request, bool downloadWaitOpen)
{
    // The upload's wait opens before the start: the layer may report its first states (even its
    // last, for a small package) before the start returns, and they must land on this wait.
    if (downloadWaitOpen)
        emit closeWait();
    emit showWait(percentText("devices.firmware.stages.upgrading", 0), QStringLiteral("white"));

    auto upload = std::make_shared<Upload>();
    void* token = FirmwareUploadRegistry::add(
        [this, upload](ZSDK_FirmwareStates state, uint8_t progress, const ZSDK_Result* result) {
            if (upload->ended)
                return;
            m_silence.heard();
            qDebug() << "SettingsController::upgradeCallback progress " << progress;
            const FirmwareUploadStage stage = firmwareUploadStage(state);
            // The text changes when the state or the progress does (a new stage at the same
            // percentage is news too).
            if (state != upload->lastState || progress != upload->lastProgress) {
                upload->lastState = state;
                upload->lastProgress = progress;
                if (stage == FirmwareUploadStage::Rebooting)
                    emit setWaitMessage(qtTrId(stageTextId(stage)));
                else if (stage != FirmwareUploadStage::Failed)
                    emit setWaitMessage(percentText(stageTextId(stage), progress));
            }
            if (stage == FirmwareUploadStage::Failed) {
                qWarning() << "Firmware upload failed in state" << int(state);
                upload->ended = true;
                emit closeWait();
                emit showMessage(qtTrId("devices.firmware.errors.upgrade_failed"));
            } else if (stage == FirmwareUploadStage::Finished) {
                upload->ended = true;
                const bool failed = result && result->code != 0;
                emit closeWait();
                emit showMessage(qtTrId(failed ? "devices.firmware.errors.upgrade_failed"
                                               : "devices.firmware.stages.complete"));
                emit disconnectDevice();
            }
            if (upload->ended)
                QMetaObject::invokeMethod(
                    this, [this, token = upload->token] { uploadEnded(token); }, Qt::QueuedConnection);
        });
    upload->token = token;
    upload->login = login;
    m_uploadToken = token;
    m_latestToken = token;
    m_handle = 0; // until its start answers
    m_upload = upload;
    m_silence.start();
    request.stateCallback = m_stateCallback ? m_stateCallback : &FirmwareUploadRegistry::callback;
    request.userData = token;
    request.result = nullptr;
    qDebug() << "ZSDK_firmwareStartUpgrade() loginID:" << login;
    // In order: after the stop of an upload given up before, which the device must have let go of.
    m_tasks.run<Start>(
        [login, request] {
            ZSDK_FirmwareUpgradeInfo sent = request;
            Start start;
            start.started = ZSDK_firmwareStartUpgrade(login, &sent, &start.result);
            start.handle = sent.handle;
            return start;
        },
        [this, upload](const Start& start) { uploadStartAnswered(upload, start); },
        DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Ordered));
}

void FirmwareUpgrade::uploadStartAnswered(const std::shared_ptr<Upload>& upload, const Start& start)
{
    upload->startAnswered = true;
    const bool current = upload->token == m_uploadToken && m_uploadToken;
    if (!start.started) {
        qWarning() << "ZSDK_firmwareStartUpgrade() error:" << start.result.code << start.result.vendorCode;
        if (!current)
            return; // given up already, and said so
        FirmwareUploadRegistry::remove(upload->token);
        m_silence.stop();
        m_uploadToken = nullptr;
        m_upload.reset();
        m_handle = 0;
        fail("devices.firmware.errors.upgrade_failed", true);
        return;
    }
    if (upload->token == m_latestToken) // not an older upload's late answer
        m_handle = start.handle;
    // The device has its upload now: the silence counts from here.
    if (current)
        m_silence.start();
}

void FirmwareUpgrade::stopUpload(ZSDK_LoginId login, int32_t handle)
{
    m_tasks.run<ZSDK_Result>(
        [login, handle, stop = m_stopCall] {
            ZSDK_FirmwareUpgradeInfo info;
            info.handle = handle;
            ZSDK_Result result{};
            if (!stop(login, &info, &result) && result.code == ZSDK_OK)
                result.code = ZSDK_ERR_FAILED;
            return result;
        },
        [handle](const ZSDK_Result& result) {
            if (result.code != ZSDK_OK)
                qWarning() << "ZSDK_firmwareStopUpgrade() of" << handle << "error:" << result.code
                           << result.vendorCode;
        },
        DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Ordered));
}

void FirmwareUpgrade::uploadEnded(void* token)
{
    if (!token || token != m_uploadToken)
        return;
    FirmwareUploadRegistry::remove(token);
    m_silence.stop();
    m_uploadToken = nullptr;
    m_upload.reset();
    m_running = false;
}

void FirmwareUpgrade::uploadWentSilent()
{
    if (!m_uploadToken)
        return;
    // Its start has not answered: the device may still take the upload (and install it, and restart),
    // so it is not given up. The layer bounds the start; the count starts again at its answer.
    if (m_upload && !m_upload->startAnswered) {
        qDebug() << "Firmware upload: no state for" << m_silence.limit() << "ms before its start answered";
        return;
    }
    // Once removed, the upload's handler runs no more: whether it ended the upload stays as it is.
    FirmwareUploadRegistry::remove(m_uploadToken);
    m_uploadToken = nullptr;
    const std::shared_ptr<Upload> upload = std::exchange(m_upload, nullptr);
    const bool announced = upload && upload->ended;
    m_running = false;
    if (announced)
        return; // its last state came just before: its end is shown already
    // The layer and the device still hold it: it is stopped before any next upload starts.
    if (upload && m_handle != 0)
        stopUpload(upload->login, m_handle);
    qWarning() << "Firmware upload: no state for" << m_silence.limit() << "ms, given up";
    emit closeWait();
    emit showMessage(qtTrId("devices.firmware.errors.device_silent"));
}

void FirmwareUpgrade::abandonSteps()
{
    if (m_downloadAbort)
        m_downloadAbort->abort();
    m_tasks.newGeneration();
    if (!m_uploadToken)
        m_running = false;
}

void FirmwareUpgrade::downloadProgress(qint64 received, qint64 total)
{
    qDebug() << "ist " << received << "max " << total;
    if (total <= 0)
        return; // an unknown total: the wait keeps its text
    const int percent = static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    emit setWaitMessage(percentText("devices.firmware.stages.downloading", percent));
}
