#pragma once

#include "DeviceTree/Items.h"
#include "InterruptibleWait.h"
#include "ResetAccount.h"

#include <QThread>
#include <zsdk/types.h>

// The common frame of the reboot and reset threads: one login, one interruptible wait, and the
// popups they show (queued to the GUI thread through the receivers of these signals).
class MaintenanceThread : public QThread
{
    Q_OBJECT

public:
    MaintenanceThread(ZSDK_LoginId login, int waitMs) : m_login(login), m_waitMs(waitMs) {}
    // Ends the wait early; the thread then ends without its final signal.
    void requestStop() { m_wait.stop(); }

signals:
    void showWait(const QString& text);
    void showMessage(const QString& text);
    void closeWait();

protected:
    const ZSDK_LoginId m_login;
    const int m_waitMs;
    InterruptibleWait m_wait;
};

// Restarts the device: on success the main window lets go of it at once, and after the wait (the
// device's restart time) the main window connects it again.
class RebootThread : public MaintenanceThread
{
    Q_OBJECT

public:
    // afterReset: the device was just reset and may restart by itself or refuse the old login, so a
    // refused reboot is not an error then.
    RebootThread(ZSDK_LoginId login, int waitMs, bool afterReset = false)
        : MaintenanceThread(login, waitMs), m_afterReset(afterReset)
    {}

signals:
    void disconnectDevice();
    void deviceReboted();

protected:
    void run() override;

private:
    const bool m_afterReset;
};

// Restores the device's factory settings; the reboot follows (deviceReseted). Before it, the
// factory accounts are tried on the device (a login to `device`, by its tree entry) and the one it took
// is reported (accountRestored), so that the reconnection does not use the account the reset undid.
class ResetThread : public MaintenanceThread
{
    Q_OBJECT

public:
    ResetThread(ZSDK_LoginId login, int waitMs, DeviceTree::Device device = {},
                QList<DeviceAccount> factoryAccounts = {})
        : MaintenanceThread(login, waitMs), m_device(std::move(device)),
          m_accounts(std::move(factoryAccounts))
    {}

signals:
    void accountRestored(const QString& user, const QString& password);
    void deviceReseted();

protected:
    void run() override;

private:
    const DeviceTree::Device m_device;
    const QList<DeviceAccount> m_accounts;
};
