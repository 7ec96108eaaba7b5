#pragma once

#include "SmartWizardDeviceModelItem.h"
#include "SmartWizardStageOptions.h"

#include <QThreadPool>
#include <condition_variable>
#include <memory>
#include <mutex>

class SmartWizardTaskFrame;
class SmartWizardStagePort;

// Waits for a device that restarts after a stage (firmware, reset, operating mode, address): a
// pause, then lookups by MAC address and logins with every credential pair until the device
// answers a login with code 0 or the time is up. The waits run on threads of their own, so that a
// dozen restarting devices do not hold the pool every other task of the application needs; they
// pause between lookups, since each lookup holds the layer for seconds.
class SmartWizardReconnectWait
{
public:
    SmartWizardReconnectWait(SmartWizardTaskFrame& frame, std::shared_ptr<SmartWizardStagePort> port,
                             SmartWizardWaits waits);
    // Stops every wait at its next pause and waits for them; the stopped waits post nothing.
    ~SmartWizardReconnectWait();

    // Any thread: waits for the row's device and posts its row with the outcome, NO_ERRORS,
    // WRONG_LOGIN_OR_PASSWORD or CONNECTION_TIMEOUT. With an expected address, a device found
    // anywhere else has not come back (it did not take its new address).
    void start(const SmartWizardDeviceModelItem& row, quint64 generation, const QString& expectedIp = {});

    // The wait itself, in the calling thread: the row ends with the outcome in its status.
    // False when it was stopped.
    bool run(SmartWizardDeviceModelItem& row, const QString& expectedIp);

    bool waitForIdle(int timeoutMs) { return m_pool.waitForDone(timeoutMs); }

private:
    // Sleeps, unless stopped meanwhile; false when stopped.
    bool pause(int milliseconds);

    SmartWizardTaskFrame& m_frame;
    const std::shared_ptr<SmartWizardStagePort> m_port;
    const SmartWizardWaits m_waits;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QThreadPool m_pool;
};
