/*
 * Sends a reboot or a factory reset to the device from a worker thread, waits while it restarts,
 * then signals the next step. Both run() bodies close the wait popup on every way out, and reach
 * their final signal only when the wait ran its full time.
 */
#include "MaintenanceThreads.h"

#include "DeviceLogin.h"
#include "LoginRecord.h"

#include <QDebug>
#include <zsdk/lifecycle.h>

void RebootThread::run()
{
    emit showWait(qtTrId("devices.firmware.stages.rebooting"));
    qDebug() << "started";
    ZSDK_Result result{};
    if (!ZSDK_rebootDevice(m_login, &result)) {
        qDebug() << "ZSDK_rebootDevice() error:" << result.code << result.vendorCode;
        // After a reset a refused call falls through to the same disconnect and wait as an
        // accepted one.
        if (!m_afterReset) {
            emit showMessage(qtTrId("devices.settings.config.general_error"));
            emit closeWait();
            return;
        }
    }
    emit disconnectDevice();
    if (!m_wait.waitFor(std::chrono::milliseconds(m_waitMs))) {
        emit closeWait();
        return;
    }
    qDebug() << "emit deviceReboted();";
    qDebug() << "finished";
    emit closeWait();
    emit deviceReboted();
}

void ResetThread::run()
{
    qDebug() << "started";
    emit showWait(qtTrId("devices.firmware.stages.resetting"));
    ZSDK_Result result{};
    if (!ZSDK_resetDevice(m_login, &result)) {
        emit showMessage(qtTrId("devices.settings.config.general_error"));
        qDebug() << "ZSDK_resetDevice() error:" << result.code << result.vendorCode;
        emit closeWait();
        return;
    }
    if (!m_wait.waitFor(std::chrono::milliseconds(m_waitMs))) {
        emit closeWait();
        return;
    }
    // Each try is a login with a copy of m_device, so the stored entry keeps its own account.
    const auto account = accountAfterReset(m_accounts, [this](const DeviceAccount& candidate) {
        DeviceTree::Device tried = m_device;
        tried.login = candidate.user;
        tried.password = candidate.password;
        return DeviceTasks::DeviceLogin(DeviceTasks::loginRecord(tried, DeviceTasks::PortRule::MediaPort))
            .ok();
    });
    // Emitted before deviceReseted(), so the account is known before the reboot that signal leads
    // to. When none was taken, the reset still counts as done.
    if (account)
        emit accountRestored(account->user, account->password);
    qDebug() << "finished";
    emit closeWait();
    emit deviceReseted();
}
