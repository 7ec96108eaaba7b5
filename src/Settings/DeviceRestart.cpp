#include "DeviceRestart.h"

#include "DeviceLogin.h"
#include "LoginRecord.h"

#include <QDebug>
#include <QPointer>
#include <utility>
#include <zsdk/lifecycle.h>

namespace {

// A call whose bool and result disagree counts as failed.
ZSDK_Result outcome(bool ok, ZSDK_Result result)
{
    if (!ok && result.code == ZSDK_OK)
        result.code = ZSDK_ERR_FAILED;
    return result;
}

// The restart's calls keep their place after the page calls asked before them, and their answers
// reach the restart even after the window moved on: the device restarted all the same.
DeviceTasks::TaskOptions restartCall()
{
    // The restart shows its own wait, which outlasts the calls.
    DeviceTasks::TaskOptions options = DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Ordered);
    options.answerAfterDeviceChange = true;
    return options;
}

} // namespace

DeviceRestart::DeviceRestart(ConnectedDevice& device, Waits waits, QObject* parent)
    : QObject(parent), m_device(device), m_waits(waits), m_login(device.login()), m_entry(device.device())
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &DeviceRestart::pauseEnded);
    connect(&m_device, &ConnectedDevice::changed, this, &DeviceRestart::windowChanged);
    connect(&m_device, &ConnectedDevice::viewShown, this, &DeviceRestart::windowMovedOn);
}

void DeviceRestart::restart()
{
    startRestart(false);
}

void DeviceRestart::reset(QList<DeviceAccount> factoryAccounts)
{
    m_accounts = std::move(factoryAccounts);
    m_step = Step::Resetting;
    openWait("devices.firmware.stages.resetting");
    callDevice(ZSDK_resetDevice,
               [](DeviceRestart& self, const ZSDK_Result& result) { self.resetAnswered(result); });
}

void DeviceRestart::takeAccount(const DeviceTree::Device& changed)
{
    if (!m_entry.isSame(changed))
        return;
    m_entry.login = changed.login;
    m_entry.password = changed.password;
}

void DeviceRestart::resetAnswered(const ZSDK_Result& result)
{
    if (result.code != ZSDK_OK) {
        failed("ZSDK_resetDevice()", result);
        return;
    }
    m_step = Step::Settling;
    m_pause.start(m_waits.resetMs);
}

void DeviceRestart::findAccount()
{
    m_step = Step::FindingAccount;
    QPointer<DeviceRestart> self(this);
    DeviceTasks::TaskOptions options = restartCall();
    options.lane = DeviceTasks::Lane::Pool; // logins of their own, beside the page calls
    m_device.call<std::optional<DeviceAccount>>(
        [accounts = m_accounts, entry = m_entry](ZSDK_LoginId) {
            return accountAfterReset(accounts, [&entry](const DeviceAccount& candidate) {
                DeviceTree::Device tried = entry;
                tried.login = candidate.user;
                tried.password = candidate.password;
                return DeviceTasks::DeviceLogin(
                           DeviceTasks::loginRecord(tried, DeviceTasks::PortRule::MediaPort))
                    .ok();
            });
        },
        [self](const std::optional<DeviceAccount>& account) {
            if (self)
                self->accountFound(account);
        },
        options);
}

void DeviceRestart::accountFound(const std::optional<DeviceAccount>& account)
{
    if (account) {
        m_entry.login = account->user;
        m_entry.password = account->password;
        emit accountRestored(m_entry);
    }
    endWait();
    startRestart(true);
}

void DeviceRestart::startRestart(bool afterReset)
{
    m_step = Step::Restarting;
    if (m_holdsWindow)
        openWait("devices.firmware.stages.rebooting");
    callDevice(ZSDK_rebootDevice, [afterReset](DeviceRestart& self, const ZSDK_Result& result) {
        self.restartAnswered(result, afterReset);
    });
}

void DeviceRestart::callDevice(LayerCall layerCall,
                               std::function<void(DeviceRestart&, const ZSDK_Result&)> answered)
{
    QPointer<DeviceRestart> self(this);
    const ZSDK_LoginId login = m_login;
    m_device.call<ZSDK_Result>(
        [layerCall, login](ZSDK_LoginId) {
            ZSDK_Result result{};
            const bool ok = layerCall(login, &result);
            return outcome(ok, result);
        },
        [self, answered = std::move(answered)](const ZSDK_Result& result) {
            if (self)
                answered(*self, result);
        },
        restartCall());
}

void DeviceRestart::restartAnswered(const ZSDK_Result& result, bool afterReset)
{
    // A device just reset may restart by itself or refuse the old login: no error then.
    if (result.code != ZSDK_OK && !afterReset) {
        failed("ZSDK_rebootDevice()", result);
        return;
    }
    if (result.code != ZSDK_OK)
        qDebug() << "ZSDK_rebootDevice() after the reset:" << result.code << result.vendorCode;
    if (!m_holdsWindow) {
        finish(); // nobody waits for the device to come back
        return;
    }
    // The window lets go of the device: its wait ends with it, so that the operator may open
    // another device (or this one) while it is down.
    endWait();
    emit disconnectDevice();
    m_step = Step::RestartPause;
    m_pause.start(m_waits.restartMs);
}

void DeviceRestart::pauseEnded()
{
    if (m_step == Step::Settling) {
        findAccount();
        return;
    }
    if (m_step != Step::RestartPause)
        return;
    endWait();
    emit reconnect(m_entry);
    finish();
}

void DeviceRestart::windowChanged()
{
    // An empty window (its own disconnection, a press that empties it first, a failed connection)
    // or the same device again still waits for the device.
    if (m_device.login() && !m_device.device().isSame(m_entry))
        windowMovedOn();
}

void DeviceRestart::windowMovedOn()
{
    if (!m_holdsWindow)
        return;
    m_holdsWindow = false;
    endWait();
    // During the restart time nothing is left to do; a reset still has its restart to run.
    if (m_step == Step::RestartPause) {
        m_pause.stop();
        finish();
    }
}

void DeviceRestart::failed(const char* callName, const ZSDK_Result& result)
{
    qDebug() << callName << "error:" << result.code << result.vendorCode;
    // The message has no device name: it is shown only while the window holds the device.
    if (m_holdsWindow)
        emit showMessage(qtTrId("devices.settings.config.general_error"));
    endWait();
    finish();
}

void DeviceRestart::openWait(const char* textId)
{
    m_waitOpen = true;
    emit showWait(qtTrId(textId));
}

void DeviceRestart::endWait()
{
    if (std::exchange(m_waitOpen, false))
        emit closeWait();
}

void DeviceRestart::finish()
{
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    emit finished();
}
