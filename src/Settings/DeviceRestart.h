#pragma once

#include "ConnectedDevice.h"
#include "ResetAccount.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <zsdk/result.h>

// One restart of the connected device, or its factory reset and the restart that follows, from the
// device call to the reconnection. The device calls are tasks of the connected device, kept for the
// device they were started on; the pauses (the restart time, the settling after a reset) are timers.
//
// The restart holds the main window until another device or a saved view reaches it: then its wait
// closes at once, the window is not touched again, and only the device's own calls (the restart
// after a reset) still run. An empty window, or a connection of the same device that failed or
// came early, keeps the reconnection: the device comes back into the window after its restart time.
// The reconnection uses the restart's own record of the device, with the account the device has
// now (a password changed meanwhile, the factory account after a reset).
class DeviceRestart : public QObject
{
    Q_OBJECT

public:
    struct Waits
    {
        int restartMs = 120000; // until the restarted device answers again
        int resetMs = 5000;     // after a reset, before its account is looked for
    };

    DeviceRestart(ConnectedDevice& device, Waits waits, QObject* parent = nullptr);

    // Restarts the device: the window lets go of it at once and asks for it again after the
    // restart time.
    void restart();
    // Restores the factory settings, finds the factory account the device took (one of
    // `factoryAccounts`), then restarts it.
    void reset(QList<DeviceAccount> factoryAccounts);
    // A device took a new account: when it is this restart's device, the reconnection uses it.
    void takeAccount(const DeviceTree::Device& changed);

signals:
    void showWait(const QString& text);
    void showMessage(const QString& text);
    void closeWait();
    // The window lets go of the device, and later connects it again.
    void disconnectDevice();
    void reconnect(const DeviceTree::Device& device);
    // The reset device (its entry, with the account it took), whatever the window shows now: its
    // tree entries follow it.
    void accountRestored(const DeviceTree::Device& device);
    // Nothing more comes from this restart.
    void finished();

private:
    enum class Step
    {
        Resetting,
        Settling,
        FindingAccount,
        Restarting,
        RestartPause,
        Done
    };

    using LayerCall = bool (*)(ZSDK_LoginId, ZSDK_Result*);
    // Runs the layer call with the restarted device's login, and `answered` with its result while
    // this restart still exists.
    void callDevice(LayerCall layerCall, std::function<void(DeviceRestart&, const ZSDK_Result&)> answered);
    void startRestart(bool afterReset);
    void resetAnswered(const ZSDK_Result& result);
    void findAccount();
    void accountFound(const std::optional<DeviceAccount>& account);
    void restartAnswered(const ZSDK_Result& result, bool afterReset);
    void pauseEnded();
    // The window's device changed: another device there lets the window go.
    void windowChanged();
    // Another device or a view came to the window.
    void windowMovedOn();
    void failed(const char* callName, const ZSDK_Result& result);
    void openWait(const char* textId);
    void endWait();
    void finish();

    ConnectedDevice& m_device;
    const Waits m_waits;
    // The device this restart is for, whatever the window shows later.
    const ZSDK_LoginId m_login;
    DeviceTree::Device m_entry;
    QList<DeviceAccount> m_accounts;
    Step m_step = Step::Done;
    bool m_holdsWindow = true;
    bool m_waitOpen = false;
    QTimer m_pause;
};
