#pragma once

#include "DeviceTaskRunner.h"
#include "PreviewRegistry.h"
#include "SmartWizardDeviceModelItem.h"
#include "SmartWizardDevicePort.h"
#include "SmartWizardStageOptions.h"
#include "SmartWizardTaskFrame.h"

#include <QList>
#include <QModelIndex>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DevicePort;
class ProxySmartWizardDeviceModel;
class QThreadPool;
class SmartWizardDeviceModel;
class SmartWizardDigitChannelModel;
class SmartWizardSettingStages;
class SmartWizardSettingPort;
class SwShowDeviceQrCode;
namespace DeviceTree {
class Manager;
}
class SmartWizardStages;

// The setup wizard's spine: the LAN search and the background logins to every device it finds,
// the selection, the status of the rows and the frame of the stage tasks, the live previews and
// the close. QML calls it on the GUI thread; device work runs on the device-task floor's runner
// (row tasks beside each other, the search calls in order), and comes back only as copies of rows
// posted to the GUI thread, the only thread that changes the model.
//
// Every search (and every close) starts a new generation: whatever a task of an earlier one posts
// afterwards is dropped, so a late login never brings back a row of a table that was cleared. The
// stages see the controller only as their task frame.
class SmartWizardController : public QObject, public SmartWizardTaskFrame
{
    Q_OBJECT
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY searchingChanged)
    Q_PROPERTY(bool pending READ pending WRITE setPending NOTIFY pendingChanged)
    Q_PROPERTY(bool hasChecked READ hasChecked WRITE setHasChecked NOTIFY hasCheckedChanged)
    Q_PROPERTY(int stageIndex READ stageIndex WRITE setStageIndex NOTIFY stageIndexChanged)
    Q_PROPERTY(bool dvrChecked READ getShowDVR WRITE setShowDVR NOTIFY showDVRChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)

public:
    struct Options
    {
        // The devices' factory account: tried after the typed login, the empty password first.
        QString factoryUser;
        QString factoryPassword;
        std::shared_ptr<SmartWizardDevicePort> port = SmartWizardDevicePort::library();
        std::shared_ptr<DevicePort> previewPort; // null: the layer's
        QThreadPool* pool = nullptr;             // null: the global pool
        int closePollMs = 1000;                  // how often the close looks whether the tasks ended
        std::shared_ptr<SmartWizardSettingPort> settingPort; // the setting stages' calls; null: the layer's
        SmartWizardStageOptions stages; // firmware, reset, operating-mode and address stages
    };

    SmartWizardController(std::shared_ptr<SmartWizardDeviceModel> model,
                          std::shared_ptr<ProxySmartWizardDeviceModel> proxy, Options options);
    // Stops the preview and the search, then waits for every task it started.
    ~SmartWizardController() override;

    bool searching() const { return m_searching; }
    void setSearching(bool value);
    bool pending() const { return m_pending; }
    void setPending(bool value);
    bool hasChecked() const { return m_hasChecked; }
    void setHasChecked(bool value);
    int stageIndex() const { return m_stageIndex; }
    void setStageIndex(int value);

    Q_INVOKABLE void search(const QString& login, const QString& password);
    Q_INVOKABLE void select(int index, bool isSelected);
    Q_INVOKABLE void selectAll(bool isSelected);
    Q_INVOKABLE void clean();
    Q_INVOKABLE QVariantList getNetworkConfig(int row) const;
    Q_INVOKABLE void play(int row, const QVariantList& views, int videoType);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void sort(int column, Qt::SortOrder order);
    Q_INVOKABLE void showOnlyChecked(bool onlyChecked);
    Q_INVOKABLE bool isAllItemStatusOk() const;
    Q_INVOKABLE bool isItemErrors() const;
    // A checked row's device could not do the stage (it passes, and keeps what it had).
    Q_INVOKABLE bool isItemNotSupported() const;
    Q_INVOKABLE void setItemStatus(int status) override;
    Q_INVOKABLE bool isShowDVR() const;
    Q_INVOKABLE void setIsShowDVR(bool show);
    Q_INVOKABLE bool getShowDVR() const;
    Q_INVOKABLE void setShowDVR(bool checked);
    Q_INVOKABLE void closeSmartWizard();
    Q_INVOKABLE void closeSmartWizardWindow();
    Q_INVOKABLE void updateItem(const SmartWizardDeviceModelItem& item) override;

    // --- the setting stages (SmartWizardSettingStages) ---
    Q_INVOKABLE void changePassword(const QString& newPassword);
    Q_INVOKABLE QVariantList getLocalSystemTime() const;
    // The time dialog's zone list: text ids whose position is the device's zone index.
    Q_INVOKABLE QStringList timeZoneNames() const;
    // The NTP server list: position = the device's NTP server index.
    Q_INVOKABLE QStringList ntpServers() const;
    Q_INVOKABLE void setTimeSettings(const QVariantList& config);
    Q_INVOKABLE void formatStorage();
    Q_INVOKABLE void setWriteMode(bool isAlwaysWrite);
    Q_INVOKABLE void setMotionSettings();
    // --- the digital-channel stage (SmartWizardDigitChannelModel) ---
    // The model of the channel dialog; owned by the application root, set before the stage runs.
    void setDigitChannelModel(SmartWizardDigitChannelModel* model) { m_digitChannels = model; }
    Q_INVOKABLE void getDigitalChannels();
    Q_INVOKABLE void setDigitalChannelSettings();
    // --- adding to the tree (SmartWizardTreeStage) ---
    // The tree and the final page's QR list; owned by the application root.
    void setTreeTargets(DeviceTree::Manager* tree, SwShowDeviceQrCode* qrCodes)
    {
        m_tree = tree;
        m_qrCodes = qrCodes;
    }
    Q_INVOKABLE void addDeviceToTree();
    // --- The restart-type stages (SmartWizardStages); none starts while the close runs ---
    Q_INVOKABLE void upgradeFirmware();
    Q_INVOKABLE void resetDevice();
    Q_INVOKABLE void getOperatingMode();
    Q_INVOKABLE void setOperatingMode();
    Q_INVOKABLE QVariantList getSystemConfig() const;
    Q_INVOKABLE void setStaticIP(const QVariantList& config);
    Q_INVOKABLE void setNetworkConfig(int row, const QVariantList& config);
    // From closeSmartWizard until the close has finished.
    bool closing() const override { return m_closing; }
    SmartWizardStages& stages() { return *m_stages; }

    // --- The stages' task frame ---
    quint64 generation() const override { return m_generation; }
    void runTask(std::function<void()> work) override;
    void startRowTasks(const RowWork& work) override;
    void postUpdate(const SmartWizardDeviceModelItem& row, quint64 generation) override;
    void stageStarted(const QString& stage) override;
    void postOperatingModeDialog(quint64 generation) override;
    void postDownloadProgress(qint64 bytesReceived, qint64 bytesTotal) override;
    QList<Credentials> loginPairs() const override;
    int checkConnection(SmartWizardDeviceModelItem& row) const override;

    // The preview's registry; for checks of what its cameras decoded.
    PreviewRegistry& previews() { return m_previews; }
    // Waits until no task of the controller runs; false on time-out.
    bool waitForTasks(int timeoutMs);

