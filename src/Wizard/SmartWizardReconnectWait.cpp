#include "SmartWizardReconnectWait.h"

#include "CredentialPairs.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardStagePort.h"
#include "SmartWizardTaskFrame.h"

#include <QDebug>
#include <QElapsedTimer>
#include <chrono>

namespace {

using Credentials = SmartWizardTaskFrame::Credentials;

// Enough for every device a site may restart at once; the threads idle in pauses.
constexpr int kWaitThreads = 64;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

SmartWizardReconnectWait::SmartWizardReconnectWait(SmartWizardTaskFrame& frame,
                                                   std::shared_ptr<SmartWizardStagePort> port,
                                                   SmartWizardWaits waits)
    : m_frame(frame), m_port(std::move(port)), m_waits(waits)
{
    m_pool.setMaxThreadCount(kWaitThreads);
}

SmartWizardReconnectWait::~SmartWizardReconnectWait()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_pool.waitForDone();
}

void SmartWizardReconnectWait::start(const SmartWizardDeviceModelItem& row, quint64 generation,
                                     const QString& expectedIp)
{
    m_pool.start([this, row, generation, expectedIp] {
        SmartWizardDeviceModelItem waited = row;
        if (run(waited, expectedIp))
            m_frame.postUpdate(waited, generation);
    });
}

bool SmartWizardReconnectWait::pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

bool SmartWizardReconnectWait::run(SmartWizardDeviceModelItem& row, const QString& expectedIp)
{
    qDebug() << "enter void SmartWizardController::rebootThread";
    if (!pause(m_waits.rebootPauseMs))
        return false;

    // The pairs are fixed once: the row's own pair is the one the device had before its restart,
    // and an attempt with another pair must not put it out of the list for the next cycles.
    const Credentials own{row.login, row.password};
    QList<Credentials> pairs = m_frame.loginPairs();
    pairs << own;

    bool refused = false;
    QElapsedTimer elapsed;
    elapsed.start();
    for (bool firstCycle = true;; firstCycle = false) {
        if (!firstCycle && !pause(m_waits.lookupPauseMs))
            return false;
        if (elapsed.elapsed() >= m_waits.reconnectLimitMs)
            break;
        qDebug() << "TRY CONNECT timeElapsed sec" << elapsed.elapsed() / 1000;

        ZSDK_Search_ScanByMacInfo lookup;
        lookup.mac = row.mac.toStdString();
        ZSDK_Result found;
        if (!m_port->scanByMac(&lookup, &found)) {
            qDebug() << "device not found";
            continue;
        }
        const ZSDK_Search_DeviceInfo& device = lookup.device;
        row.ip = text(device.ip);
        row.netmask = text(device.netmask);
        row.gateway = text(device.gateway);
        row.dns1 = text(device.dns1);
        row.dns2 = text(device.dns2);
        row.port = device.port;
        if (!expectedIp.isEmpty() && row.ip != expectedIp) {
            qDebug().noquote() << "device answers at" << row.ip << "instead of" << expectedIp;
            continue;
        }

        // The attempts work on a copy: the row takes a pair only when it logged in.
        SmartWizardDeviceModelItem attempt = row;
        const CredentialPairs::Outcome outcome =
            CredentialPairs::tryInOrder(pairs, [&](const Credentials& pair) {
                attempt.login = pair.first;
                attempt.password = pair.second;
                const int code = m_frame.checkConnection(attempt);
                return attempt.status == SmartWizardDeviceModel::NO_ERRORS ? 0 : code;
            });
        // Only a login that went through counts: a device still starting refuses with other codes,
        // and is tried again in the next cycle.
        if (outcome.loggedIn()) {
            row = attempt;
            row.status = SmartWizardDeviceModel::NO_ERRORS;
            return true;
        }
        refused = outcome.refused();
    }
    row.status = refused ? SmartWizardDeviceModel::WRONG_LOGIN_OR_PASSWORD
                         : SmartWizardDeviceModel::CONNECTION_TIMEOUT;
    return true;
}
