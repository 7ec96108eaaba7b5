#pragma once

#include "SmartWizardDeviceModelItem.h"
#include "SmartWizardStageOptions.h"

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <zsdk/zsdk.h>

class SmartWizardTaskFrame;
class SmartWizardFirmwareStage;
class SmartWizardReconnectWait;
class SmartWizardStagePort;

// One firmware upload: what reports it and what the layer uses while it runs. Kept by its stage
// until the upload has ended (a final state, the watchdog, or the stage going away); the layer's
// state callback reaches it through the upload registry's token, never its address.
struct SmartWizardFirmwareContext
{
    void* token = nullptr;          // of the upload registry; set before the start
    bool rebootStarted = false;     // GUI thread only
    SmartWizardDeviceModelItem row; // GUI thread only, after the start
    quint64 generation = 0;
    ZSDK_LoginId loginId = nullptr; // the upload runs on this login; logged out when it ends
    QString workFolder;             // this upload's own unpacking folder, removed when it ends
    ZSDK_Result result;             // the layer writes it while the upload runs
    ZSDK_FirmwareUpgradeInfo info;  // the layer keeps using it while the upload runs
};

// The stages FIRMWARE UPGRADE and RESET SETTINGS of the setup wizard, one pool task per checked row.
//
// Firmware: log in, ask the firmware information service for the device's newest package, bring
// it into the firmware cache (downloads one at a time, the digest checked, a cached copy used again),
// upload it; the layer's state callback drives the row until a final state, after which the login
// is closed and, when the upgrade finished, the reconnect wait runs. Every way out of the task closes
// its login; an upload without a final state fails at its watchdog.
// Reset: log in, reset, reboot, log out, reconnect wait; a device that cannot reset says so at once.
class SmartWizardFirmwareStage : public QObject
{
    Q_OBJECT

public:
    SmartWizardFirmwareStage(SmartWizardTaskFrame& frame, std::shared_ptr<SmartWizardStagePort> port,
                             SmartWizardReconnectWait& wait, const SmartWizardStageOptions& options);
    ~SmartWizardFirmwareStage() override;

    // GUI thread: one task per checked row.
    void upgradeFirmware();
    void resetDevice();

    // Uploads of this stage that have not ended yet.
    int runningUploads() const;

    // The folder of one device's upload inside the firmware cache folder, named from the hex digits
    // of its MAC address; empty when the text is not a MAC address.
    static QString uploadWorkFolder(const QString& cacheFolder, const QString& mac);

private:
    void upgradeFirmwareThread(SmartWizardDeviceModelItem row, quint64 generation);
    void resetDeviceThread(SmartWizardDeviceModelItem row, quint64 generation);
    FirmwarePackageResult fetch(const QString& md5, const QString& address);
    void logout(ZSDK_LoginId id);
    // GUI thread.
    void onUploadState(void* token, int state);
    void startWatchdog(void* token);
    void endUpload(void* token, const std::shared_ptr<SmartWizardFirmwareContext>& context);
    void post(const SmartWizardDeviceModelItem& row, quint64 generation);
    std::shared_ptr<SmartWizardFirmwareContext> findUpload(void* token) const;
    // Null when the upload was taken already; afterwards its state callback reaches nothing.
    std::shared_ptr<SmartWizardFirmwareContext> takeUpload(void* token);

    SmartWizardTaskFrame& m_frame;
    const std::shared_ptr<SmartWizardStagePort> m_port;
    SmartWizardReconnectWait& m_wait;
    const SmartWizardStageOptions::Fetch m_fetch;
    const SmartWizardWaits m_waits;
    // Held from the cache check to the end of a download: one download at a time, and a package
    // fetched for one device is found in the cache by the next.
    std::mutex m_downloadMutex;
    mutable std::mutex m_uploadsMutex;
    std::map<void*, std::shared_ptr<SmartWizardFirmwareContext>> m_uploads; // by registry token
    std::map<void*, QTimer*> m_watchdogs; // GUI thread; the timers are children of the stage
    std::vector<std::shared_ptr<SmartWizardFirmwareContext>> m_abandoned; // GUI thread
};