public slots:
    void addItem(const SmartWizardDeviceModelItem& item);
    void updateProgress(qlonglong bytesReceived, qlonglong bytesTotal);

signals:
    void searchingChanged();
    void pendingChanged();
    void hasCheckedChanged();
    void showDialogDigitalChannels();
    void showDialogOperationMode();
    void stageIndexChanged();
    void showDVRChanged();
    void addNewDevice(QModelIndex newIndex);
    void closeSmartWizardWindowSignal();
    void playSuccess(bool result);
    void setCurrentStateInprogress(QString stage);
    // The application root shows and closes the wait popup of the close.
    void showUncanceledWait(const QString& message, const QString& textColor);
    void closeWait();
    void closingChanged();

private:
    struct SearchRun;
    static void onSearchEvent(ZSDK_Search_ScanEvent event, const ZSDK_Search_DeviceInfo* device,
                              void* userData);
    void tryLogins(SmartWizardDeviceModelItem row, const SearchRun& run);
    // The pairs a login tries after `typed` was typed (see loginPairs).
    QList<Credentials> loginCandidates(const Credentials& typed) const;
    void onSearchStarted(quint64 generation);
    void onSearchFinished(quint64 generation);
    void postAddItem(const SmartWizardDeviceModelItem& row, quint64 generation);
    void updateDvrChecked();
    // Runs the call after every search call asked before it, then `then` on the GUI thread.
    void runInOrder(std::function<void()> call, std::function<void()> then = {});
    // GUI thread: a stage's read has ended and its dialog may open. While the wizard closes none
    // opens: the checked rows the read still holds are settled instead (nothing was written).
    void offerDialog(quint64 generation, int readStatus, void (SmartWizardController::*dialog)());
    void onCloseScanStopped();
    void onClosePoll();
    void finishClose();
    int modelRow(int proxyRow) const;

    const std::shared_ptr<SmartWizardDeviceModel> m_model;
    const std::shared_ptr<ProxySmartWizardDeviceModel> m_proxy;
    const std::shared_ptr<SmartWizardDevicePort> m_port;
    const QList<Credentials> m_credentials;

    std::atomic<bool> m_searching{true};
    std::atomic<bool> m_pending{true};
    bool m_hasChecked = false;
    std::atomic<bool> m_closing{false};
    int m_stageIndex = 0;
    std::atomic<quint64> m_generation{0};

    mutable QMutex m_typedMutex;
    Credentials m_typed;
    // Every search's user data stays valid until the controller goes: the layer may still call
    // back with an earlier one until its stop has returned.
    std::vector<std::unique_ptr<SearchRun>> m_runs;

    QTimer m_closeTimer;
    PreviewRegistry m_previews;
    std::unique_ptr<SmartWizardSettingStages> m_settingStages;
    SmartWizardDigitChannelModel* m_digitChannels = nullptr;
    DeviceTree::Manager* m_tree = nullptr;
    SwShowDeviceQrCode* m_qrCodes = nullptr;

    // The row tasks and the search calls; it ends before the members they use.
    DeviceTasks::DeviceTaskRunner m_tasks;
    // Destroyed first: stops its reconnect waits while everything they use is still there.
    std::unique_ptr<SmartWizardStages> m_stages;
};
