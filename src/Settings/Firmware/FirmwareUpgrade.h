#pragma once

#include "DeviceTaskRunner.h"
#include "DeviceTree/Items.h"
#include "FirmwarePackageDownload.h"
#include "SilenceWatch.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <zsdk/firmware.h>

// The firmware upgrade of the settings' maintenance page: the newest package of the configured
// device from the firmware service (downloaded into the firmware cache unless a checked copy is
// there), or a package file the operator chose, uploaded through the layer. The wait popup follows
// the download and then the states the layer reports for this upload. The service query, the
// download and the layer's calls run as device tasks off the GUI thread; the upload's start and a
// given-up upload's stop run in the order asked, so that a new upload never overtakes the stop of
// the one before.
class FirmwareUpgrade : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareUpgrade(QObject* parent = nullptr);
    ~FirmwareUpgrade() override;

    // Where a chosen package is unpacked (the application's temporary folder).
    void setTemporaryFolder(std::function<QString()> folder) { m_temporaryFolder = std::move(folder); }
    // The layer's state callback of the uploads; it must hand its calls to FirmwareUploadRegistry.
    void setStateCallback(ZSDK_FirmwareStateCallback callback) { m_stateCallback = callback; }
    // The longest pause of a package download (tests shorten it).
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    // How long an upload may go without a state before it counts as failed (tests shorten it). The
    // count starts again when the upload's start answers: the device may take an upload whose start
    // answered late, so none is given up before.
    void setSilenceLimit(int milliseconds) { m_silence.setLimit(milliseconds); }
    // The layer call that stops a given-up upload (tests hold it).
    using StopCall = std::function<bool(ZSDK_LoginId, const ZSDK_FirmwareUpgradeInfo*, ZSDK_Result*)>;
    void setStopCall(StopCall call) { m_stopCall = std::move(call); }

    // True when the upgrade began: its steps run in the background, the wait and the last message
    // tell how it went. Both refuse while another upgrade runs.
    bool startAutomatic(ZSDK_LoginId login, const DeviceTree::Device& device, const QString& firmwareStamp);
    bool startManual(ZSDK_LoginId login, const QString& fileUrl);
    bool running() const { return m_running.load(); }
    int32_t handle() const { return m_handle; }
    // The user data of the running upload's requests (tests report states through it).
    void* uploadToken() const { return m_uploadToken; }

    // Returns once the steps started so far have run (their answers may still be queued).
    void waitForSteps() { m_tasks.waitForIdle(); }
    // The same, for at most `timeoutMs`; false when a step still runs then.
    bool waitForSteps(int timeoutMs) { return m_tasks.waitForIdle(timeoutMs); }
    // The close: nobody waits for the steps under way any more. A package download ends now instead
    // of when the whole package came, and no answer of a step started so far is applied. A running
    // upload is the layer's own.
    void abandonSteps();

    // The wait text of the download; a total that is not known (0 or less) shows no percentage.
    void downloadProgress(qint64 received, qint64 total);

signals:
    void showWait(const QString& text, const QString& textColor);
    void setWaitMessage(const QString& text);
    void closeWait();
    void showMessage(const QString& text);
    // The upload ended: the main window lets go of the device.
    void disconnectDevice();

private:
    struct Upload;
    struct Package;
    struct Start;
    void packageFetched(ZSDK_LoginId login, const DeviceTree::Device& device, const Package& package);
    void startUpload(ZSDK_LoginId login, ZSDK_FirmwareUpgradeInfo request, bool downloadWaitOpen);
    void uploadStartAnswered(const std::shared_ptr<Upload>& upload, const Start& start);
    // Ends an upload in the layer (and so on the device), off the GUI thread.
    void stopUpload(ZSDK_LoginId login, int32_t handle);
    bool fail(const char* textId, bool waitOpen);
    void uploadEnded(void* token);
    // The device stopped reporting: the upload is given up as failed.
    void uploadWentSilent();

    std::function<QString()> m_temporaryFolder;
    ZSDK_FirmwareStateCallback m_stateCallback = nullptr; // the registry's own when not set
    StopCall m_stopCall = ZSDK_firmwareStopUpgrade;
    int m_transferTimeoutMs;
    // From the press of a button until the upload's last state (or a failure before it).
    std::atomic<bool> m_running{false};
    int32_t m_handle = 0;
    void* m_uploadToken = nullptr;    // of the running upload, until its last state
    void* m_latestToken = nullptr;    // of the upload started last (the one m_handle is of)
    std::shared_ptr<Upload> m_upload; // the same upload's progress
    std::shared_ptr<FirmwareDownloadAbort> m_downloadAbort; // of the automatic upgrade's download
    SilenceWatch m_silence;
    DeviceTasks::DeviceTaskRunner m_tasks; // last: it waits for the steps before the rest goes
};
