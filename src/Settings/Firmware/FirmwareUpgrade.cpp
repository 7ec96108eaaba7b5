#include "FirmwareUpgrade.h"

#include "FirmwarePackageDownload.h"
#include "FirmwareUpload.h"
#include "LoginRecord.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QUrl>
#include <mutex>
#include <zsdk/firmware.h>

namespace {

// Runs a blocking layer call on a thread of its own while the calling (GUI) thread goes on
// painting and handling events, as under the download's wait popup.
template <typename Call> void runAside(Call call)
{
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(std::move(call)));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
}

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
    ZSDK_FirmwareVersionInfo answer;
    answer.status = kFirmwareQueryPreset;
    bool answered = false;
    runAside([&query, &answer, &answered] {
        ZSDK_Result result{};
        answered = ZSDK_getLastFirmwareVersion(&query, &answer, &result);
    });
    switch (firmwareCatalogueAnswer(answer, answered)) {
    case FirmwareCatalogueAnswer::NotFound:
        return fail("devices.firmware.errors.firmware_not_found", true);
    case FirmwareCatalogueAnswer::NotReachable:
        return fail("devices.firmware.errors.service_is_not_reachable", true);
    case FirmwareCatalogueAnswer::Available:
        break;
    }

    FirmwarePackageDownload download;
    download.setTransferTimeout(m_transferTimeoutMs);
    connect(&download, &FirmwarePackageDownload::downloadProgress, this, &FirmwareUpgrade::downloadProgress);
    const FirmwarePackageResult package =
        download.fetch(QString::fromStdString(answer.hash), QString::fromStdString(answer.url));
    qDebug() << "filepath " << package.path;
    if (!package.ok()) {
        qWarning().noquote() << "Firmware package refused:" << package.reason;
        return fail("devices.firmware.errors.upgrade_failed", true);
    }

    ZSDK_FirmwareUpgradeInfo request;
    request.firmwareFile = QDir::toNativeSeparators(package.path).toStdString();
    request.workFolder = QDir::toNativeSeparators(package.folder).toStdString();
    request.login = DeviceTasks::loginRecord(device, DeviceTasks::PortRule::HostOnly);
    return startUpload(login, std::move(request), true);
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
    return startUpload(login, std::move(request), false);
}

bool FirmwareUpgrade::startUpload(ZSDK_LoginId login, ZSDK_FirmwareUpgradeInfo request, bool downloadWaitOpen)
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
    m_uploadToken = token;
    m_upload = upload;
    m_silence.start();
    request.stateCallback = m_stateCallback ? m_stateCallback : &FirmwareUploadRegistry::callback;
    request.userData = token;
    request.result = nullptr;
    qDebug() << "ZSDK_firmwareStartUpgrade() loginID:" << login;

    bool started = false;
    ZSDK_Result result{};
    runAside([&] { started = ZSDK_firmwareStartUpgrade(login, &request, &result); });
    if (!started) {
        qWarning() << "ZSDK_firmwareStartUpgrade() error:" << result.code << result.vendorCode;
        FirmwareUploadRegistry::remove(token);
        m_silence.stop();
        m_uploadToken = nullptr;
        m_upload.reset();
        m_handle = 0;
        return fail("devices.firmware.errors.upgrade_failed", true);
    }
    m_handle = request.handle;
    return true;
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
    // Once removed, the upload's handler runs no more: whether it ended the upload stays as it is.
    FirmwareUploadRegistry::remove(m_uploadToken);
    m_uploadToken = nullptr;
    const bool announced = m_upload && m_upload->ended;
    m_upload.reset();
    m_running = false;
    if (announced)
        return; // its last state came just before: its end is shown already
    qWarning() << "Firmware upload: no state for" << m_silence.limit() << "ms, given up";
    emit closeWait();
    emit showMessage(qtTrId("devices.firmware.errors.device_silent"));
}

void FirmwareUpgrade::downloadProgress(qint64 received, qint64 total)
{
    qDebug() << "ist " << received << "max " << total;
    if (total <= 0)
        return; // an unknown total: the wait keeps its text
    const int percent = static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    emit setWaitMessage(percentText("devices.firmware.stages.downloading", percent));
}
