#pragma once

#include "DeviceTree/Items.h"

#include <QThread>
#include <functional>

// Writes the address settings the operator entered to a device found by the LAN search (addressed by
// its MAC address, no login needed), then logs in at the new address to switch DHCP off, and reports
// the outcome. Made for one job, started, and deleted when its thread ends.
class ApplyIpWorker : public QThread
{
    Q_OBJECT

public:
    static constexpr int kLoginAttempts = 5;
    static constexpr int kRetryDelayMs = 5000;

    explicit ApplyIpWorker(const DeviceTree::Device& device, QObject* parent = nullptr);
    ~ApplyIpWorker() override;

    // Tests shorten the pause between login attempts.
    void setRetryDelayMs(int ms) { m_retryDelayMs = ms; }

signals:
    void applyIpFinished(bool success, QString message);

protected:
    void run() override;

private:
    DeviceTree::Device m_device;
    int m_retryDelayMs = kRetryDelayMs;
};
